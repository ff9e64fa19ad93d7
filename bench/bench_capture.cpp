// Capture speed next to the live demo's frame rate, over the same 10 s of the demo at 60
// frames a second: tiva-capture writing Y4M, PNG frames and (if ffmpeg is installed) MP4,
// each rate read from its own final progress line (the output loop alone, after start-up
// and catching up); then, in this process, the demo's frame code over the same frames with
// the time and spectrum set per frame, swapping and reading nothing back.
// Run in the build tree under the X server to be measured: DISPLAY=:N ./bench_capture [from]

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture/capture.h"
#include "render/render.h"
#include "scaffold.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr int FPS = 60;
constexpr double SPAN_SECONDS = 10.0;

static float live_spectrum[SPECTRUM_SIZE];

// ---------------------------------------------------------------------------------------
// Helpers

// Runs tiva-capture and returns the frames per second of its last progress line, or -1.
static double capture_rate(const std::string& args)
{
    std::string log = "bench_capture.log";
    std::string command = std::string("'") + TIVA_CAPTURE + "' " + args + " 2>" + log;
    if (std::system(command.c_str()) != 0) return -1.0;
    FILE* f = std::fopen(log.c_str(), "r");
    if (!f) return -1.0;
    double rate = -1.0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        const char* at = std::strstr(line, " frames  ");
        if (at) rate = std::atof(at + 9);
    }
    std::fclose(f);
    std::remove(log.c_str());
    return rate;
}

// ---------------------------------------------------------------------------------------
// Entry

int main(int argc, char** argv)
{
    double from = argc > 1 ? std::atof(argv[1]) : 30.0;
    double to = from + SPAN_SECONDS;
    char range[96];
    std::snprintf(range, sizeof range, "--fps %d --from %.3f --to %.3f", FPS, from, to);
    std::printf("Capture of %.1f s from %.1f s at %d fps (%d frames)\n", SPAN_SECONDS, from, FPS,
                static_cast<int>(SPAN_SECONDS * FPS));

    std::string y4m = std::string(range) + " --out bench_capture.y4m";
    double y4m_rate = capture_rate(y4m);
    std::remove("bench_capture.y4m");
    std::remove("bench_capture.wav");
    std::string png_dir = "bench_capture_frames";
    double png_rate = capture_rate(std::string(range) + " --out " + png_dir);
    std::system(("rm -rf '" + png_dir + "'").c_str());
    double mp4_rate = -1.0;
    bool have_ffmpeg = !find_on_path("ffmpeg").empty();
    if (have_ffmpeg) {
        mp4_rate = capture_rate(std::string(range) + " --out bench_capture.mp4");
        std::remove("bench_capture.mp4");
    }

    // The demo's frame over the same frames, swapped as the live loop swaps it.
    glutInit(&argc, argv);
    open_gl_window("bench_capture", SCREEN_WIDTH, SCREEN_HEIGHT);
    start_offline_frames();
    DecodedMusic music;
    if (!decode_music_file(MUSIC_PATH, &music)) {
        std::fprintf(stderr, "bench_capture: cannot decode %s\n", MUSIC_PATH);
        return 1;
    }
    int64_t first = first_frame_at(from, FPS), end = first_frame_at(to, FPS);
    auto start = std::chrono::steady_clock::now();
    for (int64_t n = first; n < end; n++) {
        draw_offline_frame(music, frame_ms(n, FPS), live_spectrum);
        glutSwapBuffers();
    }
    glFinish();
    double live_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double live_rate = static_cast<double>(end - first) / live_seconds;

    std::printf("%-34s %8s %10s\n", "", "fps", "vs live");
    std::printf("%-34s %8.1f %10s\n", "live demo (render_frame, swap)", live_rate, "1.00");
    auto row = [&](const char* name, double rate) {
        if (rate < 0)
            std::printf("%-34s %8s %10s\n", name, "failed", "-");
        else
            std::printf("%-34s %8.1f %10.2f\n", name, rate, rate / live_rate);
    };
    row("tiva-capture -> Y4M + WAV", y4m_rate);
    row("tiva-capture -> PNG frames", png_rate);
    if (have_ffmpeg)
        row("tiva-capture -> MP4 (ffmpeg)", mp4_rate);
    else
        std::printf("%-34s %8s\n", "tiva-capture -> MP4 (ffmpeg)", "no ffmpeg");
    return 0;
}
