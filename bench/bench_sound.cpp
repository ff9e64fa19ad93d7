// bench_sound [SECONDS]: plays a music-like Ogg file of SECONDS (60) through the sound layer
// (SDL's dummy output, unless SDL_AUDIODRIVER names another driver or PULSE_SERVER a sound
// server, which the layer then plays to) while reading the position and
// the spectrum 200 times a second, as a fast frame loop would. Prints:
//   the CPU share of one core used by the whole process while playing, next to the CPU
//   decoding the same file alone takes, per second of music;
//   the step error of the position from one read to the next against the monotonic clock,
//   for the layer's smoothed position and for the raw frames handed to the device;
//   the offset between the position and the frames handed to the device.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "sound/fsound.h"
#include "scaffold.h"
#include "sound/ogg_memory.h"
#include "sound/spectrum.h"
#include "test_sound_ogg.h"

static double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Chords that change every half second over a little noise: enough detail to keep the
// decoder as busy as real music.
static std::vector<float> music_like(double seconds)
{
    const int rate = 44100;
    long frames = std::lround(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    unsigned noise = 1;
    for (long i = 0; i < frames; i++) {
        double t = static_cast<double>(i) / rate;
        int chord = static_cast<int>(t * 2.0) % 4;
        double root = 110.0 * std::pow(2.0, chord * 5 / 12.0);
        double v = 0.2 * std::sin(2 * M_PI * root * t) + 0.15 * std::sin(2 * M_PI * root * 1.5 * t) +
                   0.1 * std::sin(2 * M_PI * root * 4.0 * t) * std::exp(-std::fmod(t, 0.5) * 8.0);
        noise = noise * 1664525u + 1013904223u;
        double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
        samples[static_cast<size_t>(i) * 2] = static_cast<float>(v + n);
        samples[static_cast<size_t>(i) * 2 + 1] = static_cast<float>(v - n);
    }
    return samples;
}

// Absolute step errors: their mean and max, and the signed extremes.
struct StepStats {
    double sum = 0.0, max = 0.0, lowest = 0.0, highest = 0.0;
    long count = 0;
};

static void add_step(StepStats* s, double error)
{
    s->sum += std::fabs(error);
    s->max = std::max(s->max, std::fabs(error));
    s->lowest = std::min(s->lowest, error);
    s->highest = std::max(s->highest, error);
    s->count++;
}

static double mean(double sum, long count)
{
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// What playing is measured against: decoding the whole file, the spectra alone, and the
// per-stream scale measured at open.
struct Baselines {
    double decode_cpu = 0, fft_cpu = 0, scale_cpu = 0; // CPU seconds
    long analyses = 0;                                  // spectra computed
    SpectrumScale scale = SPECTRUM_FLAT_SCALE;
};

// While the music plays: CPU and wall time, and the position clock read about every 5 ms.
struct PlayWatch {
    double play_wall = 0, play_cpu = 0;
    StepStats smooth, staircase;
    double offset_sum = 0.0, offset_max = 0.0;
    long offset_count = 0, backwards = 0, repeats = 0, ahead = 0;
    float sink = 0.0f; // a spectrum bin summed, so reading it is not optimised away
    const char* output = ""; // the output the layer played through
};

static Baselines measure_baselines(const std::string& ogg, double seconds)
{
    Baselines b;
    double cpu0 = cpu_seconds();
    DecodedAudio audio;
    decode_ogg_memory(reinterpret_cast<const unsigned char*>(ogg.data()), ogg.size(), &audio);
    b.decode_cpu = cpu_seconds() - cpu0;

    // 200 spectrum computations a second of music, alone
    std::vector<float> mono(SPECTRUM_WINDOW, 0.25f);
    float magnitudes[SPECTRUM_SIZE];
    cpu0 = cpu_seconds();
    b.analyses = std::lround(seconds * 200);
    for (long i = 0; i < b.analyses; i++) compute_spectrum(mono.data(), SPECTRUM_FLAT_SCALE, magnitudes);
    b.fft_cpu = cpu_seconds() - cpu0;

    // the per-stream scale measured when the stream opens: a sample of windows, by seeking
    cpu0 = cpu_seconds();
    b.scale = measure_spectrum_scale(reinterpret_cast<const unsigned char*>(ogg.data()), ogg.size());
    b.scale_cpu = cpu_seconds() - cpu0;
    return b;
}

// Plays the file through the sound layer and watches its clock; false if it cannot start.
static bool play_and_watch(const std::string& ogg, double seconds, PlayWatch* w)
{
    if (!FSOUND_Init(44100, 32, 0)) {
        std::printf("FSOUND_Init failed: error %d\n", FSOUND_GetError());
        return false;
    }
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(ogg.data(), FSOUND_LOADMEMORY,
                                                   static_cast<int>(ogg.size()));
    FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
    int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
    FSOUND_SetPaused(channel, 0);
    w->output = fsound_output_name();

    double start_wall = wall_seconds();
    double cpu0 = cpu_seconds();
    double last_wall = 0.0;
    int last_ms = -1, last_handed = -1;
    double end_wall = start_wall + seconds + 2.0;
    while (wall_seconds() < end_wall) {
        int ms = FSOUND_Stream_GetTime(stream);
        int handed = fsound_handed_ms();
        double now = wall_seconds();
        w->sink += FSOUND_DSP_GetSpectrum()[10];
        bool playing_middle = ms > 1000 && ms < (seconds - 1.0) * 1000.0;
        if (last_ms >= 0 && playing_middle) {
            double wall_step_ms = (now - last_wall) * 1000.0;
            add_step(&w->smooth, (ms - last_ms) - wall_step_ms);
            add_step(&w->staircase, (handed - last_handed) - wall_step_ms);
            if (ms < last_ms) w->backwards++;
            if (ms == last_ms) w->repeats++;
            double offset = handed - ms;
            if (offset < 0) w->ahead++;
            w->offset_sum += offset;
            w->offset_max = std::max(w->offset_max, offset);
            w->offset_count++;
        }
        last_ms = ms;
        last_handed = handed;
        last_wall = now;
        if (ms >= seconds * 1000.0 - 1.0) break;
        std::this_thread::sleep_for(std::chrono::microseconds(5000));
    }
    w->play_wall = wall_seconds() - start_wall;
    w->play_cpu = cpu_seconds() - cpu0;
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
    return true;
}

static void print_figures(double seconds, const Baselines& b, const PlayWatch& w)
{
    std::printf("\nCPU, as a share of one core over the music's length (%.1f s played in %.2f s):\n",
                seconds, w.play_wall);
    std::printf("  whole process while playing + 200 spectra/s : %6.2f %%  (%.3f s)\n",
                100.0 * w.play_cpu / w.play_wall, w.play_cpu);
    std::printf("  decoding the file alone                     : %6.2f %%  (%.3f s, %.0fx real time)\n",
                100.0 * b.decode_cpu / seconds, b.decode_cpu, seconds / b.decode_cpu);
    std::printf("  %ld spectra alone                         : %6.2f %%  (%.3f s)\n", b.analyses,
                100.0 * b.fft_cpu / seconds, b.fft_cpu);
    std::printf("  playing / (decoding + spectra alone)        : %6.2fx\n",
                w.play_cpu / (b.decode_cpu + b.fft_cpu));
    std::printf("\nStream scale measured at open (%d windows): %.1f ms, %.3fx decoding the whole file "
                "(gains %.4g %.4g %.4g %.4g)\n",
                SPECTRUM_SCALE_WINDOWS, b.scale_cpu * 1000.0, b.scale_cpu / b.decode_cpu,
                static_cast<double>(b.scale.band_gain[0]), static_cast<double>(b.scale.band_gain[1]),
                static_cast<double>(b.scale.band_gain[2]), static_cast<double>(b.scale.band_gain[3]));
    std::printf("\nPosition clock (%s output), %ld reads about 5 ms apart while playing:\n",
                w.output, w.smooth.count);
    std::printf("  step error vs monotonic clock, smoothed     : mean %.2f ms, max %.2f ms "
                "(from %+.2f to %+.2f)\n",
                mean(w.smooth.sum, w.smooth.count), w.smooth.max, w.smooth.lowest, w.smooth.highest);
    std::printf("  step error vs monotonic clock, frames handed: mean %.2f ms, max %.2f ms "
                "(from %+.2f to %+.2f)\n",
                mean(w.staircase.sum, w.staircase.count), w.staircase.max, w.staircase.lowest,
                w.staircase.highest);
    std::printf("  reads equal to the previous one             : %ld (%.1f %%); backwards: %ld\n",
                w.repeats, 100.0 * mean(static_cast<double>(w.repeats), w.smooth.count), w.backwards);
    std::printf("  frames handed minus position                : mean %.2f ms, max %.2f ms; "
                "position ahead: %ld\n",
                mean(w.offset_sum, w.offset_count), w.offset_max, w.ahead);
    std::printf("(spectrum checksum %.3f)\n", static_cast<double>(w.sink));
}

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (!std::getenv("PULSE_SERVER")) setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::printf("encoding %.0f s of stereo 44100 Hz music...\n", seconds);
    std::string ogg = encode_ogg(music_like(seconds), 2, 44100);
    std::printf("file: %zu bytes\n", ogg.size());

    Baselines baselines = measure_baselines(ogg, seconds);
    PlayWatch watch;
    if (!play_and_watch(ogg, seconds, &watch)) return 1;
    print_figures(seconds, baselines, watch);
    return 0;
}
