// Full-screen textured quad: one texture over the viewport, moved, zoomed and turned in
// texture space, tinted by a grey level and blended by the draw flags.

#include <GL/gl.h>

#include "render/render.h"

void draw_fullscreen_quad(const Texture* texture, float x_offset, float y_offset, float zoom,
                          float angle, float grey, uint32_t flags)
{
    glPushAttrib(ATTRIB_ALL_GL11);
    bind_texture(texture);

    set_blend_state(flags);

    // loads the identity into the texture matrix, so the texture's own scale is dropped
    set_ortho_view(flags);

    // c -> R(angle) * ((c - 0.5) / zoom + 0.5 + offset): zoom about the picture's centre,
    // offsets in whole pictures, the turn about texture corner (0, 0)
    float inverse_zoom = static_cast<float>(1.0 / static_cast<double>(zoom));
    glMatrixMode(GL_TEXTURE);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glTranslatef(x_offset, y_offset, 0.0f);
    glTranslatef(0.5f, 0.5f, 0.0f);
    glScalef(inverse_zoom, inverse_zoom, 1.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
    glMatrixMode(GL_MODELVIEW);

    // also undoes any coordinate generation the texture's flags switched on
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);

    glColor3f(grey, grey, grey);

    // the projection has y = -1 at the top, so texture row t = 0 is drawn at the top
    glBegin(GL_POLYGON);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();

    glPopAttrib();
}
