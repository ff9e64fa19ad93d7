// The spectrum analysis behind the band levels. The live sound layer and the offline
// capture tool both call it, so a captured frame reacts to the music as the demo does.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SPECTRUM_WINDOW = 1024; // mono samples per analysis
constexpr int SPECTRUM_SIZE = 512;    // magnitudes out, bin k at k * rate / 1024 Hz

// Reference magnitude scale: a Hann-windowed full-scale sine centred on a bin sums to
// 1024 / 4 = 256 there, so 1/80 makes it read 3.2 (clamped to 1).
constexpr float SPECTRUM_GAIN = 1.0f / 80.0f;

// The bands of the band levels, by first bin: bass 0-15, low 16-63, mid 64-127, high 128-511.
constexpr int SPECTRUM_BANDS = 4;
constexpr int SPECTRUM_BAND_FIRST_BIN[SPECTRUM_BANDS + 1] = {0, 16, 64, 128, SPECTRUM_SIZE};

// One gain per band, fixed for a whole stream when it is opened, so that any music lights
// the scenes alike: the gain of each band brings that band's level (the sum of its clamped
// bins) at SPECTRUM_TARGET_QUANTILE of the stream's windows, counted from the quietest, to
// SPECTRUM_TARGET_LEVEL. The bass, low and mid bands are held by their quieter quarter, so
// quiet passages stay lit; the high band, spiky with hats and snares, by its median, so it
// still swings between hits on loud passages. Calibrated on rendered frames of the whole
// demo: see bench/calibration.md.
struct SpectrumScale {
    float band_gain[SPECTRUM_BANDS];
};
constexpr SpectrumScale SPECTRUM_FLAT_SCALE = {{SPECTRUM_GAIN, SPECTRUM_GAIN, SPECTRUM_GAIN,
                                                SPECTRUM_GAIN}};
constexpr float SPECTRUM_TARGET_QUANTILE[SPECTRUM_BANDS] = {0.25f, 0.25f, 0.25f, 0.5f};
constexpr float SPECTRUM_TARGET_LEVEL[SPECTRUM_BANDS] = {3.5f, 2.0f, 0.45f, 5.5f};
// Bounds of a band's gain, so a band that is all but silent is not raised to full light.
constexpr float SPECTRUM_MIN_GAIN = SPECTRUM_GAIN / 8.0f;
constexpr float SPECTRUM_MAX_GAIN = SPECTRUM_GAIN * 64.0f;
constexpr int SPECTRUM_SCALE_WINDOWS = 160; // evenly spaced windows measured per stream

// Mono mix of interleaved frames: the mean of the channels of each frame.
void mix_to_mono(const float* frames, int channels, size_t frame_count, float* mono);

// 512 magnitudes of SPECTRUM_WINDOW mono samples (oldest first): Hann window, real FFT,
// |X_k| times the gain of the bin's band, clamped to 0..1, bin 0 (DC) first. Not
// thread-safe: its FFT buffers are shared, so only one thread may call it.
void compute_spectrum(const float* mono, const SpectrumScale& scale, float* magnitudes);

// The scale of an Ogg Vorbis stream held in memory, from SPECTRUM_SCALE_WINDOWS windows
// evenly spaced over it (decoded by seeking, a few tens of ms). SPECTRUM_FLAT_SCALE if the
// bytes cannot be decoded. The live layer and the offline replay both call it on the
// file's bytes, so both scale the spectrum identically.
SpectrumScale measure_spectrum_scale(const unsigned char* ogg, size_t size);
// The same scale from the decoded mono mix of the whole stream (the browser build, which
// decodes the music at once): the same windows, so the same gains to decoding rounding.
SpectrumScale measure_spectrum_scale_mono(const float* mono, int64_t frames);
