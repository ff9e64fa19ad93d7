// The generated soundtrack: format, length, headroom, loudness shape, beat placement in every
// spectrum band the demo reads, and byte-for-byte reproducibility of the generator.

#include <gtest/gtest.h>
#include <kiss_fftr.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const double BLOCK_SECONDS = 960.0 / 174.0;          // 16 beats at 174 BPM
const double STEP_FRAMES = 44100.0 * 60.0 / 174.0 / 4.0;  // one sixteenth note

struct Decoded {
    long rate = 0;
    int channels = 0;
    double seconds = 0.0;
    std::vector<float> left, right;
};

const Decoded& decoded_music()
{
    static Decoded d;
    static bool done = false;
    if (done)
        return d;
    done = true;
    OggVorbis_File vf;
    if (ov_fopen(TIVA_MUSIC_FILE, &vf) != 0)
        return d;
    vorbis_info* vi = ov_info(&vf, -1);
    d.rate = vi->rate;
    d.channels = vi->channels;
    d.seconds = ov_time_total(&vf, -1);
    float** pcm;
    int section;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        d.left.insert(d.left.end(), pcm[0], pcm[0] + n);
        d.right.insert(d.right.end(), pcm[d.channels > 1 ? 1 : 0], pcm[d.channels > 1 ? 1 : 0] + n);
    }
    ov_clear(&vf);
    return d;
}

size_t frame_of_block(double t)
{
    return static_cast<size_t>(t * BLOCK_SECONDS * 44100.0);
}

double rms_between(const Decoded& d, double from_block, double to_block)
{
    size_t a = frame_of_block(from_block), b = std::min(frame_of_block(to_block), d.left.size());
    double sum = 0.0;
    for (size_t i = a; i < b; i++)
        sum += 0.5 * (double(d.left[i]) * d.left[i] + double(d.right[i]) * d.right[i]);
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// The demo's four bands over a 1024-point spectrum: bins 0-15, 16-63, 64-127, 128-511.
const int BAND_FIRST[4] = {0, 16, 64, 128};
const int BAND_END[4] = {16, 64, 128, 512};
const char* const BAND_NAME[4] = {"bass", "low", "mid", "high"};

struct BandProfile {
    double mean[4];            // over the whole span
    double by_step[4][16];     // mean per sixteenth-note position in the bar
};

BandProfile band_profile(const Decoded& d, double from_block, double to_block)
{
    BandProfile p{};
    int count_by_step[16] = {};
    int count = 0;
    kiss_fftr_cfg cfg = kiss_fftr_alloc(1024, 0, nullptr, nullptr);
    std::vector<float> in(1024);
    std::vector<kiss_fft_cpx> out(513);
    size_t end = std::min(frame_of_block(to_block), d.left.size());
    for (size_t f = frame_of_block(from_block); f + 1024 <= end; f += 256) {
        for (size_t i = 0; i < 1024; i++)
            in[i] = 0.5f * (d.left[f + i] + d.right[f + i]);
        kiss_fftr(cfg, in.data(), out.data());
        // a window is placed where its first quarter falls, so a hit lands in its own step
        int step = static_cast<int>(std::fmod((double(f) + 256.0) / STEP_FRAMES, 16.0));
        for (int b = 0; b < 4; b++) {
            double s = 0.0;
            for (int k = BAND_FIRST[b]; k < BAND_END[b]; k++)
                s += std::hypot(out[k].r, out[k].i);
            p.mean[b] += s;
            p.by_step[b][step] += s;
        }
        count_by_step[step]++;
        count++;
    }
    kiss_fftr_free(cfg);
    for (int b = 0; b < 4; b++) {
        p.mean[b] /= std::max(count, 1);
        for (int s = 0; s < 16; s++)
            p.by_step[b][s] /= std::max(count_by_step[s], 1);
    }
    return p;
}

} // namespace

TEST(Music, IsStereo44100OfAboutEighteenAndAHalfBlocks)
{
    const Decoded& d = decoded_music();
    ASSERT_FALSE(d.left.empty()) << "cannot decode " << TIVA_MUSIC_FILE;
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_GE(d.seconds, 100.0);
    EXPECT_LE(d.seconds, 104.0);
    EXPECT_NEAR(double(d.left.size()) / 44100.0, d.seconds, 0.01);
}

TEST(Music, NeverClipsAndEndsInSilence)
{
    const Decoded& d = decoded_music();
    ASSERT_FALSE(d.left.empty());
    float peak = 0.0f;
    for (size_t i = 0; i < d.left.size(); i++)
        peak = std::max(peak, std::max(std::fabs(d.left[i]), std::fabs(d.right[i])));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f) << "mixed far too quietly";
    double tail = d.seconds / BLOCK_SECONDS;
    EXPECT_LT(rms_between(d, tail - 0.02, tail), 0.01) << "the last 0.1 s should have faded out";
}

TEST(Music, BeatSectionIsLouderThanIntroAndOutro)
{
    const Decoded& d = decoded_music();
    ASSERT_FALSE(d.left.empty());
    double intro = rms_between(d, 0.0, 4.0);
    double beat = rms_between(d, 4.0, 17.0);
    double outro = rms_between(d, 17.5, 18.5);
    EXPECT_GT(beat, intro * 1.6) << "intro " << intro << " beat " << beat;
    EXPECT_GT(beat, outro * 1.6) << "outro " << outro << " beat " << beat;
    // the drop itself: the first block of the beat against the last block of the intro
    EXPECT_GT(rms_between(d, 4.0, 5.0), rms_between(d, 3.0, 4.0) * 1.4);
}

// The beat drives the bass, low and high bands far above the intro's first block; the mid band
// is the intro's own: the scene that draws the intro is lit by it, so its bells fill the band
// from the first bar.
TEST(Music, EveryBandIsDrivenByTheBeatAndTheIntroCarriesTheMidBand)
{
    const Decoded& d = decoded_music();
    ASSERT_FALSE(d.left.empty());
    BandProfile intro = band_profile(d, 0.0, 1.0);
    BandProfile beat = band_profile(d, 4.0, 17.0);
    const double beat_over_intro_at_least[4] = {3.0, 3.0, 0.0, 3.0};
    for (int b = 0; b < 4; b++) {
        SCOPED_TRACE(BAND_NAME[b]);
        EXPECT_GT(beat.mean[b], beat_over_intro_at_least[b] * intro.mean[b]);
        EXPECT_GT(beat.mean[b], 0.1 * beat.mean[0]) << "band nearly empty next to the bass";
    }
    EXPECT_GT(intro.mean[2], 0.5 * beat.mean[2]) << "the intro's first block has no mid band";
}

// Folding the beat section onto one bar at exactly 174 BPM from the file's start must show the
// two-step break: kick on the first sixteenth, snare on beats 2 and 4. A different tempo or an
// offset start smears these peaks out over thirteen blocks.
TEST(Music, HitsLandOnTheBeatAt174Bpm)
{
    const Decoded& d = decoded_music();
    ASSERT_FALSE(d.left.empty());
    BandProfile p = band_profile(d, 4.0, 17.0);
    struct Hit {
        int band;
        int step;
        double over_mean;
    };
    const Hit hits[] = {
        {0, 0, 1.3},   // kick
        {1, 4, 1.3},   // snare body, beat 2
        {1, 12, 1.3},  // beat 4
        {2, 4, 1.3},   // snare crack (1.2-5 kHz)
        {2, 12, 1.3},
        {3, 4, 1.25},  // snare air over the hats and shaker
        {3, 12, 1.25},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(std::string(BAND_NAME[h.band]) + " step " + std::to_string(h.step));
        EXPECT_GT(p.by_step[h.band][h.step], h.over_mean * p.mean[h.band]);
        // and a sixteenth before the hit is quieter than the hit
        EXPECT_GT(p.by_step[h.band][h.step], 1.2 * p.by_step[h.band][(h.step + 15) % 16]);
    }
}

// The build has run the generator once already: a second run must write the very same bytes.
TEST(Music, GeneratorIsDeterministic)
{
    const std::string fresh = "test_music_fresh.ogg";
    ASSERT_EQ(std::system((std::string("\"") + TIVA_MAKE_MUSIC + "\" " + fresh).c_str()), 0);
    std::string again = read_file(fresh), built = read_file(TIVA_MUSIC_FILE);
    std::remove(fresh.c_str());
    ASSERT_GT(again.size(), 100000u);
    EXPECT_TRUE(again == built) << "a fresh run differs from the built data file";
}
