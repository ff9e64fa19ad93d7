// The rule broadcasters and accessibility guidelines use for photosensitive viewers, shared
// by the flash limiter and the look tool that measures the demo against it: a transition is
// a change of relative luminance (linearised sRGB) of FLASH_STEP or more, counted from the
// last extreme, where the darker of the two states is below FLASH_DARK; a flash is a pair of
// opposite transitions; more than FLASH_MAX flashes in any FLASH_WINDOW_MS fails, for the
// mean of the whole frame or for FLASH_AREA of the screen or more turning the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr double FLASH_STEP = 0.1;
constexpr double FLASH_DARK = 0.8;
constexpr double FLASH_AREA = 0.25;
constexpr int FLASH_MAX = 3;
constexpr int32_t FLASH_WINDOW_MS = 1000;

// One luminance followed from extreme to extreme.
struct FlashState {
    float low = 2.0f, high = -1.0f; // extremes since the last transition
    int direction = 0;              // +1 after a rise, -1 after a fall, 0 before the first
};

// Every pixel's state and the frame mean's, over a sequence of frames.
struct FlashMeter {
    std::vector<FlashState> pixels;
    FlashState mean;
};

struct FlashTurns {
    double relative; // mean relative luminance of the frame
    bool mean_turn;  // the mean completed a transition at this frame
    bool area_turn;  // FLASH_AREA of the pixels or more completed one the same way
    double rise_share, fall_share; // shares of the pixels that completed a rise, a fall
};

// Linear light of each of the 256 sRGB codes, 0..1; made on the first call.
const float* linear_light_table();

// Relative luminance of one packed RGB pixel, 0..1, with linear = linear_light_table().
inline float relative_luminance(const float* linear, const unsigned char* rgb)
{
    return 0.2126f * linear[rgb[0]] + 0.7152f * linear[rgb[1]] + 0.0722f * linear[rgb[2]];
}

// +1 when y completes a rise of FLASH_STEP from the last low, -1 a fall from the last high,
// 0 otherwise; updates the extremes.
int track_flash(FlashState* s, float y);

// Feeds the next frame (packed RGB, any size, the same every call) to the meter.
FlashTurns measure_flash_step(FlashMeter* meter, const unsigned char* rgb, int width, int height);
