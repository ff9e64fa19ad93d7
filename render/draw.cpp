// Texture binding and mesh drawing under the draw flags.

#include <GL/gl.h>

#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Helpers

// Switches blending on for the first blend bit set, in the order add, darken, multiply.
// Returns false when the word holds no blend bit (and then changes nothing).
static bool apply_blend_bits(uint32_t flags)
{
    if (flags & DRAW_ADD)
        glBlendFunc(GL_ONE, GL_ONE);
    else if (flags & DRAW_DARKEN)
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    else if (flags & DRAW_MULTIPLY)
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
    else
        return false;
    glEnable(GL_BLEND);
    glDepthFunc(GL_LEQUAL); // blended layers may lie exactly on what they blend with
    return true;
}

// ---------------------------------------------------------------------------------------
// Binding and drawing

void set_blend_state(uint32_t flags)
{
    if (!apply_blend_bits(flags)) {
        glDisable(GL_BLEND);
        glDepthFunc(GL_LESS);
    }
}

// Everything is set again on every call; nothing is cached between binds.
void bind_texture(const Texture* texture)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->name);

    GLint filter = (texture->flags & TEX_NEAREST) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter); // no mipmaps exist

    GLint wrap = (texture->flags & TEX_CLAMP) ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    if (texture->flags & (TEX_SPHERE_MAP | TEX_OBJECT_LINEAR)) {
        GLint mode = (texture->flags & TEX_SPHERE_MAP) ? GL_SPHERE_MAP : GL_OBJECT_LINEAR;
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(texture->scale.x, texture->scale.y, texture->scale.z);
    glMatrixMode(GL_MODELVIEW);
}

// The mesh's own flags give the defaults; the call's flags can only override them.
void draw_mesh(const ReliefMesh* mesh, uint32_t flags)
{
    uint32_t own = mesh->draw_flags;

    if (own & DRAW_NO_CULL) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace((own & DRAW_CULL_FRONT) ? GL_FRONT : GL_BACK);
    }
    set_blend_state(own);
    if (own & DRAW_NO_DEPTH)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);

    apply_blend_bits(flags);
    if (flags & DRAW_NO_CULL) {
        glDisable(GL_CULL_FACE);
    } else if (flags & DRAW_CULL_FRONT) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    }
    if (flags & DRAW_NO_DEPTH)
        glDisable(GL_DEPTH_TEST);

    glCallList(mesh->display_list);
}
