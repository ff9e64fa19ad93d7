// Frame cost of the screen effects and the overlay flash at 640x480, each next to its fill
// floor measured in the same run: the same clears, and the pixels the effect's quads cover
// filled with plain opaque textured quads instead. For the empty frame the floor fills the
// window once with a quad. Effect and floor alternate in short batches and the best batch
// of each counts, since other work on the machine only ever adds time.
// Run under the X server to be measured: DISPLAY=:N ./bench_effects [rounds]

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "render/render.h"
#include "scaffold.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Data

static const double WINDOW_PIXELS = 640.0 * 480.0;
static const double EFFECT_PIXELS = 512.0 * 256.0;

static Texture overlay_records[8];
static GLuint floor_texture = 0;
static float bench_spectrum[512];

struct Case {
    const char* name;
    void (*frame)();
    int clears;         // full-window colour clears per frame
    double quad_pixels; // pixels covered by the frame's quads
};

// ---------------------------------------------------------------------------------------
// Helpers

static GLuint make_noise_texture(int width, int height, uint32_t seed)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (unsigned char& byte : rgb) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

// A scene's start: cleared window, the effect area's projection, nothing drawn.
static void scene_start(uint32_t view_flags)
{
    reset_scene_state(1);
    set_perspective_view(90.0f, 0.1f, 1000.0f, view_flags);
}

static void frame_empty() { reset_scene_state(1); }
// What each effect pass starts with, on its own: the copy into the texture and the clear.
static void frame_capture()
{
    reset_scene_state(1);
    glBindTexture(GL_TEXTURE_2D, feedback_texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, EFFECT_WIDTH, EFFECT_HEIGHT, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}
static void frame_blur5() { scene_start(0); blur_screen(5, 12.0f, VIEW_FULL); }
static void frame_blur6() { scene_start(0); blur_screen(6, 12.0f, VIEW_FULL); }
static void frame_ripple() { scene_start(0); ripple_screen(bench_spectrum, 1.0f, VIEW_FULL); }
static void frame_overlay()
{
    scene_start(VIEW_FULL);
    overlay_flash(5.3f, VIEW_FULL | DRAW_ADD);
}

// The floor: the same clears, then the same number of pixels filled with opaque textured
// quads over the window (the last one cut to the remaining fraction of the window).
static int floor_clears = 0;
static double floor_pixels = 0.0;
static void frame_floor()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < floor_clears; i++)
        glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, floor_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor3f(1.0f, 1.0f, 1.0f);
    double left = floor_pixels / WINDOW_PIXELS;
    while (left > 0.0) {
        float width = static_cast<float>(std::min(left, 1.0));
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(width, 0.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(width, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(0.0f, 1.0f);
        glEnd();
        left -= 1.0;
    }
}

// Milliseconds per frame over count frames, each drawn, swapped and finished.
static double time_frames(void (*frame)(), int count)
{
    for (int i = 0; i < 10; i++) { // warm-up: first use of textures and state
        frame();
        glutSwapBuffers();
    }
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) {
        frame();
        glutSwapBuffers();
        glFinish();
    }
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count() / count;
}

// ---------------------------------------------------------------------------------------
// Main

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 12;
    open_gl_window("bench_effects", 640, 480);

    fill_noise_pixels();
    create_feedback_texture(); // as start-up makes it
    floor_texture = make_noise_texture(512, 256, 2);
    for (int i = 0; i < 8; i++) {
        overlay_records[i].name = make_noise_texture(256, 256, 10u + static_cast<uint32_t>(i));
        overlay_records[i].scale = {1.0f, 1.0f, 1.0f, 0.0f};
        overlay_records[i].width = 256;
        overlay_records[i].height = 256;
        overlay_records[i].flags = 0;
        overlay_textures[i] = &overlay_records[i];
    }
    for (int i = 0; i < 512; i++)
        bench_spectrum[i] = 0.02f * static_cast<float>((i * 7) % 5);
    low_level = 2.0f;
    high_level = 2.5f;

    // the blur's horizontal pass covers the effect area 2 taps times, its vertical pass the
    // window; the ripple's strip 127/128 of the window; a capture clears the whole window
    const Case cases[] = {
        {"empty frame (clear)", frame_empty, 0, WINDOW_PIXELS},
        {"capture (copy+clear)", frame_capture, 2, EFFECT_PIXELS},
        {"blur 5 taps", frame_blur5, 3, 10 * (EFFECT_PIXELS + WINDOW_PIXELS)},
        {"blur 6 taps", frame_blur6, 3, 12 * (EFFECT_PIXELS + WINDOW_PIXELS)},
        {"ripple", frame_ripple, 2, WINDOW_PIXELS * 127.0 / 128.0},
        {"overlay flash (add)", frame_overlay, 1, WINDOW_PIXELS},
    };

    printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    printf("best batch of %d; floor = same clears + the quads' pixels as opaque textured quads\n",
           rounds);
    printf("%-22s %7s %10s %10s %7s %10s\n", "case", "quad Mpx", "ms/frame", "floor ms", "ratio",
           "Mpx/s");
    for (const Case& c : cases) {
        int count = c.quad_pixels > 4 * WINDOW_PIXELS ? 15 : 60;
        std::vector<double> effect_ms, floor_ms;
        for (int r = 0; r < rounds; r++) {
            effect_ms.push_back(time_frames(c.frame, count));
            floor_clears = c.clears;
            floor_pixels = c.quad_pixels;
            floor_ms.push_back(time_frames(frame_floor, count));
        }
        double e = *std::min_element(effect_ms.begin(), effect_ms.end());
        double f = *std::min_element(floor_ms.begin(), floor_ms.end());
        printf("%-22s %7.2f %10.3f %10.3f %7.2f %10.0f\n", c.name, c.quad_pixels / 1e6, e, f,
               e / f, c.quad_pixels / 1e3 / e);
    }
    return 0;
}
