// draw_fullscreen_quad against real Mesa: pictures read back from the back buffer.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render.h"
#include "test_effects_support.h"

namespace {


// Window pixel at the centre of screen cell (col, row) of an n x n division, row 0 on top.
Rgb screen_cell(int n, int col, int row)
{
    int w = 640 / n, h = 480 / n;
    return read_pixel(col * w + w / 2, 480 - (row * h + h / 2) - 1);
}

struct PlacementCase {
    const char* name;
    float zoom, x_offset, y_offset, angle;
    // Hand-worked spot checks on a 4x4 division of the window: screen cell -> grid cell.
    int spots[4][4]; // screen col, screen row, grid col, grid row
};

const PlacementCase placement_cases[] = {
    {"upright once", 1.0f, 0.0f, 0.0f, 0.0f, {{0, 0, 0, 0}, {3, 0, 3, 0}, {0, 3, 0, 3}, {2, 1, 2, 1}}},
    // s and t from 0.25 to 0.75: the middle 2x2 cells fill the window
    {"zoom 2 middle half", 2.0f, 0.0f, 0.0f, 0.0f, {{0, 0, 1, 1}, {1, 0, 1, 1}, {3, 0, 2, 1}, {3, 3, 2, 2}}},
    // -0.5 .. 1.5: screen cell c of 8 shows grid column (c + 2) mod 4
    {"zoom 0.5 repeats", 0.5f, 0.0f, 0.0f, 0.0f, {{0, 0, 2, 2}, {1, 1, 3, 3}, {2, 2, 0, 0}, {3, 3, 1, 1}}},
    // right half of the picture on the left, left half on the right
    {"x offset half", 1.0f, 0.5f, 0.0f, 0.0f, {{0, 0, 2, 0}, {1, 2, 3, 2}, {2, 1, 0, 1}, {3, 3, 1, 3}}},
    {"y offset quarter", 1.0f, 0.0f, 0.25f, 0.0f, {{0, 0, 0, 1}, {1, 3, 1, 0}, {2, 1, 2, 2}, {3, 2, 3, 3}}},
    // (s, t) looks up (-t, s): screen cell (c, r) shows grid cell (3 - r, c)
    {"angle 90 about the corner", 1.0f, 0.0f, 0.0f, 90.0f, {{0, 0, 3, 0}, {1, 0, 3, 1}, {0, 1, 2, 0}, {3, 2, 1, 3}}},
    {"angle -10", 1.0f, 0.0f, 0.0f, -10.0f, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {"all together", 1.5f, 0.3f, -0.2f, 30.0f, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
};

} // namespace

TEST(FullscreenQuad, PlacesThePictureByZoomOffsetsAndAngle)
{
    Texture grid = make_grid_texture();
    for (const PlacementCase& c : placement_cases) {
        SCOPED_TRACE(c.name);
        clear_window({255, 0, 255});
        draw_fullscreen_quad(&grid, c.x_offset, c.y_offset, c.zoom, c.angle, 1.0f, VIEW_FULL);
        int compared = 0;
        std::string fault;
        EXPECT_EQ(grid_faults(c.zoom, c.x_offset, c.y_offset, c.angle, &compared, &fault), 0)
            << fault;
        EXPECT_GT(compared, 1500);
        bool has_spots = c.angle == 0.0f || c.angle == 90.0f;
        int divisions = c.zoom == 0.5f ? 8 : 4;
        for (int i = 0; has_spots && i < 4; i++) {
            const int* s = c.spots[i];
            EXPECT_TRUE(near_rgb(screen_cell(divisions, s[0], s[1]), grid_colour(s[2], s[3]), 3))
                << "screen cell " << s[0] << "," << s[1];
        }
    }
    glDeleteTextures(1, &grid.name);
}

// The quad uses its own coordinates and an identity start: a texture's generation flags and
// its scale do not change what is drawn.
TEST(FullscreenQuad, IgnoresTheTexturesScaleAndCoordinateGeneration)
{
    const uint32_t flag_cases[] = {0, TEX_SPHERE_MAP, TEX_OBJECT_LINEAR};
    for (uint32_t flags : flag_cases) {
        SCOPED_TRACE(flags);
        Texture grid = make_grid_texture(flags, {3.0f, 2.0f, 1.0f, 0.0f});
        clear_window({0, 0, 0});
        draw_fullscreen_quad(&grid, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, VIEW_FULL);
        int compared = 0;
        std::string fault;
        EXPECT_EQ(grid_faults(1.0f, 0.0f, 0.0f, 0.0f, &compared, &fault), 0) << fault;
        glDeleteTextures(1, &grid.name);
    }
}

TEST(FullscreenQuad, BlendsByTheFirstBlendBitAndTintsByGrey)
{
    Texture flat = make_flat_texture({200, 100, 40});
    const Rgb frame = {100, 150, 200};
    const BlendCase cases[] = { // the level is the grey
        {VIEW_FULL, 1.0f, {200, 100, 40}},   // replaces
        {VIEW_FULL, 0.5f, {100, 50, 20}},    // tinted
        {VIEW_FULL, 0.0f, {0, 0, 0}},        // filled with black
        {VIEW_FULL | DRAW_ADD, 1.0f, {255, 250, 240}},
        {VIEW_FULL | DRAW_ADD, 0.0f, frame},
        {VIEW_FULL | DRAW_DARKEN, 1.0f, {22, 91, 169}}, // frame * (1 - src)
        {VIEW_FULL | DRAW_DARKEN, 0.0f, frame},
        {VIEW_FULL | DRAW_MULTIPLY, 1.0f, {78, 59, 31}}, // frame * src
        {VIEW_FULL | DRAW_MULTIPLY, 0.0f, {0, 0, 0}},
        {VIEW_FULL | DRAW_ADD | DRAW_MULTIPLY, 1.0f, {255, 250, 240}},
        {VIEW_FULL | DRAW_DARKEN | DRAW_MULTIPLY, 1.0f, {22, 91, 169}},
        // bits the quad does not read change nothing
        {VIEW_FULL | DRAW_NO_CULL | DRAW_CULL_FRONT | DRAW_NO_DEPTH, 0.5f, {100, 50, 20}},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " grey " << c.level);
        clear_window(frame);
        draw_fullscreen_quad(&flat, 0.0f, 0.0f, 1.0f, 0.0f, c.level, c.flags);
        for (int i = 0; i < 3; i++) {
            int x = 40 + 280 * i, y = 30 + 200 * i;
            Rgb got = read_pixel(x < 640 ? x : 630, y);
            EXPECT_TRUE(near_rgb(got, c.want, 3))
                << got.r << "," << got.g << "," << got.b;
        }
    }
    glDeleteTextures(1, &flat.name);
}

// Without VIEW_FULL the quad covers only the 512x256 effect area at the lower left.
TEST(FullscreenQuad, WithoutViewFullCoversTheEffectArea)
{
    Texture grid = make_grid_texture();
    clear_window({255, 0, 255});
    draw_fullscreen_quad(&grid, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0);
    // cells of 128x64 pixels, row 0 at the effect area's top (y 192..255)
    EXPECT_TRUE(near_rgb(read_pixel(64, 224), grid_colour(0, 0), 3));
    EXPECT_TRUE(near_rgb(read_pixel(448, 224), grid_colour(3, 0), 3));
    EXPECT_TRUE(near_rgb(read_pixel(192, 32), grid_colour(1, 3), 3));
    EXPECT_TRUE(near_rgb(read_pixel(320, 100), grid_colour(2, 2), 3));
    EXPECT_TRUE(near_rgb(read_pixel(600, 100), Rgb{255, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(100, 300), Rgb{255, 0, 255}, 0));
    EXPECT_TRUE(near_rgb(read_pixel(513, 257), Rgb{255, 0, 255}, 0));
    glDeleteTextures(1, &grid.name);
}

TEST(FullscreenQuad, RestoresViewportEnablesAndColourButNotTheMatrices)
{
    Texture grid = make_grid_texture(TEX_CLAMP | TEX_NEAREST);
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);

    glViewport(10, 20, 300, 200);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glEnable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_GEN_S);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    draw_fullscreen_quad(&grid, 0.1f, 0.2f, 2.0f, 30.0f, 0.3f, VIEW_FULL | DRAW_ADD);

    expect_viewport(10, 20, 300, 200);
    expect_gl_state({
        STATE_ON(GL_CULL_FACE), STATE_ON(GL_DEPTH_TEST), STATE_ON(GL_FOG), STATE_ON(GL_BLEND),
        STATE_ON(GL_TEXTURE_GEN_S), STATE_OFF(GL_TEXTURE_2D), STATE_IS(GL_DEPTH_FUNC, GL_GREATER),
        STATE_IS(GL_BLEND_SRC, GL_SRC_ALPHA), STATE_IS(GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA),
        STATE_IS(GL_TEXTURE_BINDING_2D, other), STATE_IS(GL_MATRIX_MODE, GL_PROJECTION),
    });
    expect_current_colour(0.25f, 0.5f, 0.75f);

    // matrices are not attribute state: the -1..1 projection with y down, the texture's
    // turn and zoom remain
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[5], -1.0f);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    float c30 = std::cos(30.0f * 3.14159265f / 180.0f) * 0.5f;
    EXPECT_NEAR(m[0], c30, 1e-5);
    EXPECT_NEAR(m[5], c30, 1e-5);
    EXPECT_NEAR(m[1], 0.25f, 1e-5); // sin 30 / zoom, counter-clockwise
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.0f);

    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_S);
    glDepthFunc(GL_LESS);
    glDeleteTextures(1, &other);
    glDeleteTextures(1, &grid.name);
}
