// Music playback, the sound layer's clock and spectrum, the beat clock and the band levels,
// through SDL's dummy audio output and Ogg files made here.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "sound/sound.h"
#include "sound/offline_music.h"
#include "sound/ogg_memory.h"
#include "sound/spectrum.h"
#include "test_sound_ogg.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Helpers

static void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Peak amplitude of a sine centred on a bin that reads `magnitude` there (Hann: |X| = N/4).
static float level_reading(float magnitude)
{
    return magnitude / (SPECTRUM_WINDOW / 4 * SPECTRUM_GAIN);
}

// The loudest bin of [first, end).
static int peak_bin(const float* spectrum, int first = 0, int end = SPECTRUM_SIZE)
{
    return static_cast<int>(std::max_element(spectrum + first, spectrum + end) - spectrum);
}

// The bin a tone sits on: the centre of the magnitudes around the peak of [first, end), as a
// stream's scale may raise a lone tone until its neighbours are clamped at 1 as well.
static int tone_bin(const float* spectrum, int first = 0, int end = SPECTRUM_SIZE)
{
    int peak = peak_bin(spectrum, first, end);
    double sum = 0.0, moment = 0.0;
    for (int k = std::max(0, peak - 4); k <= std::min(SPECTRUM_SIZE - 1, peak + 4); k++) {
        sum += spectrum[k];
        moment += k * static_cast<double>(spectrum[k]);
    }
    return sum > 0.0 ? static_cast<int>(std::lround(moment / sum)) : peak;
}

static bool all_zero(const float* spectrum)
{
    for (int i = 0; i < SPECTRUM_SIZE; i++)
        if (spectrum[i] != 0.0f) return false;
    return true;
}

// Every test leaves the library closed and the seams off.
struct SoundTest : testing::Test {
    std::string dir = make_temp_dir("tiva_sound");

    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override
    {
        stop_music();
        fsound_version_override = 0.0f;
        fsound_fallback_driver = "dummy";
        fsound_probe_hook = nullptr;
        fsound_spectrum_override = nullptr;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    std::string file(const char* name, const std::string& bytes)
    {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(write_file(path, bytes));
        return path;
    }
    std::string run_start(const std::string& path)
    {
        begin_capture(1);
        start_music(path.c_str(), MUSIC_BPM);
        return end_capture(1);
    }
};

// One reading of the clock and the spectrum while music plays.
struct Reading {
    double wall;
    int ms;
    int handed_ms; // music handed to the device, read just after ms
    int peak;         // the bin the loudest tone sits on
    float peak_level; // the highest magnitude
};

// Polls the clock and spectrum every 3 ms until the music has ended (or 3 s past
// expected_seconds, so a broken end cannot hang the run); the tone is looked for in bins
// [first, end).
static std::vector<Reading> watch_until_end(double expected_seconds, int first = 0,
                                            int end = SPECTRUM_SIZE)
{
    std::vector<Reading> readings;
    double give_up = wall_seconds() + expected_seconds + 3.0;
    while (!music_has_ended() && wall_seconds() < give_up) {
        Reading r;
        r.ms = FSOUND_Stream_GetTime(music_stream);
        r.handed_ms = fsound_handed_ms();
        r.wall = wall_seconds();
        const float* s = FSOUND_DSP_GetSpectrum();
        r.peak = tone_bin(s, first, end);
        r.peak_level = s[peak_bin(s, first, end)];
        readings.push_back(r);
        sleep_ms(3);
    }
    return readings;
}

// ---------------------------------------------------------------------------------------
// Beat clock and band levels

TEST_F(SoundTest, BlocksAtMsTurnsMillisecondsInto16BeatBlocksAndBack)
{
    struct Case {
        int32_t ms;
        double blocks;
    } cases[] = {{0, 0.0},          {1000, 0.18125},    {60000, 10.875},  {22068, 3.999825},
                 {22069, 4.0000062}, {93793, 16.99998}, {93794, 17.00016}};
    set_music_tempo(MUSIC_BPM);
    for (const Case& c : cases) {
        EXPECT_NEAR(blocks_at_ms(c.ms), c.blocks, 3e-6) << c.ms << " ms"; // rounded values
        EXPECT_EQ(ms_at_blocks(blocks_at_ms(c.ms)), c.ms);
    }
    // the scene boundaries fall on the right side once held as a 32-bit float, and the
    // inverse gives the last whole ms before a boundary
    EXPECT_LT(static_cast<float>(blocks_at_ms(22068)), 4.0f);
    EXPECT_GE(static_cast<float>(blocks_at_ms(22069)), 4.0f);
    EXPECT_LT(static_cast<float>(blocks_at_ms(93793)), 17.0f);
    EXPECT_GE(static_cast<float>(blocks_at_ms(93794)), 17.0f);
    EXPECT_EQ(ms_at_blocks(4.0), 22068);
    EXPECT_EQ(ms_at_blocks(17.0), 93793);
}

TEST_F(SoundTest, BandLevelsAreSingleprecisionSumsOfTheirBins)
{
    static float zeros[512], ones[512], loud[512], rounding[512];
    for (int i = 0; i < 512; i++) {
        ones[i] = 1.0f;
        loud[i] = 0.75f;
        // 1 then 383 values each below half a float step of 1: a float sum stays exactly 1
        rounding[i] = i == 128 ? 1.0f : (i > 128 ? std::ldexp(1.0f, -25) : 0.0f);
    }
    struct Case {
        const float* spectrum;
        float bass, low, mid, high;
    } cases[] = {
        {zeros, 0.0f, 0.0f, 0.0f, 0.0f},
        {ones, 16.0f, 48.0f, 64.0f, 384.0f},
        {loud, 12.0f, 36.0f, 48.0f, 288.0f},
        {zeros, 0.0f, 0.0f, 0.0f, 0.0f}, // straight after a loud frame: nothing decays
        {rounding, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        fsound_spectrum_override = c.spectrum;
        update_band_levels();
        EXPECT_EQ(bass_level, c.bass);
        EXPECT_EQ(low_level, c.low);
        EXPECT_EQ(mid_level, c.mid);
        EXPECT_EQ(high_level, c.high);
    }
}

TEST_F(SoundTest, StreamCallbackRaisesTheEndFlagOnlyForTheEnd)
{
    begin_capture(1);
    start_music((dir + "/none.ogg").c_str(), MUSIC_BPM); // resets the flag
    end_capture(1);
    int marker = 0;
    EXPECT_TRUE(on_stream_end(nullptr, &marker, 0, nullptr)); // a sync point
    EXPECT_FALSE(music_has_ended());
    EXPECT_TRUE(on_stream_end(nullptr, nullptr, 0, nullptr));
    EXPECT_TRUE(music_has_ended());
}

TEST_F(SoundTest, ErrorTextsForCodes)
{
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {{0, "No errors"},
                 {3, "Error initializing output device."},
                 {10, "Unknown file format"},
                 {12, "Not enough memory "},
                 {18, "Required Mediaplayer codec is not installed"},
                 {19, "Unknown error"},
                 {0xffffffffu, "Unknown error"}};
    for (const Case& c : cases) EXPECT_STREQ(sound_error_text(c.code), c.text) << c.code;
}

// ---------------------------------------------------------------------------------------
// Spectrum analysis

TEST_F(SoundTest, SineLandsInItsBinWithItsLevel)
{
    struct Case {
        int bin;
        float reading; // expected in the bin; above 1 the sine is clamped to 1
    } cases[] = {{10, 0.9f}, {100, 0.5f}, {300, 0.25f}, {64, 3.0f}};
    for (const Case& c : cases) {
        std::vector<float> mono =
            make_tones({{bin_frequency(c.bin), level_reading(c.reading), 0.1}}, 1, 44100);
        float magnitudes[SPECTRUM_SIZE];
        compute_spectrum(mono.data() + 1000, SPECTRUM_FLAT_SCALE, magnitudes);
        float expected = std::min(c.reading, 1.0f);
        EXPECT_NEAR(magnitudes[c.bin], expected, 0.01f) << "bin " << c.bin;
        if (c.reading < 1.0f) { // Hann: the neighbours at half, the rest leaks almost nothing
            EXPECT_EQ(peak_bin(magnitudes), c.bin);
            EXPECT_NEAR(magnitudes[c.bin + 1], c.reading * 0.5f, 0.01f);
            float far = 0.0f;
            for (int k = 0; k < SPECTRUM_SIZE; k++)
                if (std::abs(k - c.bin) > 3) far = std::max(far, magnitudes[k]);
            EXPECT_LT(far, 0.005f * c.reading) << "bin " << c.bin;
        }
        for (float m : magnitudes) {
            EXPECT_GE(m, 0.0f);
            EXPECT_LE(m, 1.0f);
        }
    }
}

TEST_F(SoundTest, DecodedFileGivesTheSameSpectrumAsTheSignal)
{
    std::vector<float> stereo =
        make_tones({{bin_frequency(40), level_reading(0.5f), 0.5}}, 2, 44100);
    std::string ogg = encode_ogg(stereo, 2, 44100);
    DecodedAudio audio;
    ASSERT_TRUE(decode_ogg_memory(reinterpret_cast<const unsigned char*>(ogg.data()), ogg.size(),
                                  &audio));
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.rate, 44100);
    EXPECT_EQ(audio.samples.size(), stereo.size());
    std::vector<float> mono(SPECTRUM_WINDOW);
    mix_to_mono(audio.samples.data() + 2 * 8000, 2, SPECTRUM_WINDOW, mono.data());
    float magnitudes[SPECTRUM_SIZE];
    compute_spectrum(mono.data(), SPECTRUM_FLAT_SCALE, magnitudes);
    EXPECT_EQ(peak_bin(magnitudes), 40);
    EXPECT_NEAR(magnitudes[40], 0.5f, 0.03f);
    EXPECT_FALSE(decode_ogg_memory(reinterpret_cast<const unsigned char*>("OggS nonsense"), 13,
                                   &audio));
}

// A signal with every bin of every band sounding, each band at its own level, all of it
// swelling and fading once a second, so the quieter and louder windows differ.
static std::vector<float> band_noise(const float band_level[SPECTRUM_BANDS], float gain,
                                     double seconds)
{
    const int rate = 44100;
    size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> mono(frames, 0.0f);
    uint32_t phase_seed = 12345;
    for (int band = 0; band < SPECTRUM_BANDS; band++)
        for (int k = std::max(1, SPECTRUM_BAND_FIRST_BIN[band]); k < SPECTRUM_BAND_FIRST_BIN[band + 1]; k++) {
            phase_seed = phase_seed * 1103515245u + 12345u;
            double phase = (phase_seed >> 8) * (2.0 * M_PI / 16777216.0);
            double w = 2.0 * M_PI * bin_frequency(k) / rate;
            for (size_t i = 0; i < frames; i++)
                mono[i] += static_cast<float>(band_level[band] * std::sin(w * static_cast<double>(i) + phase));
        }
    for (size_t i = 0; i < frames; i++) {
        double swell = 0.3 + 0.7 * (0.5 + 0.5 * std::sin(2.0 * M_PI * static_cast<double>(i) / rate));
        mono[i] *= static_cast<float>(gain * swell);
    }
    return mono;
}

// The level of a band over many windows of the decoded music, at the scale's quantile for it.
static float band_level_at_quantile(const DecodedMusic& music, int band)
{
    std::vector<float> levels;
    float s[SPECTRUM_SIZE];
    for (int64_t end = SPECTRUM_WINDOW; end < music.frames; end += 997) {
        spectrum_at(music, end, s);
        float sum = 0.0f;
        for (int k = SPECTRUM_BAND_FIRST_BIN[band]; k < SPECTRUM_BAND_FIRST_BIN[band + 1]; k++) sum += s[k];
        levels.push_back(sum);
    }
    std::sort(levels.begin(), levels.end());
    return levels[static_cast<size_t>(SPECTRUM_TARGET_QUANTILE[band] * static_cast<float>(levels.size() - 1))];
}

// Loud or quiet, bass-heavy or bright: each band of any music lights the scenes alike.
TEST_F(SoundTest, StreamScaleBringsEveryBandToItsLevelAtAnyLoudness)
{
    const float bass_heavy[SPECTRUM_BANDS] = {0.01f, 0.004f, 0.002f, 0.001f};
    struct Case {
        const char* name;
        float gain;
    } cases[] = {{"loud", 1.0f}, {"12 dB quieter", 0.25f}};
    SpectrumScale scales[2];
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(cases[c].name);
        std::vector<float> mono = band_noise(bass_heavy, cases[c].gain, 3.0);
        std::string path = file("bands.ogg", encode_ogg(mono, 1, 44100));
        DecodedMusic music;
        ASSERT_TRUE(decode_music_file(path.c_str(), &music));
        scales[c] = music.scale;
        for (int band = 0; band < SPECTRUM_BANDS; band++) {
            EXPECT_GT(music.scale.band_gain[band], SPECTRUM_MIN_GAIN) << band;
            EXPECT_LT(music.scale.band_gain[band], SPECTRUM_MAX_GAIN) << band;
            EXPECT_NEAR(band_level_at_quantile(music, band), SPECTRUM_TARGET_LEVEL[band],
                        0.15f * SPECTRUM_TARGET_LEVEL[band])
                << band;
        }
    }
    for (int band = 0; band < SPECTRUM_BANDS; band++)
        EXPECT_NEAR(scales[1].band_gain[band] / scales[0].band_gain[band], 4.0f, 0.2f) << band;
}

TEST_F(SoundTest, StreamScaleOfSilenceAndOfBrokenBytes)
{
    std::string silent = encode_ogg(std::vector<float>(2 * 44100 * 2, 0.0f), 2, 44100);
    SpectrumScale scale = measure_spectrum_scale(reinterpret_cast<const unsigned char*>(silent.data()),
                                                 silent.size());
    for (float gain : scale.band_gain) EXPECT_FLOAT_EQ(gain, SPECTRUM_MAX_GAIN);
    const char junk[] = "OggS, but nothing a decoder could read";
    scale = measure_spectrum_scale(reinterpret_cast<const unsigned char*>(junk), sizeof junk);
    for (float gain : scale.band_gain) EXPECT_FLOAT_EQ(gain, SPECTRUM_GAIN);
    std::string tiny = encode_ogg(std::vector<float>(100, 0.5f), 1, 44100); // shorter than a window
    scale = measure_spectrum_scale(reinterpret_cast<const unsigned char*>(tiny.data()), tiny.size());
    for (float gain : scale.band_gain) EXPECT_FLOAT_EQ(gain, SPECTRUM_GAIN);
}

// ---------------------------------------------------------------------------------------
// Failure paths

TEST_F(SoundTest, FailedStartsPrintTheirLinesAndLeaveAStillClockAndNoSpectrum)
{
    std::string good = encode_ogg(make_tones({{440.0, 0.5f, 1.0}}, 1, 44100), 1, 44100);
    struct Case {
        const char* name;
        std::string path;
        float version;
        const char* driver;
        const char* output;
    } cases[] = {
        {"old library", file("a.ogg", good), 3.5f, "dummy",
         "Error : You are using the wrong DLL version!  You should be using FMOD 3.60\n"},
        {"no output at all", file("b.ogg", good), 0.0f, "nosuchdriver",
         "Error!\nError initializing output device.\n"},
        {"missing file", dir + "/missing.ogg", 0.0f, "dummy", "Error!\nFile Not Found\n"},
        {"empty file", file("empty.ogg", ""), 0.0f, "dummy", "Error!\nUnknown file format\n"},
        {"not Ogg", file("text.ogg", std::string(5000, 'x')), 0.0f, "dummy",
         "Error!\nUnknown file format\n"},
        {"cut in its headers", file("cut.ogg", good.substr(0, 200)), 0.0f, "dummy",
         "Error!\nUnknown file format\n"},
        {"Ogg but not Vorbis", file("other.ogg", "OggS" + std::string(3000, '\0')), 0.0f,
         "dummy", "Error!\nUnknown file format\n"},
        {"a folder", dir, 0.0f, "dummy", "Error!\nError loading file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fsound_version_override = c.version;
        fsound_fallback_driver = c.driver;
        setenv("SDL_AUDIODRIVER", std::strcmp(c.driver, "dummy") ? c.driver : "dummy", 1);
        EXPECT_EQ(run_start(c.path), c.output);
        EXPECT_EQ(music_bpm, MUSIC_BPM);
        EXPECT_EQ(music_stream, nullptr);
        EXPECT_EQ(music_channel, -1);
        // the library is closed (or was never opened): a stream cannot be opened now
        EXPECT_EQ(FSOUND_Stream_OpenFile(good.data(), FSOUND_LOADMEMORY, int(good.size())),
                  nullptr);
        EXPECT_EQ(FSOUND_GetError(), 2);
        sleep_ms(60); // a clock that moved would show it by now
        EXPECT_EQ(beat_time(), 0.0);
        fsound_spectrum_override = nullptr;
        const float* spectrum = FSOUND_DSP_GetSpectrum();
        ASSERT_NE(spectrum, nullptr);
        EXPECT_TRUE(all_zero(spectrum));
        update_band_levels();
        EXPECT_EQ(bass_level + low_level + mid_level + high_level, 0.0f);
        fsound_version_override = 0.0f;
        fsound_fallback_driver = "dummy";
    }
}

TEST_F(SoundTest, NoSoundDeviceFallsBackToSilentOutputInTime)
{
    std::string path = file("tone.ogg", encode_ogg(make_tones({{bin_frequency(30), 0.5f, 1.0}},
                                                              1, 44100), 1, 44100));
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    EXPECT_EQ(run_start(path), "No sound device: the music plays silently\n");
    ASSERT_NE(music_stream, nullptr);
    EXPECT_EQ(music_channel, 0);
    std::vector<Reading> readings = watch_until_end(1.0);
    EXPECT_TRUE(music_has_ended());
    ASSERT_FALSE(readings.empty());
    EXPECT_NEAR(readings.back().ms, 1000, 60);
}

// An audio backend that crashes or never answers when the default driver is tried (as
// SDL's PulseAudio backend did on a server with no sink) is met in a child process: the
// demo falls back to silent output with its one line and plays in time.
static void crash_now()
{
    std::abort();
}

static void never_answer()
{
    for (;;) pause();
}

TEST_F(SoundTest, DriverThatCrashesOrHangsFallsBackToSilentOutput)
{
    std::string path = file("tone.ogg", encode_ogg(make_tones({{bin_frequency(30), 0.5f, 0.5}},
                                                              1, 44100), 1, 44100));
    struct Case {
        const char* name;
        void (*hook)();
    } cases[] = {{"crashes", crash_now}, {"hangs", never_answer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fsound_probe_hook = c.hook;
        EXPECT_EQ(run_start(path), "No sound device: the music plays silently\n");
        fsound_probe_hook = nullptr;
        ASSERT_NE(music_stream, nullptr);
        EXPECT_EQ(music_channel, 0);
        std::vector<Reading> readings = watch_until_end(0.5);
        EXPECT_TRUE(music_has_ended());
        ASSERT_FALSE(readings.empty());
        EXPECT_NEAR(readings.back().ms, 500, 60);
        stop_music();
    }
}

// ---------------------------------------------------------------------------------------
// Playback: pace, conversion, spectrum of what is heard, end of stream

TEST_F(SoundTest, FilesOfAnyRateAndLayoutPlayAtTheirSpeed)
{
    struct Case {
        const char* name;
        int channels, rate, bin;
    } cases[] = {{"mono 22050 Hz", 1, 22050, 20}, {"stereo 48000 Hz", 2, 48000, 50},
                 {"stereo 44100 Hz", 2, 44100, 93}};
    const double seconds = 2.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("rate.ogg", encode_ogg(make_tones({{bin_frequency(c.bin),
                                                                     level_reading(0.5f),
                                                                     seconds}},
                                                                   c.channels, c.rate),
                                                        c.channels, c.rate));
        // The tone is looked for in its own band: the bands it leaves silent are raised to
        // their gain's cap, where the rate converter's faint images can reach 1 as well. A
        // wrong conversion (48 to 44.1 kHz moves it 9 %) still moves it within the band.
        int band = 0;
        while (c.bin >= SPECTRUM_BAND_FIRST_BIN[band + 1]) band++;
        EXPECT_EQ(run_start(path), "");
        std::vector<Reading> r = watch_until_end(seconds, SPECTRUM_BAND_FIRST_BIN[band],
                                                 SPECTRUM_BAND_FIRST_BIN[band + 1]);
        ASSERT_TRUE(music_has_ended());
        ASSERT_GT(r.size(), 100u);
        // never backwards, never ahead of what the device was given
        for (size_t i = 1; i < r.size(); i++) ASSERT_GE(r[i].ms, r[i - 1].ms) << i;
        for (const Reading& x : r) ASSERT_LE(x.ms, x.handed_ms);
        // the whole file is heard, converted to the same length at the device rate
        int final_ms = FSOUND_Stream_GetTime(music_stream);
        EXPECT_NEAR(final_ms, 2000, 25);
        // real pace over the middle second, within 10 %
        const Reading* a = nullptr;
        const Reading* b = nullptr;
        for (const Reading& x : r) {
            if (!a && x.ms >= 500) a = &x;
            if (!b && x.ms >= 1500) b = &x;
        }
        ASSERT_TRUE(a && b);
        double pace = (b->ms - a->ms) / 1000.0 / (b->wall - a->wall);
        EXPECT_NEAR(pace, 1.0, 0.10);
        // smooth between device callbacks: most readings 3 ms apart differ (a 23 ms
        // staircase would repeat each value about 5 times)
        int distinct = 0, mid = 0;
        for (size_t i = 1; i < r.size(); i++) {
            if (r[i].ms < 300 || r[i].ms > 1700) continue;
            mid++;
            if (r[i].ms != r[i - 1].ms) distinct++;
        }
        EXPECT_GT(distinct * 2, mid);
        // the tone lands in its bin at the device rate, at the level the stream's own scale
        // gives it: a wrong conversion would move it
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(read_file_bytes(path.c_str(), &bytes));
        SpectrumScale scale = measure_spectrum_scale(bytes.data(), bytes.size());
        float level = std::min(1.0f, 0.5f * scale.band_gain[band] / SPECTRUM_GAIN);
        for (const Reading& x : r) {
            if (x.ms < 100 || x.ms > 1900) continue;
            EXPECT_EQ(x.peak, c.bin) << x.ms << " ms";
            EXPECT_NEAR(x.peak_level, level, 0.08f) << x.ms << " ms";
        }
        // after the end: time holds, the spectrum is silent
        EXPECT_TRUE(all_zero(FSOUND_DSP_GetSpectrum()));
        sleep_ms(50);
        EXPECT_EQ(FSOUND_Stream_GetTime(music_stream), final_ms);
        stop_music();
    }
}

TEST_F(SoundTest, SpectrumFollowsWhatIsHeardNotWhatIsDecoded)
{
    // one tone for a second, another after it: the layer decodes well ahead of the switch
    std::string path = file("switch.ogg",
                            encode_ogg(make_tones({{bin_frequency(20), level_reading(0.5f), 1.0},
                                                   {bin_frequency(120), level_reading(0.5f), 1.0}},
                                                  2, 44100),
                                       2, 44100));
    EXPECT_EQ(run_start(path), "");
    // Bands this file leaves silent for a second sit at their gain's cap, where the codec's
    // smear of the switch (half a 2048-sample block each side) can reach 1: the readings
    // start once the 23 ms window is past it, and the tones are looked for below the high
    // band, which stays silent throughout.
    std::vector<Reading> r = watch_until_end(2.0, 0, SPECTRUM_BAND_FIRST_BIN[3]);
    ASSERT_TRUE(music_has_ended());
    int before = 0, after = 0;
    for (const Reading& x : r) {
        if (x.ms > 100 && x.ms < 960) {
            EXPECT_EQ(x.peak, 20) << x.ms << " ms";
            before++;
        }
        if (x.ms > 1050 && x.ms < 1900) {
            EXPECT_EQ(x.peak, 120) << x.ms << " ms";
            after++;
        }
    }
    EXPECT_GT(before, 50);
    EXPECT_GT(after, 50);
}

static std::atomic<int> end_calls{0};
static std::atomic<bool> end_buff_null{false};
static char end_thread_name[32];

static signed char record_end(FSOUND_STREAM*, void* buff, int, void*)
{
    end_buff_null = buff == nullptr;
    pthread_getname_np(pthread_self(), end_thread_name, sizeof end_thread_name);
    end_calls++;
    return 1;
}

TEST_F(SoundTest, EndIsSignalledOnceOnTheLayersThreadAfterTheLastSampleIsHeard)
{
    std::string ogg = encode_ogg(make_tones({{440.0, 0.5f, 0.5}}, 2, 44100), 2, 44100);
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(ogg.data(), FSOUND_LOADMEMORY, int(ogg.size()));
    ASSERT_NE(stream, nullptr);
    end_calls = 0;
    FSOUND_Stream_SetEndCallback(stream, record_end, nullptr);
    int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
    EXPECT_EQ(channel, 0);
    sleep_ms(100);
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0); // paused: nothing heard
    FSOUND_SetPaused(channel, 0);
    int last_ms = 0;
    double give_up = wall_seconds() + 3.0;
    while (end_calls == 0 && wall_seconds() < give_up) {
        last_ms = FSOUND_Stream_GetTime(stream);
        sleep_ms(1);
    }
    ASSERT_EQ(end_calls, 1);
    EXPECT_TRUE(end_buff_null);
    EXPECT_STREQ(end_thread_name, "fsound stream");
    EXPECT_GE(last_ms, 480); // the whole half second was heard before the end came
    EXPECT_EQ(FSOUND_Stream_GetTime(stream), 500);
    sleep_ms(100);
    EXPECT_EQ(end_calls, 1);
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
}

TEST_F(SoundTest, StreamBrokenMidwayEndsLikeTheEndOfTheMusic)
{
    std::string ogg = encode_ogg(make_tones({{440.0, 0.5f, 4.0}}, 2, 44100), 2, 44100);
    std::string path = file("broken.ogg", ogg.substr(0, ogg.size() * 2 / 3)); // mid-page
    EXPECT_EQ(run_start(path), "");
    ASSERT_NE(music_stream, nullptr);
    watch_until_end(4.0);
    EXPECT_TRUE(music_has_ended());
    int heard = FSOUND_Stream_GetTime(music_stream);
    EXPECT_GT(heard, 200);
    EXPECT_LT(heard, 3500);
}
