// Beat clock and spectrum bands: the music time in 16-beat blocks and the four band levels.

#include <cmath>

#include "sound/sound.h"
#include "sound/spectrum.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr double MS_TO_BLOCKS_PER_BPM = 1.0416666666666667e-06; // 1 / (60000 ms * 16 beats)

float bass_level = 0.0f;
float low_level = 0.0f;
float mid_level = 0.0f;
float high_level = 0.0f;

// ---------------------------------------------------------------------------------------
// Helpers

// Single-precision running sum of one band's bins, from 0, in rising bin order.
static float band_sum(const float* spectrum, int band)
{
    float sum = 0.0f;
    for (int bin = SPECTRUM_BAND_FIRST_BIN[band]; bin < SPECTRUM_BAND_FIRST_BIN[band + 1]; bin++)
        sum += spectrum[bin];
    return sum;
}

// ---------------------------------------------------------------------------------------
// Functions

double beat_time()
{
    return blocks_at_ms(FSOUND_Stream_GetTime(music_stream));
}

double blocks_at_ms(int32_t ms)
{
    return static_cast<double>(ms) * static_cast<double>(music_bpm) * MS_TO_BLOCKS_PER_BPM;
}

int32_t ms_at_blocks(double t)
{
    // the slack keeps ms_at_blocks(blocks_at_ms(ms)) == ms against the rounding of the product
    double ms = t / (static_cast<double>(music_bpm) * MS_TO_BLOCKS_PER_BPM);
    return static_cast<int32_t>(std::floor(ms + 1e-6));
}

void update_band_levels()
{
    const float* spectrum = FSOUND_DSP_GetSpectrum(); // never null: zeros when silent
    bass_level = band_sum(spectrum, 0);
    low_level = band_sum(spectrum, 1);
    mid_level = band_sum(spectrum, 2);
    high_level = band_sum(spectrum, 3);
}
