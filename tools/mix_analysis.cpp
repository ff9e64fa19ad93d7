// Mix measurements; see mix_analysis.h.
#include "tools/mix_analysis.h"

#include "sound/spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace {

const int FFT_SIZE = 4096;

// The cast comes first so that the division is not done in integers. At 44100 Hz neighbouring bins
// are about 10.77 Hz apart.
double bin_hz(size_t k)
{
    return static_cast<double>(k) * SAMPLE_RATE / FFT_SIZE;
}

// Direct-form biquad on doubles: coefficients normalised by a0.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
};

double run_biquad(Biquad &f, double x)
{
    double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    // The older sample must move before the newer one overwrites it.
    f.x2 = f.x1;
    f.x1 = x;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

// BS.1770's two stages, designed for any rate (the 48 kHz table's shelf and high-pass).
void k_filters(Biquad &shelf, Biquad &high)
{
    const double pi = 3.14159265358979323846;
    {
        double gain_db = 3.99984385397, q = 0.7071752369554193, fc = 1681.9744509555319;
        // Dividing by 40 rather than 20 gives the square root of the amplitude gain; the shelf
        // formulas apply a twice, so high frequencies end up about 4 dB louder.
        double a = std::pow(10.0, gain_db / 40.0), w = 2.0 * pi * fc / SAMPLE_RATE;
        double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), sa = 2.0 * std::sqrt(a) * alpha;
        double a0 = (a + 1) - (a - 1) * c + sa;
        shelf = Biquad{a * ((a + 1) + (a - 1) * c + sa) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
                       a * ((a + 1) + (a - 1) * c - sa) / a0, 2 * ((a - 1) - (a + 1) * c) / a0,
                       ((a + 1) - (a - 1) * c - sa) / a0, 0, 0, 0, 0};
    }
    {
        double q = 0.5003270373253953, fc = 38.13547087613982, w = 2.0 * pi * fc / SAMPLE_RATE;
        double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1 + alpha;
        // The numerator 1, -2, 1 sums to zero, so a constant offset is removed completely. The
        // trailing zeros start the filter at rest.
        high = Biquad{1.0 / a0, -2.0 / a0, 1.0 / a0, -2 * c / a0, (1 - alpha) / a0, 0, 0, 0, 0};
    }
}

} // namespace

size_t block_frame(double block)
{
    // block must not be negative, since the conversion to size_t would wrap to a huge frame
    // number.
    return static_cast<size_t>(std::llround(block * BLOCK_FRAMES));
}

void add_spectrum(SpectrumSum &sum, const Bus &mix, size_t from, size_t to)
{
    const size_t bins = FFT_SIZE / 2 + 1;
    // A fresh sum is sized here; one already sized is added to, so several spans can be gathered
    // into one spectrum.
    if (sum.left.size() != bins) {
        sum.left.assign(bins, 0.0);
        sum.right.assign(bins, 0.0);
        sum.cross.assign(bins, 0.0);
    }
    // The length of the left channel bounds both, so right must be at least as long.
    to = std::min(to, mix.left.size());
    kiss_fftr_cfg cfg = kiss_fftr_alloc(FFT_SIZE, 0, nullptr, nullptr);
    std::vector<float> window(FFT_SIZE), in(FFT_SIZE);
    std::vector<kiss_fft_cpx> l(bins), r(bins);
    for (int i = 0; i < FFT_SIZE; i++)
        window[static_cast<size_t>(i)] = 0.5f - 0.5f * std::cos(2.0f * PI_F * static_cast<float>(i) / FFT_SIZE);
    // Only whole windows count, and a shorter span adds nothing. Frames 0 to 8192 give three
    // windows, at 0, 2048 and 4096.
    for (size_t f = from; f + FFT_SIZE <= to; f += FFT_SIZE / 2) {
        for (size_t i = 0; i < FFT_SIZE; i++)
            in[i] = mix.left[f + i] * window[i];
        kiss_fftr(cfg, in.data(), l.data());
        for (size_t i = 0; i < FFT_SIZE; i++)
            in[i] = mix.right[f + i] * window[i];
        kiss_fftr(cfg, in.data(), r.data());
        for (size_t k = 0; k < bins; k++) {
            sum.left[k] += double(l[k].r) * l[k].r + double(l[k].i) * l[k].i;
            sum.right[k] += double(r[k].r) * r[k].r + double(r[k].i) * r[k].i;
            sum.cross[k] += double(l[k].r) * r[k].r + double(l[k].i) * r[k].i;
        }
    }
    kiss_fftr_free(cfg);
}

double band_share_db(const SpectrumSum &sum, double lo_hz, double hi_hz)
{
    double band = 0.0, all = 0.0;
    // Bin 0 is left out so that a constant offset does not count as power.
    for (size_t k = 1; k < sum.left.size(); k++) {
        double p = sum.left[k] + sum.right[k];
        all += p;
        // The upper limit is exclusive, so adjoining bands never count a bin twice.
        if (bin_hz(k) >= lo_hz && bin_hz(k) < hi_hz)
            band += p;
    }
    // The floors keep the logarithm finite: a tenth of the power gives -10 dB, and an empty or
    // silent sum gives 0 dB.
    return 10.0 * std::log10(std::max(band, 1e-30) / std::max(all, 1e-30));
}

double centroid_hz(const SpectrumSum &sum)
{
    double weighted = 0.0, all = 0.0;
    for (size_t k = 1; k < sum.left.size(); k++) {
        double p = sum.left[k] + sum.right[k];
        weighted += p * bin_hz(k);
        all += p;
    }
    return all > 0.0 ? weighted / all : 0.0;
}

double band_correlation(const SpectrumSum &sum, double lo_hz, double hi_hz)
{
    double cross = 0.0, left = 0.0, right = 0.0;
    for (size_t k = 1; k < sum.left.size(); k++)
        if (bin_hz(k) >= lo_hz && bin_hz(k) < hi_hz) {
            cross += sum.cross[k];
            left += sum.left[k];
            right += sum.right[k];
        }
    // Equal channels make all three sums alike and give 1; an inverted copy gives -1. A band that
    // is silent in either channel has no defined correlation and returns 0.
    return left > 0.0 && right > 0.0 ? cross / std::sqrt(left * right) : 0.0;
}

BeatBands beat_bands(const Bus &mix, size_t from, size_t to)
{
    BeatBands r{};
    double by_pos[4][4] = {};
    int count[4] = {}, total = 0;
    to = std::min(to, mix.left.size());
    kiss_fftr_cfg cfg = kiss_fftr_alloc(1024, 0, nullptr, nullptr);
    std::vector<float> in(1024);
    std::vector<kiss_fft_cpx> out(513);
    // f counts from the start of the mix, not of the span, so a window's place in the beat does
    // not depend on where the span begins.
    for (size_t f = from; f + 1024 <= to; f += 256) {
        for (size_t i = 0; i < 1024; i++)
            in[i] = 0.5f * (mix.left[f + i] + mix.right[f + i]);
        kiss_fftr(cfg, in.data(), out.data());
        // placed where its first quarter falls, so a hit lands in its own sixteenth
        int pos = static_cast<int>(std::fmod((static_cast<double>(f) + 256.0) / FRAMES_PER_STEP, 4.0));
        for (int b = 0; b < SPECTRUM_BANDS; b++) {
            double sum = 0.0;
            for (int k = SPECTRUM_BAND_FIRST_BIN[b]; k < SPECTRUM_BAND_FIRST_BIN[b + 1]; k++)
                sum += std::hypot(out[static_cast<size_t>(k)].r, out[static_cast<size_t>(k)].i);
            r.mean[b] += sum;
            by_pos[b][pos] += sum;
        }
        count[pos]++;
        total++;
    }
    kiss_fftr_free(cfg);
    for (int b = 0; b < SPECTRUM_BANDS; b++) {
        // With no whole window in the span, the divisor of 1 yields 0 instead of 0 / 0.
        r.mean[b] /= std::max(total, 1);
        double lo = 1e300, hi = 0.0;
        for (int p = 0; p < 4; p++) {
            double v = by_pos[b][p] / std::max(count[p], 1);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // These are magnitudes, hence the factor 20: twice as loud is about 6 dB. A sixteenth that
        // is silent or received no window makes lo zero, and the pulse is then reported as 0.
        r.pulse_db[b] = lo > 0.0 ? 20.0 * std::log10(hi / lo) : 0.0;
    }
    return r;
}

double dc_dbfs(const Bus &mix, size_t from, size_t to)
{
    to = std::min(to, mix.left.size());
    if (to <= from)
        return -200.0;
    double l = 0.0, r = 0.0;
    for (size_t i = from; i < to; i++) {
        l += mix.left[i];
        r += mix.right[i];
    }
    // The sums keep their signs, so oscillation largely cancels and the offset remains. A mean of
    // 0.001 reads as -60 dBFS.
    double dc = std::max(std::fabs(l), std::fabs(r)) / static_cast<double>(to - from);
    return dc > 0.0 ? 20.0 * std::log10(dc) : -200.0;
}

Bus k_weighted(const Bus &mix)
{
    Bus out = make_bus(static_cast<int>(mix.left.size()));
    Biquad shelf[2], high[2];
    // Each channel needs its own filter memory, or left and right would leak into each other.
    for (int c = 0; c < 2; c++)
        k_filters(shelf[c], high[c]);
    // The filters start at rest and run through the whole mix, so spans should be cut from the
    // result; filtering each span separately would add a start-up transient to every one.
    for (size_t i = 0; i < mix.left.size(); i++) {
        out.left[i] = static_cast<float>(run_biquad(high[0], run_biquad(shelf[0], mix.left[i])));
        out.right[i] = static_cast<float>(run_biquad(high[1], run_biquad(shelf[1], mix.right[i])));
    }
    return out;
}

double loudness_lufs(const Bus &weighted, size_t from, size_t to)
{
    to = std::min(to, weighted.left.size());
    double sum = 0.0;
    for (size_t i = from; i < to; i++)
        sum += double(weighted.left[i]) * weighted.left[i] + double(weighted.right[i]) * weighted.right[i];
    // Divided by frames, not by samples of both channels, so the two channels' mean squares add
    // up.
    double ms = to > from ? sum / static_cast<double>(to - from) : 0.0;
    // Silence or an empty span bottoms out at -200.691.
    return -0.691 + 10.0 * std::log10(std::max(ms, 1e-20));
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // For 10, 20, 30, 40 and p = 50, x is 1.5, so the result lies halfway between 20 and 30, at
    // 25. At p = 100 there is no upper neighbour and the last value is returned.
    double x = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
    size_t i = static_cast<size_t>(x);
    if (i + 1 >= values.size())
        return values.back();
    return values[i] + (values[i + 1] - values[i]) * (x - static_cast<double>(i));
}

GridRise grid_rise(const Bus &mix, int first_bar, int end_bar, int step)
{
    // At 44100 Hz the integer division makes a bin 11 frames long. Bin 40 begins exactly at the
    // step.
    const int bin = SAMPLE_RATE / 4000, lead = 40, bins = 160;  // 0.25 ms bins, 10 ms before to 30 ms after
    GridRise r{};
    std::vector<double> mean(bins, 0.0);
    int bars = 0;
    for (int bar = first_bar; bar < end_bar; bar++) {
        long at = std::lround((bar * STEPS_PER_BAR + step) * FRAMES_PER_STEP);
        // Eight extra bins ahead of the first measured one let the forward filter settle; the b +
        // 8 below skips them.
        long from = at - (lead + 8) * bin, to = at + (bins - lead) * bin;
        // A bar whose window sticks out of the mix is dropped whole, as happens to step 0 of bar
        // 0.
        if (from < 0 || to > static_cast<long>(mix.left.size()))
            continue;
        // low-passed forwards then backwards from 20 ms ahead: no delay, onsets stay in place
        std::vector<float> low(static_cast<size_t>(to - from) + 882);
        Svf f{};
        set_svf(f, 500.0f, 0.0f);
        for (size_t i = 0; i < low.size(); i++) {
            size_t k = static_cast<size_t>(from) + i;
            low[i] = k < mix.left.size() ? run_svf(f, 0.5f * (mix.left[k] + mix.right[k])).low : 0.0f;
        }
        // Clears the filter's memory so that the backward pass does not begin with what the
        // forward pass left behind.
        f.ic1 = f.ic2 = 0.0f;
        for (size_t i = low.size(); i-- > 0;)
            low[i] = run_svf(f, low[i]).low;
        for (int b = 0; b < bins; b++)
            for (int i = 0; i < bin; i++) {
                double v = low[static_cast<size_t>((b + 8) * bin + i)];
                // These stay plain sums over frames and bars. The results only compare bins with
                // each other, so the common scale cancels.
                mean[static_cast<size_t>(b)] += v * v;
            }
        bars++;
    }
    if (bars == 0)
        return r;
    double before = 0.0, peak = 0.0;
    // Stops 2 ms short of the step because the backward pass spreads an onset slightly ahead of
    // itself.
    for (int b = 0; b < lead - 8; b++)  // 10 to 2 ms before the step
        before += mean[static_cast<size_t>(b)] / (lead - 8);
    for (int b = lead; b < bins; b++)
        peak = std::max(peak, mean[static_cast<size_t>(b)]);
    r.rise_db = 10.0 * std::log10(std::max(peak, 1e-30) / std::max(before, 1e-30));
    // where the mean power first crosses halfway (in dB) between before and the peak
    double half = std::sqrt(std::max(before, 1e-30) * std::max(peak, 1e-30));
    // With 1e-6 before and a peak of 1e-2, half is 1e-4. The scan starts at bin 0, so an early
    // rise gives a negative offset: bin 36 is -1 ms, bin 42 is 0.5 ms.
    for (int b = 0; b < bins; b++)
        if (mean[static_cast<size_t>(b)] >= half) {
            r.offset_ms = (b - lead) * 0.25;
            break;
        }
    return r;
}
