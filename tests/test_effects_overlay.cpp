// overlay_flash against real Mesa: overlay pictures made by the test, the shared random
// sequence followed by a copy of its generator, pixels read back from the back buffer.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/render.h"
#include "scenes/scenes.h"
#include "sound/sound.h"
#include "test_effects_support.h"

namespace {

// The same generator as rand15, run on the test's side to know what comes next.
struct SequenceCopy {
    uint32_t state;
};

int next_value(SequenceCopy* copy)
{
    copy->state = copy->state * 214013u + 2531011u;
    return static_cast<int>((copy->state >> 16) & 0x7fff);
}

// Where the shared sequence stands: draws three values and finds them in the sequence
// from its start, whatever other callers drew before.
bool find_sequence_position(SequenceCopy* copy)
{
    int a = rand15(), b = rand15(), c = rand15();
    SequenceCopy from_start{1};
    int p = next_value(&from_start), q = next_value(&from_start), r = next_value(&from_start);
    for (long n = 0; n < 20000000; n++) {
        if (p == a && q == b && r == c) {
            *copy = from_start;
            return true;
        }
        p = q;
        q = r;
        r = next_value(&from_start);
    }
    return false;
}

// Draws from rand15 until its next value is the wanted one; the copy follows.
bool advance_to_value(SequenceCopy* copy, int wanted)
{
    SequenceCopy ahead = *copy;
    long skip = 0;
    while (next_value(&ahead) != wanted) {
        if (++skip > 10000000)
            return false;
    }
    for (long i = 0; i < skip; i++) {
        rand15();
        next_value(copy);
    }
    return true;
}

// Distinct flat overlays: slot k has red 20 + 30 k.
Rgb slot_colour(int slot)
{
    return {20 + 30 * slot, 200, 100};
}

class OverlayFlash : public testing::Test {
protected:
    Texture flats[8];
    Texture grid;

    void SetUp() override
    {
        for (int i = 0; i < 8; i++)
            flats[i] = make_flat_texture(slot_colour(i));
        grid = make_grid_texture();
        low_level = 3.0f;
        high_level = static_cast<float>(1.0 / 0.3); // grey (0.3 h)^3 = 1
        ASSERT_TRUE(find_sequence_position(&sequence));
    }

    void TearDown() override
    {
        for (Texture& t : flats)
            glDeleteTextures(1, &t.name);
        glDeleteTextures(1, &grid.name);
        for (Texture*& slot : overlay_textures)
            slot = nullptr;
    }

    void use_flats()
    {
        for (int i = 0; i < 8; i++)
            overlay_textures[i] = &flats[i];
    }

    void use_grid()
    {
        for (Texture*& slot : overlay_textures)
            slot = &grid;
    }

    // Runs overlay_flash and checks it took exactly one value of the sequence.
    void flash(float t, uint32_t flags)
    {
        next_value(&sequence);
        overlay_flash(t, flags);
        SequenceCopy after = sequence;
        EXPECT_EQ(rand15(), next_value(&after)) << "overlay_flash must draw exactly once";
        sequence = after;
    }

    // Next draw neither 0..327 nor 32441..32767, so the overlay is not tilted.
    void avoid_tilt() { ASSERT_TRUE(advance_to_value(&sequence, 16384)); }

    SequenceCopy sequence{1};
};



} // namespace

// index = trunc(B + 2.5 t) & 7 with B = 13 trunc(2.142 t)
TEST_F(OverlayFlash, PicksThePictureByTime)
{
    use_flats();
    const struct {
        float t;
        int slot;
    } cases[] = {
        {0.0f, 0}, {1.0f, 4}, {2.0f, 1}, {4.0f, 2}, {10.0f, 2}, {17.0f, 6},
        {0.45f, 1}, // B still 0: trunc(1.125)
        {0.5f, 6},  // B steps to 13: trunc(14.25) & 7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        clear_window({0, 0, 0});
        flash(c.t, VIEW_FULL);
        for (int x : {10, 320, 630})
            EXPECT_TRUE(near_rgb(read_pixel(x, 240), slot_colour(c.slot), 3))
                << "red " << read_pixel(x, 240).r;
    }
}

// u = r / 32768: r up to 327 turns the overlay by +10 degrees about the texture corner,
// from 32441 by -10; 328 and 32440 leave it upright.
TEST_F(OverlayFlash, TiltsOnlyAtTheEndsOfTheRandomRange)
{
    use_grid();
    const struct {
        int value;
        float angle;
    } cases[] = {{327, 10.0f}, {328, 0.0f}, {32440, 0.0f}, {32441, -10.0f}, {0, 10.0f}, {32767, -10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(advance_to_value(&sequence, c.value));
        clear_window({255, 0, 255});
        flash(0.7f, VIEW_FULL);
        int compared = 0;
        std::string fault;
        EXPECT_EQ(grid_faults(1.0f, 0.0f, 0.0f, c.angle, &compared, &fault), 0) << fault;
        EXPECT_GT(compared, 1500);
    }
}

// zoom (low + 1) / 4 and swing zoom - 1 on s sin(B + 0.52 t), s sin(A + 0.97 t)
TEST_F(OverlayFlash, LowLevelZoomsAndSwings)
{
    use_grid();
    const struct {
        float low, t;
        float zoom, x_offset, y_offset;
    } cases[] = {
        {3.0f, 0.0f, 1.0f, 0.0f, 0.0f},   // fills the window exactly once
        {3.0f, 1.7f, 1.0f, 0.0f, 0.0f},   // whatever the time
        {0.0f, 0.0f, 0.25f, 0.0f, 0.0f},  // A = B = 0: sin 0
        // t = 1: A = 17, B = 26
        {1.0f, 1.0f, 0.5f, static_cast<float>(-0.5 * std::sin(26.52)),
         static_cast<float>(-0.5 * std::sin(17.97))},
        // t = 2: A = 17 * 3, B = 13 * 4
        {5.0f, 2.0f, 1.5f, static_cast<float>(0.5 * std::sin(52 + 1.04)),
         static_cast<float>(0.5 * std::sin(51 + 1.94))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "low " << c.low << " t " << c.t);
        low_level = c.low;
        avoid_tilt();
        clear_window({255, 0, 255});
        flash(c.t, VIEW_FULL);
        int compared = 0;
        std::string fault;
        EXPECT_EQ(grid_faults(c.zoom, c.x_offset, c.y_offset, 0.0f, &compared, &fault), 0)
            << fault;
        EXPECT_GT(compared, 1000);
    }
}

// grey (0.3 high)^3 tints the overlay; at 0 it vanishes under add, blackens under
// multiply and leaves a black background when drawn opaque.
TEST_F(OverlayFlash, HighLevelSetsTheGrey)
{
    Texture bright = make_flat_texture({200, 200, 200});
    for (Texture*& slot : overlay_textures)
        slot = &bright;
    const Rgb frame = {90, 140, 190};
    const BlendCase cases[] = { // the level is high_level
        {VIEW_FULL, 2.0f, {43, 43, 43}}, // 200 * 0.216
        {VIEW_FULL | DRAW_ADD, 2.0f, {133, 183, 233}},
        {VIEW_FULL | DRAW_ADD, 0.0f, frame},
        {VIEW_FULL | DRAW_MULTIPLY, 0.0f, {0, 0, 0}},
        {VIEW_FULL, 0.0f, {0, 0, 0}},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "high " << c.level << " flags 0x" << std::hex << c.flags);
        high_level = c.level;
        clear_window(frame);
        flash(3.3f, c.flags);
        for (int x : {5, 320, 635}) {
            Rgb got = read_pixel(x, 470);
            EXPECT_TRUE(near_rgb(got, c.want, 2)) << got.r << "," << got.g << "," << got.b;
        }
    }
    glDeleteTextures(1, &bright.name);
}
