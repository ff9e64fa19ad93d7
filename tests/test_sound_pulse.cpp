// The sound layer on a real PulseAudio server (a private one with a null sink, started by
// tests/sound_pulse.sh, which sets PULSE_SERVER and SINK): the output is the server's, the
// clock follows what the server says is heard, holds while the server holds, and the end
// of the music still comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound.h"
#include "test_sound_ogg.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Helpers

static void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One reading of the clock while the music plays.
struct Reading {
    int ms;
    int handed_ms; // music handed to the server, read just after ms
};

static Reading read_clock()
{
    Reading r;
    r.ms = FSOUND_Stream_GetTime(music_stream);
    r.handed_ms = fsound_handed_ms();
    return r;
}

// The output of a shell command (pactl), "" if it fails.
static std::string command_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The latency the server reports for the one stream playing, buffer plus sink, in ms;
// -1 if it reports none.
static double server_latency_ms()
{
    std::string out = command_output("pactl list sink-inputs");
    double total = 0.0;
    int found = 0;
    for (const char* key : {"Buffer Latency: ", "Sink Latency: "}) {
        size_t at = out.find(key);
        if (at == std::string::npos) continue;
        total += std::atof(out.c_str() + at + std::strlen(key)) / 1000.0;
        found++;
    }
    return found == 2 ? total : -1.0;
}

static std::string sink()
{
    const char* name = std::getenv("SINK");
    return name ? name : "nul";
}

struct PulseTest : testing::Test {
    std::string dir = make_temp_dir("tiva_pulse");

    void SetUp() override
    {
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run through tests/sound_pulse.sh";
        unsetenv("SDL_AUDIODRIVER"); // an SDL driver named would be taken instead
        unsetenv("PULSE_LATENCY_MSEC");
    }
    void TearDown() override
    {
        stop_music();
        unsetenv("PULSE_LATENCY_MSEC");
        command_output("pactl suspend-sink " + sink() + " 0");
    }
    // Starts a tone of the given length; false if it printed anything.
    bool start_tone(double seconds)
    {
        std::string path = dir + "/tone.ogg";
        EXPECT_TRUE(write_file(path, encode_ogg(make_tones({{bin_frequency(40), 0.3f, seconds}},
                                                           2, 44100),
                                                2, 44100)));
        begin_capture(1);
        start_music(path.c_str(), MUSIC_BPM);
        return end_capture(1).empty();
    }
};

// ---------------------------------------------------------------------------------------
// Tests

TEST_F(PulseTest, PlaysThroughTheServerToTheEndNeverBackwardsNorAheadOfWhatItHanded)
{
    ASSERT_TRUE(start_tone(2.0));
    EXPECT_STREQ(fsound_output_name(), "PulseAudio");
    std::vector<Reading> r;
    double give_up = wall_seconds() + 60.0; // only a broken end gets here
    while (!music_has_ended() && wall_seconds() < give_up) {
        r.push_back(read_clock());
        sleep_ms(3);
    }
    ASSERT_TRUE(music_has_ended());
    ASSERT_GT(r.size(), 20u);
    for (size_t i = 1; i < r.size(); i++) ASSERT_GE(r[i].ms, r[i - 1].ms) << i;
    for (const Reading& x : r) ASSERT_LE(x.ms, x.handed_ms);
    // the whole file was heard, and the clock stops there
    EXPECT_NEAR(FSOUND_Stream_GetTime(music_stream), 2000, 25);
    sleep_ms(200);
    EXPECT_NEAR(FSOUND_Stream_GetTime(music_stream), 2000, 25);
}

// The server is asked to hold 200 ms: the position heard is that far behind what the layer
// has handed over, as the server reports it, where SDL's output counted one period.
TEST_F(PulseTest, PositionIsBehindWhatWasHandedByWhatTheServerHolds)
{
    setenv("PULSE_LATENCY_MSEC", "200", 1); // libpulse asks the server for this
    ASSERT_TRUE(start_tone(4.0));
    ASSERT_STREQ(fsound_output_name(), "PulseAudio");
    while (FSOUND_Stream_GetTime(music_stream) < 500 && !music_has_ended()) sleep_ms(10);
    // pactl's figure is what the server holds at that instant, anywhere on the saw (one
    // reading on a busy machine gave 40 ms of 200): the highest of a reading every 250 ms
    double reported = -1.0;
    double next_report = 0.0;
    std::vector<int> lags;
    while (FSOUND_Stream_GetTime(music_stream) < 2500 && !music_has_ended()) {
        if (wall_seconds() >= next_report) {
            reported = std::max(reported, server_latency_ms());
            next_report = wall_seconds() + 0.25;
        }
        Reading x = read_clock();
        lags.push_back(x.handed_ms - x.ms);
        sleep_ms(5);
    }
    ASSERT_GT(lags.size(), 20u);
    std::sort(lags.begin(), lags.end());
    // The server's buffer is topped up in steps of a quarter of it, so the lag saws below
    // what it holds; on a busy machine the server's timing, interpolated between its
    // updates, can also run up to what was handed for a while. The top of the saw is what
    // the server holds: with one device period counted instead, it would stay near 23 ms.
    int top = lags[lags.size() * 9 / 10];
    ASSERT_GT(reported, 0.0) << "pactl list sink-inputs reported no latency";
    EXPECT_GT(reported, 100.0);
    EXPECT_NEAR(top, reported, 80.0) << "the server reports " << reported << " ms";
}

// Frames that take 100 ms to reach the screen: the clock reads that far ahead of the sound
// heard, and never further.
TEST_F(PulseTest, FramesShownLateReadTheClockAheadByTheirDelay)
{
    setenv("PULSE_LATENCY_MSEC", "200", 1);
    ASSERT_TRUE(start_tone(4.0));
    ASSERT_STREQ(fsound_output_name(), "PulseAudio");
    double reported = -1.0;
    double next_report = 0.0;
    std::vector<Reading> r;
    // the look-ahead follows at a tenth of the time passing: 100 ms within 1 s
    double measure_from = wall_seconds() + 1.2;
    while (FSOUND_Stream_GetTime(music_stream) < 3500 && !music_has_ended()) {
        fsound_frame_shown(100.0);
        if (wall_seconds() >= next_report) {
            reported = std::max(reported, server_latency_ms());
            next_report = wall_seconds() + 0.25;
        }
        if (wall_seconds() >= measure_from) r.push_back(read_clock());
        sleep_ms(5);
    }
    ASSERT_GT(r.size(), 20u);
    std::vector<int> lags;
    for (size_t i = 0; i < r.size(); i++) {
        if (i > 0) {
            ASSERT_GE(r[i].ms, r[i - 1].ms) << i;
        }
        ASSERT_LE(r[i].ms, r[i].handed_ms + 100) << i;
        lags.push_back(r[i].handed_ms - r[i].ms);
    }
    std::sort(lags.begin(), lags.end());
    int top = lags[lags.size() * 9 / 10];
    ASSERT_GT(reported, 100.0) << "pactl list sink-inputs reported no latency";
    // read at the sound heard, the top of the saw would be what the server holds
    EXPECT_LT(top, reported - 50.0) << "the server reports " << reported << " ms";
}

// A suspended sink plays nothing: the position holds, and runs on when the sink does.
TEST_F(PulseTest, ClockHoldsWhileTheServerHoldsTheSink)
{
    ASSERT_TRUE(start_tone(3.0));
    ASSERT_STREQ(fsound_output_name(), "PulseAudio");
    while (FSOUND_Stream_GetTime(music_stream) < 300 && !music_has_ended()) sleep_ms(10);
    command_output("pactl suspend-sink " + sink() + " 1");
    int held_from = FSOUND_Stream_GetTime(music_stream);
    sleep_ms(1500);
    int held_to = FSOUND_Stream_GetTime(music_stream);
    EXPECT_FALSE(music_has_ended());
    // at most what was handed before the suspension takes effect, far from 1500 ms
    EXPECT_LT(held_to - held_from, 400) << "from " << held_from << " ms";
    command_output("pactl suspend-sink " + sink() + " 0");
    double give_up = wall_seconds() + 60.0;
    while (!music_has_ended() && wall_seconds() < give_up) sleep_ms(10);
    EXPECT_TRUE(music_has_ended());
    EXPECT_NEAR(FSOUND_Stream_GetTime(music_stream), 3000, 25);
}
