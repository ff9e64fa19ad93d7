// Capture speed next to the live demo's frame rate, over the same stretch of the demo at 60
// frames a second: tiva-capture writing Y4M, PNG frames and (if ffmpeg is installed) MP4 at
// 640x480, 1080p and 2160p and the lossless MKV, each rate read from its own final progress
// line (the drawing and writing to the end, after start-up and catching up); and in this
// process, before and after them, the demo's frame code over the same frames with the time
// and spectrum set per frame, swapping and reading nothing back: the live rate, whose mean
// the ratios are taken against. The load average is printed with every figure.
// Run in the build tree under the X server to be measured:
//   DISPLAY=:N ./bench_capture [from [seconds [large-seconds]]]
// With TIVA_CAPTURE_BEFORE naming another build of tiva-capture (an earlier one), its
// 640x480 Y4M and MP4 are timed in the same run as well.

#include <GL/freeglut.h>
#include <sys/stat.h>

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

static float live_spectrum[SPECTRUM_SIZE];

// ---------------------------------------------------------------------------------------
// Helpers

static std::string load_average()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return "?";
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

// Runs a tiva-capture and returns the frames per second of its last progress line, or -1.
static double capture_rate(const std::string& program, const std::string& args)
{
    std::string log = "bench_capture.log";
    std::string command = "'" + program + "' " + args + " 2>" + log;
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

// A file's size in bytes; -1 for a folder or a missing file.
static long file_size(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long>(st.st_size);
}

// The demo's frame over frames [first, end), swapped as the live loop swaps it.
static double live_rate(const DecodedMusic& music, int64_t first, int64_t end)
{
    auto start = std::chrono::steady_clock::now();
    for (int64_t n = first; n < end; n++) {
        draw_offline_frame(music, frame_ms(n, FPS), live_spectrum);
        glutSwapBuffers();
    }
    glFinish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(end - first) / seconds;
}

// ---------------------------------------------------------------------------------------
// Entry

int main(int argc, char** argv)
{
    double from = argc > 1 ? std::atof(argv[1]) : 30.0;
    double span = argc > 2 ? std::atof(argv[2]) : 10.0;
    double large_span = argc > 3 ? std::atof(argv[3]) : 2.0; // for 1080p, 2160p and MKV
    glutInit(&argc, argv);
    open_gl_window("bench_capture", SCREEN_WIDTH, SCREEN_HEIGHT);
    start_offline_frames();
    DecodedMusic music;
    if (!decode_music_file(MUSIC_PATH, &music)) {
        std::fprintf(stderr, "bench_capture: cannot decode %s\n", MUSIC_PATH);
        return 1;
    }
    int64_t first = first_frame_at(from, FPS), end = first_frame_at(from + span, FPS);
    std::printf("Capture from %.1f s at %d fps: %.1f s (%lld frames), %.1f s at the large sizes\n",
                from, FPS, span, static_cast<long long>(end - first), large_span);
    std::printf("%-36s %8s %8s %12s   %s\n", "", "fps", "vs live", "bytes", "load (1, 5, 15 min)");
    double live_before = live_rate(music, first, end);
    std::printf("%-36s %8.1f %8s %12s   %s\n", "live demo (render_frame, swap)", live_before, "",
                "", load_average().c_str());
    std::fflush(stdout);

    struct Run {
        const char* name;
        const char* args; // after the range
        const char* file; // removed afterwards; a folder if it has no dot
        bool large;
        bool needs_ffmpeg;
        bool before = false; // run by TIVA_CAPTURE_BEFORE
    } runs[] = {
        {"Y4M + WAV, 640x480", "--out bench_capture.y4m", "bench_capture.y4m", false, false},
        {"before: Y4M + WAV, 640x480", "--out bench_capture.y4m", "bench_capture.y4m", false, false,
         true},
        {"PNG frames, 640x480", "--out bench_capture_frames", "bench_capture_frames", false, false},
        {"MP4, 640x480", "--out bench_capture.mp4", "bench_capture.mp4", false, true},
        {"before: MP4, 640x480", "--out bench_capture.mp4", "bench_capture.mp4", false, true, true},
        {"MP4, 1080p", "--size 1080p --out bench_capture.mp4", "bench_capture.mp4", true, true},
        {"MP4, 2160p", "--size 2160p --out bench_capture.mp4", "bench_capture.mp4", true, true},
        {"MKV (FFV1, FLAC), 640x480", "--out bench_capture.mkv", "bench_capture.mkv", true, true},
    };
    const char* before = std::getenv("TIVA_CAPTURE_BEFORE");
    struct Result {
        double rate = -2.0; // -2: not run, -1: failed
        long bytes = -1;
        std::string load;
    } results[sizeof runs / sizeof runs[0]];
    bool have_ffmpeg = !find_on_path("ffmpeg").empty();
    for (size_t i = 0; i < sizeof runs / sizeof runs[0]; i++) {
        const Run& run = runs[i];
        Result& result = results[i];
        if ((run.needs_ffmpeg && !have_ffmpeg) || (run.before && !before)) continue;
        char range[96];
        std::snprintf(range, sizeof range, "--fps %d --from %.3f --to %.3f ", FPS, from,
                      from + (run.large ? large_span : span));
        result.rate = capture_rate(run.before ? before : TIVA_CAPTURE, std::string(range) + run.args);
        result.bytes = file_size(run.file);
        result.load = load_average();
        std::string clean = std::string("rm -rf '") + run.file + "' bench_capture.wav";
        if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "bench_capture: cannot remove %s\n", run.file);
    }
    double live_after = live_rate(music, first, end);
    double live = (live_before + live_after) / 2.0;
    for (size_t i = 0; i < sizeof runs / sizeof runs[0]; i++) {
        const Result& result = results[i];
        if (result.rate == -2.0 && runs[i].before)
            continue;
        else if (result.rate == -2.0)
            std::printf("%-36s %8s\n", runs[i].name, "no ffmpeg");
        else if (result.rate < 0)
            std::printf("%-36s %8s\n", runs[i].name, "failed");
        else
            std::printf("%-36s %8.1f %8.2f %12s   %s\n", runs[i].name, result.rate,
                        result.rate / live,
                        result.bytes < 0 ? "-" : std::to_string(result.bytes).c_str(),
                        result.load.c_str());
    }
    std::printf("%-36s %8.1f %8s %12s   %s\n", "live demo again", live_after, "", "",
                load_average().c_str());
    std::printf("(ratios against the mean live rate, %.1f fps; bytes of the whole file for the "
                "span)\n", live);
    return 0;
}
