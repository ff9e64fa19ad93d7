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
        int width = 640, height = 480;
    } cases[] = {
        {{}, 60, 0.0, -1.0, -1.0, "tiva.mp4", OUTPUT_MP4},
        {{"--fps", "30", "--out", "v.Y4M"}, 30, 0.0, -1.0, -1.0, "v.Y4M", OUTPUT_Y4M},
        {{"--from=1.5", "--to", "3", "--out", "frames"}, 60, 1.5, 3.0, -1.0, "frames",
         OUTPUT_PNG_FRAMES},
        {{"--still", "12.25"}, 60, 0.0, -1.0, 12.25, "tiva.png", OUTPUT_STILL},
        {{"--still", "0", "--fps", "24", "--out", "a.png"}, 24, 0.0, -1.0, 0.0, "a.png",
         OUTPUT_STILL},
        {{"--reduce-flashing", "--still", "3"}, 60, 0.0, -1.0, 3.0, "tiva.png", OUTPUT_STILL, true},
        {{"--size", "1080p", "--out", "a.mkv"}, 60, 0.0, -1.0, -1.0, "a.mkv", OUTPUT_MKV, false,
         1920, 1080},
        {{"--size=2160p"}, 60, 0.0, -1.0, -1.0, "tiva.mp4", OUTPUT_MP4, false, 3840, 2160},
        {{"--size", "720p", "--still", "1"}, 60, 0.0, -1.0, 1.0, "tiva.png", OUTPUT_STILL, false,
         1280, 720},
        {{"--size", "1440p"}, 60, 0.0, -1.0, -1.0, "tiva.mp4", OUTPUT_MP4, false, 2560, 1440},
        {{"--size", "1280X960", "--out", "f"}, 60, 0.0, -1.0, -1.0, "f", OUTPUT_PNG_FRAMES, false,
         1280, 960},
        {{"--size", "16x4320"}, 60, 0.0, -1.0, -1.0, "tiva.mp4", OUTPUT_MP4, false, 16, 4320},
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
        EXPECT_EQ(o.width, c.width) << c.args[0];
        EXPECT_EQ(o.height, c.height) << c.args[0];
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
        {{"--size", "1081x720"}, "--size wants"}, {{"--size", "1920"}, "--size wants"},
        {{"--size", "0x0"}, "--size wants"},      {{"--size", "14x480"}, "--size wants"},
        {{"--size", "7682x480"}, "--size wants"}, {{"--size", "640x4322"}, "--size wants"},
        {{"--size", "1080i"}, "--size wants"},    {{"--size", "x480"}, "--size wants"},
        {{"--size", "640x480x"}, "--size wants"}, {{"--size", "-640x480"}, "--size wants"},
        {{"--size", "640x+480"}, "--size wants"}, {{"--size"}, "needs a value"},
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

// Limited-range Y'CbCr of one colour by a matrix's definition, in doubles.
static void reference_yuv(ColourMatrix matrix, double r, double g, double b, double* y, double* u,
                          double* v)
{
    double kr = matrix == MATRIX_BT709 ? 0.2126 : 0.299, kb = matrix == MATRIX_BT709 ? 0.0722 : 0.114;
    double luma = (kr * r + (1 - kr - kb) * g + kb * b) / 255.0;
    *y = 16 + 219 * luma;
    *u = 128 + 224 * (b / 255.0 - luma) / (2 * (1 - kb));
    *v = 128 + 224 * (r / 255.0 - luma) / (2 * (1 - kr));
}

// Each matrix's corners of the colour cube, flat frames: luma and chroma within rounding of
// the definition, white and black exactly at 235, 16 and 128.
TEST(CaptureColour, Yuv420OfEachMatrix)
{
    struct Case {
        ColourMatrix matrix;
        unsigned char r, g, b;
        int y, u, v; // as printed in the standards' tables
    } cases[] = {
        {MATRIX_BT601, 0, 0, 0, 16, 128, 128},     {MATRIX_BT601, 255, 255, 255, 235, 128, 128},
        {MATRIX_BT601, 255, 0, 0, 81, 90, 240},    {MATRIX_BT601, 0, 255, 0, 145, 54, 34},
        {MATRIX_BT601, 0, 0, 255, 41, 240, 110},   {MATRIX_BT709, 0, 0, 0, 16, 128, 128},
        {MATRIX_BT709, 255, 255, 255, 235, 128, 128}, {MATRIX_BT709, 255, 0, 0, 63, 102, 240},
        {MATRIX_BT709, 0, 255, 0, 173, 42, 26},    {MATRIX_BT709, 0, 0, 255, 32, 240, 118},
        {MATRIX_BT709, 128, 128, 128, 126, 128, 128}, {MATRIX_BT709, 200, 120, 40, 129, 85, 166},
    };
    for (const Case& c : cases) {
        const int w = 4, h = 2;
        std::vector<unsigned char> rgb(w * h * 3), planes(w * h * 3 / 2);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = c.r;
            rgb[i + 1] = c.g;
            rgb[i + 2] = c.b;
        }
        rgb_to_yuv420(rgb.data(), w, h, c.matrix, planes.data());
        double y, u, v;
        reference_yuv(c.matrix, c.r, c.g, c.b, &y, &u, &v);
        std::string what = std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        EXPECT_NEAR(y, c.y, 0.5) << what;
        EXPECT_NEAR(u, c.u, 0.5) << what;
        EXPECT_NEAR(v, c.v, 0.5) << what;
        for (int i = 0; i < w * h; i++) EXPECT_EQ(planes[i], c.y) << what;
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(planes[w * h + i], c.u) << what;
            EXPECT_EQ(planes[w * h + 2 + i], c.v) << what;
        }
    }
}

// Chroma sits on the even columns, as H.264 and MPEG-2 assume: across a red | blue edge
// between columns 3 and 4, the sample at column 4 holds a quarter of the red (1 2 1 over
// columns 3 4 5), where a 2x2 average over columns 4 and 5 would hold none.
TEST(CaptureColour, ChromaSitedOnTheEvenColumns)
{
    const int w = 8, h = 2;
    std::vector<unsigned char> rgb(w * h * 3), planes(w * h * 3 / 2);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = &rgb[(y * w + x) * 3];
            p[0] = x < 4 ? 255 : 0;
            p[2] = x < 4 ? 0 : 255;
        }
    rgb_to_yuv420(rgb.data(), w, h, MATRIX_BT601, planes.data());
    const unsigned char* v = &planes[w * h + w * h / 4];
    EXPECT_EQ(v[0], 240);                           // columns 0 1: red
    EXPECT_EQ(v[1], 240);                           // columns 1 2 3: red
    EXPECT_NEAR(v[2], 0.25 * 240 + 0.75 * 110, 1.0); // columns 3 4 5: red blue blue
    EXPECT_EQ(v[3], 110);                           // columns 5 6 7: blue
}

TEST(CaptureColour, MatrixBySize)
{
    EXPECT_EQ(matrix_for_size(640, 480), MATRIX_BT601);
    EXPECT_EQ(matrix_for_size(720, 576), MATRIX_BT601);
    EXPECT_EQ(matrix_for_size(1280, 720), MATRIX_BT709);
    EXPECT_EQ(matrix_for_size(768, 578), MATRIX_BT709);
    EXPECT_EQ(matrix_for_size(1920, 1080), MATRIX_BT709);
    EXPECT_EQ(matrix_for_size(3840, 2160), MATRIX_BT709);
    EXPECT_STREQ(matrix_tag(MATRIX_BT601), "smpte170m");
    EXPECT_STREQ(matrix_tag(MATRIX_BT709), "bt709");
}

TEST(CaptureScale, LayoutKeepsFourToThreeCentred)
{
    struct Case {
        int width, height, x, y, picture_width, picture_height;
    } cases[] = {
        {640, 480, 0, 0, 640, 480},       {1920, 1080, 240, 0, 1440, 1080},
        {3840, 2160, 480, 0, 2880, 2160}, {1280, 720, 160, 0, 960, 720},
        {2560, 1440, 320, 0, 1920, 1440}, {1280, 960, 0, 0, 1280, 960},
        {640, 720, 0, 120, 640, 480},     {16, 4320, 0, 2154, 16, 12},
    };
    for (const Case& c : cases) {
        FrameLayout l = frame_layout(c.width, c.height);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(l.y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(l.picture_width, c.picture_width) << c.width << "x" << c.height;
        EXPECT_EQ(l.picture_height, c.picture_height) << c.width << "x" << c.height;
    }
}

// A 640x480 frame of noise, the same every time.
static std::vector<unsigned char> noise_frame()
{
    std::vector<unsigned char> rgb(CAPTURE_FRAME_BYTES);
    uint32_t state = 12345;
    for (unsigned char& c : rgb) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<unsigned char>(state >> 24);
    }
    return rgb;
}

static const unsigned char* pixel_of(const unsigned char* rgb, int width, int x, int y)
{
    return rgb + (static_cast<size_t>(y) * width + x) * 3;
}

// Whole-number factors repeat each pixel k x k times, the bars black.
TEST(CaptureScale, WholeFactorsRepeatPixels)
{
    std::vector<unsigned char> source = noise_frame();
    const struct {
        int width, height, factor;
    } sizes[] = {{1280, 960, 2}, {2560, 1440, 3}, {640, 480, 1}};
    for (const auto& size : sizes) {
        FrameScaler scaler;
        start_frame_scaler(&scaler, size.width, size.height);
        const unsigned char* out = scale_frame(&scaler, source.data());
        const FrameLayout& l = scaler.layout;
        int wrong = 0, lit_bars = 0;
        for (int y = 0; y < size.height; y++)
            for (int x = 0; x < size.width; x++) {
                const unsigned char* p = pixel_of(out, size.width, x, y);
                bool inside = x >= l.x && x < l.x + l.picture_width && y >= l.y &&
                              y < l.y + l.picture_height;
                if (!inside) {
                    lit_bars += p[0] + p[1] + p[2] != 0;
                    continue;
                }
                const unsigned char* q = pixel_of(source.data(), CAPTURE_WIDTH,
                                                  (x - l.x) / size.factor, (y - l.y) / size.factor);
                wrong += std::memcmp(p, q, 3) != 0;
            }
        EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
        EXPECT_EQ(lit_bars, 0) << size.width << "x" << size.height;
    }
}

// Between whole factors (2.25 at 1080p, 4.5 at 2160p, 1.5 at 720p) each output pixel is the
// area-weighted mean of the source pixels it covers: an output pixel inside one source pixel
// is that pixel; one across an edge lies between its neighbours; a one-pixel line widens to
// at most the factor rounded up, plus one.
TEST(CaptureScale, OtherFactorsMixOnlyAcrossEdges)
{
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {3840, 2160}, {1280, 720}};
    for (const auto& size : sizes) {
        FrameScaler scaler;
        start_frame_scaler(&scaler, size.width, size.height);
        const FrameLayout& l = scaler.layout;
        double factor = static_cast<double>(l.picture_width) / CAPTURE_WIDTH;
        std::vector<unsigned char> source = noise_frame();
        const unsigned char* out = scale_frame(&scaler, source.data());
        int exact = 0, inside_one = 0, outside_range = 0;
        for (int y = 0; y < l.picture_height; y += 7)
            for (int x = 0; x < l.picture_width; x += 3) {
                // the source area this output pixel covers
                double x0 = x / factor, x1 = (x + 1) / factor;
                double y0 = y / factor, y1 = (y + 1) / factor;
                int sx0 = static_cast<int>(x0), sx1 = static_cast<int>(std::ceil(x1)) - 1;
                int sy0 = static_cast<int>(y0), sy1 = static_cast<int>(std::ceil(y1)) - 1;
                const unsigned char* p = pixel_of(out, size.width, l.x + x, l.y + y);
                for (int k = 0; k < 3; k++) {
                    int low = 255, high = 0;
                    for (int sy = sy0; sy <= sy1; sy++)
                        for (int sx = sx0; sx <= sx1; sx++) {
                            int v = pixel_of(source.data(), CAPTURE_WIDTH, sx, sy)[k];
                            low = std::min(low, v);
                            high = std::max(high, v);
                        }
                    outside_range += p[k] < low || p[k] > high;
                    if (sx0 == sx1 && sy0 == sy1) {
                        inside_one++;
                        exact += p[k] == low;
                    }
                }
            }
        EXPECT_EQ(outside_range, 0) << size.width << "x" << size.height;
        EXPECT_GT(inside_one, 0);
        EXPECT_EQ(exact, inside_one) << size.width << "x" << size.height;

        // a white column one pixel wide on black
        std::vector<unsigned char> line(CAPTURE_FRAME_BYTES, 0);
        for (int y = 0; y < CAPTURE_HEIGHT; y++) std::memset(&line[(y * CAPTURE_WIDTH + 301) * 3], 255, 3);
        out = scale_frame(&scaler, line.data());
        int lit = 0, full = 0;
        for (int x = 0; x < size.width; x++) {
            int v = pixel_of(out, size.width, x, l.y + l.picture_height / 2)[0];
            lit += v > 0;
            full += v == 255;
        }
        EXPECT_LE(lit, static_cast<int>(std::ceil(factor)) + 1) << size.width << "x" << size.height;
        EXPECT_GE(full, static_cast<int>(factor) - 1) << size.width << "x" << size.height;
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
// luma that of the same frames written as PNG, by BT.601's definition.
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
    std::string header =
        "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=LIMITED\n";
    ASSERT_EQ(y4m.substr(0, header.size()), header);
    size_t frame_bytes = 6 + 640 * 480 * 3 / 2;
    ASSERT_EQ(y4m.size(), header.size() + 10 * frame_bytes);
    for (int64_t k : {int64_t(0), int64_t(9)}) {
        Picture p;
        ASSERT_TRUE(read_png(frame_path(dir + "/frames", first + k), &p));
        size_t at = header.size() + static_cast<size_t>(k) * frame_bytes;
        ASSERT_EQ(y4m.substr(at, 6), "FRAME\n");
        // BT.601's luma, as players assume at this size, to within rounding
        double worst = 0;
        for (int i = 0; i < 640 * 480; i += 97) {
            const unsigned char* px = &p.rgb[static_cast<size_t>(i) * 3];
            double y, u, v;
            reference_yuv(MATRIX_BT601, px[0], px[1], px[2], &y, &u, &v);
            worst = std::max(worst, std::abs(y - static_cast<unsigned char>(y4m[at + 6 + i])));
        }
        EXPECT_LE(worst, 0.51) << "frame " << k;
    }
}

static bool have_ffmpeg()
{
    return !find_on_path("ffmpeg").empty() && !find_on_path("ffprobe").empty();
}

// ffprobe's entries (key=value lines) of one stream ("v:0", "a:0") of a file.
static std::string probe(const std::string& path, const char* stream, const char* entries)
{
    std::string out = path + ".probe";
    std::string command = std::string("ffprobe -v error -select_streams ") + stream +
                          " -count_frames -show_entries " + entries +
                          " -of default=noprint_wrappers=1 '" + path + "' > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(out);
}

static double probed_number(const std::string& text, const char* key)
{
    size_t at = text.find(std::string(key) + "=");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + std::strlen(key) + 1);
}

// Reads the frames ffmpeg decodes from a file as packed RGB of width x height, each handed
// to `each`; the scale filter converts with the options given (the matrix and range).
template <typename Each>
static int decode_frames(const std::string& path, int width, int height, const std::string& scale,
                         Each each)
{
    std::string command = "ffmpeg -v error -i '" + path + "' -map 0:v -vf '" + scale +
                          "' -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return 0;
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 3);
    int count = 0;
    while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size()) each(count++, frame);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return count;
}

// ffprobe's view of the MP4: H.264 at 640x480 with the right count of frames, its colour
// tags, AAC-LC at the music's own rate and the bit rate asked for, and the range's duration.
TEST(CaptureBinary, Mp4HasTheRangesFramesTagsAndSound)
{
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed here";
    std::string dir = make_temp_dir("tiva-capture-mp4-");
    std::string mp4 = dir + "/v.mp4";
    RunResult r = run_capture("--fps 30 --from 50 --to 52 --out " + mp4);
    ASSERT_EQ(r.status, 0) << r.err;

    std::string video = probe(mp4, "v:0",
                              "stream=codec_name,width,height,pix_fmt,color_range,color_space,"
                              "color_transfer,color_primaries,nb_read_frames");
    EXPECT_NE(video.find("codec_name=h264\nwidth=640\nheight=480\npix_fmt=yuv420p\n"
                         "color_range=tv\ncolor_space=smpte170m\ncolor_transfer=bt709\n"
                         "color_primaries=bt709\n"),
              std::string::npos)
        << video;
    EXPECT_NE(video.find("nb_read_frames=60\n"), std::string::npos) << video;

    std::string audio =
        probe(mp4, "a:0", "stream=codec_name,profile,sample_rate,channels,bit_rate:format=duration");
    EXPECT_NE(audio.find("codec_name=aac\nprofile=LC\n"), std::string::npos) << audio;
    EXPECT_EQ(probed_number(audio, "sample_rate"), demo_music().audio.rate) << audio;
    EXPECT_EQ(probed_number(audio, "channels"), demo_music().audio.channels) << audio;
    EXPECT_NEAR(probed_number(audio, "bit_rate"), 384000, 0.15 * 384000) << audio;
    EXPECT_NEAR(probed_number(audio, "duration"), 2.0, 0.05) << audio;
}

// Block means of a picture area on a 40x30 grid, per channel.
static std::vector<double> block_means(const unsigned char* rgb, int width, int x0, int y0,
                                       int area_width, int area_height)
{
    std::vector<double> means;
    for (int by = 0; by < 30; by++)
        for (int bx = 0; bx < 40; bx++) {
            int xa = x0 + bx * area_width / 40, xb = x0 + (bx + 1) * area_width / 40;
            int ya = y0 + by * area_height / 30, yb = y0 + (by + 1) * area_height / 30;
            double sum[3] = {0, 0, 0};
            for (int y = ya; y < yb; y++)
                for (int x = xa; x < xb; x++)
                    for (int k = 0; k < 3; k++) sum[k] += pixel_of(rgb, width, x, y)[k];
            for (double v : sum) means.push_back(v / ((xb - xa) * (yb - ya)));
        }
    return means;
}

// How far the MP4's frames, decoded by ffmpeg with a matrix and range, are from the PNG
// frames of the same capture (scaled to the MP4's size as the capture scales them): the
// mean over frames and 40x30 blocks of each channel's difference of block means, the worst
// channel's.
static double colour_error(const std::string& mp4, int width, int height,
                           const std::vector<std::vector<unsigned char>>& stills,
                           const std::string& matrix, const std::string& range, int* frames)
{
    FrameScaler scaler;
    start_frame_scaler(&scaler, width, height);
    const FrameLayout& l = scaler.layout;
    double error[3] = {0, 0, 0};
    int count = decode_frames(
        mp4, width, height,
        "scale=in_color_matrix=" + matrix + ":in_range=" + range +
            ":out_range=pc:flags=bicubic+accurate_rnd+full_chroma_int,format=rgb24",
        [&](int k, const std::vector<unsigned char>& decoded) {
            if (static_cast<size_t>(k) >= stills.size()) return;
            const unsigned char* still = scale_frame(&scaler, stills[static_cast<size_t>(k)].data());
            std::vector<double> a = block_means(decoded.data(), width, l.x, l.y, l.picture_width,
                                                l.picture_height);
            std::vector<double> b =
                block_means(still, width, l.x, l.y, l.picture_width, l.picture_height);
            for (size_t i = 0; i < a.size(); i++) error[i % 3] += std::abs(a[i] - b[i]);
        });
    *frames = count;
    double blocks = 40.0 * 30.0 * std::max(count, 1);
    return std::max({error[0], error[1], error[2]}) / blocks;
}

// The MP4, decoded by ffmpeg as its own tags say, has the colours of the PNG frames of the
// same capture, at 640x480 (BT.601) and 1080p (BT.709), over a frame a second of the whole
// demo: every part. Decoded with the other range or matrix, it does not: the measure tells.
// (Measured: 0.35 and 0.20 levels; 9.3 with the range taken as full, 3.0 and 3.2 with the
// other matrix.)
constexpr double COLOUR_LIMIT = 2.0; // levels of 255, the worst channel's mean
TEST(CaptureBinary, Mp4ColoursMatchThePngFramesByItsTags)
{
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed here";
    const int fps = 1;
    std::string dir = make_temp_dir("tiva-capture-colour-");
    RunResult r = run_capture("--fps 1 --out " + dir + "/frames");
    ASSERT_EQ(r.status, 0) << r.err;
    int64_t count = frames_in_music(demo_music(), fps);
    std::vector<std::vector<unsigned char>> stills;
    std::set<int> scenes;
    for (int64_t n = 0; n < count; n++) {
        Picture p;
        ASSERT_TRUE(read_png(frame_path(dir + "/frames", n), &p)) << n;
        stills.push_back(p.rgb);
        scenes.insert(scene_of(n, fps));
    }
    EXPECT_EQ(scenes, (std::set<int>{SCENE_INTRO, 0, 1, 2, 3, 4, 5, 6, SCENE_END}));

    const struct {
        const char* size;
        int width, height;
        const char* matrix;
        const char* other_matrix;
    } sizes[] = {{"640x480", 640, 480, "smpte170m", "bt709"},
                 {"1080p", 1920, 1080, "bt709", "smpte170m"}};
    for (const auto& size : sizes) {
        std::string mp4 = dir + "/" + size.size + ".mp4";
        r = run_capture(std::string("--fps 1 --size ") + size.size + " --out " + mp4);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string tags = probe(mp4, "v:0", "stream=color_space,color_range");
        std::string matrix = tags.substr(tags.find("color_space=") + 12);
        matrix = matrix.substr(0, matrix.find('\n'));
        std::string range = tags.substr(tags.find("color_range=") + 12);
        range = range.substr(0, range.find('\n'));
        EXPECT_EQ(matrix, size.matrix) << size.size;
        EXPECT_EQ(range, "tv") << size.size;

        int frames = 0;
        double right = colour_error(mp4, size.width, size.height, stills, matrix, range, &frames);
        EXPECT_EQ(frames, count) << size.size;
        double wrong_range = colour_error(mp4, size.width, size.height, stills, matrix, "pc", &frames);
        double wrong_matrix =
            colour_error(mp4, size.width, size.height, stills, size.other_matrix, range, &frames);
        std::printf("%s: %.2f levels by its tags; %.2f with the range full, %.2f with %s\n",
                    size.size, right, wrong_range, wrong_matrix, size.other_matrix);
        EXPECT_LE(right, COLOUR_LIMIT) << size.size;
        EXPECT_GT(wrong_range, 2 * COLOUR_LIMIT) << size.size << ": the measure sees a wrong range";
        EXPECT_GT(wrong_matrix, COLOUR_LIMIT) << size.size << ": and a wrong matrix";
    }
}

// The lossless MKV: FFV1 frames that decode to the very bytes of the PNG frames of the same
// range and size, FLAC that decodes to the very samples of the WAV, and its tags.
TEST(CaptureBinary, MkvIsLosslessAndFrameExact)
{
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed here";
    std::string dir = make_temp_dir("tiva-capture-mkv-");
    std::string range = "--fps 10 --from 40 --to 41 --size 1280x720 --out ";
    RunResult r = run_capture(range + dir + "/v.mkv");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_capture(range + dir + "/frames");
    ASSERT_EQ(r.status, 0) << r.err;

    std::string video = probe(dir + "/v.mkv", "v:0",
                              "stream=codec_name,width,height,color_range,color_space,"
                              "color_transfer,color_primaries,nb_read_frames");
    EXPECT_NE(video.find("codec_name=ffv1\nwidth=1280\nheight=720\ncolor_range=pc\n"
                         "color_space=gbr\ncolor_transfer=iec61966-2-1\ncolor_primaries=bt709\n"),
              std::string::npos)
        << video;
    std::string audio = probe(dir + "/v.mkv", "a:0", "stream=codec_name,sample_rate");
    EXPECT_NE(audio.find("codec_name=flac\n"), std::string::npos) << audio;
    EXPECT_EQ(probed_number(audio, "sample_rate"), demo_music().audio.rate) << audio;

    int64_t first = first_frame_at(40.0, 10);
    int differing = 0;
    int frames = decode_frames(dir + "/v.mkv", 1280, 720, "format=rgb24",
                               [&](int k, const std::vector<unsigned char>& decoded) {
                                   Picture p;
                                   ASSERT_TRUE(read_png(frame_path(dir + "/frames", first + k), &p));
                                   differing += p.rgb != decoded;
                               });
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(differing, 0);

    std::string pcm = dir + "/sound.raw";
    ASSERT_EQ(std::system(("ffmpeg -v error -i '" + dir + "/v.mkv' -map 0:a -f s16le '" + pcm + "'").c_str()),
              0);
    std::string wav = read_file(dir + "/frames/music.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_TRUE(read_file(pcm) == wav.substr(44)) << "the FLAC holds the WAV's samples";
}

// A frame at another size is the 640x480 frame scaled: the same still at 640x480 and at
// 1080p, 2160p and 1280x960 (twice the size) differ by the scaling alone.
TEST(CaptureBinary, SizesScaleTheSameFrame)
{
    std::string dir = make_temp_dir("tiva-capture-sizes-");
    RunResult r = run_capture("--fps 10 --still 33.3 --out " + dir + "/small.png");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture small;
    ASSERT_TRUE(read_png(dir + "/small.png", &small));
    for (const char* size : {"1080p", "2160p", "1280x960"}) {
        std::string still = dir + "/" + size + ".png";
        r = run_capture(std::string("--fps 10 --still 33.3 --size ") + size + " --out " + still);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture big;
        ASSERT_TRUE(read_png(still, &big));
        int width = 0, height = 0;
        ASSERT_TRUE(parse_capture_size(size, &width, &height));
        ASSERT_EQ(big.width, width);
        ASSERT_EQ(big.height, height);
        FrameScaler scaler;
        start_frame_scaler(&scaler, width, height);
        const unsigned char* expected = scale_frame(&scaler, small.rgb.data());
        EXPECT_TRUE(std::equal(big.rgb.begin(), big.rgb.end(), expected)) << size;
    }
}

// Two runs of one command at each size and kind give the same bytes.
TEST(CaptureBinary, SameBytesAtEverySize)
{
    std::vector<std::string> outputs = {"--size 1080p --out frames", "--size 2160p --out v.y4m"};
    if (have_ffmpeg())
        outputs.insert(outputs.end(), {"--out v.mp4", "--size 1080p --out v.mp4",
                                       "--size 2160p --out v.mp4", "--size 720p --out v.mkv"});
    for (const std::string& output : outputs) {
        std::string dirs[2], name = output.substr(output.rfind(' ') + 1);
        for (std::string& dir : dirs) {
            dir = make_temp_dir("tiva-capture-same-size-");
            std::string args = "--fps 10 --from 24.5 --to 25 " + output;
            args.replace(args.rfind(' ') + 1, std::string::npos, dir + "/" + name);
            RunResult r = run_capture(args);
            ASSERT_EQ(r.status, 0) << output << ": " << r.err;
        }
        if (name == "frames") {
            for (int64_t n = first_frame_at(24.5, 10); n < first_frame_at(25, 10); n++) {
                std::string a = read_file(frame_path(dirs[0] + "/frames", n));
                ASSERT_FALSE(a.empty());
                EXPECT_TRUE(a == read_file(frame_path(dirs[1] + "/frames", n))) << output << " " << n;
            }
        } else {
            std::string a = read_file(dirs[0] + "/" + name);
            ASSERT_GT(a.size(), 1000u) << output;
            EXPECT_TRUE(a == read_file(dirs[1] + "/" + name)) << output;
        }
    }
}
