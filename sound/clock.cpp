// Beat clock and spectrum bands: the music time in 16-beat blocks and the four band levels.

#include <cmath>

#include "sound/fsound.h"
#include "sound/sound.h"
#include "sound/spectrum.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr double MS_TO_BLOCKS_PER_BPM = 1.0416666666666667e-06; // 1 / (60000 ms * 16 beats)

float bass_level = 0.0f;
float low_level = 0.0f;
float mid_level = 0.0f;
float high_level = 0.0f;

// The steady spectrum that lights the scenes when there is no music (standin_light): per
// band, the level it sums to. mid 1 lights the intro's relief fully (its colour is mid^4),
// low 3 leaves the overlay unswung at zoom 1, high 0.5 keeps its tint and the blur faint.
static const float STANDIN_BAND_LEVELS[SPECTRUM_BANDS] = {1.0f, 3.0f, 1.0f, 0.5f};
static float standin_spectrum[SPECTRUM_SIZE];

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

void standin_light()
{
    for (int band = 0; band < SPECTRUM_BANDS; band++) {
        int first = SPECTRUM_BAND_FIRST_BIN[band];
        int count = SPECTRUM_BAND_FIRST_BIN[band + 1] - first;
        for (int bin = first; bin < first + count; bin++)
            standin_spectrum[bin] = STANDIN_BAND_LEVELS[band] / static_cast<float>(count);
    }
    fsound_spectrum_override = standin_spectrum;
}
