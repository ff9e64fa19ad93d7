// The crafted-file corpus (made by tests/make_sound_corpus.sh) played through music
// start-up and SDL's dummy output: each file gives its message, or plays to its end, and
// the process lives on. Under the sanitizers a read or write out of bounds, or an
// arithmetic overflow, in any decode path fails the run.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "sound/ogg_memory.h"
#include "sound/sound.h"
#include "sound/spectrum.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Helpers

static std::string corpus(const char* name)
{
    return std::string(TIVA_SOUND_CORPUS) + "/" + name;
}

struct CorpusTest : testing::Test {
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { stop_music(); }
};

// ---------------------------------------------------------------------------------------
// The demo's music start-up on each file

TEST_F(CorpusTest, EachCraftedFileGivesItsMessageOrPlaysToItsEnd)
{
    const char* refused = "Error!\nUnknown file format\n";
    const char* not_loaded = "Error!\nError loading file\n";
    struct Case {
        const char* file;
        const char* output;
        double seconds; // its length when it plays; 0 when it is refused
    } cases[] = {
        {"chain_same_shape.ogg", "", 3.0},
        {"chain_more_channels.ogg", refused, 0},
        {"chain_32_channels_late.ogg", refused, 0},
        {"chain_other_rate.ogg", refused, 0},
        {"granule_2p62.ogg", "", 3.0},
        {"granule_int64_max.ogg", "", 3.0},
        {"granules_hidden.ogg", "", 2.0},
        {"rate_1hz.ogg", refused, 0},
        {"rate_400khz.ogg", refused, 0},
        {"setup_fpe.ogg", refused, 0},
        {"huge.ogg", not_loaded, 0},
        {"fifo.ogg", not_loaded, 0},
        {"device.ogg", not_loaded, 0},
        {"folder.ogg", not_loaded, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        begin_capture(1);
        double start = wall_seconds();
        start_music(corpus(c.file).c_str(), 174.0f);
        double started = wall_seconds() - start;
        EXPECT_EQ(end_capture(1), c.output);
        EXPECT_LT(started, 10.0); // not hung: a FIFO used to block here for good
        if (c.seconds == 0) {
            EXPECT_EQ(music_stream, nullptr);
            EXPECT_EQ(music_channel, -1);
            continue;
        }
        ASSERT_NE(music_stream, nullptr);
        double give_up = wall_seconds() + c.seconds + 3.0;
        while (!music_has_ended() && wall_seconds() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(music_has_ended());
        // what was heard is the music in the file, whatever length its pages claim
        EXPECT_NEAR(FSOUND_Stream_GetTime(music_stream), c.seconds * 1000.0, 100.0);
        stop_music();
    }
}

// ---------------------------------------------------------------------------------------
// The decode paths below the stream's refusal

// A reader with a buffer sized for the first link stops at a link of another shape, in
// the whole-file decode, the scale and the frame reader alike.
TEST_F(CorpusTest, ReadersStopAtALinkOfAnotherShape)
{
    for (const char* name : {"chain_more_channels.ogg", "chain_32_channels_late.ogg",
                             "chain_other_rate.ogg"}) {
        SCOPED_TRACE(name);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(read_file_bytes(corpus(name).c_str(), &bytes));
        DecodedAudio audio;
        EXPECT_FALSE(decode_ogg_memory(bytes.data(), bytes.size(), &audio));
        SpectrumScale scale = measure_spectrum_scale(bytes.data(), bytes.size());
        for (float gain : scale.band_gain) EXPECT_FLOAT_EQ(gain, SPECTRUM_GAIN);

        OggMemoryReader reader;
        reader.data = bytes.data();
        reader.size = bytes.size();
        OggVorbis_File file;
        ASSERT_EQ(open_ogg_memory(&reader, &file), 0);
        int channels = ov_info(&file, 0)->channels;
        long first_link = static_cast<long>(ov_pcm_total(&file, 0));
        // exactly one read's worth: a later link's channels written here would overrun it
        std::vector<float> frames(512 * static_cast<size_t>(channels));
        long got = 0, n;
        while ((n = read_ogg_frames(&file, frames.data(), 512)) > 0) got += n;
        EXPECT_LT(n, 0);
        EXPECT_EQ(got, first_link);
        ov_clear(&file);
    }
}

// Positions near the top of the 64-bit range and pages with no position: the scale still
// measures the music that is there.
TEST_F(CorpusTest, ScaleOfFilesClaimingAbsurdOrNoPositions)
{
    for (const char* name : {"granule_2p62.ogg", "granule_int64_max.ogg", "granules_hidden.ogg"}) {
        SCOPED_TRACE(name);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(read_file_bytes(corpus(name).c_str(), &bytes));
        SpectrumScale scale = measure_spectrum_scale(bytes.data(), bytes.size());
        for (float gain : scale.band_gain) {
            EXPECT_GE(gain, SPECTRUM_MIN_GAIN);
            EXPECT_LE(gain, SPECTRUM_MAX_GAIN);
        }
        SpectrumScale contained;
        EXPECT_TRUE(measure_spectrum_scale_contained(bytes.data(), bytes.size(), &contained));
        for (int band = 0; band < SPECTRUM_BANDS; band++)
            EXPECT_EQ(contained.band_gain[band], scale.band_gain[band]);
    }
}

// The decoder dies on this setup header: in a child, which marks the bytes unreadable.
TEST_F(CorpusTest, DecoderCrashEndsOnlyTheChild)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(read_file_bytes(corpus("setup_fpe.ogg").c_str(), &bytes));
    SpectrumScale scale;
    EXPECT_FALSE(measure_spectrum_scale_contained(bytes.data(), bytes.size(), &scale));
    for (float gain : scale.band_gain) EXPECT_FLOAT_EQ(gain, SPECTRUM_GAIN);
}

// ---------------------------------------------------------------------------------------
// Pictures and files that are no regular file

TEST_F(CorpusTest, PicturesThatAreNoRegularFileOrTooLargeAreRefusedUnread)
{
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"fifo.jpg", "not a regular file"},
        {"device.ogg", "not a regular file"},
        {"folder.ogg", "not a regular file"},
        {"huge.ogg", "2147483647 bytes, more than the 67108864 a picture may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = corpus(c.file);
        int32_t width = 0, height = 0;
        begin_capture(2);
        unsigned char* pixels = read_jpeg_rgb(path.c_str(), &width, &height);
        EXPECT_EQ(end_capture(2), "Can't use " + path + ": " + c.reason + "\n");
        EXPECT_EQ(pixels, nullptr);
        std::free(pixels);
    }
    std::vector<unsigned char> bytes;
    for (const char* name : {"fifo.ogg", "huge.ogg", "device.ogg", "folder.ogg"})
        EXPECT_FALSE(read_file_bytes(corpus(name).c_str(), &bytes)) << name;
}
