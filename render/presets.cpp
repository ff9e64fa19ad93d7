// Render-state presets and projections: the state every scene starts from, and the two
// projections with their viewport choice.

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Helpers

// Both projections share the viewport choice and leave texture and modelview at identity.
static void begin_projection(uint32_t flags)
{
    if (flags & VIEW_FULL)
        glViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    else
        glViewport(0, 0, EFFECT_WIDTH, EFFECT_HEIGHT);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

static void end_projection()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---------------------------------------------------------------------------------------
// Presets

void reset_scene_state(int clear)
{
    glFrontFace(GL_CW);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (clear) {
        // an effect may have left another clear colour behind
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

// The aspect is 1.2 for both viewports, so a picture drawn into the 512x256 effect area
// and stretched over the window keeps the proportions of one drawn into the window.
void set_perspective_view(float fov_degrees, float near_plane, float far_plane, uint32_t flags)
{
    begin_projection(flags);
    gluPerspective(fov_degrees, 1.2, near_plane, far_plane);
    end_projection();
}

// Bottom 1 and top -1: y grows down, so a texture's top row (t = 0) lands at the top.
void set_ortho_view(uint32_t flags)
{
    begin_projection(flags);
    gluOrtho2D(-1.0, 1.0, 1.0, -1.0);
    end_projection();
}
