// Cost of --reduce-flashing: milliseconds per frame of the demo's own frame code with the
// flash limiter and without it, over the same stretches of music drawn at 60 frames a
// second (the flicker around 34 s, where the limiter holds back most frames, a calmer
// stretch of the second drop, and the whole demo sampled by two seconds in every eight),
// measured in turns in the same run. Wall time, and the process's processor time
// (llvmpipe's threads included), which a busy machine disturbs less.
// Run from the folder that holds data/, under the X server to be measured:
//   DISPLAY=:N ./bench_flashes [frames per stretch]

#include <GL/freeglut.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "capture/capture.h"
#include "render/render.h"
#include "scaffold.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Helpers

using Clock = std::chrono::steady_clock;

static float frame_spectrum[SPECTRUM_SIZE];

struct FrameCost {
    double wall_ms = 0.0, cpu_ms = 0.0; // per frame
    int held = 0;                        // frames the limiter held back
};

static double cpu_now_ms()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// A stretch of music: `count` pieces of `frames` frames at 60 fps, the first from from_ms,
// each next one every_ms later.
struct Stretch {
    const char* name;
    int32_t from_ms;
    int count;
    int32_t every_ms;
};

// Cost per frame (drawn, limited or not, swapped) of the stretch's frames; the limiter starts
// afresh on each piece, as after a seek.
static FrameCost frame_cost(const DecodedMusic& music, const Stretch& stretch, int frames, bool limited)
{
    reduce_flashing = limited;
    int held_before = flash_limit_holds;
    glFinish();
    Clock::time_point start = Clock::now();
    double cpu_start = cpu_now_ms();
    for (int piece = 0; piece < stretch.count; piece++) {
        reset_flash_limit();
        int32_t from_ms = stretch.from_ms + piece * stretch.every_ms;
        for (int n = 0; n < frames; n++) {
            draw_offline_frame(music, from_ms + n * 1000 / 60, frame_spectrum);
            glutSwapBuffers();
        }
    }
    glFinish();
    reduce_flashing = false;
    int total = frames * stretch.count;
    FrameCost cost;
    cost.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / total;
    cost.cpu_ms = (cpu_now_ms() - cpu_start) / total;
    cost.held = flash_limit_holds - held_before;
    return cost;
}

// ---------------------------------------------------------------------------------------

int main(int argc, char** argv)
{
    int frames = argc > 1 ? atoi(argv[1]) : 120;
    glutInit(&argc, argv);
    open_gl_window("TIVA", SCREEN_WIDTH, SCREEN_HEIGHT);
    start_offline_frames();
    DecodedMusic music;
    if (!decode_music_file(MUSIC_PATH, &music)) {
        fprintf(stderr, "cannot decode %s\n", MUSIC_PATH);
        return 1;
    }
    const Stretch stretches[] = {{"flicker, 33-35 s", 33000, 1, 0},
                                 {"second drop, 60-62 s", 60000, 1, 0},
                                 {"whole demo, 2 s in every 8 from 2 s", 2000, 13, 8000}};
    printf("| stretch (pieces of %d frames at 60 fps) | frames held | plain ms/frame | limited ms/frame "
           "| limiter's share | plain CPU ms/frame | limited CPU ms/frame | limiter's share of CPU |\n"
           "|---|---|---|---|---|---|---|---|\n", frames);
    for (const Stretch& s : stretches) {
        frame_cost(music, Stretch{s.name, s.from_ms, 1, 0}, 10, false); // warm the caches and the driver
        // alternate, best of three each, so both see the same load on a shared machine
        FrameCost plain, limited;
        plain.wall_ms = plain.cpu_ms = limited.wall_ms = limited.cpu_ms = 1e9;
        for (int round = 0; round < 3; round++) {
            FrameCost p = frame_cost(music, s, frames, false);
            FrameCost l = frame_cost(music, s, frames, true);
            plain.wall_ms = std::min(plain.wall_ms, p.wall_ms);
            plain.cpu_ms = std::min(plain.cpu_ms, p.cpu_ms);
            limited.wall_ms = std::min(limited.wall_ms, l.wall_ms);
            limited.cpu_ms = std::min(limited.cpu_ms, l.cpu_ms);
            limited.held = l.held;
        }
        printf("| %s | %d of %d | %.2f | %.2f | %+.1f%% | %.2f | %.2f | %+.1f%% |\n", s.name, limited.held,
               frames * s.count,
               plain.wall_ms, limited.wall_ms, 100.0 * (limited.wall_ms - plain.wall_ms) / plain.wall_ms,
               plain.cpu_ms, limited.cpu_ms, 100.0 * (limited.cpu_ms - plain.cpu_ms) / plain.cpu_ms);
    }
    hear_live();
    return 0;
}
