// Pictures and checks shared by the quad, screen-effect and overlay tests.
#pragma once

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "render/render.h"
#include "test_support.h"

// One row of a blend table: the drawing's DRAW_ and VIEW_ flags, the level that tints it (the
// quad's grey, or the high band level behind an overlay flash) and the colour expected.
struct BlendCase {
    uint32_t flags;
    float level;
    Rgb want;
};

// A 64x64 picture of 4x4 cells of 16 texels; cell (col, row), row 0 at the top (t = 0),
// has red 30 + 64 col, green 30 + 64 row, blue 90, so every cell has its own colour.
constexpr int GRID_TEXELS = 64;

inline Rgb grid_colour(int col, int row)
{
    return {30 + 64 * col, 30 + 64 * row, 90};
}

inline Texture make_grid_texture(uint32_t flags = 0, Vec4f scale = {1.0f, 1.0f, 1.0f, 0.0f})
{
    std::vector<unsigned char> rgb(GRID_TEXELS * GRID_TEXELS * 3);
    for (int y = 0; y < GRID_TEXELS; y++)
        for (int x = 0; x < GRID_TEXELS; x++) {
            Rgb c = grid_colour(x / 16, y / 16);
            unsigned char* p = &rgb[(y * GRID_TEXELS + x) * 3];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
        }
    Texture t{};
    t.name = make_rgb_texture(rgb.data(), GRID_TEXELS, GRID_TEXELS);
    t.scale = scale;
    t.width = GRID_TEXELS;
    t.height = GRID_TEXELS;
    t.flags = flags;
    return t;
}

inline Texture make_flat_texture(Rgb c)
{
    std::vector<unsigned char> rgb(4 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = static_cast<unsigned char>(c.r);
        rgb[i + 1] = static_cast<unsigned char>(c.g);
        rgb[i + 2] = static_cast<unsigned char>(c.b);
    }
    Texture t{};
    t.name = make_rgb_texture(rgb.data(), 4, 4);
    t.scale = {1.0f, 1.0f, 1.0f, 0.0f};
    t.width = 4;
    t.height = 4;
    return t;
}

// The 512x256 feedback texture as start-up makes it. Its first contents never show: every
// effect captures the frame into it before drawing with it. The noise is not filled in, so
// the tests' random sequence stays where it is.
inline void make_feedback_texture()
{
    if (feedback_texture == 0)
        create_feedback_texture();
}

// Fills a window rectangle (lower-left origin) with an exact colour through a scissored clear.
inline void paint_rect(int x, int y, int width, int height, Rgb c)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                 static_cast<float>(c.b) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Where the quad of draw_fullscreen_quad over the whole window looks up the grid picture
// for window pixel (x, y): c -> R(angle) ((c - 0.5) / zoom + 0.5 + offset), repeated.
// Returns false when the lookup falls too close to a cell edge for filtering to be ignored.
inline bool expected_grid_cell(int x, int y, float zoom, float x_offset, float y_offset,
                               float angle, int* col, int* row)
{
    double s = (x + 0.5) / 640.0;
    double t = 1.0 - (y + 0.5) / 480.0; // t = 0 at the top of the window
    double a = (s - 0.5) / zoom + 0.5 + x_offset;
    double b = (t - 0.5) / zoom + 0.5 + y_offset;
    double radians = angle * 3.14159265358979323846 / 180.0;
    double ls = std::cos(radians) * a - std::sin(radians) * b;
    double lt = std::sin(radians) * a + std::cos(radians) * b;
    double cs = 4.0 * (ls - std::floor(ls));
    double ct = 4.0 * (lt - std::floor(lt));
    const double margin = 0.15; // cells are 16 texels: 2.4 texels from any edge
    if (cs - std::floor(cs) < margin || cs - std::floor(cs) > 1.0 - margin)
        return false;
    if (ct - std::floor(ct) < margin || ct - std::floor(ct) > 1.0 - margin)
        return false;
    *col = static_cast<int>(cs) % 4;
    *row = static_cast<int>(ct) % 4;
    return true;
}

// Clears the whole 640x480 window to an exact colour.
inline void clear_window(Rgb c)
{
    glViewport(0, 0, 640, 480);
    paint_rect(0, 0, 640, 480, c);
}

// Compares the back buffer, on an 8-pixel lattice, with the grid picture placed as
// draw_fullscreen_quad places it; returns the number of mismatches, counts the pixels
// compared and describes the first mismatch.
inline int grid_faults(float zoom, float x_offset, float y_offset, float angle, int* compared,
                       std::string* first_fault)
{
    std::vector<unsigned char> pixels(640 * 480 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int faults = 0;
    *compared = 0;
    for (int y = 4; y < 480; y += 8)
        for (int x = 4; x < 640; x += 8) {
            int col = 0, row = 0;
            if (!expected_grid_cell(x, y, zoom, x_offset, y_offset, angle, &col, &row))
                continue;
            (*compared)++;
            const unsigned char* p = &pixels[(y * 640 + x) * 4];
            Rgb got = {p[0], p[1], p[2]};
            if (!near_rgb(got, grid_colour(col, row), 3)) {
                if (faults == 0)
                    *first_fault = "at (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") got " + std::to_string(got.r) + "," +
                                   std::to_string(got.g) + "," + std::to_string(got.b) +
                                   " want cell " + std::to_string(col) + "," +
                                   std::to_string(row);
                faults++;
            }
        }
    return faults;
}
