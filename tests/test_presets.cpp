// Render-state presets and projections, read back from the real GL state.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "render/render.h"
#include "test_support.h"

// Checks a 4x4 matrix read from GL as 16 floats. The diagonal sits at indices 0, 5, 10 and 15, the
// multiples of 5, so those must be 1 and the rest 0.
static void expect_identity(GLenum which, const char* name)
{
    GLfloat m[16];
    glGetFloatv(which, m);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << name << " element " << i;
}

// Leaves state that the presets must overwrite: odd matrices, viewport and mode.
static void disturb_state()
{
    // A viewport that matches none of the expected rectangles, so a preset that forgets to set its
    // own fails.
    glViewport(10, 20, 30, 40);
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
        glTranslatef(3.0f, 4.0f, 5.0f);
    }
    // Texture mode stays current on purpose: a preset that does not switch back to modelview is
    // caught by the GL_MATRIX_MODE checks.
    glMatrixMode(GL_TEXTURE);
}

// Both view functions must pick the viewport from the VIEW_FULL bit alone. The last case sets
// every other bit and still expects 512x256.
TEST(Presets, ViewportByFlag)
{
    struct Case {
        uint32_t flags;
        int width, height;
    } cases[] = {
        {0, 512, 256},     {DRAW_ADD, 512, 256},       {DRAW_MULTIPLY, 512, 256},
        {VIEW_FULL, 640, 480}, {VIEW_FULL | DRAW_ADD, 640, 480},
        {VIEW_FULL | DRAW_DARKEN, 640, 480}, {VIEW_FULL | DRAW_MULTIPLY, 640, 480},
        {0xffffffffu & ~VIEW_FULL, 512, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        disturb_state();
        set_perspective_view(90.0f, 0.1f, 1000.0f, c.flags);
        expect_viewport(0, 0, c.width, c.height);
        // Disturbed again, or the ortho check could pass on the viewport the perspective call left
        // behind.
        disturb_state();
        set_ortho_view(c.flags);
        expect_viewport(0, 0, c.width, c.height);
    }
}

TEST(Presets, PerspectiveMatrices)
{
    for (float fov : {30.0f, 50.0f, 70.0f, 90.0f, 110.0f}) {
        disturb_state();
        set_perspective_view(fov, 0.1f, 1000.0f, VIEW_FULL);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        expect_identity(GL_MODELVIEW_MATRIX, "modelview");
        expect_identity(GL_TEXTURE_MATRIX, "texture");

        GLfloat p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        // Cotangent of half the field of view; dividing by 360 halves the angle while converting
        // to radians. At 90 degrees f is 1, so p[0] is about 0.833 and p[5] is 1.
        double f = 1.0 / std::tan(fov * 3.14159265358979323846 / 360.0);
        // 1.2 is neither 640/480 (1.333) nor 512/256 (2), so the aspect cannot be derived from the
        // viewport.
        EXPECT_NEAR(p[0], f / 1.2, 1e-5) << fov; // aspect 1.2 in both viewports
        EXPECT_NEAR(p[5], f, 1e-5) << fov;
        EXPECT_NEAR(p[10], -(1000.0 + 0.1) / (1000.0 - 0.1), 1e-5);
        EXPECT_NEAR(p[14], -2.0 * 1000.0 * 0.1 / (1000.0 - 0.1), 1e-5);
        // Column-major index 11 copies -z into w, which makes the divide a perspective one.
        EXPECT_FLOAT_EQ(p[11], -1.0f);
    }
}

// The flat view has y growing down: (-1, -1) is the top-left corner, (1, 1) bottom-right.
TEST(Presets, OrthoCornersOnScreen)
{
    disturb_state();
    set_ortho_view(VIEW_FULL);
    expect_identity(GL_MODELVIEW_MATRIX, "modelview");
    expect_identity(GL_TEXTURE_MATRIX, "texture");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Runs after the view is set, so the corner checks also need the reset to keep the matrices.
    // Its clear gives the black expected at the untouched corner.
    reset_scene_state(1);
    glDisable(GL_DEPTH_TEST);
    glPointSize(1.0f);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 0.0f, 0.0f);
    // Just inside the edge: 0.0005 of 640 is 0.32 pixels, which lands in column 0, and 0.24 rows
    // below the top is row 479 counted from the bottom.
    glVertex2f(-0.999f, -0.999f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(0.999f, 0.999f);
    glEnd();
    EXPECT_TRUE(near_rgb(read_pixel(0, 479), {255, 0, 0}, 0)); // top-left
    EXPECT_TRUE(near_rgb(read_pixel(639, 0), {0, 255, 0}, 0)); // bottom-right
    EXPECT_TRUE(near_rgb(read_pixel(0, 0), {0, 0, 0}, 0));

    // the effect area: the same corners of the 512x256 rectangle
    reset_scene_state(1);
    set_ortho_view(0);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_POINTS);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(-0.999f, -0.999f);
    glEnd();
    // The small viewport starts at the window's lower-left corner, so its top row is 255.
    EXPECT_TRUE(near_rgb(read_pixel(0, 255), {0, 0, 255}, 0));
}

TEST(Presets, ResetStateEnablesAndColour)
{
    // the opposite of every setting the reset makes
    glFrontFace(GL_CCW);
    for (GLenum cap : {GL_LIGHTING, GL_BLEND, GL_FOG, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                       GL_TEXTURE_2D})
        glEnable(cap);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_NORMALIZE);
    glShadeModel(GL_FLAT);
    glColor3f(0.2f, 0.3f, 0.4f);
    // and settings it must leave alone
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glDepthFunc(GL_GREATER);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glViewport(1, 2, 3, 4);

    // Zero asks for no clear; the state must be reset all the same.
    reset_scene_state(0);

    expect_gl_state({
        STATE_IS(GL_FRONT_FACE, GL_CW), STATE_OFF(GL_LIGHTING), STATE_OFF(GL_BLEND), STATE_OFF(GL_FOG),
        STATE_OFF(GL_TEXTURE_GEN_S), STATE_OFF(GL_TEXTURE_GEN_T), STATE_OFF(GL_TEXTURE_2D),
        STATE_ON(GL_DEPTH_TEST), STATE_ON(GL_NORMALIZE), STATE_IS(GL_SHADE_MODEL, GL_SMOOTH),
        // left alone
        STATE_ON(GL_CULL_FACE), STATE_IS(GL_CULL_FACE_MODE, GL_FRONT), STATE_IS(GL_DEPTH_FUNC, GL_GREATER),
        STATE_IS(GL_BLEND_SRC, GL_DST_COLOR),
    });
    expect_current_colour(1.0f, 1.0f, 1.0f);
    expect_viewport(1, 2, 3, 4);
    // GL state outlives the test, and with GL_GREATER nothing would pass against a depth buffer
    // cleared to 1.
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
}

TEST(Presets, ClearOnlyWhenAsked)
{
    set_ortho_view(VIEW_FULL);
    glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
    // Differs from the far value 1, so an unwanted depth clear shows up.
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    reset_scene_state(0); // leaves both buffers exactly as they were
    // 0.5 of 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_TRUE(near_rgb(read_pixel(320, 240), {0, 128, 255}, 1));
    GLfloat depth = 0;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-3);

    reset_scene_state(1); // black and far, whatever clear values were set before
    for (int x : {0, 320, 639})
        EXPECT_TRUE(near_rgb(read_pixel(x, 240), {0, 0, 0}, 0)) << x;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    // Writes only the first element of the array; the others still hold the colour.
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 1.0f);
}
