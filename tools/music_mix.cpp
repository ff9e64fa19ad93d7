// The demo's drum-and-bass soundtrack ("wobunmix"), synthesised as a float mix at 174 beats per
// minute, 44.1 kHz stereo; make_music encodes it. Same samples every run.
//
// Timeline in 16-beat blocks (about 5.517 s): intro 0-4 (pads, glass bells, filtered break, riser),
// drop 4-8, second theme 8-10, breakdown 10-12, second drop 12-16, rolling section 16-17,
// outro 17-18.5 (final hit, pads and echoes ringing out, fade). Key F minor.
#include "tools/music_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// ---- musical material -----------------------------------------------------------------

struct Chord {
    int notes[5];  // pad voicing, MIDI
    int root;      // bass note, MIDI (F1 = 29)
};

// progression A: Fm9 - Dbmaj9 - Bbm9 - C7b9
static const Chord PROG_A[4] = {
    {{53, 56, 60, 63, 67}, 29},
    {{49, 53, 56, 60, 63}, 37},
    {{46, 49, 53, 56, 60}, 34},
    {{48, 52, 55, 58, 61}, 36},
};
// progression B: Dbmaj9 - Ebadd9 - Cm7(11) - Fm9
static const Chord PROG_B[4] = {
    {{49, 53, 56, 60, 63}, 37},
    {{51, 55, 58, 63, 65}, 39},
    {{48, 51, 55, 58, 65}, 36},
    {{53, 56, 60, 63, 67}, 29},
};

struct BassNote {
    int step;    // 16th within the bar
    int length;  // in 16ths
    int offset;  // semitones above the chord's root
};

static const BassNote RIFF_DROP[] = {{0, 6, 0}, {7, 3, 0}, {10, 4, 0}, {14, 2, 7}};
static const BassNote RIFF_ROLL[] = {{0, 3, 0}, {3, 3, 0}, {6, 2, 12}, {8, 4, 0}, {12, 2, 7}, {14, 2, 12}};
static const BassNote RIFF_HOLD[] = {{0, 16, 0}};

// ---- song state (written by the sequencer, read by the mixdown) -------------------------

struct BassEvent {
    int start, end;  // frames
    float note;      // MIDI
    float reese;     // 0 = pure sub, 1 = full reese layer
    float level;     // 0 .. 1
};

static int song_frames;
static Bus drums_bus;        // the break after the intro, dry
static Bus intro_drums_bus;  // the intro's break, low-passed by a rising cutoff at mixdown
static Bus music_bus;        // pads, stabs, plucks
static Bus send_bus;         // reverb input
static std::vector<int> kick_frames;
static std::vector<BassEvent> bass_events;

// ---- voicing (where each part sits in the spectrum) -------------------------------------

constexpr float SNARE_CRACK_HZ = 2300.0f;  // noise crack: 900 Hz .. here, 24 dB/octave above
constexpr float SNARE_CRACK = 4.5f;
constexpr float SNARE_AIR_HZ = 7000.0f;    // airy top: 24 dB/octave below
constexpr float SNARE_AIR = 0.6f;
constexpr float REESE_CUTOFF_LOW = 400.0f;   // the reese's low-pass wobbles from here ...
constexpr float REESE_CUTOFF_SWEEP = 2100.0f; // ... up by this much, into the 1-2.5 kHz growl
constexpr float REESE_LEVEL = 0.45f;
constexpr float DROP_PAD_CUTOFF = 2600.0f; // pads open into the 1-2.5 kHz band under the beat
constexpr float STAB_LEVEL = 0.13f;
constexpr float BELL_LEVEL = 0.055f;
constexpr int BELL_LOWEST = 101;  // F7, 2.8 kHz
constexpr int BELL_HIGHEST = 112; // E8, 5.3 kHz

// ---- helpers --------------------------------------------------------------------------

int frame_at(double step)
{
    return static_cast<int>(std::llround(step * FRAMES_PER_STEP));
}

static uint32_t seed_for(int frame, uint32_t salt)
{
    uint32_t h = static_cast<uint32_t>(frame) * 2654435761u ^ salt * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h ? h : 1u;
}

static float decay(float t, float seconds)
{
    return std::exp(-t / seconds);
}

// smooth fade over the last quarter of a hit so no hit ends on a step
static float tail_fade(int i, int len)
{
    float x = static_cast<float>(i) / static_cast<float>(len);
    return x < 0.75f ? 1.0f : 1.0f - (x - 0.75f) * 4.0f;
}

// ---- drums ----------------------------------------------------------------------------

static void add_kick(Bus &bus, int at, float vel)
{
    const int len = SAMPLE_RATE * 2 / 5;
    Noise n{seed_for(at, 1)};
    Svf click{};
    set_svf(click, 2500.0f, 0.0f);
    double phase = 0.0;
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float hz = 47.0f + 140.0f * decay(t, 0.028f) + 260.0f * decay(t, 0.004f);
        phase += hz / SAMPLE_RATE;
        float body = std::sin(2.0f * PI_F * static_cast<float>(phase - std::floor(phase)));
        body *= decay(t, 0.20f) * std::min(1.0f, t / 0.0006f);
        float snap = run_svf(click, noise_next(n)).high * decay(t, 0.0025f) * 0.6f;
        float v = std::tanh(1.8f * (body + snap)) * 0.85f * vel * tail_fade(i, len);
        mix_at(bus, at + i, v, 1.0f, 1.0f);
    }
    kick_frames.push_back(at);
}

// Snare: pitched body, a noise crack voiced around 1-2.5 kHz and a separate airy top above
// 7 kHz; the 3-5 kHz region in between is kept thin so the backbeat is not harsh.
static void add_snare(Bus &bus, int at, float vel, float send)
{
    const int len = SAMPLE_RATE * 7 / 20;
    Noise common{seed_for(at, 2)}, side_l{seed_for(at, 3)}, side_r{seed_for(at, 4)};
    Svf hp_l{}, hp_r{}, lp_l[2] = {}, lp_r[2] = {}, top_l[2] = {}, top_r[2] = {};
    set_svf(hp_l, 900.0f, 0.1f);
    set_svf(hp_r, 900.0f, 0.1f);
    for (int k = 0; k < 2; k++) {
        set_svf(lp_l[k], SNARE_CRACK_HZ, 0.15f);
        set_svf(lp_r[k], SNARE_CRACK_HZ, 0.15f);
        set_svf(top_l[k], SNARE_AIR_HZ, 0.0f);
        set_svf(top_r[k], SNARE_AIR_HZ, 0.0f);
    }
    double ph1 = 0.0, ph2 = 0.0;
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        ph1 += (180.0f + 90.0f * decay(t, 0.008f)) / SAMPLE_RATE;
        ph2 += 335.0f / SAMPLE_RATE;
        float tone = std::sin(2.0f * PI_F * static_cast<float>(ph1 - std::floor(ph1))) * decay(t, 0.05f) * 0.7f +
                     std::sin(2.0f * PI_F * static_cast<float>(ph2 - std::floor(ph2))) * decay(t, 0.03f) * 0.3f;
        float env = (decay(t, 0.065f) * 0.85f + decay(t, 0.2f) * 0.18f) * std::min(1.0f, t / 0.0005f);
        float c = noise_next(common);
        float src_l = 0.8f * c + 0.2f * noise_next(side_l);
        float src_r = 0.8f * c + 0.2f * noise_next(side_r);
        float crack_l = run_svf(lp_l[1], run_svf(lp_l[0], run_svf(hp_l, src_l).high).low).low;
        float crack_r = run_svf(lp_r[1], run_svf(lp_r[0], run_svf(hp_r, src_r).high).low).low;
        float air_l = run_svf(top_l[1], run_svf(top_l[0], src_l).high).high;
        float air_r = run_svf(top_r[1], run_svf(top_r[0], src_r).high).high;
        float nl = crack_l * SNARE_CRACK + air_l * SNARE_AIR;
        float nr = crack_r * SNARE_CRACK + air_r * SNARE_AIR;
        float fade = vel * 0.75f * tail_fade(i, len);
        float body = std::tanh(1.4f * tone);
        float l = (body + nl * env) * fade;
        float r = (body + nr * env) * fade;
        if (at + i < 0 || at + i >= song_frames)
            continue;
        bus.left[static_cast<size_t>(at + i)] += l;
        bus.right[static_cast<size_t>(at + i)] += r;
        send_bus.left[static_cast<size_t>(at + i)] += l * send;
        send_bus.right[static_cast<size_t>(at + i)] += r * send;
    }
}

// metallic noise of six detuned square waves, as in analogue drum machines
static float metal_next(double *phases, const float *hz)
{
    float s = 0.0f;
    for (int k = 0; k < 6; k++) {
        phases[k] += hz[k] / SAMPLE_RATE;
        phases[k] -= std::floor(phases[k]);
        s += phases[k] < 0.5 ? 1.0f : -1.0f;
    }
    return s / 6.0f;
}

static const float METAL_HZ[6] = {349.0f, 517.5f, 628.3f, 888.6f, 918.0f, 1360.0f};

static void add_hat(Bus &bus, int at, float vel, float seconds, float pan)
{
    const int len = std::min(static_cast<int>(seconds * 6.0f * SAMPLE_RATE), SAMPLE_RATE);
    Noise n{seed_for(at, 5)};
    Svf hp{};
    set_svf(hp, 7500.0f, 0.25f);
    double phases[6] = {0.0, 0.13, 0.27, 0.41, 0.59, 0.77};
    float gl, gr;
    pan_gains(pan, gl, gr);
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float src = noise_next(n) * 0.65f + metal_next(phases, METAL_HZ) * 0.5f;
        float v = run_svf(hp, src).high * decay(t, seconds) * std::min(1.0f, t / 0.0004f);
        mix_at(bus, at + i, v * vel * 0.5f * tail_fade(i, len), gl, gr);
    }
}

static void add_shaker(Bus &bus, int at, float vel, float pan)
{
    const int len = SAMPLE_RATE / 8;
    Noise n{seed_for(at, 6)};
    Svf bp{};
    set_svf(bp, 9000.0f, 0.35f);
    float gl, gr;
    pan_gains(pan, gl, gr);
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float env = std::min(1.0f, t / 0.006f) * decay(t, 0.035f);
        float v = run_svf(bp, noise_next(n)).band * env;
        mix_at(bus, at + i, v * vel * 0.55f * tail_fade(i, len), gl, gr);
    }
}

static void add_ride(Bus &bus, int at, float vel, float pan)
{
    const int len = SAMPLE_RATE * 3 / 4;
    Noise n{seed_for(at, 7)};
    Svf bp{};
    set_svf(bp, 6500.0f, 0.5f);
    double phases[6] = {0.0, 0.21, 0.33, 0.47, 0.61, 0.89};
    static const float ride_hz[6] = {603.0f, 845.0f, 1093.0f, 1377.0f, 1532.0f, 2110.0f};
    float gl, gr;
    pan_gains(pan, gl, gr);
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float src = metal_next(phases, ride_hz) * 0.7f + noise_next(n) * 0.4f;
        float v = run_svf(bp, src).band * (decay(t, 0.02f) * 0.5f + decay(t, 0.3f) * 0.5f);
        mix_at(bus, at + i, v * vel * 0.5f * tail_fade(i, len), gl, gr);
    }
}

static void add_crash(Bus &bus, int at, float vel)
{
    const int len = SAMPLE_RATE * 3;
    Noise nl{seed_for(at, 8)}, nr{seed_for(at, 9)};
    Svf hl{}, hr{};
    set_svf(hl, 4000.0f, 0.1f);
    set_svf(hr, 4300.0f, 0.1f);
    double phases[6] = {0.0, 0.11, 0.23, 0.37, 0.53, 0.71};
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float m = metal_next(phases, METAL_HZ) * 0.35f;
        float env = (decay(t, 0.9f) * 0.8f + decay(t, 0.05f) * 0.4f) * std::min(1.0f, t / 0.001f);
        float l = run_svf(hl, noise_next(nl) + m).high * env;
        float r = run_svf(hr, noise_next(nr) + m).high * env;
        float g = vel * 0.4f * tail_fade(i, len);
        mix_at(bus, at + i, l * g, 1.0f, 0.0f);
        mix_at(bus, at + i, r * g, 0.0f, 1.0f);
    }
}

// noise swept up through a band-pass, growing louder: the build before a drop
static void add_riser(Bus &bus, int from, int to, float vel)
{
    Noise nl{seed_for(from, 10)}, nr{seed_for(from, 11)};
    Svf fl{}, fr{};
    const int len = to - from;
    for (int i = 0; i < len; i++) {
        float x = static_cast<float>(i) / static_cast<float>(len);
        if (i % 32 == 0) {
            float hz = 300.0f * std::pow(40.0f, x);
            set_svf(fl, hz, 0.55f);
            set_svf(fr, hz * 1.06f, 0.55f);
        }
        float g = x * x * vel * 0.35f;
        mix_at(bus, from + i, run_svf(fl, noise_next(nl)).band * g, 1.0f, 0.0f);
        mix_at(bus, from + i, run_svf(fr, noise_next(nr)).band * g, 0.0f, 1.0f);
    }
}

// ---- pitched parts --------------------------------------------------------------------

// Held chord of detuned saws; left and right use different detunings for width.
static void add_pad(Bus &bus, int at, int length, const Chord &chord, float vel, float cutoff)
{
    const int release = SAMPLE_RATE * 9 / 10;
    const int attack = SAMPLE_RATE * 35 / 100;
    const int len = length + release;
    static const float detune_l[2] = {-0.11f, 0.07f};  // semitones
    static const float detune_r[2] = {-0.06f, 0.12f};
    Saw osc_l[5][2], osc_r[5][2];
    float hz_l[5][2], hz_r[5][2];
    Noise n{seed_for(at, 12)};
    for (int v = 0; v < 5; v++)
        for (int k = 0; k < 2; k++) {
            osc_l[v][k].phase = noise_next(n) * 0.5f + 0.5f;
            osc_r[v][k].phase = noise_next(n) * 0.5f + 0.5f;
            hz_l[v][k] = midi_hz(static_cast<float>(chord.notes[v]) + detune_l[k]);
            hz_r[v][k] = midi_hz(static_cast<float>(chord.notes[v]) + detune_r[k]);
        }
    Svf fl{}, fr{};
    for (int i = 0; i < len; i++) {
        if (i % 64 == 0) {
            float wobble = 1.0f + 0.25f * std::sin(2.0f * PI_F * static_cast<float>(at + i) / (SAMPLE_RATE * 3.1f));
            set_svf(fl, cutoff * wobble, 0.2f);
            set_svf(fr, cutoff * wobble, 0.2f);
        }
        float env = std::min(1.0f, static_cast<float>(i) / attack);
        if (i >= length)
            env *= 1.0f - static_cast<float>(i - length) / release;
        float l = 0.0f, r = 0.0f;
        for (int v = 0; v < 5; v++)
            for (int k = 0; k < 2; k++) {
                l += saw_next(osc_l[v][k], hz_l[v][k]);
                r += saw_next(osc_r[v][k], hz_r[v][k]);
            }
        float g = env * env * vel * 0.06f;
        l = run_svf(fl, l).low * g;
        r = run_svf(fr, r).low * g;
        mix_at(bus, at + i, l, 1.0f, 0.0f);
        mix_at(bus, at + i, r, 0.0f, 1.0f);
        mix_at(send_bus, at + i, (l + r) * 0.5f, 0.6f, 0.6f);
    }
}

// Short chord stab with a snapping filter envelope.
static void add_stab(Bus &bus, int at, const Chord &chord, float vel)
{
    const int len = SAMPLE_RATE * 2 / 5;
    Saw osc[5][2];
    float hz[5][2];
    for (int v = 0; v < 5; v++) {
        hz[v][0] = midi_hz(static_cast<float>(chord.notes[v] + 12) - 0.08f);
        hz[v][1] = midi_hz(static_cast<float>(chord.notes[v] + 12) + 0.08f);
        osc[v][0].phase = 0.1f * static_cast<float>(v);
        osc[v][1].phase = 0.5f + 0.07f * static_cast<float>(v);
    }
    Svf fl{}, fr{};
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        if (i % 16 == 0) {
            set_svf(fl, 800.0f + 3200.0f * decay(t, 0.05f), 0.35f);
            set_svf(fr, 830.0f + 3300.0f * decay(t, 0.05f), 0.35f);
        }
        float l = 0.0f, r = 0.0f;
        for (int v = 0; v < 5; v++) {
            l += saw_next(osc[v][0], hz[v][0]);
            r += saw_next(osc[v][1], hz[v][1]);
        }
        float g = decay(t, 0.16f) * std::min(1.0f, t / 0.002f) * vel * STAB_LEVEL * tail_fade(i, len);
        l = run_svf(fl, l).low * g;
        r = run_svf(fr, r).low * g;
        mix_at(bus, at + i, l, 1.0f, 0.0f);
        mix_at(bus, at + i, r, 0.0f, 1.0f);
        mix_at(send_bus, at + i, (l + r) * 0.5f, 0.8f, 0.8f);
    }
}

// Plucked saw note; echoes are scheduled by the caller.
static void add_pluck(Bus &bus, int at, float note, float vel, float pan, float brightness)
{
    const int len = SAMPLE_RATE / 2;
    Saw a{0.0f}, b{0.37f};
    float ha = midi_hz(note - 0.05f), hb = midi_hz(note + 0.05f);
    Svf f{};
    float gl, gr;
    pan_gains(pan, gl, gr);
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        if (i % 16 == 0)
            set_svf(f, 350.0f + brightness * 4000.0f * decay(t, 0.07f), 0.4f);
        float s = saw_next(a, ha) + saw_next(b, hb);
        float v = run_svf(f, s).low * decay(t, 0.22f) * std::min(1.0f, t / 0.001f) * vel * 0.12f;
        v *= tail_fade(i, len);
        mix_at(bus, at + i, v, gl, gr);
        mix_at(send_bus, at + i, v, 0.5f, 0.5f);
    }
}

// Glassy FM bell high above the chords (about 2.8-5.3 kHz): the intro's shimmer.
static void add_bell(Bus &bus, int at, float note, float vel, float pan)
{
    const int len = SAMPLE_RATE * 4 / 5;
    const float hz = midi_hz(note);
    float gl, gr;
    pan_gains(pan, gl, gr);
    double carrier = 0.0, modulator = 0.0;
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        carrier += hz / SAMPLE_RATE;
        modulator += 3.5 * hz / SAMPLE_RATE;
        float index = 0.8f * decay(t, 0.08f);
        float m = std::sin(2.0f * PI_F * static_cast<float>(modulator - std::floor(modulator)));
        float v = std::sin(2.0f * PI_F * static_cast<float>(carrier - std::floor(carrier)) + index * m);
        v *= decay(t, 0.55f) * std::min(1.0f, t / 0.006f) * vel * BELL_LEVEL * tail_fade(i, len);
        mix_at(bus, at + i, v, gl, gr);
        mix_at(send_bus, at + i, v, 0.7f, 0.7f);
    }
}

// ---- sequencer ------------------------------------------------------------------------

enum Section { SEC_INTRO, SEC_BUILD, SEC_DROP, SEC_THEME, SEC_BREAKDOWN, SEC_DROP2, SEC_ROLL, SEC_OUTRO };

static Section section_of_bar(int bar)
{
    int block = bar / BARS_PER_BLOCK;
    if (block < 2) return SEC_INTRO;
    if (block < 4) return SEC_BUILD;
    if (block < 8) return SEC_DROP;
    if (block < 10) return SEC_THEME;
    if (block < 12) return SEC_BREAKDOWN;
    if (block < 16) return SEC_DROP2;
    if (block < 17) return SEC_ROLL;
    return SEC_OUTRO;
}

static const Chord &chord_of_bar(int bar)
{
    Section s = section_of_bar(bar);
    const Chord *prog = (s == SEC_THEME || s == SEC_ROLL) ? PROG_B : PROG_A;
    if (bar >= 72)
        return PROG_A[0];  // the piece closes on the tonic
    return prog[bar % 4];
}

// Two-step break for one bar: kick on 1 and the "and" of 3, snare on 2 and 4, ghosts between.
static void play_break(Bus &bus, int bar, bool busy, int fill)
{
    int at0 = frame_at(bar * STEPS_PER_BAR);
    auto at = [&](double step) { return at0 + frame_at(step); };
    bool odd = bar % 2 == 1;
    add_kick(bus, at(0), 1.0f);
    add_kick(bus, at(10), 0.9f);
    if (odd)
        add_kick(bus, at(2), 0.7f);
    if (busy && odd)
        add_kick(bus, at(11), 0.6f);
    add_snare(bus, at(4), 1.0f, 0.25f);
    if (fill == 2) {
        // phrase end: a crescendo of sixteenths over the last two beats
        for (int s = 8; s < 16; s++)
            add_snare(bus, at(s), 0.35f + 0.08f * static_cast<float>(s - 8), 0.2f);
        add_kick(bus, at(14), 0.8f);
        return;
    }
    add_snare(bus, at(12), 1.0f, 0.25f);
    add_snare(bus, at(7), 0.22f, 0.0f);
    add_snare(bus, at(odd ? 14 : 9), 0.18f, 0.0f);
    if (busy) {
        add_snare(bus, at(3), 0.15f, 0.0f);
        add_snare(bus, at(odd ? 9 : 15), 0.2f, 0.0f);
    }
    if (fill == 1) {
        add_snare(bus, at(14), 0.4f, 0.1f);
        add_snare(bus, at(14.5), 0.45f, 0.1f);
        add_snare(bus, at(15), 0.55f, 0.1f);
        add_snare(bus, at(15.5), 0.6f, 0.1f);
    }
}

// Closed hats on eighths (offbeats accented), shaker on sixteenths, alternately panned.
static void play_hats(Bus &bus, int bar, float vel, bool ride, bool open_hat)
{
    int at0 = frame_at(bar * STEPS_PER_BAR);
    static const float shaker_accent[4] = {0.55f, 0.25f, 0.4f, 0.3f};
    for (int s = 0; s < 16; s++) {
        int at = at0 + frame_at(s);
        add_shaker(bus, at, vel * shaker_accent[s % 4], -0.45f);
        if (s % 2 == 1)
            continue;
        bool offbeat = s % 4 == 2;
        if (ride) {
            add_ride(bus, at, vel * (offbeat ? 0.5f : 0.8f), 0.5f);
        } else if (open_hat && s == 14) {
            add_hat(bus, at, vel * 0.7f, 0.12f, 0.3f);
        } else {
            add_hat(bus, at, vel * (offbeat ? 0.75f : 0.45f), 0.03f, offbeat ? 0.35f : 0.15f);
        }
    }
}

static void play_bass(int bar, const BassNote *riff, int count, float reese, float level)
{
    const Chord &c = chord_of_bar(bar);
    for (int i = 0; i < count; i++) {
        BassEvent e;
        e.start = frame_at(bar * STEPS_PER_BAR + riff[i].step);
        e.end = frame_at(bar * STEPS_PER_BAR + riff[i].step + riff[i].length);
        e.note = static_cast<float>(c.root + riff[i].offset);
        e.reese = reese;
        e.level = level;
        bass_events.push_back(e);
    }
}

// Eighth-note arpeggio over the chord an octave up, with two ping-pong echoes.
static void play_arp(Bus &bus, int bar, float vel, float brightness)
{
    static const int order[8] = {0, 2, 4, 3, 1, 2, 4, 2};
    const Chord &c = chord_of_bar(bar);
    for (int i = 0; i < 8; i++) {
        float note = static_cast<float>(c.notes[order[i]] + 12);
        double step = bar * STEPS_PER_BAR + i * 2;
        float pan = i % 2 ? 0.35f : -0.35f;
        float v = vel * (i % 4 == 0 ? 1.0f : 0.75f);
        add_pluck(bus, frame_at(step), note, v, pan, brightness);
        add_pluck(bus, frame_at(step + 3), note, v * 0.35f, -pan * 2.0f, brightness * 0.6f);
        add_pluck(bus, frame_at(step + 6), note, v * 0.15f, pan * 2.0f, brightness * 0.4f);
    }
}

// Sixteenth-note bell figure over the chord, folded into the bells' register.
static void play_bells(Bus &bus, int bar, float vel)
{
    static const int order[16] = {0, 2, 4, 1, 3, 2, 4, 0, 2, 4, 1, 3, 4, 2, 3, 1};
    static const float accent[4] = {1.0f, 0.6f, 0.8f, 0.6f};
    const Chord &c = chord_of_bar(bar);
    for (int s = 0; s < 16; s++) {
        int note = c.notes[order[s]] + 36;
        while (note > BELL_HIGHEST)
            note -= 12;
        while (note < BELL_LOWEST)
            note += 12;
        float pan = 0.5f * std::sin(static_cast<float>(bar * 16 + s) * 0.7f);
        add_bell(bus, frame_at(bar * STEPS_PER_BAR + s), static_cast<float>(note), vel * accent[s % 4], pan);
    }
}

static void sequence_song()
{
    for (int bar = 0; bar < SONG_BARS; bar++) {
        Section sec = section_of_bar(bar);
        int bar_in_block = bar % BARS_PER_BLOCK;
        int block = bar / BARS_PER_BLOCK;
        bool block_end = bar_in_block == 3;
        bool phrase_end = block_end && block % 4 == 3;
        int bar_start = frame_at(bar * STEPS_PER_BAR);
        int bar_len = frame_at((bar + 1) * STEPS_PER_BAR) - bar_start;
        const Chord &chord = chord_of_bar(bar);
        float progress = static_cast<float>(bar % 8) / 8.0f;

        switch (sec) {
        case SEC_INTRO:
            add_pad(music_bus, bar_start, bar_len, chord, 0.55f + 0.3f * progress, 500.0f + 900.0f * progress);
            if (bar >= 4) {
                play_arp(music_bus, bar, 0.35f, 0.3f);
                play_bells(music_bus, bar, 0.4f + 0.8f * (progress - 0.5f));
            }
            break;
        case SEC_BUILD:
            add_pad(music_bus, bar_start, bar_len, chord, 0.85f, 1500.0f);
            play_arp(music_bus, bar, 0.45f, 0.4f + 0.4f * progress);
            play_bells(music_bus, bar, 0.85f - 0.3f * progress);
            if (bar == 15) {
                // last bar before the drop: roll, then one beat of silence
                for (int s = 0; s < 12; s++)
                    add_snare(intro_drums_bus, bar_start + frame_at(s), 0.3f + 0.06f * static_cast<float>(s), 0.2f);
            } else {
                play_break(intro_drums_bus, bar, false, block_end ? 1 : 0);
                play_hats(intro_drums_bus, bar, 0.8f, false, false);
            }
            if (block == 3)
                play_bass(bar, RIFF_HOLD, 1, 0.0f, 0.5f);
            if (bar == 14)
                add_riser(music_bus, bar_start, frame_at(16 * STEPS_PER_BAR - 4), 0.6f);
            break;
        case SEC_DROP:
        case SEC_DROP2: {
            bool second = sec == SEC_DROP2;
            if (bar_in_block == 0 && (block % 2 == 0))
                add_crash(drums_bus, bar_start, 0.9f);
            play_break(drums_bus, bar, second, phrase_end ? 2 : (block_end ? 1 : 0));
            play_hats(drums_bus, bar, 1.0f, false, bar % 2 == 1);
            play_bass(bar, RIFF_DROP, 4, 1.0f, 1.0f);
            add_pad(music_bus, bar_start, bar_len, chord, 0.6f, DROP_PAD_CUTOFF);
            add_stab(music_bus, bar_start + frame_at(6), chord, 0.8f);
            if (bar_in_block % 2 == 0)
                add_stab(music_bus, bar_start + frame_at(13), chord, 0.6f);
            if (second)
                play_arp(music_bus, bar, 0.5f, 0.8f);
            break;
        }
        case SEC_THEME:
            if (bar_in_block == 0)
                add_crash(drums_bus, bar_start, 0.7f);
            play_break(drums_bus, bar, false, block_end ? 1 : 0);
            play_hats(drums_bus, bar, 0.9f, true, false);
            play_bass(bar, RIFF_ROLL, 6, 0.8f, 1.0f);
            add_pad(music_bus, bar_start, bar_len, chord, 0.7f, 2400.0f);
            play_arp(music_bus, bar, 0.7f, 1.0f);
            break;
        case SEC_BREAKDOWN:
            add_pad(music_bus, bar_start, bar_len, chord, 0.95f, 900.0f + 1800.0f * progress);
            play_arp(music_bus, bar, 0.6f, 0.5f + 0.5f * progress);
            play_bass(bar, RIFF_HOLD, 1, 0.25f, 0.8f);
            if (block == 11) {
                play_hats(drums_bus, bar, 0.35f + 0.4f * progress, false, false);
                add_kick(drums_bus, bar_start, 0.8f);
                add_kick(drums_bus, bar_start + frame_at(8), 0.6f);
            }
            if (bar == 46)
                add_riser(music_bus, bar_start, frame_at(48 * STEPS_PER_BAR - 4), 1.0f);
            if (bar == 47)
                for (int s = 0; s < 12; s++)
                    add_snare(drums_bus, bar_start + frame_at(s), 0.3f + 0.06f * static_cast<float>(s), 0.2f);
            break;
        case SEC_ROLL:
            if (bar_in_block == 0)
                add_crash(drums_bus, bar_start, 0.9f);
            play_break(drums_bus, bar, true, block_end ? 2 : 0);
            play_hats(drums_bus, bar, 1.0f, bar % 2 == 0, true);
            play_bass(bar, RIFF_ROLL, 6, 1.0f, 1.0f);
            add_pad(music_bus, bar_start, bar_len, chord, 0.6f, DROP_PAD_CUTOFF);
            add_stab(music_bus, bar_start + frame_at(6), chord, 0.8f);
            play_arp(music_bus, bar, 0.55f, 0.9f);
            break;
        case SEC_OUTRO:
            if (bar == 68) {
                add_crash(drums_bus, bar_start, 1.0f);
                add_kick(drums_bus, bar_start, 1.0f);
                add_stab(music_bus, bar_start, chord, 1.0f);
            }
            if (bar < 70)
                play_hats(drums_bus, bar, 0.5f - 0.2f * static_cast<float>(bar - 68), false, false);
            if (bar < 72)
                play_arp(music_bus, bar, 0.45f - 0.1f * static_cast<float>(bar - 68), 0.5f);
            if (bar < 72)
                add_pad(music_bus, bar_start, bar_len, chord, 0.8f, 1400.0f);
            else if (bar == 72)
                add_pad(music_bus, bar_start, song_frames - bar_start, chord, 0.8f, 1100.0f);
            if (bar == 68)
                play_bass(bar, RIFF_HOLD, 1, 0.3f, 1.0f);
            break;
        }
    }
}

// ---- mixdown --------------------------------------------------------------------------

// Sub sine plus a detuned-saw reese, one continuous voice gliding between notes; mono.
static void render_bass(std::vector<float> &out)
{
    Saw r1{0.0f}, r2{0.31f}, r3{0.67f};
    Svf lp{}, hp{};
    set_svf(hp, 110.0f, 0.0f);
    double sub_phase = 0.0;
    float hz = midi_hz(29.0f);
    float gate = 0.0f, reese = 0.0f, level = 0.0f;
    size_t next = 0;
    const BassEvent *cur = nullptr;
    for (int i = 0; i < song_frames; i++) {
        while (next < bass_events.size() && bass_events[next].start <= i)
            cur = &bass_events[next++];
        bool on = cur && i < cur->end - 60;
        if (cur) {
            float target = midi_hz(cur->note);
            hz += (target - hz) * 0.004f;  // about 6 ms glide
            reese += (cur->reese - reese) * 0.001f;
            level += (cur->level - level) * 0.001f;
        }
        gate += ((on ? 1.0f : 0.0f) - gate) * (on ? 0.02f : 0.004f);
        if (i % 32 == 0) {
            float lfo = 0.5f + 0.5f * std::sin(2.0f * PI_F * static_cast<float>(i) / (SAMPLE_RATE * 60.0f / 174.0f * 2.0f));
            set_svf(lp, REESE_CUTOFF_LOW + REESE_CUTOFF_SWEEP * lfo, 0.35f);
        }
        sub_phase += hz / SAMPLE_RATE;
        float sub = std::sin(2.0f * PI_F * static_cast<float>(sub_phase - std::floor(sub_phase)));
        float saws = saw_next(r1, hz * 0.9913f) + saw_next(r2, hz * 1.0087f) + 0.5f * saw_next(r3, hz * 2.003f);
        float rz = run_svf(hp, run_svf(lp, saws).low).high;
        rz = std::tanh(rz * 1.6f) * REESE_LEVEL;
        out[static_cast<size_t>(i)] = (sub * 0.6f + rz * reese) * gate * level;
    }
}

// Gain curve that dips after each kick, so bass and pads breathe around it.
static std::vector<float> duck_curve(float depth)
{
    std::vector<float> duck(static_cast<size_t>(song_frames), 1.0f);
    const int len = SAMPLE_RATE / 4;
    for (int k : kick_frames)
        for (int i = 0; i < len && k + i < song_frames; i++) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            float d = 1.0f - depth * std::min(1.0f, t / 0.003f) * decay(t, 0.09f);
            float &cell = duck[static_cast<size_t>(k + i)];
            cell = std::min(cell, d);
        }
    return duck;
}

static Bus mixdown()
{
    Bus mix = make_bus(song_frames);

    // the intro's break opens from a muffled 250 Hz to full range at the drop
    const int drop = frame_at(16 * STEPS_PER_BAR);
    Svf fl{}, fr{};
    for (int i = 0; i < drop; i++) {
        if (i % 32 == 0) {
            float x = static_cast<float>(i) / static_cast<float>(drop);
            float hz = i < frame_at(8 * STEPS_PER_BAR) ? 250.0f : 250.0f * std::pow(40.0f, (x - 0.5f) * 2.0f);
            set_svf(fl, hz, 0.3f);
            set_svf(fr, hz, 0.3f);
        }
        mix.left[static_cast<size_t>(i)] += run_svf(fl, intro_drums_bus.left[static_cast<size_t>(i)]).low * 0.5f;
        mix.right[static_cast<size_t>(i)] += run_svf(fr, intro_drums_bus.right[static_cast<size_t>(i)]).low * 0.5f;
    }
    add_bus(mix, drums_bus, 0.9f);

    std::vector<float> duck_bass = duck_curve(0.9f);
    std::vector<float> duck_music = duck_curve(0.35f);
    std::vector<float> bass(static_cast<size_t>(song_frames));
    render_bass(bass);
    for (size_t i = 0; i < bass.size(); i++) {
        float b = bass[i] * duck_bass[i] * 0.4f;
        mix.left[i] += b + music_bus.left[i] * duck_music[i] * 1.4f;
        mix.right[i] += b + music_bus.right[i] * duck_music[i] * 1.4f;
    }

    Reverb rv;
    init_reverb(rv, 0.8f, 0.4f);
    run_reverb(rv, send_bus, mix, 0.6f);

    // the encoder drops the top octave anyway; removing it here keeps decoded peaks near the limiter's
    Svf tl{}, tr{};
    set_svf(tl, 16000.0f, 0.0f);
    set_svf(tr, 16000.0f, 0.0f);
    for (int i = 0; i < song_frames; i++) {
        mix.left[static_cast<size_t>(i)] = run_svf(tl, mix.left[static_cast<size_t>(i)]).low;
        mix.right[static_cast<size_t>(i)] = run_svf(tr, mix.right[static_cast<size_t>(i)]).low;
    }

    // master trim so the limiter only shaves the loudest hits (about 3 dB); outro fades the
    // last two bars to silence
    const int fade_from = frame_at(72 * STEPS_PER_BAR);
    for (int i = 0; i < song_frames; i++) {
        float x = i < fade_from ? 1.0f : 1.0f - static_cast<float>(i - fade_from) / static_cast<float>(song_frames - fade_from);
        mix.left[static_cast<size_t>(i)] *= x * x * 0.62f;
        mix.right[static_cast<size_t>(i)] *= x * x * 0.62f;
    }
    return mix;
}

// ---- the song -------------------------------------------------------------------------

Bus mix_soundtrack()
{
    song_frames = frame_at(SONG_BARS * STEPS_PER_BAR);
    drums_bus = make_bus(song_frames);
    intro_drums_bus = make_bus(song_frames);
    music_bus = make_bus(song_frames);
    send_bus = make_bus(song_frames);
    kick_frames.clear();
    bass_events.clear();

    sequence_song();
    std::stable_sort(bass_events.begin(), bass_events.end(),
              [](const BassEvent &a, const BassEvent &b) { return a.start < b.start; });
    Bus mix = mixdown();
    // headroom for the encoder: decoded Vorbis overshoots sharp peaks by a few percent
    limit_bus(mix, 0.8f, 120.0f);
    return mix;
}
