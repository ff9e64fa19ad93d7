// Frames per second of each scene at a fixed time, under a moment of the soundtrack's
// spectrum, next to the fill floor measured in the same run (one opaque full-window
// textured quad per frame, the least any scene draws); and the start-up time to the first
// frame next to the time of the demo's own start-up of the frame code (noise, feedback
// texture, assets).
// Run from the folder that holds data/, under the X server to be measured:
//   DISPLAY=:N ./bench_scenes [seconds per scene]

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "capture/offline.h"
#include "render/render.h"
#include "scaffold.h"
#include "scenes/scenes.h"
#include "sound/sound.h"
#include "sound/spectrum.h"

// ---------------------------------------------------------------------------------------
// Helpers

using Clock = std::chrono::steady_clock;

static double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

static float loud_spectrum[SPECTRUM_SIZE];

// Frames per second of frame() followed by a swap, over about the given time.
static double frames_per_second(void (*frame)(float), float t, double seconds)
{
    frame(t);
    glutSwapBuffers();
    glFinish();
    int frames = 0;
    Clock::time_point start = Clock::now();
    while (seconds_since(start) < seconds) {
        update_band_levels();
        frame(t);
        glutSwapBuffers();
        frames++;
    }
    glFinish();
    return frames / seconds_since(start);
}

static Texture* floor_texture;

static void fill_floor(float)
{
    reset_scene_state(0);
    draw_fullscreen_quad(floor_texture, 0, 0, 1, 0, 1, VIEW_FULL);
}

// ---------------------------------------------------------------------------------------

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    Clock::time_point process_start = Clock::now();

    glutInit(&argc, argv);
    open_gl_window("TIVA", SCREEN_WIDTH, SCREEN_HEIGHT);

    Clock::time_point assets_start = Clock::now();
    start_offline_frames();
    glFinish();
    double assets_seconds = seconds_since(assets_start);
    update_band_levels();
    scene_3(0.0f);
    glutSwapBuffers();
    glFinish();
    double first_frame_seconds = seconds_since(process_start);

    DecodedMusic music;
    if (!decode_music_file(MUSIC_PATH, &music)) {
        fprintf(stderr, "cannot decode %s\n", MUSIC_PATH);
        return 1;
    }
    // a moment of the first drop: the effects cost the same at any level
    hear_offline(music, 30000, loud_spectrum);
    update_band_levels();
    floor_texture = overlay_textures[0];

    printf("start-up to the first frame: %.1f ms, of which noise, feedback texture and assets "
           "%.1f ms (%.0f%%)\n\n",
           first_frame_seconds * 1000, assets_seconds * 1000,
           100.0 * assets_seconds / first_frame_seconds);
    printf("levels: bass %.2f low %.2f mid %.2f high %.2f\n\n", static_cast<double>(bass_level),
           static_cast<double>(low_level), static_cast<double>(mid_level),
           static_cast<double>(high_level));

    struct Case {
        const char* name;
        void (*frame)(float);
        float t;
    } cases[] = {
        {"scene_0", scene_0, 5.2f},  {"scene_1", scene_1, 4.1f},   {"scene_2", scene_2, 5.1f},
        {"scene_3", scene_3, 2.0f},  {"scene_4", scene_4, 4.55f},  {"scene_5", scene_5, 6.2f},
        {"scene_6", scene_6, 4.8f},  {"scene_end", scene_end, 17.5f},
    };
    double floor_fps = frames_per_second(fill_floor, 0.0f, seconds);
    printf("| frame | frames/s | ms/frame | floor/scene time |\n|---|---|---|---|\n");
    printf("| fill floor (one full-window quad) | %.1f | %.2f | 1.00 |\n", floor_fps, 1000 / floor_fps);
    for (const Case& c : cases) {
        double fps = frames_per_second(c.frame, c.t, seconds);
        printf("| %s at t = %.2f | %.1f | %.2f | %.2f |\n", c.name, static_cast<double>(c.t), fps,
               1000 / fps, floor_fps / fps);
    }
    return 0;
}
