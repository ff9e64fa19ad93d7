// tiva-capture: the demo rendered offline, frame n at music time n / fps, by the demo's own
// frame code; only the clock and the spectrum come from the decoded music instead of the
// audio device. A thread of its own scales, converts and writes each frame while the next
// one is drawn. The same build and data give the same bytes on every run.

#include <GL/freeglut.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "capture/capture.h"
#include "render/render.h"
#include "scenes/scenes.h"
#include "shell/leak_check.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr unsigned int RASTERIZER_DISCARD = 0x8C89; // GL 3.0; not in the GL 1.1 header
constexpr int SCENE_READS_LAST_FRAME = 6; // scene_6 draws over what the last swap left

static DecodedMusic music;
static float frame_spectrum[SPECTRUM_SIZE];
static int capture_fps = 60;

struct Progress {
    int64_t total = 0;
    int64_t done = 0;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_print;
    bool tty = false;
    int last_tenth = -1;
    int64_t last_done = -1; // frames shown by the last line
};

// ---------------------------------------------------------------------------------------
// Helpers

[[noreturn]] static void fail(const std::string& message)
{
    std::fprintf(stderr, "tiva-capture: %s\n", message.c_str());
    std::exit(1);
}

static std::string reason()
{
    return std::strerror(errno);
}

static void draw_frame(int64_t n)
{
    draw_offline_frame(music, frame_ms(n, capture_fps), frame_spectrum);
}

static int scene_of_frame(int64_t n)
{
    return scene_for_time(static_cast<float>(blocks_at_ms(frame_ms(n, capture_fps))));
}

// Brings the shared random sequence and the back buffer to where the demo has them when
// it is about to draw frame `first`. Frames whose picture nothing later depends on run
// with rasterisation discarded (their rand15 draws are all that matter); the ones the
// first frame builds on through scene_6 are drawn and swapped as the demo does.
static void catch_up(int64_t first, bool can_discard)
{
    int64_t drawn_from = first;
    while (drawn_from > 0 && scene_of_frame(drawn_from) == SCENE_READS_LAST_FRAME) drawn_from--;
    if (drawn_from < first && drawn_from > 0)
        drawn_from--; // a window system that flips gives back the frame before last
    if (first > 0)
        std::fprintf(stderr, "Catching up: %lld frames before frame %lld\n",
                     static_cast<long long>(first), static_cast<long long>(first));
    for (int64_t n = 0; n < drawn_from; n++) {
        if (can_discard) glEnable(RASTERIZER_DISCARD);
        draw_frame(n);
        if (can_discard) glDisable(RASTERIZER_DISCARD);
        if (!can_discard) finish_offline_frame();
    }
    for (int64_t n = drawn_from; n < first; n++) {
        draw_frame(n);
        finish_offline_frame();
    }
}

static bool gl_has_discard()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::atoi(version) >= 3;
}

static void print_progress(Progress* p, bool final)
{
    auto now = std::chrono::steady_clock::now();
    if (!final && p->tty && now - p->last_print < std::chrono::milliseconds(200)) return;
    int tenth = static_cast<int>(p->done * 10 / (p->total > 0 ? p->total : 1));
    if (!final && !p->tty && tenth == p->last_tenth) return;
    if (final && !p->tty && p->last_done == p->done) return;
    p->last_done = p->done;
    p->last_print = now;
    p->last_tenth = tenth;
    double elapsed = std::chrono::duration<double>(now - p->start).count();
    double rate = elapsed > 0.0 ? static_cast<double>(p->done) / elapsed : 0.0;
    long left = rate > 0.0 ? static_cast<long>(static_cast<double>(p->total - p->done) / rate + 0.5)
                           : 0;
    constexpr int BAR = 30;
    char bar[BAR + 1];
    int filled = static_cast<int>(p->done * BAR / (p->total > 0 ? p->total : 1));
    for (int i = 0; i < BAR; i++) bar[i] = i < filled ? '#' : '-';
    bar[BAR] = '\0';
    std::fprintf(stderr, "%s[%s] %lld/%lld frames  %.1f fps  %ld:%02ld left%s",
                 p->tty ? "\r" : "", bar, static_cast<long long>(p->done),
                 static_cast<long long>(p->total), rate, left / 60, left % 60,
                 p->tty && !final ? "" : "\n");
}

static std::string sibling_wav(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".wav";
    return path.substr(0, dot) + ".wav";
}

static bool can_create(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// ---------------------------------------------------------------------------------------
// Steps of a capture

// The hand-over between the thread that draws and the one that writes: one frame waits
// while the writer works on the one before.
struct FrameWriter {
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<unsigned char> waiting; // a 640x480 frame handed over, not yet taken
    int64_t waiting_number = -1;
    bool full = false;    // `waiting` holds a frame
    bool closing = false; // no more frames will come
    std::string error;    // the writer's first failure; it writes nothing after it
};

// Where the outputs go once they are open; the ffmpeg pipe is started after the window.
struct Outputs {
    FILE* y4m = nullptr;
    std::string temp_wav; // MP4 and MKV: the music for ffmpeg, removed at the end
    std::string ffmpeg;   // MP4 and MKV: the program
    FfmpegPipe pipe;
    FrameScaler scaler;
    std::vector<unsigned char> planes; // a frame's Y'CbCr
    FrameWriter writer;
};

static bool through_ffmpeg(CaptureOutput output)
{
    return output == OUTPUT_MP4 || output == OUTPUT_MKV;
}

// --help and --version answered, options checked: the exit status, or -1 to go on.
static int answer_command_line(int argc, char** argv, CaptureOptions* options)
{
    std::string error;
    if (!parse_capture_options(argc, argv, options, &error)) {
        std::fprintf(stderr, "tiva-capture: %s\n%s", error.c_str(), capture_usage());
        return 2;
    }
    if (options->help) {
        std::fputs(capture_usage(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("tiva-capture %s\n", TIVA_VERSION);
        return 0;
    }
    return -1;
}

// The frame range [first, end): frames drawn before the music has been heard to its end.
static void choose_frames(const CaptureOptions& options, int64_t* first, int64_t* end)
{
    double length = music_seconds(music);
    int64_t music_end = frames_in_music(music, options.fps);
    if (options.output == OUTPUT_STILL) {
        if (options.still_seconds >= length)
            fail("--still " + std::to_string(options.still_seconds) + " is past the end of the music (" +
                 std::to_string(length) + " s)");
        *first = frame_on_screen(options.still_seconds, options.fps);
        *end = *first + 1;
        return;
    }
    *first = first_frame_at(options.from_seconds, options.fps);
    *end = options.to_seconds < 0.0 ? music_end : first_frame_at(options.to_seconds, options.fps);
    if (*end > music_end) *end = music_end;
    if (*first >= *end)
        fail("--from " + std::to_string(options.from_seconds) +
             " leaves no frame before the end of the music (" + std::to_string(length) + " s)");
}

// Every output is opened, and the music of exactly the frames' span written, before the
// first frame is drawn, so a bad path fails at once and video and sound line up.
static void open_outputs(const CaptureOptions& options, int64_t first, int64_t end, Outputs* out)
{
    int rate = music.audio.rate;
    int64_t wav_first = first * rate / options.fps;
    int64_t wav_count = end * rate / options.fps - wav_first;
    switch (options.output) {
    case OUTPUT_STILL:
        if (!can_create(options.out)) fail("cannot write " + options.out + ": " + reason());
        break;
    case OUTPUT_PNG_FRAMES: {
        if (mkdir(options.out.c_str(), 0777) != 0 && errno != EEXIST)
            fail("cannot make the folder " + options.out + ": " + reason());
        std::string wav = options.out + "/music.wav";
        if (!write_wav_file(wav.c_str(), music, wav_first, wav_count))
            fail("cannot write " + wav + ": " + reason());
        break;
    }
    case OUTPUT_Y4M: {
        out->y4m = std::fopen(options.out.c_str(), "wb");
        if (!out->y4m) fail("cannot write " + options.out + ": " + reason());
        std::string wav = sibling_wav(options.out);
        if (!write_wav_file(wav.c_str(), music, wav_first, wav_count))
            fail("cannot write " + wav + ": " + reason());
        if (!write_y4m_header(out->y4m, options.width, options.height, options.fps))
            fail("cannot write " + options.out + ": " + reason());
        break;
    }
    case OUTPUT_MP4:
    case OUTPUT_MKV: {
        if (!can_create(options.out)) fail("cannot write " + options.out + ": " + reason());
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tiva-capture-XXXXXX.wav";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemps(name.data(), 4);
        if (fd < 0) fail("cannot make a temporary file " + pattern + ": " + reason());
        close(fd);
        out->temp_wav = name.data();
        if (!write_wav_file(out->temp_wav.c_str(), music, wav_first, wav_count)) {
            std::remove(out->temp_wav.c_str());
            fail("cannot write " + out->temp_wav + ": " + reason());
        }
        break;
    }
    }
}

// Frame n, scaled to the size asked for, into the output; a reason if it cannot be written.
static std::string write_frame(const CaptureOptions& options, int64_t n,
                               const unsigned char* frame, Outputs* out)
{
    const unsigned char* rgb = scale_frame(&out->scaler, frame);
    int w = options.width, h = options.height;
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    switch (options.output) {
    case OUTPUT_STILL:
        if (!write_png_file(options.out.c_str(), rgb, w, h))
            return "cannot write " + options.out + ": " + reason();
        break;
    case OUTPUT_PNG_FRAMES: {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06lld.png", static_cast<long long>(n));
        std::string path = options.out + file;
        if (!write_png_file(path.c_str(), rgb, w, h)) return "cannot write " + path + ": " + reason();
        break;
    }
    case OUTPUT_Y4M:
        if (!write_y4m_frame(out->y4m, rgb, w, h, &out->planes))
            return "cannot write " + options.out + ": " + reason();
        break;
    case OUTPUT_MP4:
        out->planes.resize(bytes / 2);
        rgb_to_yuv420(rgb, w, h, matrix_for_size(w, h), out->planes.data());
        if (std::fwrite(out->planes.data(), 1, out->planes.size(), out->pipe.input) !=
            out->planes.size())
            return "ffmpeg stopped taking frames; see its message above";
        break;
    case OUTPUT_MKV:
        if (std::fwrite(rgb, 1, bytes, out->pipe.input) != bytes)
            return "ffmpeg stopped taking frames; see its message above";
        break;
    }
    return "";
}

// The writer thread: takes each frame handed over and writes it, until told to close.
static void run_writer(const CaptureOptions* options, Outputs* out)
{
    FrameWriter& w = out->writer;
    std::vector<unsigned char> frame(CAPTURE_FRAME_BYTES);
    for (;;) {
        int64_t n;
        {
            std::unique_lock<std::mutex> hold(w.lock);
            w.changed.wait(hold, [&] { return w.full || w.closing; });
            if (!w.full) return;
            frame.swap(w.waiting);
            n = w.waiting_number;
            w.full = false;
            if (!w.error.empty()) {
                w.changed.notify_all();
                continue; // failed already: the drawing side stops at its next hand-over
            }
        }
        w.changed.notify_all();
        std::string error = write_frame(*options, n, frame.data(), out);
        if (!error.empty()) {
            std::lock_guard<std::mutex> hold(w.lock);
            w.error = error;
        }
    }
}

static void start_writer(const CaptureOptions& options, Outputs* out)
{
    start_frame_scaler(&out->scaler, options.width, options.height);
    out->writer.waiting.resize(CAPTURE_FRAME_BYTES);
    out->writer.thread = std::thread(run_writer, &options, out);
}

// Waits for the writer to finish the frames handed over and end: its error, if any.
static std::string stop_writer(Outputs* out)
{
    FrameWriter& w = out->writer;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.closing = true;
    }
    w.changed.notify_all();
    if (w.thread.joinable()) w.thread.join();
    return w.error;
}

// Everything stopped and cleaned up before a failure is reported.
[[noreturn]] static void fail_writing(const CaptureOptions& options, Outputs* out,
                                      const std::string& error)
{
    stop_writer(out);
    if (through_ffmpeg(options.output)) {
        finish_ffmpeg(&out->pipe);
        std::remove(out->temp_wav.c_str());
    }
    fail(error);
}

// Frame n, drawn and read back, handed to the writer once it has taken the one before.
static void draw_and_hand_over(const CaptureOptions& options, int64_t n, Outputs* out)
{
    draw_frame(n);
    const unsigned char* rgb = read_offline_frame();
    finish_offline_frame();
    FrameWriter& w = out->writer;
    std::string error;
    {
        std::unique_lock<std::mutex> hold(w.lock);
        w.changed.wait(hold, [&] { return !w.full; });
        if (w.error.empty()) {
            std::copy(rgb, rgb + CAPTURE_FRAME_BYTES, w.waiting.begin());
            w.waiting_number = n;
            w.full = true;
        } else {
            error = w.error;
        }
    }
    if (!error.empty()) fail_writing(options, out, error);
    w.changed.notify_all();
}

// The writer finished, the Y4M flushed, or ffmpeg waited for and its temporary WAV removed.
static void close_outputs(const CaptureOptions& options, Outputs* out)
{
    std::string error = stop_writer(out);
    if (!error.empty()) fail_writing(options, out, error);
    if (out->y4m && (std::fflush(out->y4m) != 0 || std::fclose(out->y4m) != 0))
        fail("cannot write " + options.out + ": " + reason());
    if (through_ffmpeg(options.output)) {
        bool ok = finish_ffmpeg(&out->pipe);
        std::remove(out->temp_wav.c_str());
        if (!ok) fail("ffmpeg failed to make " + options.out + "; see its message above");
    }
}

// ---------------------------------------------------------------------------------------
// Entry

int main(int argc, char** argv)
{
    CaptureOptions options;
    int status = answer_command_line(argc, argv, &options);
    if (status >= 0) return status;
    capture_fps = options.fps;
    reduce_flashing = options.reduce_flashing;

    Outputs out;
    if (through_ffmpeg(options.output)) {
        out.ffmpeg = find_on_path("ffmpeg");
        if (out.ffmpeg.empty())
            fail(std::string(options.output == OUTPUT_MP4 ? "MP4" : "MKV") +
                 " output needs ffmpeg, which is not on PATH. Install it (apt-get install "
                 "ffmpeg), or write a Y4M video (--out tiva.y4m) or PNG frames (--out frames).");
    }

    find_data_root(); // --out paths stay relative to the current folder
    std::string music_path = data_path(MUSIC_PATH);
    if (!decode_music_file(music_path.c_str(), &music))
        fail("cannot decode " + music_path +
             "; run it where data/ is, or install it with its data");

    int64_t first = 0, end = 0;
    choose_frames(options, &first, &end);
    int64_t count = end - first;
    open_outputs(options, first, end, &out);

    open_offline_display(options.glut_args);
    if (through_ffmpeg(options.output) &&
        !start_ffmpeg(ffmpeg_arguments(out.ffmpeg, options.output, options.width, options.height,
                                       options.fps, music.audio.rate, out.temp_wav, options.out),
                      &out.pipe)) {
        std::remove(out.temp_wav.c_str());
        fail("cannot start " + out.ffmpeg + ": " + reason());
    }

    // the flash limiter follows every frame shown, so none may be skipped
    catch_up(first, gl_has_discard() && !reduce_flashing);

    Progress progress;
    progress.total = count;
    progress.start = std::chrono::steady_clock::now();
    progress.tty = isatty(2) != 0;
    bool show_progress = options.output != OUTPUT_STILL;
    start_writer(options, &out);
    for (int64_t n = first; n < end; n++) {
        draw_and_hand_over(options, n, &out);
        progress.done++;
        if (show_progress) print_progress(&progress, false);
    }
    close_outputs(options, &out); // the rate shown at the end counts the writing to its end
    if (show_progress) print_progress(&progress, true);

    std::fprintf(stderr, "Wrote %lld frame%s (%.3f s from %.3f s) at %d fps, %dx%d, to %s\n",
                 static_cast<long long>(count), count == 1 ? "" : "s",
                 static_cast<double>(count) / options.fps,
                 static_cast<double>(first) / options.fps, options.fps, options.width,
                 options.height, options.out.c_str());
    return 0;
}
