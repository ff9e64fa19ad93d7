// Frames per second of the demo's whole frame (render_frame and a swap, as the display
// callback draws it) at chosen music times, the clock and the spectrum held at each: the
// desktop side of bench_web.py, which measures the page at the same moments.
// Run from the folder that holds data/, under the X server to be measured:
//   DISPLAY=:N ./bench_frames SECONDS MS...
// prints one line "MS FRAMES_PER_SECOND" per music time.

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"
#include "capture/offline.h"
#include "scaffold.h"
#include "shell/shell.h"
#include "sound/sound.h"
#include "sound/spectrum.h"

using Clock = std::chrono::steady_clock;

static float spectrum[SPECTRUM_SIZE];

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_frames SECONDS MS...\n");
        return 2;
    }
    double seconds = std::atof(argv[1]);
    open_gl_window("TIVA", CAPTURE_WIDTH, CAPTURE_HEIGHT);
    start_offline_frames();
    DecodedMusic music;
    if (!decode_music_file(MUSIC_PATH, &music)) {
        std::fprintf(stderr, "cannot decode %s\n", MUSIC_PATH);
        return 1;
    }
    for (int i = 2; i < argc; i++) {
        int32_t ms = std::atoi(argv[i]);
        hear_offline(music, ms, spectrum);
        render_frame(blocks_at_ms(ms));
        glutSwapBuffers();
        glFinish();
        int frames = 0;
        Clock::time_point start = Clock::now();
        double elapsed = 0.0;
        while (elapsed < seconds) {
            render_frame(blocks_at_ms(ms));
            glutSwapBuffers();
            frames++;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        }
        glFinish();
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%d %.2f\n", ms, frames / elapsed);
        std::fflush(stdout);
    }
    return 0;
}
