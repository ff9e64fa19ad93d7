// Iterative radix-2 FFT (decimation in time) over complex values with zero imaginary parts:
// twice the work of a real-input FFT, still a few microseconds for 1024 points.

#include "sound/real_fft.h"

#include <cmath>

// ---------------------------------------------------------------------------------------
// Data

static double re[REAL_FFT_MAX];
static double im[REAL_FFT_MAX];
static double twiddle_re[REAL_FFT_MAX / 2]; // e^(-2 pi i k / twiddle_n), made on first use of an n
static double twiddle_im[REAL_FFT_MAX / 2];
static int twiddle_n = 0;

// ---------------------------------------------------------------------------------------
// Functions

// Double precision inside: the rounding then stays far below kissfft's own float rounding.
void real_fft_magnitudes(const float* samples, int n, float* magnitudes)
{
    if (twiddle_n != n) {
        for (int k = 0; k < n / 2; k++) {
            twiddle_re[k] = std::cos(-2.0 * M_PI * k / n);
            twiddle_im[k] = std::sin(-2.0 * M_PI * k / n);
        }
        twiddle_n = n;
    }
    int bits = 0;
    while ((1 << bits) < n) bits++;
    for (int i = 0; i < n; i++) { // bit-reversed order
        int r = 0;
        for (int b = 0; b < bits; b++)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        re[r] = samples[i];
        im[r] = 0.0;
    }
    for (int size = 2; size <= n; size *= 2) {
        int stride = n / size; // twiddle k of this size is twiddle k * stride of n
        for (int start = 0; start < n; start += size)
            for (int k = 0; k < size / 2; k++) {
                double wr = twiddle_re[k * stride], wi = twiddle_im[k * stride];
                int a = start + k, b = a + size / 2;
                double tr = re[b] * wr - im[b] * wi;
                double ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    for (int k = 0; k < n / 2; k++)
        magnitudes[k] = static_cast<float>(std::sqrt(re[k] * re[k] + im[k] * im[k]));
}
