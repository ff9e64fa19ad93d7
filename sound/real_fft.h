// A plain radix-2 FFT for the spectrum where kissfft cannot be linked: Debian packages
// kissfft only as a native library, with no source for the WebAssembly compiler. The
// magnitudes match kissfft's to float rounding (checked by test_web_decoders).
#pragma once

// |X_k| for k = 0 .. n/2 - 1 of n real samples; n a power of two up to REAL_FFT_MAX.
constexpr int REAL_FFT_MAX = 4096;
void real_fft_magnitudes(const float* samples, int n, float* magnitudes);
