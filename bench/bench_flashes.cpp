// Cost of --reduce-flashing: milliseconds per frame of the demo's own frame code with the
// flash limiter and without it, over the same stretches of music drawn at 60 frames a
// second (the flicker around 34 s, where the limiter blends most frames, and a calmer
// stretch of the second drop), measured in the same run.
// Run from the folder that holds data/, under the X server to be measured:
//   DISPLAY=:N ./bench_flashes [frames per stretch]

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "capture/capture.h"
#include "render/render.h"
#include "scaffold.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Helpers

using Clock = std::chrono::steady_clock;

static float frame_spectrum[SPECTRUM_SIZE];

// Milliseconds per frame (drawn, limited or not, swapped) of `frames` frames at 60 fps from
// from_ms; the limiter starts afresh.
static double ms_per_frame(const DecodedMusic& music, int32_t from_ms, int frames, bool limited)
{
    reduce_flashing = limited;
    reset_flash_limit();
    glFinish();
    Clock::time_point start = Clock::now();
    for (int n = 0; n < frames; n++) {
        draw_offline_frame(music, from_ms + n * 1000 / 60, frame_spectrum);
        glutSwapBuffers();
    }
    glFinish();
    reduce_flashing = false;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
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
    struct Stretch {
        const char* name;
        int32_t from_ms;
    } stretches[] = {{"flicker, 33-35 s", 33000}, {"second drop, 60-62 s", 60000}};
    printf("| stretch (%d frames at 60 fps) | plain ms/frame | limited ms/frame | limiter's share |\n"
           "|---|---|---|---|\n", frames);
    for (const Stretch& s : stretches) {
        ms_per_frame(music, s.from_ms, 10, false); // warm the caches and the driver
        // alternate, so both see the same load on a shared machine
        double plain = 0.0, limited = 0.0;
        for (int round = 0; round < 3; round++) {
            plain += ms_per_frame(music, s.from_ms, frames, false);
            limited += ms_per_frame(music, s.from_ms, frames, true);
        }
        printf("| %s | %.2f | %.2f | %+.1f%% |\n", s.name, plain / 3, limited / 3,
               100.0 * (limited - plain) / plain);
    }
    hear_live();
    return 0;
}
