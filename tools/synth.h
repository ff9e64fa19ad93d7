// Small offline synthesiser for make_music: oscillators, filters, buses, reverb and limiter.
// Everything is deterministic: noise comes from explicitly seeded generators, nothing reads a clock.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <vector>

constexpr int SAMPLE_RATE = 44100;          // frames per second
constexpr float PI_F = 3.14159265358979f;

// A stereo mix bus of float samples in [-1, 1] at SAMPLE_RATE.
struct Bus {
    std::vector<float> left;
    std::vector<float> right;
};

// xorshift32 state; never 0.
struct Noise {
    uint32_t state;
};

// Topology-preserving state-variable filter (stable under fast cutoff changes).
struct Svf {
    float g, k, a1, a2, a3;  // coefficients, from set_svf
    float ic1, ic2;          // integrator states
};

struct SvfOut {
    float low, band, high;
};

// Band-limited sawtooth (polyBLEP); phase in cycles [0, 1).
struct Saw {
    float phase;
};

// Freeverb-style stereo reverb: parallel combs then series all-passes per channel.
struct Reverb {
    std::vector<float> comb_buf[2][6];
    int comb_pos[2][6];
    float comb_store[2][6];
    std::vector<float> allpass_buf[2][3];
    int allpass_pos[2][3];
    float feedback, damp;
};

Bus make_bus(int frames);
void add_bus(Bus &into, const Bus &from, float gain);

float midi_hz(float note);               // 69 = A 440 Hz

void set_svf(Svf &f, float cutoff_hz, float resonance);  // resonance 0 (none) .. ~0.97

void pan_gains(float pan, float &gain_left, float &gain_right);  // pan -1 (left) .. 1 (right), equal power

void init_reverb(Reverb &rv, float room, float damp);
void run_reverb(Reverb &rv, const Bus &in, Bus &out, float wet);  // adds the wet signal to out

// Feed-forward compressor on the louder channel's peak envelope: above threshold (linear), the
// level rises by 1/ratio; attack and release of the envelope in milliseconds.
void compress_bus(Bus &bus, float threshold, float ratio, float attack_ms, float release_ms);

// 12 dB/octave high-pass on both channels, twice (24 dB/octave): takes out DC and rumble.
void high_pass_bus(Bus &bus, float hz);

// Mid/side: the side signal high-passed at hz (24 dB/octave), so everything below is mono.
void mono_below(Bus &bus, float hz);

// Look-ahead peak limiter: scales the bus so that no sample, nor the wave between samples (4x
// oversampled), exceeds ceiling, with a smooth gain curve (hold over the look-ahead window,
// box-averaged, slow release).
void limit_bus(Bus &bus, float ceiling, float release_ms);

// ---- per-sample helpers, inline because every voice calls them each frame ----

// uniform in [-1, 1)
inline float noise_next(Noise &n)
{
    uint32_t x = n.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    n.state = x;
    return static_cast<float>(x >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

inline SvfOut run_svf(Svf &f, float x)
{
    float v3 = x - f.ic2;
    float v1 = f.a1 * f.ic1 + f.a2 * v3;
    float v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
    // the offset flushes states that decay towards denormals (which are slow on x86)
    f.ic1 = (2.0f * v1 - f.ic1) + 1e-20f - 1e-20f;
    f.ic2 = (2.0f * v2 - f.ic2) + 1e-20f - 1e-20f;
    SvfOut out;
    out.low = v2;
    out.band = v1;
    out.high = x - f.k * v1 - v2;
    return out;
}

// one sample, advances the phase
inline float saw_next(Saw &s, float hz)
{
    float dt = hz / SAMPLE_RATE;
    float t = s.phase;
    float v = 2.0f * t - 1.0f;
    if (t < dt) {
        float x = t / dt;
        v -= x + x - x * x - 1.0f;
    } else if (t > 1.0f - dt) {
        float x = (t - 1.0f) / dt;
        v -= x * x + x + x + 1.0f;
    }
    s.phase += dt;
    if (s.phase >= 1.0f)
        s.phase -= 1.0f;
    return v;
}

// adds value at frame with per-channel gains; frames outside the bus are dropped
inline void mix_at(Bus &bus, int frame, float value, float gain_left, float gain_right)
{
    if (frame < 0 || static_cast<size_t>(frame) >= bus.left.size())
        return;
    bus.left[static_cast<size_t>(frame)] += value * gain_left;
    bus.right[static_cast<size_t>(frame)] += value * gain_right;
}
