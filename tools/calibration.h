// Replays the soundtrack's spectrum offline, frame by frame as the demo would see it, and
// measures how brightly each scene is lit: the basis for choosing SPECTRUM_GAIN.
#pragma once

#include <string>

#include "sound/offline_music.h"
#include "sound/spectrum.h"

// Scenes as the frame director numbers them: 0-6, then the end scene.
constexpr int CALIBRATION_SCENES = 8;

struct Percentiles {
    double median, p90, p99;
};

struct CalibrationTable {
    int frames[CALIBRATION_SCENES];        // frames each scene draws at the replay's rate
    Percentiles brightness[CALIBRATION_SCENES]; // the scene's brightness factor b
    Percentiles grey[CALIBRATION_SCENES];       // the overlay flash's grey in that scene
    Percentiles band[4];                   // bass, low, mid and high over 4 <= t < 17
    Percentiles intro_band[4];             // the same over the intro, t < 4
    double seconds;                        // length of the music
};

// Replays the music at fps frames per second through the demo's clock, spectrum and band
// levels. The intro (before t = 4) counts as scene 3, which draws it.
CalibrationTable measure_calibration(const DecodedMusic& music, double fps);
// The table as Markdown rows.
std::string format_calibration(const CalibrationTable& table);
