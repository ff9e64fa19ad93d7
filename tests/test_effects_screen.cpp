// blur_screen and ripple_screen against real Mesa: a known picture is painted into the
// effect area of the back buffer, the effect runs, and the result is read back.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"
#include "test_effects_support.h"

namespace {

const Rgb black = {0, 0, 0};
const Rgb white = {255, 255, 255};

// Black window, a white 40x40 square at (200, 100) in the effect area, viewport left on
// the effect area as a scene leaves it.
void paint_square_scene()
{
    glViewport(0, 0, 640, 480);
    paint_rect(0, 0, 640, 480, black);
    paint_rect(200, 100, 40, 40, white);
    glViewport(0, 0, 512, 256);
}

// Eight vertical bands of 64 pixels over the effect area, each its own colour.
Rgb band_colour(int band)
{
    return {20 + 30 * band, 235 - 30 * band, (band % 2) * 200};
}

void paint_band_scene(Rgb outside)
{
    glViewport(0, 0, 640, 480);
    paint_rect(0, 0, 640, 480, outside);
    for (int band = 0; band < 8; band++)
        paint_rect(band * 64, 0, 64, 256, band_colour(band));
    glViewport(0, 0, 512, 256);
}

struct Spot {
    int x, y;
    int level; // expected grey level of the blurred square
};

void expect_spots(const Spot* spots, int count)
{
    for (int i = 0; i < count; i++) {
        Rgb got = read_pixel(spots[i].x, spots[i].y);
        Rgb want = {spots[i].level, spots[i].level, spots[i].level};
        EXPECT_TRUE(near_rgb(got, want, 4)) << "at (" << spots[i].x << ", " << spots[i].y
                                            << ") got " << got.r << "," << got.g << "," << got.b
                                            << " want " << spots[i].level;
    }
}

class ScreenEffects : public testing::Test {
protected:
    void SetUp() override { make_feedback_texture(); }
};

} // namespace

// taps 1 without VIEW_FULL: copies at 0 and -k, k = spread / 512 of the viewport, so
// spread 16 shifts by 16 pixels across and 8 pixels up the 256-high area.
TEST_F(ScreenEffects, BlurOneTapInTheEffectAreaMakesTwoCopies)
{
    paint_square_scene();
    paint_rect(600, 400, 20, 20, white); // outside the effect area: cleared, never redrawn
    blur_screen(1, 16.0f, 0);
    const Spot spots[] = {
        {210, 115, 255}, // both copies, both passes
        {190, 115, 128}, // only the copy shifted left: x 184..199
        {230, 115, 128}, // only the unshifted copy: x 224..239
        {178, 115, 0},   // no copy reaches here (a copy at +k would)
        {245, 115, 0},
        {210, 95, 128},  // only the copy shifted down: y 92..99
        {210, 135, 128}, // only the unshifted copy: y 132..139
        {210, 88, 0},
        {210, 145, 0},
        {190, 95, 64},   // shifted in both directions
    };
    expect_spots(spots, sizeof spots / sizeof spots[0]);
    EXPECT_TRUE(near_rgb(read_pixel(610, 410), black, 0));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 512);
    EXPECT_EQ(viewport[3], 256);
}

// With VIEW_FULL the step is spread / 640 in both passes, and the vertical pass stretches
// the 512x256 area over the window (x 1.25, y 1.875). Spread 20: k = 1/32, 16 pixels in the
// 512-wide horizontal pass, 15 window rows in the vertical pass. The square lands at window
// x 250..299, y 187.5..262.5.
TEST_F(ScreenEffects, BlurWithViewFullStepsBySpreadOver640AndFillsTheWindow)
{
    paint_square_scene();
    blur_screen(1, 20.0f, VIEW_FULL);
    const Spot spots[] = {
        {265, 215, 255},
        {240, 215, 128}, // texture x 184..199, shifted left by 16
        {290, 215, 128},
        {226, 215, 0},   // a step of spread / 512 would reach here
        {310, 215, 0},
        {265, 180, 128}, // shifted down 15 rows: 172.5 .. 187.5
        {265, 255, 128},
        {265, 170, 0},   // a step of spread / 512 (18.75 rows) would reach here
        {265, 268, 0},
    };
    expect_spots(spots, sizeof spots / sizeof spots[0]);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

TEST_F(ScreenEffects, BlurWithNoTapsLeavesTheFrameBlack)
{
    for (int taps : {0, -2}) {
        SCOPED_TRACE(taps);
        paint_band_scene(white);
        blur_screen(taps, 10.0f, VIEW_FULL);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_EQ(mean_channel(0, 0, 640, 480, channel), 0.0);
    }
}

// Spread 0 puts every copy on the frame itself; a flat picture keeps its brightness for any
// spread, since the weights add up to one in each pass.
TEST_F(ScreenEffects, BlurKeepsBrightness)
{
    for (int taps : {5, 6}) {
        SCOPED_TRACE(taps);
        paint_band_scene(black);
        blur_screen(taps, 0.0f, 0);
        for (int band = 0; band < 8; band++) {
            Rgb got = read_pixel(band * 64 + 32, 128);
            EXPECT_TRUE(near_rgb(got, band_colour(band), 2 * taps))
                << "band " << band << " got " << got.r << "," << got.g << "," << got.b;
        }

        glViewport(0, 0, 640, 480);
        paint_rect(0, 0, 512, 256, {180, 120, 60});
        glViewport(0, 0, 512, 256);
        blur_screen(taps, 30.0f, VIEW_FULL);
        // away from the edges, where clamping and uncovered strips darken the frame
        EXPECT_NEAR(mean_channel(100, 100, 440, 280, 0), 180.0, 2.0 * taps);
        EXPECT_NEAR(mean_channel(100, 100, 440, 280, 1), 120.0, 2.0 * taps);
        EXPECT_NEAR(mean_channel(100, 100, 440, 280, 2), 60.0, 2.0 * taps);
    }
}

TEST_F(ScreenEffects, BlurLeavesItsStateForWhatDrawsNext)
{
    paint_square_scene();
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    blur_screen(5, 10.0f, 0);
    expect_gl_state({
        STATE_ON(GL_BLEND), STATE_OFF(GL_CULL_FACE), STATE_OFF(GL_DEPTH_TEST), STATE_ON(GL_TEXTURE_2D),
        STATE_IS(GL_TEXTURE_BINDING_2D, feedback_texture), STATE_IS(GL_BLEND_SRC, GL_ONE),
        STATE_IS(GL_BLEND_DST, GL_ONE),
    });
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.1f); // 0.5 / taps
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[3], 0.0f);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f); // 0..1 orthographic
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    // the texture holds the captured, horizontally blurred frame as RGB
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 512);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 256);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &value);
    EXPECT_EQ(value, 0);
}

// amount 0 or a silent spectrum: the frame comes back as it was, but the strip stops at
// row 127/128, so the top band of the viewport is black.
TEST_F(ScreenEffects, RippleWithoutMovementRedrawsTheFrameUnderABlackTopBand)
{
    std::vector<float> loud(512, 0.3f), silent(512, 0.0f);
    struct Case {
        const float* spectrum;
        float amount;
        uint32_t flags;
    } cases[] = {{loud.data(), 0.0f, 0}, {silent.data(), 1.0f, 0}, {silent.data(), 1.0f, VIEW_FULL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " flags " << c.flags);
        paint_band_scene(white);
        ripple_screen(c.spectrum, c.amount, c.flags);
        bool full = c.flags & VIEW_FULL;
        int width = full ? 640 : 512, height = full ? 480 : 256;
        for (int band = 0; band < 8; band++) {
            int x = (band * 64 + 32) * width / 512;
            for (int y : {1, height / 2, height * 126 / 128}) {
                Rgb got = read_pixel(x, y);
                EXPECT_TRUE(near_rgb(got, band_colour(band), 2))
                    << "band " << band << " y " << y << " got " << got.r << "," << got.g << ","
                    << got.b;
            }
            // top band: rows above 127/128 of the viewport keep the clear colour
            EXPECT_TRUE(near_rgb(read_pixel(x, height - 1), black, 0)) << "band " << band;
        }
        if (!full) { // the window outside the effect area is cleared and not redrawn
            EXPECT_TRUE(near_rgb(read_pixel(600, 400), black, 0));
        }
    }
}

// spectrum[2i] = (-1)^i s: with the signs -1 at even and +1 at odd (ripple_calls + i),
// the first call moves every row by +amount s (row 0 by +amount spectrum[0], row 1 by
// -amount spectrum[2], ...), the second call every row by -amount s.
TEST_F(ScreenEffects, RippleMovesRowsOneWayThenTheOther)
{
    std::vector<float> spectrum(512, 0.0f);
    for (int i = 0; i < 128; i++) {
        spectrum[2 * i] = (i % 2 == 0) ? 0.0625f : -0.0625f;
        spectrum[2 * i + 1] = 5.0f; // odd bins are never read
    }
    const float amount = 2.0f; // shift 0.125 of the viewport: one band, 64 pixels

    ripple_calls = 0;
    paint_band_scene(white);
    ripple_screen(spectrum.data(), amount, 0);
    EXPECT_EQ(ripple_calls, 1);
    for (int y : {0, 1, 2, 3, 100, 201}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(near_rgb(read_pixel(20, y), black, 0)); // sliver left uncovered
        for (int band = 1; band < 8; band++)
            EXPECT_TRUE(near_rgb(read_pixel(band * 64 + 32, y), band_colour(band - 1), 2))
                << "band " << band;
    }

    paint_band_scene(white);
    ripple_screen(spectrum.data(), amount, 0);
    EXPECT_EQ(ripple_calls, 2);
    for (int y : {0, 1, 2, 3, 100, 201}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(near_rgb(read_pixel(490, y), black, 0));
        for (int band = 0; band < 7; band++)
            EXPECT_TRUE(near_rgb(read_pixel(band * 64 + 32, y), band_colour(band + 1), 2))
                << "band " << band;
    }
}

// Pixel rows 15, 30 and 45 (ripple rows 4, 8 and 12) show band `band` at x = 120 and the
// black uncovered by the shift at x = black_x.
static void expect_rows_show(int band, int black_x)
{
    for (int y : {15, 30, 45}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(near_rgb(read_pixel(120, y), band_colour(band), 4));
        EXPECT_TRUE(near_rgb(read_pixel(black_x, y), black, 0));
    }
}

// A constant spectrum makes neighbouring rows move apart: at row i's own height the shift
// is exactly +-amount s. In the 480-row window row i sits at 3.75 i, so rows 4, 8, 12 (at
// pixel rows 15, 30, 45) all move the same way, and the next call they all move back.
// (Pixel row 0 is darkened by the clamped texture's black border, so it is not used.)
TEST_F(ScreenEffects, RippleAlternatesRowsWithAConstantSpectrum)
{
    std::vector<float> spectrum(512, 0.125f);
    ripple_calls = 0;
    paint_band_scene(white);
    ripple_screen(spectrum.data(), 1.0f, VIEW_FULL);
    // window bands are 80 pixels; at rows 4, 8 and 12 the picture moves right by 80
    expect_rows_show(0, 40);
    // between rows 0 and 1 the shift passes through zero: the picture is unshifted there
    Rgb mid = read_pixel(120, 2); // 3.75 rows per step: y = 1.875 is the crossing
    EXPECT_TRUE(near_rgb(mid, band_colour(1), 40)) << mid.r << "," << mid.g << "," << mid.b;

    paint_band_scene(white);
    ripple_screen(spectrum.data(), 1.0f, VIEW_FULL);
    expect_rows_show(2, 600);
}

TEST_F(ScreenEffects, RippleLeavesItsStateForWhatDrawsNext)
{
    std::vector<float> spectrum(512, 0.0f);
    paint_band_scene(white);
    glEnable(GL_BLEND);
    glColor3f(0.2f, 0.2f, 0.2f);
    ripple_screen(spectrum.data(), 1.0f, VIEW_FULL);
    expect_gl_state({
        STATE_OFF(GL_BLEND), STATE_ON(GL_TEXTURE_2D), STATE_IS(GL_TEXTURE_BINDING_2D, feedback_texture),
    });
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    expect_viewport(0, 0, 640, 480);
}
