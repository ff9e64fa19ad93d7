// Screen feedback effects: the frame just drawn is copied into feedback_texture and laid
// back over the window, blurred or rippled. The frame never leaves the GPU.

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Data

int32_t ripple_calls = 0;

// Ripple row direction by (ripple_calls + row) parity: even rows of odd calls go left.
static const int32_t ripple_signs[2] = {-1, 1};

// ---------------------------------------------------------------------------------------
// Helpers

// Copies the effect area (the texture's size, from the window's lower-left corner) into
// feedback_texture and clears the colour buffer for the passes that add it back.
static void capture_frame()
{
    glBindTexture(GL_TEXTURE_2D, feedback_texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, EFFECT_WIDTH, EFFECT_HEIGHT, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT); // depth is left alone
}

// Texture identity, 0..1 orthographic projection with y up, modelview identity current.
static void load_unit_matrices()
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Binds feedback_texture with linear filtering, clamped edges and the modulate mode.
static void bind_feedback_texture()
{
    glBindTexture(GL_TEXTURE_2D, feedback_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

static void disable_scene_state()
{
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

// Copies of the bound texture over the unit square at (j dx, j dy) for j = first ..
// first + count - 1, each a quad with the texture's corners, added under the blend set.
static void add_shifted_copies(int32_t first, int32_t count, float dx, float dy)
{
#ifdef TIVA_GL11_SUMMED_COPIES
    // the layer sums them in one fill: in a browser's software WebGL each full-window quad
    // costs as much as the rest of a frame
    gl11_draw_summed_copies(first, count, dx, dy);
#else
    for (int32_t j = first; j < first + count; j++) {
        float x = static_cast<float>(j) * dx;
        float y = static_cast<float>(j) * dy;
        glBegin(GL_POLYGON);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(x, y);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(x + 1.0f, y);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(x + 1.0f, y + 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(x, y + 1.0f);
        glEnd();
    }
#endif
}

// ---------------------------------------------------------------------------------------
// Effects

// Each pass adds 2 * taps copies at weight 0.5 / taps, offsets -taps*k .. (taps-1)*k, so a
// flat picture keeps its brightness. The step k is in viewport widths: 1/640 of spread with
// VIEW_FULL (the size of the final pass), 1/512 without, in both directions.
void blur_screen(int32_t taps, float spread, uint32_t flags)
{
    float grey = static_cast<float>(0.5 / static_cast<double>(taps));

    capture_frame();
    load_unit_matrices();

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    disable_scene_state();
    glEnable(GL_TEXTURE_2D);
    bind_feedback_texture();
    glColor3f(grey, grey, grey);

    float step = (flags & VIEW_FULL) ? spread * 0.0015625f : spread * 0.001953125f;

    // horizontal pass, in the viewport the scene left
    add_shifted_copies(-taps, 2 * taps, step, 0.0f);

    capture_frame();
    if (flags & VIEW_FULL)
        glViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    glColor3f(grey, grey, grey);
    bind_feedback_texture();

    // vertical pass, stretched over the window when VIEW_FULL is given
    add_shifted_copies(-taps, 2 * taps, 0.0f, step);
}

// 128 rows of the lower-half spectrum's even bins; the strip stops at row 127/128, so the
// top band stays black. Neighbouring rows and successive calls move in opposite directions.
void ripple_screen(const float* spectrum, float amount, uint32_t flags)
{
    ripple_calls++;

    capture_frame();
    load_unit_matrices();
    if (flags & VIEW_FULL)
        glViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    glDisable(GL_BLEND);
    disable_scene_state();
    glEnable(GL_TEXTURE_2D);
    bind_feedback_texture();
    glColor3f(1.0f, 1.0f, 1.0f);

    glBegin(GL_TRIANGLE_STRIP);
    for (int32_t i = 0; i < 128; i++) {
        float v = static_cast<float>(i) * 0.0078125f;
        // unsigned sum: parity stays right even past the counter's overflow
        uint32_t parity = (static_cast<uint32_t>(ripple_calls) + static_cast<uint32_t>(i)) & 1u;
        float sign = static_cast<float>(ripple_signs[parity]);
        float d = sign * (amount * spectrum[2 * i]);
        glTexCoord2f(0.0f, v);
        glVertex2f(d, v);
        glTexCoord2f(1.0f, v);
        glVertex2f(d + 1.0f, v);
    }
    glEnd();
}
