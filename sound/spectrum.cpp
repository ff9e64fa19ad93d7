#include "sound/spectrum.h"

#include <kiss_fftr.h>

#include <cmath>

// ---------------------------------------------------------------------------------------
// Data

static kiss_fftr_cfg fft_config = nullptr; // allocated on first use, kept for the process
static float hann_window[SPECTRUM_WINDOW];
static float windowed[SPECTRUM_WINDOW];
static kiss_fft_cpx fft_out[SPECTRUM_WINDOW / 2 + 1];

// ---------------------------------------------------------------------------------------
// Functions

void mix_to_mono(const float* frames, int channels, size_t frame_count, float* mono)
{
    float scale = 1.0f / static_cast<float>(channels);
    for (size_t i = 0; i < frame_count; i++) {
        float sum = 0.0f;
        for (int c = 0; c < channels; c++) sum += frames[i * channels + c];
        mono[i] = sum * scale;
    }
}

void compute_spectrum(const float* mono, float* magnitudes)
{
    if (!fft_config) {
        fft_config = kiss_fftr_alloc(SPECTRUM_WINDOW, 0, nullptr, nullptr);
        for (int i = 0; i < SPECTRUM_WINDOW; i++)
            hann_window[i] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * M_PI * i / SPECTRUM_WINDOW));
    }
    for (int i = 0; i < SPECTRUM_WINDOW; i++) windowed[i] = mono[i] * hann_window[i];
    kiss_fftr(fft_config, windowed, fft_out);
    for (int k = 0; k < SPECTRUM_SIZE; k++) {
        float m = std::sqrt(fft_out[k].r * fft_out[k].r + fft_out[k].i * fft_out[k].i)
                  * SPECTRUM_GAIN;
        magnitudes[k] = m > 1.0f ? 1.0f : m;
    }
}
