// tiva-capture: its options, offline clock and spectrum and writers, then the real binary
// run on the generated data: identical bytes on every run, a range and stills that match the
// frames of a longer capture, the logo, the WAV, the Y4M and the MP4.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "capture/capture.h"
#include "scenes/scenes.h"
#include "sound/sound.h"
#include "test_support.h"

#ifndef TIVA_CAPTURE
#error "TIVA_CAPTURE must name the tiva-capture binary"
#endif

// ---------------------------------------------------------------------------------------
// Helpers

struct RunResult {
    int status; // exit status, or -1 if it did not exit
    std::string err;
};

// Runs tiva-capture in the current folder (the build tree, where data/ is) with a shell
// command line of arguments; env is prepended as shell assignments.
static RunResult run_capture(const std::string& args, const std::string& env = "")
{
    static std::string dir = make_temp_dir("tiva-capture-run-");
    std::string err_path = dir + "/stderr.txt";
    std::string command = env + " '" + std::string(TIVA_CAPTURE) + "' " + args +
                          " >/dev/null 2>'" + err_path + "'";
    int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = read_file(err_path);
    return r;
}

static bool read_jpeg(const std::string& path, Picture* picture)
{
    int32_t width = 0, height = 0;
    unsigned char* rgb = read_jpeg_rgb(path.c_str(), &width, &height);
    if (!rgb) return false;
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(rgb, rgb + static_cast<size_t>(width) * height * 3);
    free(rgb);
    return true;
}

static double grey_at(const Picture& p, int x, int y)
{
    const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    return (px[0] + px[1] + px[2]) / 3.0;
}

static uint32_t le32(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

static std::string frame_path(const std::string& dir, int64_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(n));
    return dir + name;
}

// Scene of frame n at fps, by the demo's own clock and frame director.
static int scene_of(int64_t n, int fps)
{
    set_music_tempo(MUSIC_BPM);
    return scene_for_time(static_cast<float>(blocks_at_ms(frame_ms(n, fps))));
}

static const DecodedMusic& demo_music()
{
    static DecodedMusic music;
    static bool loaded = decode_music_file("data/wobunmix.ogg", &music);
    EXPECT_TRUE(loaded) << "data/wobunmix.ogg should be in the build tree";
    return music;
}

// ---------------------------------------------------------------------------------------
// Options, clock, spectrum, writers

// Parses tiva-capture's command line made of args; error gets the reason on failure.
static bool parse_args(const std::vector<const char*>& args, CaptureOptions* o, std::string* error)
{
    std::vector<char*> argv = {const_cast<char*>("tiva-capture")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    return parse_capture_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(CaptureOptions, ValidCommandLines)
{
    struct Case {
        std::vector<const char*> args;
        int fps;
        double from, to, still;
        const char* out;
        CaptureOutput output;
        bool reduce_flashing = false;
    } cases[] = {
        {{}, 60, 0.0, -1.0, -1.0, "tiva.mp4", OUTPUT_MP4},
        {{"--fps", "30", "--out", "v.Y4M"}, 30, 0.0, -1.0, -1.0, "v.Y4M", OUTPUT_Y4M},
        {{"--from=1.5", "--to", "3", "--out", "frames"}, 60, 1.5, 3.0, -1.0, "frames",
         OUTPUT_PNG_FRAMES},
        {{"--still", "12.25"}, 60, 0.0, -1.0, 12.25, "tiva.png", OUTPUT_STILL},
        {{"--still", "0", "--fps", "24", "--out", "a.png"}, 24, 0.0, -1.0, 0.0, "a.png",
         OUTPUT_STILL},
        {{"--reduce-flashing", "--still", "3"}, 60, 0.0, -1.0, 3.0, "tiva.png", OUTPUT_STILL, true},
    };
    for (const Case& c : cases) {
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse_args(c.args, &o, &error))
            << error;
        EXPECT_EQ(o.fps, c.fps);
        EXPECT_EQ(o.from_seconds, c.from);
        EXPECT_EQ(o.to_seconds, c.to);
        EXPECT_EQ(o.still_seconds, c.still);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.reduce_flashing, c.reduce_flashing);
    }
}

TEST(CaptureOptions, BadCommandLinesSayWhy)
{
    struct Case {
        std::vector<const char*> args;
        const char* reason_part;
    } cases[] = {
        {{"--fps", "0"}, "--fps"},          {{"--fps", "25.5"}, "--fps"},
        {{"--fps", "1001"}, "--fps"},       {{"--fps"}, "needs a value"},
        {{"--from", "-1"}, "--from"},       {{"--to", "x"}, "--to"},
        {{"--from", "5", "--to", "2"}, "--to must come after"},
        {{"--still", "nan"}, "--still"},    {{"--still", "1", "--to", "2"}, "--still"},
        {{"--out", "a.png"}, "--still"},    {{"--loud"}, "unknown option '--loud'"},
        {{"--out="}, "--out"},
    };
    for (const Case& c : cases) {
        CaptureOptions o;
        std::string error;
        EXPECT_FALSE(parse_args(c.args, &o, &error))
            << c.args[0];
        EXPECT_NE(error.find(c.reason_part), std::string::npos) << error;
    }
}

// Arguments not starting with "--" are GLUT's, kept in order; --version and --help stop.
TEST(CaptureOptions, GlutArgumentsAndVersion)
{
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string> glut_args;
        bool help, version;
    } cases[] = {
        {{"-display", ":3", "--fps", "10", "-sync"}, {"-display", ":3", "-sync"}, false, false},
        {{"-geometry", "--out", "--still", "2"}, {"-geometry", "--out"}, false, false},
        {{"--version", "--bogus"}, {}, false, true},
        {{"-h"}, {}, true, false},
    };
    for (const Case& c : cases) {
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse_args(c.args, &o, &error))
            << c.args[0] << ": " << error;
        EXPECT_EQ(o.glut_args, c.glut_args) << c.args[0];
        EXPECT_EQ(o.help, c.help) << c.args[0];
        EXPECT_EQ(o.version, c.version) << c.args[0];
    }
}

TEST(CaptureClock, FramesToWholeMillisecondsAndSamples)
{
    EXPECT_EQ(frame_ms(0, 60), 0);
    EXPECT_EQ(frame_ms(1, 60), 16);     // 16.67 ms, truncated as the live clock is
    EXPECT_EQ(frame_ms(59, 60), 983);
    EXPECT_EQ(frame_ms(60, 60), 1000);
    EXPECT_EQ(frame_ms(3, 30), 100);
    EXPECT_EQ(first_frame_at(2.0, 60), 120);
    EXPECT_EQ(first_frame_at(2.001, 60), 121);
    EXPECT_EQ(frame_on_screen(2.0, 60), 120);
    EXPECT_EQ(frame_on_screen(2.0166, 60), 120);
    EXPECT_EQ(sample_at_ms(1000, 44100), 44100);
    EXPECT_EQ(sample_at_ms(16, 44100), 705); // 705.6 heard frames, truncated
}

// The spectrum of a frame is that of the 1024 samples heard before it: a tone starting at
// sample S is absent when S have been heard and fills the window 1024 samples later.
TEST(CaptureSpectrum, WindowEndsAtTheSampleHeard)
{
    DecodedMusic music;
    music.audio.rate = 44100;
    music.audio.channels = 1;
    music.frames = 20000;
    music.mono.assign(20000, 0.0f);
    const int start = 5000, bin = 40;
    // a Hann-windowed sine centred on a bin sums to 256 times its amplitude there
    const double amplitude = 0.5 / (256.0 * static_cast<double>(SPECTRUM_GAIN));
    for (int i = start; i < 20000; i++)
        music.mono[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * bin * i / 1024.0));
    float s[SPECTRUM_SIZE];

    spectrum_at(music, start, s);
    for (int k = 0; k < SPECTRUM_SIZE; k++) ASSERT_EQ(s[k], 0.0f) << k;

    spectrum_at(music, start + SPECTRUM_WINDOW, s);
    int peak = 0;
    for (int k = 1; k < SPECTRUM_SIZE; k++)
        if (s[k] > s[peak]) peak = k;
    EXPECT_EQ(peak, bin);
    EXPECT_NEAR(s[bin], 0.5, 0.01); // the live layer's window and gain

    spectrum_at(music, 20000, s); // heard to the end
    for (int k = 0; k < SPECTRUM_SIZE; k++) ASSERT_EQ(s[k], 0.0f) << k;
    spectrum_at(music, 0, s); // nothing heard yet
    for (int k = 0; k < SPECTRUM_SIZE; k++) ASSERT_EQ(s[k], 0.0f) << k;
}

TEST(CaptureWriters, Y4mColoursAreStudioRangeBt601)
{
    struct Case {
        unsigned char r, g, b;
        int y, u, v;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},      {255, 255, 255, 235, 128, 128},
        {255, 0, 0, 82, 90, 240},     {0, 255, 0, 145, 54, 34},
        {0, 0, 255, 41, 240, 110},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rgb(4 * 2 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = c.r;
            rgb[i + 1] = c.g;
            rgb[i + 2] = c.b;
        }
        FILE* f = std::tmpfile();
        ASSERT_TRUE(write_y4m_frame(f, rgb.data(), 4, 2));
        std::rewind(f);
        unsigned char bytes[6 + 8 + 2 + 2];
        ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, f), sizeof bytes);
        std::fclose(f);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 6), "FRAME\n");
        for (int i = 0; i < 8; i++) EXPECT_NEAR(bytes[6 + i], c.y, 1);
        for (int i = 0; i < 2; i++) {
            EXPECT_NEAR(bytes[14 + i], c.u, 1);
            EXPECT_NEAR(bytes[16 + i], c.v, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The binary

TEST(CaptureBinary, RefusesBadOptionsAndUnwritableOutputs)
{
    RunResult r = run_capture("--fps 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--fps"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;

    r = run_capture("--bogus");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--bogus'"), std::string::npos) << r.err;

    r = run_capture("--from 500");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("end of the music"), std::string::npos) << r.err;

    const char* unwritable[] = {
        "--from 1 --to 2 --out /nonexistent-folder/v.y4m",
        "--from 1 --to 2 --out /nonexistent-folder/frames",
        "--still 1 --out /nonexistent-folder/s.png",
        "--from 1 --to 2 --out /nonexistent-folder/v.mp4",
    };
    for (const char* args : unwritable) {
        r = run_capture(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("/nonexistent-folder/"), std::string::npos) << args << ": " << r.err;
        EXPECT_NE(r.err.find("tiva-capture: cannot "), std::string::npos) << args << ": " << r.err;
    }
}

TEST(CaptureBinary, Mp4WithoutFfmpegFailsClearly)
{
    std::string dir = make_temp_dir("tiva-capture-noffmpeg-");
    RunResult r = run_capture("--from 1 --to 2 --out " + dir + "/v.mp4", "PATH=/nonexistent");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("needs ffmpeg"), std::string::npos) << r.err;
    // the same command writes Y4M without ffmpeg
    r = run_capture("--from 1 --to 1.1 --out " + dir + "/v.y4m", "PATH=/nonexistent");
    EXPECT_EQ(r.status, 0) << r.err;
}

// An ffmpeg that dies at once: the frames cannot be handed over, and the tool says so.
TEST(CaptureBinary, Mp4WhenFfmpegFailsSaysSo)
{
    std::string dir = make_temp_dir("tiva-capture-badffmpeg-");
    ASSERT_TRUE(write_file(dir + "/ffmpeg", "#!/bin/sh\necho 'no encoder here' >&2\nexit 3\n"));
    ASSERT_EQ(std::system(("chmod +x '" + dir + "/ffmpeg'").c_str()), 0);
    RunResult r = run_capture("--from 1 --to 1.5 --out " + dir + "/v.mp4",
                              "PATH='" + dir + ":/usr/bin:/bin'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no encoder here"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tiva-capture: ffmpeg"), std::string::npos) << r.err;
}

// Two runs of the same command write the same bytes, frame for frame, across scene changes
// (rand15's users scene_1 and scene_4 among them) and the end scene.
TEST(CaptureBinary, SameRangeSameBytes)
{
    const struct {
        double from, to;
        std::set<int> scenes; // those the range must hold
    } ranges[] = {{24.0, 26.0, {1, 4}}, {95.0, 95.5, {SCENE_END}}};
    for (const auto& range : ranges) {
        std::string dirs[2];
        for (std::string& dir : dirs) {
            dir = make_temp_dir("tiva-capture-same-");
            char args[128];
            std::snprintf(args, sizeof args, "--fps 10 --from %.2f --to %.2f --out ", range.from,
                          range.to);
            RunResult r = run_capture(args + dir);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find("frames"), std::string::npos) << "progress bar: " << r.err;
        }
        int64_t first = first_frame_at(range.from, 10), end = first_frame_at(range.to, 10);
        std::set<int> scenes;
        for (int64_t n = first; n < end; n++) scenes.insert(scene_of(n, 10));
        for (int scene : range.scenes) EXPECT_EQ(scenes.count(scene), 1u) << "scene " << scene;
        std::map<std::string, int> distinct;
        for (int64_t n = first; n < end; n++) {
            std::string a = read_file(frame_path(dirs[0], n));
            ASSERT_FALSE(a.empty()) << frame_path(dirs[0], n);
            EXPECT_EQ(a, read_file(frame_path(dirs[1], n))) << "frame " << n;
            distinct[a]++;
        }
        EXPECT_TRUE(read_file(frame_path(dirs[0], end)).empty()) << "no frame past --to";
        EXPECT_EQ(read_file(dirs[0] + "/music.wav"), read_file(dirs[1] + "/music.wav"));
        EXPECT_GT(distinct.size(), static_cast<size_t>(end - first) / 2) << "the picture moves";
    }
}

// A range that starts inside a stretch of scene_6 (which draws over the last frame) and a
// still both give the very frames of a capture that began earlier: the random sequence
// and the back buffer are brought to where the demo has them.
TEST(CaptureBinary, RangeAndStillMatchALongerCapture)
{
    const int fps = 10;
    int64_t frames = first_frame_at(music_seconds(demo_music()), fps);
    int64_t inside = -1;
    for (int64_t n = 3; n < frames && inside < 0; n++)
        if (scene_of(n, fps) == 6 && scene_of(n - 1, fps) == 6 && scene_of(n - 2, fps) == 6 &&
            scene_of(n - 3, fps) != 6)
            inside = n;
    ASSERT_GT(inside, 0) << "scene_6 runs for three frames at 10 fps somewhere";
    int64_t long_from = inside - 25, end = inside + 6;

    std::string long_dir = make_temp_dir("tiva-capture-long-");
    std::string short_dir = make_temp_dir("tiva-capture-short-");
    char args[160];
    std::snprintf(args, sizeof args, "--fps %d --from %.3f --to %.3f --out ", fps,
                  static_cast<double>(long_from) / fps, static_cast<double>(end) / fps);
    RunResult r = run_capture(args + long_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::snprintf(args, sizeof args, "--fps %d --from %.3f --to %.3f --out ", fps,
                  static_cast<double>(inside) / fps, static_cast<double>(end) / fps);
    r = run_capture(args + short_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int64_t n = inside; n < end; n++) {
        std::string a = read_file(frame_path(long_dir, n));
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, read_file(frame_path(short_dir, n))) << "frame " << n;
    }

    int64_t still_frame = inside + 2;
    std::string still = short_dir + "/still.png";
    std::snprintf(args, sizeof args, "--fps %d --still %.3f --out ", fps,
                  (static_cast<double>(still_frame) + 0.5) / fps);
    r = run_capture(args + still);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(still), read_file(frame_path(long_dir, still_frame)));
}

// Floor for a picture with something on it; modest, as the music's loudness sets it.
constexpr double LIT_MEAN_FLOOR = 4.0; // grey levels of 255

// A still of a frame in each scene that uses the random sequence or the last frame is the
// very frame of a capture drawn from the start: the catch-up that skips drawing the frames
// before a still brings the sequence and the back buffer to where drawing them all does.
// (Whether each scene is lit is the look's test, over the whole demo.)
TEST(CaptureBinary, StillsMatchACaptureFromTheStart)
{
    const int fps = 4;
    std::map<int, int64_t> frame_of; // scene -> its first frame with two frames of it before
    for (int64_t n = 2; frame_of.size() < 3 && n < 60 * fps; n++) {
        int scene = scene_of(n, fps);
        if ((scene == 1 || scene == 4 || scene == 6) && !frame_of.count(scene) &&
            scene_of(n - 1, fps) == scene && scene_of(n - 2, fps) == scene)
            frame_of[scene] = n;
    }
    ASSERT_EQ(frame_of.size(), 3u) << "scenes 1, 4 and 6 run for three frames in the first minute";
    int64_t last = 0;
    for (const auto& scene_frame : frame_of) last = std::max(last, scene_frame.second);

    std::string dir = make_temp_dir("tiva-capture-start-");
    char args[96];
    std::snprintf(args, sizeof args, "--fps %d --to %.3f --out ", fps,
                  static_cast<double>(last + 1) / fps);
    RunResult r = run_capture(args + dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, int> distinct;
    for (const auto& scene_frame : frame_of) {
        int64_t n = scene_frame.second;
        std::string still = dir + "/still.png";
        std::snprintf(args, sizeof args, "--fps %d --still %.4f --out ", fps,
                      (static_cast<double>(n) + 0.5) / fps);
        r = run_capture(args + still);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string frame = read_file(frame_path(dir, n));
        ASSERT_FALSE(frame.empty()) << frame_path(dir, n);
        EXPECT_EQ(read_file(still), frame) << "scene " << scene_frame.first << ", frame " << n;
        distinct[frame]++;
    }
    EXPECT_EQ(distinct.size(), 3u) << "three different pictures";
}

// At 17.5 blocks the end scene has faded the logo half in: its letters darken the frame.
// (At 10 fps: a still catches up on every frame before it, 96 s of them.)
TEST(CaptureBinary, LogoShowsAtSeventeenAndAHalfBlocks)
{
    const int fps = 10;
    set_music_tempo(MUSIC_BPM);
    double seconds = ms_at_blocks(17.5) / 1000.0;
    std::string path = make_temp_dir("tiva-capture-logo-") + "/logo.png";
    char args[64];
    std::snprintf(args, sizeof args, "--fps %d --still %.4f --out ", fps, seconds);
    RunResult r = run_capture(args + path);
    ASSERT_EQ(r.status, 0) << r.err;
    Picture frame, logo_picture;
    ASSERT_TRUE(read_png(path, &frame));
    ASSERT_TRUE(read_jpeg("data/logo.jpg", &logo_picture));

    // the frame's clock: whole ms, then blocks; the logo quad zooms by 1 + 0.1 (t - 17)
    int32_t ms = frame_ms(frame_on_screen(seconds, fps), fps);
    double t = blocks_at_ms(ms);
    double zoom = 1.0 + 0.1 * (t - 17.0);
    double letters = 0, background = 0;
    int letter_count = 0, background_count = 0;
    const int margin = 4; // logo pixels around a sample that must agree
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            double s = ((x + 0.5) / frame.width - 0.5) / zoom + 0.5;
            double u = ((y + 0.5) / frame.height - 0.5) / zoom + 0.5; // top row at the top
            int lx = static_cast<int>(s * logo_picture.width), ly = static_cast<int>(u * logo_picture.height);
            if (lx < margin || ly < margin || lx >= logo_picture.width - margin ||
                ly >= logo_picture.height - margin)
                continue;
            double low = 255, high = 0;
            for (int dy = -margin; dy <= margin; dy++)
                for (int dx = -margin; dx <= margin; dx++) {
                    double g = grey_at(logo_picture, lx + dx, ly + dy);
                    low = std::min(low, g);
                    high = std::max(high, g);
                }
            if (low > 160) {
                letters += grey_at(frame, x, y);
                letter_count++;
            } else if (high < 40) {
                background += grey_at(frame, x, y);
                background_count++;
            }
        }
    }
    ASSERT_GT(letter_count, 2000) << "the logo has letters";
    ASSERT_GT(background_count, 20000);
    letters /= letter_count;
    background /= background_count;
    EXPECT_GT(background, LIT_MEAN_FLOOR) << "the scene behind the logo is lit";
    EXPECT_LT(letters, 0.8 * background) << "letters " << letters << ", around " << background;
}

// The WAV is the music of exactly the frames' span; the Y4M holds those frames, their
// luma that of the same frames written as PNG.
TEST(CaptureBinary, WavAndY4mOfARange)
{
    const int fps = 25;
    const double from = 30.0, to = 30.4;
    std::string dir = make_temp_dir("tiva-capture-y4m-");
    RunResult r = run_capture("--fps 25 --from 30 --to 30.4 --out " + dir + "/v.y4m");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_capture("--fps 25 --from 30 --to 30.4 --out " + dir + "/frames");
    ASSERT_EQ(r.status, 0) << r.err;

    const DecodedMusic& music = demo_music();
    int64_t first = first_frame_at(from, fps), end = first_frame_at(to, fps);
    ASSERT_EQ(end - first, 10);
    std::string wav = read_file(dir + "/v.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    uint32_t channels = le32(wav, 22) & 0xffff, rate = le32(wav, 24);
    EXPECT_EQ(channels, static_cast<uint32_t>(music.audio.channels));
    EXPECT_EQ(rate, static_cast<uint32_t>(music.audio.rate));
    EXPECT_EQ(le32(wav, 34) & 0xffff, 16u);
    uint32_t data_bytes = le32(wav, 40);
    int64_t samples = static_cast<int64_t>(data_bytes) / (channels * 2);
    EXPECT_EQ(samples, static_cast<int64_t>(std::llround((to - from) * rate)));
    EXPECT_EQ(wav.size(), 44u + data_bytes);
    // sample i of the WAV is sample frame 30 s + i of the music, quantised to 16 bits
    int64_t offset = first * rate / fps;
    for (int64_t i : {int64_t(0), int64_t(1), int64_t(777), samples / 2, samples - 1}) {
        for (uint32_t c = 0; c < channels; c++) {
            size_t at = 44 + static_cast<size_t>(i * channels + c) * 2;
            int v = static_cast<int16_t>(static_cast<uint16_t>(
                static_cast<unsigned char>(wav[at]) | static_cast<unsigned char>(wav[at + 1]) << 8));
            float expected = music.audio.samples[static_cast<size_t>(offset + i) * channels + c];
            EXPECT_NEAR(v, expected * 32767.0, 1.0) << "sample " << i << " channel " << c;
        }
    }
    EXPECT_EQ(read_file(dir + "/frames/music.wav"), wav);

    std::string y4m = read_file(dir + "/v.y4m");
    std::string header = "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg\n";
    ASSERT_EQ(y4m.substr(0, header.size()), header);
    size_t frame_bytes = 6 + 640 * 480 * 3 / 2;
    ASSERT_EQ(y4m.size(), header.size() + 10 * frame_bytes);
    for (int64_t k : {int64_t(0), int64_t(9)}) {
        Picture p;
        ASSERT_TRUE(read_png(frame_path(dir + "/frames", first + k), &p));
        size_t at = header.size() + static_cast<size_t>(k) * frame_bytes;
        ASSERT_EQ(y4m.substr(at, 6), "FRAME\n");
        int worst = 0;
        for (int i = 0; i < 640 * 480; i += 97) {
            const unsigned char* px = &p.rgb[static_cast<size_t>(i) * 3];
            int y = ((66 * px[0] + 129 * px[1] + 25 * px[2] + 128) >> 8) + 16;
            worst = std::max(worst, std::abs(y - static_cast<unsigned char>(y4m[at + 6 + i])));
        }
        EXPECT_EQ(worst, 0) << "frame " << k;
    }
}

// ffprobe's view of the MP4: H.264 at 640x480 with the right count of frames, AAC, and the
// duration of the range.
TEST(CaptureBinary, Mp4HasTheRangesFramesAndDuration)
{
    if (find_on_path("ffmpeg").empty() || find_on_path("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed here";
    std::string dir = make_temp_dir("tiva-capture-mp4-");
    std::string mp4 = dir + "/v.mp4";
    RunResult r = run_capture("--fps 30 --from 50 --to 52 --out " + mp4);
    ASSERT_EQ(r.status, 0) << r.err;

    std::string probe = dir + "/probe.txt";
    std::string command =
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_name,width,height,nb_read_frames:format=duration "
        "-of default=noprint_wrappers=1 '" + mp4 + "' > '" + probe + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string text = read_file(probe);
    EXPECT_NE(text.find("codec_name=h264"), std::string::npos) << text;
    EXPECT_NE(text.find("codec_name=aac"), std::string::npos) << text;
    EXPECT_NE(text.find("width=640\nheight=480"), std::string::npos) << text;
    EXPECT_NE(text.find("nb_read_frames=60\n"), std::string::npos) << text;
    size_t at = text.find("duration=");
    ASSERT_NE(at, std::string::npos) << text;
    double duration = std::atof(text.c_str() + at + 9);
    EXPECT_NEAR(duration, 2.0, 0.05) << text;
}
