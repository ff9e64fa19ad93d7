// The soundtrack's float mix, before encoding, against the figures a drum-and-bass master needs:
// the sections' loudness order, no DC offset, presence in the drops, a mono low end, and the
// kicks landing on the sixteenth grid at 174 BPM from the first frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/mix_analysis.h"

namespace {

const Bus& the_mix()
{
    static const Bus mix = mix_soundtrack();
    return mix;
}

struct Row {
    std::string what;
    double figure;
    double low, high;  // the range the figure must fall in
};

// the drops: blocks 4-10 and 12-17 (the second theme and the rolling section included)
SpectrumSum drops_spectrum(const Bus& mix)
{
    SpectrumSum sum;
    add_spectrum(sum, mix, block_frame(DROP_BLOCK), block_frame(BREAKDOWN_BLOCK));
    add_spectrum(sum, mix, block_frame(DROP2_BLOCK), block_frame(OUTRO_BLOCK));
    return sum;
}

} // namespace

TEST(MusicMix, MeetsItsMasteringFigures)
{
    const Bus& mix = the_mix();
    ASSERT_EQ(mix.left.size(), static_cast<size_t>(frame_at(SONG_BARS * STEPS_PER_BAR)));
    std::vector<Row> rows;

    // each section against its neighbours, at least 2 dB apart (ungated K-weighted loudness)
    Bus weighted = k_weighted(mix);
    const double edge[6] = {0, DROP_BLOCK, BREAKDOWN_BLOCK, DROP2_BLOCK, OUTRO_BLOCK, SONG_BARS / 4.0};
    const char* const name[5] = {"intro", "drop", "breakdown", "second drop", "outro"};
    double lufs[5];
    for (int s = 0; s < 5; s++)
        lufs[s] = loudness_lufs(weighted, block_frame(edge[s]), block_frame(edge[s + 1]));
    for (int s = 0; s < 4; s++) {
        bool rising = s % 2 == 0;  // intro < drop > breakdown < second drop > outro
        rows.push_back({std::string(name[s + 1]) + (rising ? " louder than " : " quieter than ") + name[s],
                        rising ? lufs[s + 1] - lufs[s] : lufs[s] - lufs[s + 1], 2.0, 40.0});
    }

    for (int b = 0; b < SONG_BARS / BARS_PER_BLOCK + 1; b++)
        rows.push_back({"DC offset of block " + std::to_string(b) + ", dBFS",
                        dc_dbfs(mix, block_frame(b), block_frame(b + 1)), -200.0, -60.0});

    SpectrumSum drops = drops_spectrum(mix);
    rows.push_back({"1-4 kHz share of the drops' power, dB", band_share_db(drops, 1000, 4000), -14.0, -6.0});
    rows.push_back({"L/R correlation in the drops below 120 Hz", band_correlation(drops, 20, 120), 0.95, 1.0});
    rows.push_back({"L/R correlation in the drops at 6-16 kHz", band_correlation(drops, 6000, 16000), -0.2, 0.6});

    // kicks on 1 and on the "and" of 3 in every drop bar; step 6 has none, the contrast
    for (int d = 0; d < 2; d++) {
        int first = (d ? DROP2_BLOCK : DROP_BLOCK) * BARS_PER_BLOCK;
        int end = (d ? OUTRO_BLOCK : BREAKDOWN_BLOCK) * BARS_PER_BLOCK;
        std::string drop = d ? "second drop" : "drop";
        for (int step : {0, 10}) {
            GridRise r = grid_rise(mix, first, end, step);
            std::string at = drop + ", kick on step " + std::to_string(step);
            rows.push_back({at + ": offset from the grid, ms", r.offset_ms, -2.0, 2.0});
            rows.push_back({at + ": rise, dB", r.rise_db, 8.0, 60.0});
        }
        rows.push_back({drop + ", step 6 (no kick): rise, dB", grid_rise(mix, first, end, 6).rise_db, -60.0, 3.0});
    }

    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_GE(r.figure, r.low);
        EXPECT_LE(r.figure, r.high);
    }
}
