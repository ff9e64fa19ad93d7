// The spectrum analysis behind the band levels. The live sound layer and the offline
// capture tool both call it, so a captured frame reacts to the music as the demo does.
#pragma once

#include <cstddef>

constexpr int SPECTRUM_WINDOW = 1024; // mono samples per analysis
constexpr int SPECTRUM_SIZE = 512;    // magnitudes out, bin k at k * rate / 1024 Hz

// Magnitude scale: a Hann-windowed full-scale sine centred on a bin sums to 1024 / 4 = 256
// there, so 1/80 makes it read 3.2 (clamped to 1). Calibrated on the soundtrack so each
// scene's brightness peaks near 1 on loud passages: see bench/calibration.md.
constexpr float SPECTRUM_GAIN = 1.0f / 80.0f;

// Mono mix of interleaved frames: the mean of the channels of each frame.
void mix_to_mono(const float* frames, int channels, size_t frame_count, float* mono);

// 512 magnitudes of SPECTRUM_WINDOW mono samples (oldest first): Hann window, real FFT,
// |X_k| * SPECTRUM_GAIN clamped to 0..1, bin 0 (DC) first. Not thread-safe: its FFT
// buffers are shared, so only one thread may call it.
void compute_spectrum(const float* mono, float* magnitudes);
