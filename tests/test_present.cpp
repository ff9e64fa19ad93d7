// The full-screen fallback: a frame drawn at 640x480 in the lower-left corner of a larger
// window is stretched over the whole window with its 4:3 shape kept.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "render/render.h"
#include "test_support.h"

static void resize_window(int width, int height)
{
    glutReshapeWindow(width, height);
    for (int i = 0; i < 200; i++) {
        glutMainLoopEvent();
        if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height)
            break;
    }
    // the GL drawable takes the window's new size at a buffer swap, as in the demo's loop
    glutSwapBuffers();
    glFinish();
}

// Left half red, right half green, the top quarter blue; everything else of the window
// white, as a fallback window holds whatever was there before.
static void draw_test_frame(int window_width, int window_height)
{
    glViewport(0, 0, window_width, window_height);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    reset_scene_state(0);
    set_ortho_view(VIEW_FULL); // y grows down
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f(-1, -1); glVertex2f(0, -1); glVertex2f(0, 1); glVertex2f(-1, 1);
    glColor3f(0, 1, 0);
    glVertex2f(0, -1); glVertex2f(1, -1); glVertex2f(1, 1); glVertex2f(0, 1);
    glColor3f(0, 0, 1);
    glVertex2f(-1, -1); glVertex2f(1, -1); glVertex2f(1, -0.5f); glVertex2f(-1, -0.5f);
    glEnd();
}

TEST(Present, FillsALargerWindowKeepingTheShape)
{
    struct Case {
        int width, height;
        int bar_x, bar_y; // black bars each side, in window pixels
    } cases[] = {
        {1024, 768, 0, 0},   // 4:3, exactly filled
        {1280, 720, 160, 0}, // wide: bars left and right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resize_window(c.width, c.height);
        ASSERT_EQ(glutGet(GLUT_WINDOW_WIDTH), c.width);
        draw_test_frame(c.width, c.height);
        present_frame();

        int w = c.width - 2 * c.bar_x, h = c.height - 2 * c.bar_y;
        auto at = [&](double fx, double fy) { // fractions of the shown frame, from the bottom
            return read_pixel(c.bar_x + static_cast<int>(fx * w), c.bar_y + static_cast<int>(fy * h));
        };
        EXPECT_TRUE(near_rgb(at(0.1, 0.1), {255, 0, 0}, 8));
        EXPECT_TRUE(near_rgb(at(0.9, 0.1), {0, 255, 0}, 8));
        EXPECT_TRUE(near_rgb(at(0.9, 0.6), {0, 255, 0}, 8));
        EXPECT_TRUE(near_rgb(at(0.1, 0.95), {0, 0, 255}, 8)); // top of the window
        EXPECT_TRUE(near_rgb(at(0.9, 0.95), {0, 0, 255}, 8));
        if (c.bar_x > 0) {
            EXPECT_TRUE(near_rgb(read_pixel(c.bar_x / 2, c.height / 2), {0, 0, 0}, 0));
            EXPECT_TRUE(near_rgb(read_pixel(c.width - c.bar_x / 2, c.height / 2), {0, 0, 0}, 0));
        }
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 640); // the frame's own state comes back
    }
}

TEST(Present, LeavesA640x480WindowAlone)
{
    resize_window(640, 480);
    ASSERT_EQ(glutGet(GLUT_WINDOW_WIDTH), 640);
    draw_test_frame(640, 480);
    present_frame();
    EXPECT_TRUE(near_rgb(read_pixel(10, 10), {255, 0, 0}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(630, 10), {0, 255, 0}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(10, 470), {0, 0, 255}, 0));
}
