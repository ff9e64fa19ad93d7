// Frame presentation: stretches the finished 640x480 frame over a larger window.

#include <GL/freeglut.h>

#include <cmath>

#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Data

static GLuint present_texture; // 1024x512 copy of the frame, made on first use
constexpr int PRESENT_TEXTURE_WIDTH = 1024;
constexpr int PRESENT_TEXTURE_HEIGHT = 512;

// ---------------------------------------------------------------------------------------
// Presentation

// The frame is drawn at 640x480 in the lower-left corner; on a larger window (full screen,
// or at the screen's scale) it is copied once into a texture and laid back over the whole
// window, centred, 4:3.
void present_frame()
{
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width <= SCREEN_WIDTH && height <= SCREEN_HEIGHT)
        return;

    glPushAttrib(ATTRIB_ALL_GL11);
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
