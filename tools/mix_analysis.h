// Measurements of a stereo mix, shared by measure_music (on the decoded Ogg) and the mix tests
// (on the float mix before encoding). Spans are in frames [from, to).
#pragma once

#include "tools/music_mix.h"

#include <cstddef>
#include <vector>

constexpr double BLOCK_FRAMES = FRAMES_PER_STEP * STEPS_PER_BAR * BARS_PER_BLOCK;  // 16 beats
constexpr double BAR_FRAMES = FRAMES_PER_STEP * STEPS_PER_BAR;

size_t block_frame(double block);  // first frame of a (fractional) block, unclamped

// Per-bin sums over 4096-point Hann windows (half overlap), both channels and their cross term.
struct SpectrumSum {
    std::vector<double> left, right;  // |L|^2, |R|^2
    std::vector<double> cross;        // Re(L conj(R))
};

// adds the windows that fit inside [from, to) of mix
void add_spectrum(SpectrumSum &sum, const Bus &mix, size_t from, size_t to);
// power of both channels between lo_hz and hi_hz against all of it, in dB
double band_share_db(const SpectrumSum &sum, double lo_hz, double hi_hz);
// power-weighted mean frequency of both channels, Hz
double centroid_hz(const SpectrumSum &sum);
// correlation of left and right band-passed to [lo_hz, hi_hz): 1 mono, 0 unrelated, -1 inverted
double band_correlation(const SpectrumSum &sum, double lo_hz, double hi_hz);

// The demo's four bands (bins 0-15, 16-63, 64-127, 128-511 of a 1024-point spectrum of the
// mono mix, magnitudes summed): their mean over a span and how far they pulse with the beat, the
// loudest sixteenth of the beat against the quietest (windows hop by 256 frames).
struct BeatBands {
    double mean[4];
    double pulse_db[4];
};
BeatBands beat_bands(const Bus &mix, size_t from, size_t to);

// the larger |mean| of the two channels over the span, dBFS (-200 for exact zero)
double dc_dbfs(const Bus &mix, size_t from, size_t to);

// The mix through the K-weighting of ITU-R BS.1770 (its 44.1 kHz design), for loudness_lufs.
Bus k_weighted(const Bus &mix);
// ungated loudness of a K-weighted span: -0.691 + 10 log10(mean square left + right)
double loudness_lufs(const Bus &weighted, size_t from, size_t to);
// linear-interpolated percentile p (0..100) of values
double percentile(std::vector<double> values, double p);

// The hits on one sixteenth of the bar (step 0-15), averaged over bars [first_bar, end_bar):
// the power below about 500 Hz, in 0.25 ms bins from 10 ms before the step to 30 ms after it.
// On the grid at 174 BPM from the song's start the average rises sharply at the step; off it,
// the rise moves or smears.
struct GridRise {
    double offset_ms;  // where the mean power is halfway (in dB) between before and its peak
    double rise_db;    // peak after the step against the mean 10-2 ms before
};
GridRise grid_rise(const Bus &mix, int first_bar, int end_bar, int step);
