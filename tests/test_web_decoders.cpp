// The page's music decoder (web/decode_worker.cpp, run in a Web Worker there) built natively
// on the crafted-file corpus (made by sound_corpus_make, tests/sound.cmake) and the demo's
// music: it refuses what the desktop's layer refuses, decodes the rest to the desktop's
// samples and scale, and reserves memory for the samples decoded, not for the length a
// page's granule position claims. The file that makes libvorbis divide by zero kills the
// decoder's process here as it traps the worker's module in the page (web/test_page.py
// checks the page goes on); under the sanitizers no other file may make a report.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "sound/child_process.h"
#include "sound/ogg_memory.h"
#include "sound/spectrum.h"
#include "test_support.h"

extern "C" int tiva_decode_music(const unsigned char* ogg, size_t size);
extern "C" const float* tiva_decoded_samples();
extern "C" size_t tiva_decoded_sample_count();
extern "C" int tiva_decoded_channels();
extern "C" int tiva_decoded_rate();
extern "C" const float* tiva_decoded_gains();

// ---------------------------------------------------------------------------------------
// Helpers

// What the decoder made of a file, as the page's worker posts it.
struct Outcome {
    int decoded;
    int channels;
    int rate;
    size_t frames;
    float gains[SPECTRUM_BANDS];
};

static void decode_in_child(const void* context, void* result)
{
    signal(SIGFPE, SIG_DFL); // the death expected of setup_fpe.ogg, not a sanitizer's report
    const std::vector<unsigned char>* bytes = static_cast<const std::vector<unsigned char>*>(context);
    Outcome* out = static_cast<Outcome*>(result);
    out->decoded = tiva_decode_music(bytes->data(), bytes->size());
    out->channels = tiva_decoded_channels();
    out->rate = tiva_decoded_rate();
    out->frames = out->channels > 0 ? tiva_decoded_sample_count() / out->channels : 0;
    std::memcpy(out->gains, tiva_decoded_gains(), sizeof out->gains);
}

static std::vector<unsigned char> corpus_bytes(const char* name)
{
    std::string bytes = read_file(std::string(TIVA_SOUND_CORPUS) + "/" + name);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------------------
// Tests

TEST(WebDecoder, CraftedMusicIsRefusedAsTheDesktopRefusesItOrDecodedWhole)
{
    enum Expect { DECODED, REFUSED, DIES };
    struct Case {
        const char* file;
        Expect expect;
        double seconds; // of the samples decoded
    } cases[] = {
        {"chain_same_shape.ogg", DECODED, 3.0},
        {"chain_more_channels.ogg", REFUSED, 0},
        {"chain_32_channels_late.ogg", REFUSED, 0},
        {"chain_other_rate.ogg", REFUSED, 0},
        {"granule_2p62.ogg", DECODED, 3.0},
        {"granule_int64_max.ogg", DECODED, 3.0},
        {"granules_hidden.ogg", DECODED, 2.0},
        {"rate_1hz.ogg", REFUSED, 0},
        {"rate_400khz.ogg", REFUSED, 0},
        {"setup_fpe.ogg", DIES, 0}, // libvorbis divides by zero: the worker's module traps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> bytes = corpus_bytes(c.file);
        ASSERT_FALSE(bytes.empty());
        Outcome outcome{};
        ChildOutcome child = run_in_child(decode_in_child, &bytes, &outcome, sizeof outcome, 60000);
        if (c.expect == DIES) {
            EXPECT_EQ(child, CHILD_FAILED);
            continue;
        }
        ASSERT_EQ(child, CHILD_DONE);
        EXPECT_EQ(outcome.decoded, c.expect == DECODED ? 1 : 0);
        if (c.expect == DECODED) {
            EXPECT_NEAR(static_cast<double>(outcome.frames) / outcome.rate, c.seconds, 0.05);
        }
    }
}

// The last page of granule_2p62.ogg claims 2^62 frames in 3 s of music (13.6 kB): the
// samples' room grows with what is decoded, at most doubling past it.
TEST(WebDecoder, GranuleClaimsReserveNothingBeyondTheMusic)
{
    for (const char* file : {"granule_2p62.ogg", "granule_int64_max.ogg"}) {
        SCOPED_TRACE(file);
        std::vector<unsigned char> bytes = corpus_bytes(file);
        DecodedAudio audio;
        ASSERT_TRUE(decode_ogg_memory(bytes.data(), bytes.size(), &audio));
        size_t music = static_cast<size_t>(3 * 44100 * 2);
        EXPECT_NEAR(static_cast<double>(audio.samples.size()), static_cast<double>(music), 4096.0);
        EXPECT_LE(audio.samples.capacity(), 2 * audio.samples.size());
        ASSERT_EQ(tiva_decode_music(bytes.data(), bytes.size()), 1);
        EXPECT_EQ(tiva_decoded_sample_count(), audio.samples.size());
    }
}

// The demo's music: the desktop's samples and the desktop layer's scale, to the bit.
TEST(WebDecoder, TheDemosMusicDecodesToTheDesktopsSamplesAndScale)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(read_file_bytes(TIVA_DEMO_MUSIC, &bytes));
    DecodedAudio desktop;
    ASSERT_TRUE(decode_ogg_memory(bytes.data(), bytes.size(), &desktop));
    ASSERT_EQ(tiva_decode_music(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(tiva_decoded_channels(), desktop.channels);
    EXPECT_EQ(tiva_decoded_rate(), desktop.rate);
    ASSERT_EQ(tiva_decoded_sample_count(), desktop.samples.size());
    EXPECT_EQ(std::memcmp(tiva_decoded_samples(), desktop.samples.data(),
                          desktop.samples.size() * sizeof(float)), 0);
    SpectrumScale scale = measure_spectrum_scale(bytes.data(), bytes.size());
    for (int band = 0; band < SPECTRUM_BANDS; band++) {
        EXPECT_EQ(tiva_decoded_gains()[band], scale.band_gain[band]) << "band " << band;
        EXPECT_NE(scale.band_gain[band], SPECTRUM_FLAT_SCALE.band_gain[band]) << "measured";
    }
}
