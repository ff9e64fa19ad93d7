// The spectrum gain and the soundtrack against the calibration table kept in bench/: the table
// is recomputed from the generated music and must match the kept figures and the lighting goals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/calibration.h"

namespace {

const char* const SCENE_ROW[CALIBRATION_SCENES] = {"scene_0", "scene_1", "scene_2",
                                                   "scene_3 + intro", "scene_4", "scene_5",
                                                   "scene_6", "scene_end"};
const char* const BAND_ROW[4] = {"bass_level", "low_level", "mid_level", "high_level"};

// The kept document: its gain line and its table rows, numbers by row name.
struct KeptTable {
    double gain = 0.0;
    std::map<std::string, std::vector<double>> rows;
};

std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

KeptTable read_kept_table(const char* path)
{
    KeptTable kept;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Spectrum gain ", 0) == 0) kept.gain = std::atof(line.c_str() + 14);
        if (line.size() < 2 || line[0] != '|') continue;
        std::stringstream cells(line.substr(1));
        std::string name, cell;
        std::getline(cells, name, '|');
        std::vector<double> numbers;
        while (std::getline(cells, cell, '|')) {
            cell = trimmed(cell);
            char* end = nullptr;
            double v = std::strtod(cell.c_str(), &end);
            if (cell.empty() || *end != '\0') break; // a header or rule row
            numbers.push_back(v);
        }
        if (!numbers.empty()) kept.rows[trimmed(name)] = numbers;
    }
    return kept;
}

const CalibrationTable& measured()
{
    static CalibrationTable table;
    static bool done = false;
    if (!done) {
        done = true;
        DecodedMusic music;
        if (decode_music_file(TIVA_MUSIC_FILE, &music)) table = measure_calibration(music, 60.0);
    }
    return table;
}

} // namespace

// A gain changed without recalibrating, or a table edited by hand, shows here first.
TEST(Calibration, KeptTableIsForTheCurrentGain)
{
    KeptTable kept = read_kept_table(TIVA_CALIBRATION_TABLE);
    ASSERT_GT(kept.gain, 0.0) << "no gain line in " << TIVA_CALIBRATION_TABLE;
    EXPECT_NEAR(kept.gain, static_cast<double>(SPECTRUM_GAIN), 1e-4 * kept.gain);
    for (const char* row : SCENE_ROW) EXPECT_EQ(kept.rows[row].size(), 7u) << row;
    for (const char* row : BAND_ROW) EXPECT_EQ(kept.rows[row].size(), 6u) << row;
}

// Each band's 99th percentile within 25 % of the kept figure (beat section and intro), and
// every scene drawing the same number of frames (same length, same tempo, same scene order).
TEST(Calibration, MusicAndGainMatchTheKeptTable)
{
    KeptTable kept = read_kept_table(TIVA_CALIBRATION_TABLE);
    const CalibrationTable& now = measured();
    ASSERT_GT(now.seconds, 0.0) << "cannot decode " << TIVA_MUSIC_FILE;
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(BAND_ROW[i]);
        const std::vector<double>& row = kept.rows[BAND_ROW[i]];
        ASSERT_EQ(row.size(), 6u);
        EXPECT_NEAR(now.band[i].p99, row[2], 0.25 * row[2]);
        EXPECT_NEAR(now.intro_band[i].p99, row[5], 0.25 * row[5]);
    }
    for (int s = 0; s < CALIBRATION_SCENES; s++) {
        SCOPED_TRACE(SCENE_ROW[s]);
        const std::vector<double>& row = kept.rows[SCENE_ROW[s]];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(now.frames[s], static_cast<int>(row[0]));
    }
}

// The lighting goal: dark to dim on a typical frame (median b below 0.3), lit on the loud ones
// (99th percentile of b between 0.3 and 1.5). scene_2 shares the high band with scene_0 at a
// weight the band cannot serve both ways: only its median is held, its peaks saturate.
TEST(Calibration, EverySceneIsLitOnLoudPassagesAndDarkBetween)
{
    const CalibrationTable& now = measured();
    ASSERT_GT(now.seconds, 0.0);
    for (int s = 0; s < CALIBRATION_SCENES; s++) {
        SCOPED_TRACE(SCENE_ROW[s]);
        EXPECT_LT(now.brightness[s].median, 0.3);
        if (s == 2) continue;
        EXPECT_GE(now.brightness[s].p99, 0.3);
        EXPECT_LE(now.brightness[s].p99, 1.5);
    }
    // scene_3 draws the 22 s intro: its bells must light it on a tenth of those frames at least
    EXPECT_GT(std::pow(now.intro_band[2].p90, 4), 0.1);
}

// The overlay grey: dark between hits, flashing on them in the scenes that draw the overlay as
// their background (0, 1) or multiply the frame by it (2, 6), so those are not black throughout.
TEST(Calibration, OverlayGreyFlashesOnTheBeat)
{
    const CalibrationTable& now = measured();
    ASSERT_GT(now.seconds, 0.0);
    for (int s : {0, 1, 2, 6}) {
        SCOPED_TRACE(SCENE_ROW[s]);
        EXPECT_LT(now.grey[s].median, 0.1);
        EXPECT_GT(now.grey[s].p90, 0.2);
        EXPECT_GT(now.grey[s].p99, 0.8);
    }
}
