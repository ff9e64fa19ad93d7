// The flash rule: transitions of relative luminance, per pixel and for the frame's mean.

#include "render/flash_rule.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------
// Functions

// Filled on the first call, from the main thread; linear light of code 255 is 1.
const float* linear_light_table()
{
    static float linear[256];
    // Entry 255 is written last and is nonzero, so it marks the whole table as filled.
    if (linear[255] == 0.0f)
        for (int code = 0; code < 256; code++) {
            double c = code / 255.0;
            linear[code] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
    return linear;
}

// Before the first transition both extremes are followed, afterwards only the one ahead. From a
// low of 0.3, y = 0.45 returns 1; a climb to 0.5 moves high, and 0.38 then returns -1.
int track_flash(FlashState* s, float y)
{
    if (s->direction >= 0 && y > s->high) s->high = y;
    if (s->direction <= 0 && y < s->low) s->low = y;
    // In a fall the new value is the darker state; in a rise it is the old low.
    if (s->direction >= 0 && s->high - y >= FLASH_STEP && y < FLASH_DARK) {
        s->direction = -1;
        // The next rise is measured from here, not from the low before the last rise.
        s->low = y;
        return -1;
    }
    if (s->direction <= 0 && y - s->low >= FLASH_STEP && s->low < FLASH_DARK) {
        s->direction = 1;
        s->high = y;
        return 1;
    }
    return 0;
}

FlashTurns measure_flash_step(FlashMeter* meter, const unsigned char* rgb, int width, int height)
{
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Resizing to the same count keeps each pixel's state, which carries extremes from frame to
    // frame.
    meter->pixels.resize(pixels);
    double sum = 0.0;
    size_t rises = 0, falls = 0;
    const float* linear = linear_light_table();
    for (size_t i = 0; i < pixels; i++) {
        float y = relative_luminance(linear, rgb + 3 * i);
        sum += y;
        int turn = track_flash(&meter->pixels[i], y);
        rises += turn > 0;
        falls += turn < 0;
    }
    FlashTurns turns;
    turns.relative = pixels ? sum / static_cast<double>(pixels) : 0.0;
    turns.mean_turn = track_flash(&meter->mean, static_cast<float>(turns.relative)) != 0;
    turns.rise_share = pixels ? static_cast<double>(rises) / static_cast<double>(pixels) : 0.0;
    turns.fall_share = pixels ? static_cast<double>(falls) / static_cast<double>(pixels) : 0.0;
    // Opposite turns are not added: 0.2 rising with 0.2 falling stays below FLASH_AREA.
    turns.area_turn = pixels && std::max(turns.rise_share, turns.fall_share) >= FLASH_AREA;
    return turns;
}
