// Cost of --reduce-flashing: milliseconds per frame of the demo's own frame code with the
// flash limiter and without it, over the same stretches of music drawn at 60 frames a
// second (the flicker around 34 s, where the limiter holds back most frames, a calmer
// stretch of the second drop, and the whole demo sampled by two seconds in every eight),
// each piece drawn both ways one right after the other, in turns. Wall time, and the
// process's processor time (llvmpipe's threads included), which a busy machine disturbs less.
// Run from the folder that holds data/, under the X server to be measured:
//   DISPLAY=:N ./bench_flashes [frames per stretch]

#include <GL/freeglut.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "capture/capture.h"
#include "render/render.h"
#include "scaffold.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Helpers

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 3; // each piece drawn this many times each way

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

// Adds the time of one piece of `frames` frames from from_ms (drawn, limited or not, swapped)
// to *sum, with the frames the limiter held; the limiter starts afresh, as after a seek.
static void add_piece_cost(const DecodedMusic& music, int32_t from_ms, int frames, bool limited,
                           FrameCost* sum)
{
    reduce_flashing = limited;
    reset_flash_limit();
    int held_before = flash_limit_holds;
    glFinish();
    Clock::time_point start = Clock::now();
    double cpu_start = cpu_now_ms();
    for (int n = 0; n < frames; n++) {
        draw_offline_frame(music, from_ms + n * 1000 / 60, frame_spectrum);
        glutSwapBuffers();
    }
    glFinish();
    reduce_flashing = false;
    sum->wall_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    sum->cpu_ms += cpu_now_ms() - cpu_start;
    sum->held += flash_limit_holds - held_before;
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
        FrameCost warm;
        add_piece_cost(music, s.from_ms, 10, false, &warm); // the caches and the driver
        // each piece drawn plain and limited one right after the other, in turns, so that
        // both meet the same speed of a shared machine, which drifts over a run
        FrameCost plain, limited;
        for (int round = 0; round < ROUNDS; round++) {
            for (int piece = 0; piece < s.count; piece++) {
                int32_t from_ms = s.from_ms + piece * s.every_ms;
                bool limited_first = (round + piece) % 2 == 1;
                add_piece_cost(music, from_ms, frames, limited_first, limited_first ? &limited : &plain);
                add_piece_cost(music, from_ms, frames, !limited_first, limited_first ? &plain : &limited);
            }
        }
        double drawn = static_cast<double>(frames) * s.count * ROUNDS;
        for (FrameCost* c : {&plain, &limited}) {
            c->wall_ms /= drawn;
            c->cpu_ms /= drawn;
        }
        printf("| %s | %d of %d | %.2f | %.2f | %+.1f%% | %.2f | %.2f | %+.1f%% |\n", s.name,
               limited.held / ROUNDS, frames * s.count, plain.wall_ms, limited.wall_ms,
               100.0 * (limited.wall_ms - plain.wall_ms) / plain.wall_ms, plain.cpu_ms, limited.cpu_ms,
               100.0 * (limited.cpu_ms - plain.cpu_ms) / plain.cpu_ms);
    }
    hear_live();
    return 0;
}
