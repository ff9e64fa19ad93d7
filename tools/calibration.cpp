/*
 * Replays decoded music at a fixed frame rate and condenses what each frame would show into
 * percentiles, then prints them as Markdown. The replay loop works through state shared with the
 * demo: hearing a moment of music sets what the clock and the band levels are computed from, so
 * those calls must keep their order within a frame. Per-frame values pile up in one list per scene
 * or band and are reduced only after the loop. Formatting reads nothing but the finished table.
 */
#include "tools/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "shell/shell.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Helpers

struct Levels {
    float bass, low, mid, high;
};

// The brightness factor b of each scene's recipe; the end scene is index 7.
static double brightness(int scene, const Levels& l)
{
    // The high powers make the factor steep: in scene 0 a high level of 5 gives 1, but 10 gives
    // 32. The end scene is linear, so the same doubling of bass only doubles it.
    switch (scene) {
    case 0: return std::pow(0.2 * l.high, 5);
    case 1: return std::pow(0.2 * l.bass, 4);
    case 2: return std::pow(0.75 * l.high, 4);
    case 3: return std::pow(l.mid, 4);
    case 4: return std::pow(0.3 * l.low, 4);
    case 5: return std::pow(0.15 * l.bass, 5);
    case 6: return std::pow(0.3 * l.low, 4);
    default: return 0.2 * l.bass;
    }
}

// Takes a copy, so sorting leaves the caller's list in frame order.
static Percentiles percentiles(std::vector<double> values)
{
    // A scene the music never reaches has no values; without this, size() - 1 would wrap round.
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        // Rounds to the nearest rank without interpolating: of 100 values, p90 is at 89.1, so
        // index 89.
        size_t i = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
        return values[i];
    };
    return {at(0.5), at(0.9), at(0.99)};
}

// ---------------------------------------------------------------------------------------
// Functions

CalibrationTable measure_calibration(const DecodedMusic& music, double fps)
{
    CalibrationTable table = {};
    table.seconds = music_seconds(music);
    music_bpm = MUSIC_BPM;

    std::vector<double> b[CALIBRATION_SCENES], g[CALIBRATION_SCENES], bands[4], intro[4];
    float spectrum[SPECTRUM_SIZE];
    for (int n = 0;; n++) {
        // Computed from n rather than summed, so rounding errors don't build up; fps must be
        // positive for the loop to reach the end.
        double seconds = n / fps;
        if (seconds >= table.seconds) break;
        // the demo's own clock and band levels, fed with what is heard at this frame
        hear_offline(music, static_cast<int32_t>(seconds * 1000.0), spectrum);
        float t = static_cast<float>(beat_time());
        update_band_levels();
        Levels levels = {bass_level, low_level, mid_level, high_level};

        // Frames from t = 17 on enter neither band list, but still count towards their scene
        // below.
        if (t < 4.0f) {
            intro[0].push_back(levels.bass);
            intro[1].push_back(levels.low);
            intro[2].push_back(levels.mid);
            intro[3].push_back(levels.high);
        } else if (t < 17.0f) {
            bands[0].push_back(levels.bass);
            bands[1].push_back(levels.low);
            bands[2].push_back(levels.mid);
            bands[3].push_back(levels.high);
        }
        int scene = scene_for_time(t);
        // Must come before the lists are indexed, as they have room for 0 to 7 only.
        if (scene == SCENE_INTRO) scene = 3;
        b[scene].push_back(brightness(scene, levels));
        g[scene].push_back(std::pow(0.3 * levels.high, 3));
    }
    for (int s = 0; s < CALIBRATION_SCENES; s++) {
        table.frames[s] = static_cast<int>(b[s].size());
        table.brightness[s] = percentiles(b[s]);
        table.grey[s] = percentiles(g[s]);
    }
    for (int i = 0; i < 4; i++) {
        table.band[i] = percentiles(bands[i]);
        table.intro_band[i] = percentiles(intro[i]);
    }
    hear_live();
    return table;
}

std::string format_calibration(const CalibrationTable& table)
{
    // Order must follow the scene indices.
    static const char* names[CALIBRATION_SCENES] = {"scene_0", "scene_1", "scene_2",
                                                    "scene_3 + intro", "scene_4", "scene_5",
                                                    "scene_6", "scene_end"};
    std::string out = "| scene | frames | b median | b p90 | b p99 | grey median | grey p90 | grey p99 |\n"
                      "|---|---|---|---|---|---|---|---|\n";
    char line[256];
    for (int s = 0; s < CALIBRATION_SCENES; s++) {
        const Percentiles& b = table.brightness[s];
        const Percentiles& g = table.grey[s];
        snprintf(line, sizeof line, "| %s | %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
                 names[s], table.frames[s], b.median, b.p90, b.p99, g.median, g.p90, g.p99);
        out += line;
    }
    static const char* band_names[4] = {"bass_level", "low_level", "mid_level", "high_level"};
    out += "\n| band | median, 4 <= t < 17 | p90 | p99 | intro median, t < 4 | p90 | p99 |\n"
           "|---|---|---|---|---|---|---|\n";
    for (int i = 0; i < 4; i++) {
        const Percentiles& p = table.band[i];
        const Percentiles& q = table.intro_band[i];
        snprintf(line, sizeof line, "| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
                 band_names[i], p.median, p.p90, p.p99, q.median, q.p90, q.p99);
        out += line;
    }
    return out;
}
