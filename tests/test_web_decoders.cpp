// The browser build decodes with stb_image and stb_vorbis and takes its FFT from
// sound/real_fft.cpp; the desktop with libjpeg-turbo, libvorbis and kissfft. On the demo's
// own pictures and music in ./data, the two must agree closely enough to look and react the
// same. The figures are printed: they are the ones the README states.

#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "sound/ogg_memory.h"
#include "sound/real_fft.h"
#include "sound/spectrum.h"
#include "web/jpeg_stb.h"
#include "web/ogg_stb.h"

static const char* const PICTURES[15] = {
    "overlay1", "overlay2", "overlay3", "overlay4", "overlay5", "overlay6", "overlay7",
    "overlay8", "logo",     "face1",    "quenmap",  "dakelmap", "vemsimap", "zubomap",
    "fylomap",
};

// Measured on the fifteen generated pictures: at most 3 levels in any channel, 0.03 to 0.10
// on average (stb_image rounds its IDCT and colour conversion differently from
// libjpeg-turbo). The bounds leave room for other pictures, not for a decoding fault.
constexpr int PICTURE_MAX_LEVELS = 6;        // largest difference of any channel of any pixel
constexpr double PICTURE_MEAN_LEVELS = 0.25; // mean absolute difference over all channels

TEST(WebDecoders, PicturesMatchLibjpeg)
{
    std::printf("%-10s %9s %6s %8s %8s\n", "picture", "size", "max", "mean", ">2/255");
    for (const char* name : PICTURES) {
        SCOPED_TRACE(name);
        std::string path = std::string("data/") + name + ".jpg";
        int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        unsigned char* turbo = read_jpeg_rgb(path.c_str(), &w1, &h1);
        unsigned char* stb = read_jpeg_rgb_stb(path.c_str(), &w2, &h2);
        ASSERT_NE(turbo, nullptr);
        ASSERT_NE(stb, nullptr);
        ASSERT_EQ(w1, w2);
        ASSERT_EQ(h1, h2);
        size_t count = static_cast<size_t>(w1) * static_cast<size_t>(h1) * 3;
        int largest = 0;
        double sum = 0.0;
        size_t over = 0;
        for (size_t i = 0; i < count; i++) {
            int d = std::abs(static_cast<int>(turbo[i]) - static_cast<int>(stb[i]));
            largest = std::max(largest, d);
            sum += d;
            over += d > 2;
        }
        double mean = sum / static_cast<double>(count);
        double share = static_cast<double>(over) / static_cast<double>(count);
        std::printf("%-10s %4dx%-4d %6d %8.3f %7.3f%%\n", name, w1, h1, largest, mean, share * 100.0);
        EXPECT_LE(largest, PICTURE_MAX_LEVELS);
        EXPECT_LE(mean, PICTURE_MEAN_LEVELS);
        std::free(turbo);
        std::free(stb);
    }
}

TEST(WebDecoders, MusicMatchesLibvorbisAndScalesAlike)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(read_file_bytes("data/wobunmix.ogg", &bytes));
    DecodedAudio vorbis, stb;
    ASSERT_TRUE(decode_ogg_memory(bytes.data(), bytes.size(), &vorbis));
    ASSERT_TRUE(decode_ogg_stb(bytes.data(), bytes.size(), &stb));
    EXPECT_EQ(stb.channels, vorbis.channels);
    EXPECT_EQ(stb.rate, vorbis.rate);
    ASSERT_EQ(stb.samples.size(), vorbis.samples.size()) << "the same number of frames";
    double largest = 0.0;
    for (size_t i = 0; i < stb.samples.size(); i++)
        largest = std::max(largest, std::fabs(static_cast<double>(stb.samples[i] - vorbis.samples[i])));
    std::printf("largest sample difference, stb_vorbis - libvorbis: %.2e of full scale\n", largest);
    // measured 3e-7: both decode to float rounding; a decoding fault is orders larger
    EXPECT_LT(largest, 1e-5);

    // the layers' per-stream scales: libvorbis windows by seeking, the browser's from the mono mix
    SpectrumScale desktop = measure_spectrum_scale(bytes.data(), bytes.size());
    size_t frames = stb.samples.size() / static_cast<size_t>(stb.channels);
    std::vector<float> mono(frames);
    mix_to_mono(stb.samples.data(), stb.channels, frames, mono.data());
    SpectrumScale web = measure_spectrum_scale_mono(mono.data(), static_cast<int64_t>(frames));
    for (int band = 0; band < SPECTRUM_BANDS; band++) {
        double ratio = web.band_gain[band] / desktop.band_gain[band];
        std::printf("band %d gain: desktop %.6f, browser %.6f (ratio %.5f)\n", band,
                    static_cast<double>(desktop.band_gain[band]),
                    static_cast<double>(web.band_gain[band]), ratio);
        EXPECT_NEAR(ratio, 1.0, 0.002) << "band " << band;
    }
}

// A chirp, a sine on a bin, noise and a window of the music: the FFT of the browser build
// against kissfft's, within float rounding of the largest magnitude.
TEST(WebDecoders, OwnFftMatchesKissfft)
{
    DecodedAudio music;
    ASSERT_TRUE(decode_ogg_file("data/wobunmix.ogg", &music));
    const int n = SPECTRUM_WINDOW;
    std::vector<std::vector<float>> signals(4, std::vector<float>(n));
    unsigned state = 1;
    for (int i = 0; i < n; i++) {
        signals[0][i] = static_cast<float>(std::sin(0.0005 * i * i));
        signals[1][i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 20.0 * i / n));
        state = state * 1664525u + 1013904223u;
        signals[2][i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        signals[3][i] = music.samples[(static_cast<size_t>(music.rate) * 40 + i) * music.channels];
    }
    kiss_fftr_cfg config = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> kiss(n / 2 + 1);
    std::vector<float> own(n / 2);
    for (size_t s = 0; s < signals.size(); s++) {
        SCOPED_TRACE(s);
        kiss_fftr(config, signals[s].data(), kiss.data());
        real_fft_magnitudes(signals[s].data(), n, own.data());
        double peak = 0.0, worst = 0.0;
        for (int k = 0; k < n / 2; k++) {
            double m = std::hypot(kiss[k].r, kiss[k].i);
            peak = std::max(peak, m);
            worst = std::max(worst, std::fabs(m - own[k]));
        }
        EXPECT_GT(peak, 1.0);
        EXPECT_LT(worst, 1e-4 * peak);
    }
    kiss_fftr_free(config);
}
