// The look of the whole demo on the committed soundtrack and pictures, measured on frames the
// demo's own frame code draws: lit at every moment, pulsing with the music, never washed out.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "capture/capture.h"
#include "capture/offline.h"
#include "capture/look.h"
#include "render/render.h"
#include "test_sound_ogg.h"
#include "test_support.h"

namespace {

// Fewer frames than the kept table's 10 per second, to keep the test run short; the criteria
// hold at either rate.
constexpr int TEST_FPS = 5;

// The demo's start-up without the question box, once per test program.
void ready_offline()
{
    static bool done = false;
    if (!done) start_offline_frames();
    done = true;
}

const LookTable& measured()
{
    static LookTable table;
    static bool done = false;
    if (!done) {
        done = true;
        DecodedMusic music;
        if (decode_music_file(TIVA_MUSIC_FILE, &music)) {
            ready_offline();
            table = summarise_look(render_look(music, TEST_FPS, nullptr));
        }
    }
    return table;
}

// Our soundtrack with its highs taken away, as bass-heavy music mastered dull sounds: four
// Butterworth low-pass sections (48 dB an octave) at 6 kHz on every channel, encoded again.
std::string low_passed_soundtrack(const DecodedMusic& music)
{
    const double cutoff = 6000.0, q = 0.70710678;
    double w = 2.0 * M_PI * cutoff / music.audio.rate, alpha = std::sin(w) / (2.0 * q);
    double a0 = 1.0 + alpha;
    double b0 = (1.0 - std::cos(w)) / 2.0 / a0, b1 = (1.0 - std::cos(w)) / a0, b2 = b0;
    double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<float> samples = music.audio.samples;
    int channels = music.audio.channels;
    for (int section = 0; section < 4; section++)
        for (int c = 0; c < channels; c++) {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (size_t i = static_cast<size_t>(c); i < samples.size(); i += static_cast<size_t>(channels)) {
                double x = samples[i];
                double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                samples[i] = static_cast<float>(y);
            }
        }
    return encode_ogg(samples, channels, music.audio.rate);
}

// Paints frame n of a synthetic sequence as packed RGB, 640x480 (rows in either order:
// every pattern here is the same upside down).
using Painter = std::function<void(int n, unsigned char* rgb)>;

void fill_columns(unsigned char* rgb, int x0, int x1, unsigned char grey)
{
    for (int y = 0; y < CAPTURE_HEIGHT; y++)
        std::memset(rgb + (static_cast<size_t>(y) * CAPTURE_WIDTH + x0) * 3, grey,
                    static_cast<size_t>(x1 - x0) * 3);
}

// The whole picture black and white in turn, `hz` flashes a second.
Painter strobe(double hz, int fps)
{
    return [=](int n, unsigned char* rgb) {
        bool on = static_cast<int>(n * 2.0 * hz / fps) % 2 == 1;
        fill_columns(rgb, 0, CAPTURE_WIDTH, on ? 255 : 0);
    };
}

// The left half white while the right is black, then the other way: the frame's mean
// never moves.
Painter halves(double hz, int fps)
{
    return [=](int n, unsigned char* rgb) {
        bool on = static_cast<int>(n * 2.0 * hz / fps) % 2 == 1;
        fill_columns(rgb, 0, CAPTURE_WIDTH / 2, on ? 255 : 0);
        fill_columns(rgb, CAPTURE_WIDTH / 2, CAPTURE_WIDTH, on ? 0 : 255);
    };
}

// Black to white over two seconds and back over two.
Painter fade(int fps)
{
    return [=](int n, unsigned char* rgb) {
        double t = static_cast<double>(n) / fps;
        double v = t < 2.0 ? t / 2.0 : std::max(0.0, 2.0 - t / 2.0);
        fill_columns(rgb, 0, CAPTURE_WIDTH, static_cast<unsigned char>(v * 255.0 + 0.5));
    };
}

// Frame n of the sequence at the music time the demo would draw it, measured as the look
// tool measures the demo's frames.
LookFrame measured_frame(FlashMeter* meter, int n, int fps, const unsigned char* rgb)
{
    LookFrame f = {};
    f.ms = frame_ms(n, fps);
    f.part = 1;
    FlashTurns turns = measure_flash_step(meter, rgb, CAPTURE_WIDTH, CAPTURE_HEIGHT);
    f.relative = turns.relative;
    f.mean_turn = turns.mean_turn;
    f.area_turn = turns.area_turn;
    return f;
}

std::vector<LookFrame> measure_painted(const Painter& paint, int fps, double seconds)
{
    std::vector<unsigned char> rgb(CAPTURE_FRAME_BYTES);
    FlashMeter meter;
    std::vector<LookFrame> frames;
    for (int n = 0; n < static_cast<int>(seconds * fps); n++) {
        paint(n, rgb.data());
        frames.push_back(measured_frame(&meter, n, fps, rgb.data()));
    }
    return frames;
}

// Draws each painted frame into the back buffer as a scene would, hands it to the flash
// limiter at its music time, and measures what the limiter leaves there to be shown.
// *untouched counts the frames shown exactly as drawn.
std::vector<LookFrame> measure_limited(const Painter& paint, int fps, double seconds, int* untouched)
{
    std::vector<unsigned char> rgb(CAPTURE_FRAME_BYTES);
    FlashMeter meter;
    std::vector<LookFrame> frames;
    *untouched = 0;
    ready_offline();
    reset_flash_limit();
    for (int n = 0; n < static_cast<int>(seconds * fps); n++) {
        paint(n, rgb.data());
        // drawn over whatever state the scenes left, which the limiter then meets
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_FOG);
        glViewport(0, 0, CAPTURE_WIDTH, CAPTURE_HEIGHT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRasterPos2f(-1.0f, -1.0f);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(CAPTURE_WIDTH, CAPTURE_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glPopAttrib();
        limit_flashes(frame_ms(n, fps));
        const unsigned char* shown = read_offline_frame();
        *untouched += std::memcmp(shown, rgb.data(), CAPTURE_FRAME_BYTES) == 0;
        frames.push_back(measured_frame(&meter, n, fps, shown));
        glutSwapBuffers();
    }
    return frames;
}

} // namespace

TEST(Look, AlmostNoFrameOfTheWholeDemoIsNearBlack)
{
    const LookTable& now = measured();
    ASSERT_GT(now.whole.frames, 300) << "cannot decode " << TIVA_MUSIC_FILE;
    EXPECT_LE(now.whole.black_share, 0.05);
}

// Each part lit on a typical frame, visibly brighter on its loud frames than its quiet ones,
// and rarely washed out.
TEST(Look, EveryPartIsLitPulsesAndIsNotWashedOut)
{
    const LookTable& now = measured();
    ASSERT_GT(now.whole.frames, 300) << "cannot decode " << TIVA_MUSIC_FILE;
    for (int p = 0; p < LOOK_PARTS; p++) {
        SCOPED_TRACE(look_part_name(p));
        const LookPart& part = now.part[p];
        ASSERT_GT(part.frames, 10);
        EXPECT_GE(part.median, 0.08);
        EXPECT_GE(part.p90, 1.5 * part.p10);
        EXPECT_LE(part.washed_share, 0.05);
    }
}

// The chart's bars follow the frames: a bright frame reaches higher than a dark one.
TEST(Look, ChartBarsStandAsHighAsTheFramesAreBright)
{
    std::vector<LookFrame> frames = {{0, LOOK_INTRO, 0.1, {}}, {500, 1, 0.9, {}}, {1000, 1, 0.9, {}}};
    std::vector<unsigned char> chart = draw_look_chart(frames);
    ASSERT_EQ(chart.size(), static_cast<size_t>(LOOK_CHART_WIDTH) * LOOK_CHART_HEIGHT * 3);
    auto bar_top = [&](int x) {
        for (int y = 40; y < LOOK_CHART_HEIGHT; y++) {
            const unsigned char* p = &chart[(static_cast<size_t>(y) * LOOK_CHART_WIDTH + x) * 3];
            if (p[0] > 120 && p[1] > 120 && p[2] > 120) return y; // the intro's light grey
            if (p[0] > 200 && p[1] < 100) return y;                 // scene_0's red
        }
        return LOOK_CHART_HEIGHT;
    };
    int dark = bar_top(200), bright = bar_top(800);
    EXPECT_LT(bright, dark);
    EXPECT_NEAR(LOOK_CHART_HEIGHT - 12 - dark, 0.1 * (LOOK_CHART_HEIGHT - 12 - 40), 3);
    EXPECT_NEAR(LOOK_CHART_HEIGHT - 12 - bright, 0.9 * (LOOK_CHART_HEIGHT - 12 - 40), 3);
}

// Music without highs still lights every part. Two frames a second are enough: the fault is
// whole parts staying dark for seconds on end, and each part still gets twenty frames or more.
TEST(Look, MusicWithoutHighsStaysLit)
{
    DecodedMusic ours, dull;
    ASSERT_TRUE(decode_music_file(TIVA_MUSIC_FILE, &ours));
    std::string path = make_temp_dir("tiva-calibration-") + "/low_passed.ogg";
    ASSERT_TRUE(write_file(path, low_passed_soundtrack(ours)));
    ASSERT_TRUE(decode_music_file(path.c_str(), &dull));
    // the fixture shows the fault: its high band needs more gain than a bass-heavy master
    // has above 6 kHz at the reference scale times 64
    EXPECT_GT(dull.scale.band_gain[3], SPECTRUM_GAIN * 64.0f);
    ready_offline();
    LookTable table = summarise_look(render_look(dull, 2, nullptr));
    ASSERT_GT(table.whole.frames, 150);
    EXPECT_LE(table.whole.black_share, 0.15);
    for (int p = 0; p < LOOK_PARTS; p++) {
        SCOPED_TRACE(look_part_name(p));
        ASSERT_GT(table.part[p].frames, 10);
        EXPECT_GE(table.part[p].median, 0.08);
    }
}

// The measure itself: a strobe fails on the frame's mean, two halves strobing against each
// other leave the mean still and fail on the area, a slow fade and a strobe of exactly three
// flashes a second pass.
TEST(Flashes, MeasureFailsStrobesAndPassesFades)
{
    const int fps = FLASH_FPS;
    const struct {
        const char* name;
        Painter paint;
        bool mean_fails, area_fails;
    } cases[] = {
        {"whole screen strobing at 10 Hz", strobe(10.0, fps), true, true},
        {"halves strobing against each other at 10 Hz", halves(10.0, fps), false, true},
        {"whole screen at 4 Hz", strobe(4.0, fps), true, true},
        {"whole screen at 3 Hz", strobe(3.0, fps), false, false},
        {"fade over four seconds", fade(fps), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashTable table = summarise_flashes(measure_painted(c.paint, fps, 4.0));
        EXPECT_EQ(table.whole.worst_mean > FLASH_MAX, c.mean_fails) << table.whole.worst_mean;
        EXPECT_EQ(table.whole.worst_area > FLASH_MAX, c.area_fails) << table.whole.worst_area;
        EXPECT_EQ(table.part[1].windows, 4 * fps);
    }
    FlashTable halves_table = summarise_flashes(measure_painted(halves(10.0, fps), fps, 2.0));
    EXPECT_EQ(halves_table.whole.worst_mean, 0.0) << "the mean of the halves never moves";
    EXPECT_GE(halves_table.whole.worst_area, 9.5) << "every change is counted";
}

// The limiter keeps strobes within three flashes a second on both counts, at the demo's 60
// frames a second and at the rates a slow machine reaches (the limit is per second of music
// time, not per frame), yet still lets the picture change; a slow fade passes untouched.
TEST(Flashes, LimiterHoldsStrobesToThreeFlashesASecond)
{
    reduce_flashing = true;
    const struct {
        const char* name;
        Painter paint;
        int fps;
    } cases[] = {
        {"strobe at 60 fps", strobe(10.0, 60), 60},
        {"strobe, a new picture every frame at 60 fps", strobe(30.0, 60), 60},
        {"strobe at 15 fps", strobe(7.5, 15), 15},
        {"halves at 60 fps", halves(10.0, 60), 60},
        {"halves at 12 fps", halves(6.0, 12), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int untouched = 0;
        std::vector<LookFrame> frames = measure_limited(c.paint, c.fps, 4.0, &untouched);
        FlashTable table = summarise_flashes(frames);
        EXPECT_LE(table.whole.worst_mean, FLASH_MAX);
        EXPECT_LE(table.whole.worst_area, FLASH_MAX);
        int turns = 0;
        for (const LookFrame& f : frames) turns += f.mean_turn || f.area_turn;
        EXPECT_GE(turns, 8) << "softened, not frozen: it still flashes, slowly";
    }
    int untouched = 0;
    std::vector<LookFrame> frames = measure_limited(fade(60), 60, 4.0, &untouched);
    EXPECT_EQ(untouched, 240) << "a fade needs no softening";
    reduce_flashing = false;
}

// The whole demo with --reduce-flashing, at 10 frames a second: the least rate at which a
// second can hold more than three flashes with a frame to spare (five), and one at which the
// demo without the limiter fails (a quarter of the screen flashes four to five times in about
// a quarter of its seconds). The limiter must hold there as at 60, since it counts in music
// time, and leave every part lit and pulsing: softened, not frozen.
TEST(Flashes, WholeDemoWithReducedFlashingStaysWithinTheLimitLitAndPulsing)
{
    DecodedMusic music;
    ASSERT_TRUE(decode_music_file(TIVA_MUSIC_FILE, &music));
    ready_offline();
    reduce_flashing = true;
    std::vector<LookFrame> frames = render_look(music, 10, nullptr);
    reduce_flashing = false;
    FlashTable flashes = summarise_flashes(frames);
    LookTable look = summarise_look(frames);
    ASSERT_GT(look.whole.frames, 900);
    for (int p = 0; p < LOOK_PARTS; p++) {
        SCOPED_TRACE(look_part_name(p));
        EXPECT_LE(flashes.part[p].worst_mean, FLASH_MAX);
        EXPECT_LE(flashes.part[p].worst_area, FLASH_MAX);
        EXPECT_GE(look.part[p].median, 0.08);
        EXPECT_GE(look.part[p].p90, 1.5 * look.part[p].p10);
    }
}

// Without --reduce-flashing the limiter leaves every frame as drawn, byte for byte, and the
// GL state as it was, even for a strobe it would soften.
TEST(Flashes, WithoutTheOptionFramesAreAsDrawn)
{
    reduce_flashing = false;
    int untouched = 0;
    std::vector<LookFrame> frames = measure_limited(strobe(10.0, 60), 60, 2.0, &untouched);
    EXPECT_EQ(untouched, 120);
    EXPECT_GT(summarise_flashes(frames).whole.worst_mean, FLASH_MAX);

    // with it, the state the scenes leave is left as it was
    GLint viewport_before[4], viewport_after[4], pack = 0, unpack = 0;
    glViewport(0, 0, EFFECT_WIDTH, EFFECT_HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glGetIntegerv(GL_VIEWPORT, viewport_before);
    reduce_flashing = true;
    for (int ms = 0; ms < 400; ms += 16) {
        glClearColor(ms % 32 ? 1.0f : 0.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        limit_flashes(ms);
    }
    reduce_flashing = false;
    glGetIntegerv(GL_VIEWPORT, viewport_after);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(pack, 8);
    EXPECT_EQ(unpack, 2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(viewport_after[i], viewport_before[i]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
