// Frame director: every frame reads the music clock once, refreshes the band levels,
// draws the one scene that the clock selects, reports a GL error and swaps.

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/render.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Data

static GLuint present_texture; // 1024x512 copy of the frame, made on first use
constexpr int PRESENT_TEXTURE_WIDTH = 1024;
constexpr int PRESENT_TEXTURE_HEIGHT = 512;

// ---------------------------------------------------------------------------------------
// Scene choice

int scene_slot(float t)
{
    int dividend = 17 * static_cast<int>(2.0 * t) - 5 * static_cast<int>(1.5 * t);
    return dividend % 7; // t >= 0 keeps the dividend non-negative
}

int scene_for_time(float t)
{
    if (t < 4.0f)
        return SCENE_INTRO;
    if (t < 17.0f)
        return scene_slot(t);
    return SCENE_END;
}

// ---------------------------------------------------------------------------------------
// Frame

void draw_scene(int scene, float t)
{
    switch (scene) {
    case 0: scene_0(t); break;
    case 1: scene_1(t); break;
    case 2: scene_2(t); break;
    case 4: scene_4(t); break;
    case 5: scene_5(t); break;
    case 6: scene_6(t); break;
    case SCENE_END: scene_end(t); break;
    default: scene_3(t); break; // slot 3 and the intro
    }
}

void render_frame()
{
    float t = static_cast<float>(beat_time()); // one clock reading serves the whole frame
    int scene = scene_for_time(t);
    update_band_levels();
    draw_scene(scene, t);
    present_frame();
    report_gl_error();
}

void display_frame()
{
    // The sound layer only raises a flag when the music has been heard to its end: ending
    // the process here, between frames, is clean where exit from its thread is not.
    if (music_has_ended())
        exit(0);

    render_frame();
    glutSwapBuffers();
    glutPostRedisplay();
}

// GLUT calls no display callback for an unmapped (iconified, hidden) window, but its timers
// still run there, between frames like the display callback.
void watch_music_end(int)
{
    if (music_has_ended())
        exit(0);
    glutTimerFunc(MUSIC_END_WATCH_MS, watch_music_end, 0);
}

void report_gl_error()
{
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    const char* name = "UNKNOWN GL_ERROR";
    switch (code) {
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
    case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    default: break;
    }
    printf("\n%s\n", name);
}

// The frame is drawn at 640x480 in the lower-left corner; on a larger full-screen window
// it is copied once into a texture and laid back over the whole window, centred, 4:3.
void present_frame()
{
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= SCREEN_WIDTH && height <= SCREEN_HEIGHT)
        return;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (present_texture == 0) {
        glGenTextures(1, &present_texture);
        glBindTexture(GL_TEXTURE_2D, present_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, PRESENT_TEXTURE_WIDTH, PRESENT_TEXTURE_HEIGHT, 0,
                     GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, present_texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    double scale = std::fmin(static_cast<double>(width) / SCREEN_WIDTH,
                             static_cast<double>(height) / SCREEN_HEIGHT);
    double w = SCREEN_WIDTH * scale, h = SCREEN_HEIGHT * scale;
    double x0 = (width - w) * 0.5, y0 = (height - h) * 0.5;
    float s1 = static_cast<float>(SCREEN_WIDTH) / PRESENT_TEXTURE_WIDTH;
    float t1 = static_cast<float>(SCREEN_HEIGHT) / PRESENT_TEXTURE_HEIGHT;

    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2d(x0, y0);
    glTexCoord2f(s1, 0.0f);
    glVertex2d(x0 + w, y0);
    glTexCoord2f(s1, t1);
    glVertex2d(x0 + w, y0 + h);
    glTexCoord2f(0.0f, t1);
    glVertex2d(x0, y0 + h);
    glEnd();

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
