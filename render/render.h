// Rendering: render-state presets and projections, texture binding and mesh drawing, the
// screen feedback effects, the full-screen textured quad and the frame presentation.
// Everything here runs on the main thread with the window's GL context current.
#pragma once

#include <cstdint>

#include "assets/assets.h"

// Draw flags: one word passed whole to every drawing operation; each reads its own bits.
// Zero is opaque, back faces culled, depth-tested, drawn into the 512x256 effect area.
enum : uint32_t {
    DRAW_CULL_FRONT = 0x10,
    DRAW_NO_CULL    = 0x20,  // wins over DRAW_CULL_FRONT
    DRAW_NO_DEPTH   = 0x40,
    DRAW_ADD        = 0x80,  // (GL_ONE, GL_ONE); first of the three blend bits wins
    DRAW_DARKEN     = 0x100, // (GL_ZERO, GL_ONE_MINUS_SRC_COLOR)
    DRAW_MULTIPLY   = 0x200, // (GL_DST_COLOR, GL_ZERO)
    VIEW_FULL       = 0x400, // whole 640x480 window instead of the 512x256 effect area
};

// Size of the window and of the effect area (the size of feedback_texture), in pixels.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int EFFECT_WIDTH = 512;
constexpr int EFFECT_HEIGHT = 256;

// GL_ALL_ATTRIB_BITS as OpenGL 1.1 defines it: every attribute group of that version, for
// glPushAttrib. Newer headers widen it to 0xffffffff; the extra (multisample) group is never
// touched here.
constexpr uint32_t ATTRIB_ALL_GL11 = 0x000fffff;

// ---------------------------------------------------------------------------------------
// Feedback texture and the random sequence (feedback.cpp)

extern unsigned char noise_pixels[EFFECT_WIDTH * EFFECT_HEIGHT * 3]; // first contents of feedback_texture
extern uint32_t feedback_texture; // EFFECT_WIDTH x EFFECT_HEIGHT; the screen effects copy the frame into it

// The one pseudo-random sequence: 41, 18467, 6334, ... shared by noise, overlay and scenes.
int rand15();
// Low 8 bits of one rand15 draw per byte of noise_pixels, first byte first.
void fill_noise_pixels();
// Generates feedback_texture with noise_pixels as its first contents; needs a GL context.
void create_feedback_texture();

// ---------------------------------------------------------------------------------------
// Presets and projections (presets.cpp)

// The state every scene starts from; a non-zero clear also clears colour and depth.
void reset_scene_state(int clear);
// Viewport by VIEW_FULL, identity texture matrix, gluPerspective(fov, 1.2, near, far),
// identity modelview left current.
void set_perspective_view(float fov_degrees, float near_plane, float far_plane, uint32_t flags);
// As above with gluOrtho2D(-1, 1, 1, -1): y grows down the screen.
void set_ortho_view(uint32_t flags);

// ---------------------------------------------------------------------------------------
// Texture binding and mesh drawing (draw.cpp)

// Binds with the texture's filtering, wrapping, generation, GL_MODULATE and its scale in
// the texture matrix; leaves GL_TEXTURE_2D on and the modelview matrix current.
void bind_texture(const Texture* texture);
// Blending by the first blend bit set (add, darken, multiply) with depth function GL_LEQUAL;
// with no blend bit, blending off and GL_LESS.
void set_blend_state(uint32_t flags);
// Culling, blending and depth from the mesh's flags, overridden by the call's; then the list.
void draw_mesh(const ReliefMesh* mesh, uint32_t flags);

// ---------------------------------------------------------------------------------------
// Screen feedback effects (effects.cpp)

extern int32_t ripple_calls; // ripple_screen calls so far, the rows' parity; only it counts them

// Two-pass additive box blur of the effect area through feedback_texture.
void blur_screen(int32_t taps, float spread, uint32_t flags);
// Redraws the captured frame as 128 rows shifted by spectrum[2i] * amount, alternating.
void ripple_screen(const float* spectrum, float amount, uint32_t flags);

// ---------------------------------------------------------------------------------------
// Full-screen textured quad (fullscreen_quad.cpp)

// Lays texture over the viewport chosen by VIEW_FULL, moved, zoomed, turned about the
// texture origin, tinted by grey and blended by the DRAW_ blend bits. Saves and restores
// all attribute state; leaves the projection and texture matrices changed.
void draw_fullscreen_quad(const Texture* texture, float x_offset, float y_offset, float zoom,
                          float angle, float grey, uint32_t flags);

// ---------------------------------------------------------------------------------------
// Flash limiter (flash_limit.cpp)

extern bool reduce_flashing; // --reduce-flashing; set from the command line before the first frame
extern int flash_limit_holds; // frames limit_flashes has held back so far, for the benchmark
// With reduce_flashing, blends the finished 640x480 frame toward the one shown before it so
// that neither the frame's mean nor a quarter of its pixels turning the same way completes
// more than six transitions of relative luminance (three flashes) in any 1000 ms of music
// time ms (render/flash_rule.h); without it, touches nothing. Call after the scene, before
// presenting and swapping.
void limit_flashes(int32_t ms);
// Forgets the frames shown so far; limit_flashes also does so when ms goes back.
void reset_flash_limit();

// ---------------------------------------------------------------------------------------
// Frame presentation (present.cpp)

// When the window is larger than 640x480 (a full-screen fallback window, a window opened at
// the screen's scale), stretches the finished frame over it with its 4:3 shape kept. Does
// nothing for a 640x480 window.
void present_frame();
