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
// demo: see docs/calibration.md.
struct SpectrumScale {
    float band_gain[SPECTRUM_BANDS];
};
constexpr SpectrumScale SPECTRUM_FLAT_SCALE = {{SPECTRUM_GAIN, SPECTRUM_GAIN, SPECTRUM_GAIN,
                                                SPECTRUM_GAIN}};
constexpr float SPECTRUM_TARGET_QUANTILE[SPECTRUM_BANDS] = {0.25f, 0.25f, 0.25f, 0.5f};
constexpr float SPECTRUM_TARGET_LEVEL[SPECTRUM_BANDS] = {3.5f, 2.0f, 0.45f, 5.5f};
// Bounds of a band's gain, so a band that is all but silent is not raised to full light.
// The upper one is high enough for music low-passed at 6-8 kHz, whose high band (5.5 kHz
// up) keeps only its bottom edge: such tracks need up to about 400 times the reference to
// light the overlays, where a digitally silent band stays dark even at 512.
constexpr float SPECTRUM_MIN_GAIN = SPECTRUM_GAIN / 8.0f;
constexpr float SPECTRUM_MAX_GAIN = SPECTRUM_GAIN * 512.0f;
constexpr int SPECTRUM_SCALE_WINDOWS = 160; // evenly spaced windows measured per stream
// Bytes the scale's seeks and decoding may read from the file, whatever its size: an
// ordinary file of any length reads a few MB for all its windows; one whose pages hide
// their positions makes every seek scan, and then gets fewer windows, not a minute of work.
constexpr size_t SPECTRUM_SCALE_READ_BUDGET = 16u * 1024 * 1024;
// Such a file is then measured on a linear pass from its start, over as much of it as this
// many bytes hold (about a minute of music at 128 kbit/s, a few hundred ms of decoding).
constexpr size_t SPECTRUM_SCALE_LINEAR_BUDGET = 1024u * 1024;

// Mono mix of interleaved frames: the mean of the channels of each frame.
void mix_to_mono(const float* frames, int channels, size_t frame_count, float* mono);

// 512 magnitudes of SPECTRUM_WINDOW mono samples (oldest first): Hann window, real FFT,
// |X_k| times the gain of the bin's band, clamped to 0..1, bin 0 (DC) first. Not
// thread-safe: its FFT buffers are shared, so only one thread may call it.
void compute_spectrum(const float* mono, const SpectrumScale& scale, float* magnitudes);

// The scale of an Ogg Vorbis stream held in memory, from SPECTRUM_SCALE_WINDOWS windows
// evenly spaced over it (decoded by seeking, a few tens of ms), or as many of them as
// SPECTRUM_SCALE_READ_BUDGET allows; if that is under half of them, from windows spread
// over the start of the file that SPECTRUM_SCALE_LINEAR_BUDGET reaches, if those are more.
// SPECTRUM_FLAT_SCALE if the bytes cannot be decoded or ogg_links_playable refuses them.
// The live layer and the offline replay both call it on the file's bytes, so both scale
// the spectrum identically.
SpectrumScale measure_spectrum_scale(const unsigned char* ogg, size_t size);

// measure_spectrum_scale run in a child process, so a decoder that crashes on crafted data
// ends only the child. True with the scale; false if the child died on the bytes (they
// are unreadable: any decode of them may crash). A child still measuring after
// SPECTRUM_SCALE_TIMEOUT_MS (a decoder caught in a loop: the read budgets bound the work
// of any other) is killed and the flat scale used; where no child can be made the scale
// is measured in this process.
constexpr int SPECTRUM_SCALE_TIMEOUT_MS = 5000;
bool measure_spectrum_scale_contained(const unsigned char* ogg, size_t size, SpectrumScale* scale);
