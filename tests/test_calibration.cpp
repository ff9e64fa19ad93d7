// The look of the whole demo on the committed soundtrack and pictures, measured on frames the
// demo's own frame code draws: lit at every moment, pulsing with the music, never washed out.

#include <gtest/gtest.h>

#include "capture/offline.h"
#include "capture/look.h"

namespace {

// Fewer frames than the kept table's 10 per second, to keep the test run short; the criteria
// hold at either rate.
constexpr int TEST_FPS = 5;

const LookTable& measured()
{
    static LookTable table;
    static bool done = false;
    if (!done) {
        done = true;
        DecodedMusic music;
        if (decode_music_file(TIVA_MUSIC_FILE, &music)) {
            start_offline_frames();
            table = summarise_look(render_look(music, TEST_FPS, nullptr));
        }
    }
    return table;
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
