// The demo's drum-and-bass soundtrack ("wobunmix"), synthesised as a float mix at 174 beats per
// minute, 44.1 kHz stereo; make_music encodes it. Same samples every run.
//
// Timeline in 16-beat blocks (about 5.517 s): intro 0-4 (pumping pads, glass bells, shaker,
// filtered break, riser, a beat of silence), drop 4-8, second theme 8-10, breakdown 10-12, second
// drop 12-16 (new bass patch, more layers), rolling section 16-17, outro 17-18.5 (final hit, pads
// and echoes ringing out, fade). Inside the drops every fourth bar has an edit and every eighth
// a drop-out. Key F minor.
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
static const BassNote RIFF_DROP_ANSWER[] = {{0, 3, 0}, {3, 3, 12}, {7, 3, 0}, {10, 2, 3}, {12, 4, 5}};
static const BassNote RIFF_ROLL[] = {{0, 3, 0}, {3, 3, 0}, {6, 2, 12}, {8, 4, 0}, {12, 2, 7}, {14, 2, 12}};
static const BassNote RIFF_HOLD[] = {{0, 16, 0}};

// ---- song state (written by the sequencer, read by the mixdown) -------------------------

struct BassEvent {
    int start, end;  // frames
    float note;      // MIDI
    float reese;     // 0 = pure sub, 1 = full reese layer
    float level;     // 0 .. 1
    int patch;       // 0 slow wobble, 1 the second drop's faster, brighter growl
};

static int song_frames;
static Bus drums_bus;        // the break after the intro, dry
static Bus intro_drums_bus;  // the intro's break, low-passed by a rising cutoff at mixdown
static Bus music_bus;        // pads, stabs, plucks
static Bus send_bus;         // reverb input
static std::vector<int> kick_frames;   // every kick: the bass and the music duck under them
static std::vector<int> pulse_frames;  // beats without a kick: the music alone pumps on them
static std::vector<int> cut_frames;    // the last beat before each drop: all but the drums cut
static std::vector<BassEvent> bass_events;

// ---- voicing (where each part sits in the spectrum) -------------------------------------

constexpr float KICK_HZ = 43.65f;          // the kick rings at the key's F1 ...
constexpr float KICK_TAIL = 0.08f;         // ... for this long (s, to 1/e)
constexpr float SNARE_CRACK_HZ = 5000.0f;  // noise crack: 1.2 kHz .. here, 24 dB/octave above
constexpr float SNARE_CRACK = 4.0f;
constexpr float SNARE_AIR_HZ = 7000.0f;    // airy top: 24 dB/octave below
constexpr float SNARE_AIR = 0.8f;
constexpr float SUB_LEVEL = 0.42f;           // the sine under the reese
constexpr float REESE_CUTOFF_LOW = 400.0f;   // the reese's low-pass wobbles from here ...
constexpr float REESE_CUTOFF_SWEEP = 2100.0f; // ... up by this much, into the 1-2.5 kHz growl
constexpr float REESE_LEVEL = 0.45f;
constexpr float REESE_MID_LEVEL = 0.30f;     // the distorted 300 Hz-3 kHz layer over it
constexpr float BASS_DUCK = 0.6f;            // how far the bass dips under each kick
constexpr float MUSIC_DUCK = 0.35f;          // and the music under each kick
constexpr float PULSE_DUCK = 0.7f;           // both under each pulse (the beats of the quiet parts)
constexpr float DRUM_GLUE_THRESHOLD = 0.5f;  // the drum bus compressor's, linear
constexpr float DRUM_LEVEL = 0.9f;
constexpr float BASS_BUS_LEVEL = 0.4f;
constexpr float MUSIC_LEVEL = 1.4f;
constexpr float MASTER_DRIVE = 1.45f;        // into the limiter
constexpr float CLIP_KNEE = 0.7f;            // soft clipper's, linear
constexpr float LIMIT_CEILING = 0.72f;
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

// Kick: a sine whose pitch falls through the 80-150 Hz punch in the first 30 ms and then rings
// at the key's F1 for KICK_TAIL, with a short noise click on top; mono.
static void add_kick(Bus &bus, int at, float vel)
{
    const int len = SAMPLE_RATE * 3 / 10;
    Noise n{seed_for(at, 1)};
    Svf click{};
    set_svf(click, 3000.0f, 0.0f);
    double phase = 0.0;
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float hz = KICK_HZ + 100.0f * decay(t, 0.025f) + 300.0f * decay(t, 0.003f);
        phase += hz / SAMPLE_RATE;
        float body = std::sin(2.0f * PI_F * static_cast<float>(phase - std::floor(phase)));
        body *= (decay(t, KICK_TAIL) * 0.8f + decay(t, 0.02f) * 0.4f) * std::min(1.0f, t / 0.0006f);
        float snap = run_svf(click, noise_next(n)).high * decay(t, 0.002f) * 0.6f;
        float v = std::tanh(1.8f * (body + snap)) * 0.9f * vel * tail_fade(i, len);
        mix_at(bus, at + i, v, 1.0f, 1.0f);
    }
    kick_frames.push_back(at);
}

// Snare: pitched body, a noise crack voiced over 1.2-5 kHz (the presence a snare needs to cut
// through the bass) and a separate airy top above 7 kHz, wider than the crack.
static void add_snare(Bus &bus, int at, float vel, float send)
{
    const int len = SAMPLE_RATE * 7 / 20;
    Noise common{seed_for(at, 2)}, side_l{seed_for(at, 3)}, side_r{seed_for(at, 4)};
    Svf hp_l{}, hp_r{}, lp_l[2] = {}, lp_r[2] = {}, top_l[2] = {}, top_r[2] = {};
    set_svf(hp_l, 1200.0f, 0.1f);
    set_svf(hp_r, 1200.0f, 0.1f);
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
        float src_l = 0.6f * c + 0.4f * noise_next(side_l);
        float src_r = 0.6f * c + 0.4f * noise_next(side_r);
        float crack_l = run_svf(lp_l[1], run_svf(lp_l[0], run_svf(hp_l, src_l).high).low).low;
        float crack_r = run_svf(lp_r[1], run_svf(lp_r[0], run_svf(hp_r, src_r).high).low).low;
        float air_l = run_svf(top_l[1], run_svf(top_l[0], noise_next(side_l)).high).high;
        float air_r = run_svf(top_r[1], run_svf(top_r[0], noise_next(side_r)).high).high;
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

// Hats and shakers take their noise from two generators, one per channel: wide, not panned mono.
static void add_hat(Bus &bus, int at, float vel, float seconds, float pan)
{
    const int len = std::min(static_cast<int>(seconds * 6.0f * SAMPLE_RATE), SAMPLE_RATE);
    Noise nl{seed_for(at, 5)}, nr{seed_for(at, 13)};
    Svf hl{}, hr{};
    set_svf(hl, 7500.0f, 0.25f);
    set_svf(hr, 7500.0f, 0.25f);
    double phases[6] = {0.0, 0.13, 0.27, 0.41, 0.59, 0.77};
    float gl, gr;
    pan_gains(pan, gl, gr);
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float metal = metal_next(phases, METAL_HZ) * 0.25f;
        float env = decay(t, seconds) * std::min(1.0f, t / 0.0004f) * vel * 0.5f * tail_fade(i, len);
        mix_at(bus, at + i, run_svf(hl, noise_next(nl) * 0.75f + metal).high * env, gl, 0.0f);
        mix_at(bus, at + i, run_svf(hr, noise_next(nr) * 0.75f + metal).high * env, 0.0f, gr);
    }
}

static void add_shaker(Bus &bus, int at, float vel, float pan)
{
    const int len = SAMPLE_RATE / 8;
    Noise nl{seed_for(at, 6)}, nr{seed_for(at, 14)};
    Svf bl{}, br{};
    set_svf(bl, 9000.0f, 0.35f);
    set_svf(br, 8600.0f, 0.35f);
    float gl, gr;
    pan_gains(pan, gl, gr);
    for (int i = 0; i < len; i++) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float env = std::min(1.0f, t / 0.006f) * decay(t, 0.035f) * vel * 0.55f * tail_fade(i, len);
        mix_at(bus, at + i, run_svf(bl, noise_next(nl)).band * env, gl, 0.0f);
        mix_at(bus, at + i, run_svf(br, noise_next(nr)).band * env, 0.0f, gr);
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

// Glassy FM bell high above the chords (about 2.8-5.3 kHz): the intro's shimmer, and the
// presence of the quiet sections and the second drop.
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
// Kicks only before kick_until (a sixteenth; 0: a bar without kicks).
static void play_break(Bus &bus, int bar, bool busy, int fill, int kick_until = STEPS_PER_BAR)
{
    int at0 = frame_at(bar * STEPS_PER_BAR);
    auto at = [&](double step) { return at0 + frame_at(step); };
    bool odd = bar % 2 == 1;
    auto kick = [&](int step, float vel) {
        if (step < kick_until)
            add_kick(bus, at(step), vel);
    };
    kick(0, 1.0f);
    kick(10, 0.9f);
    if (odd)
        kick(2, 0.7f);
    if (busy && odd)
        kick(11, 0.6f);
    add_snare(bus, at(4), 1.0f, 0.25f);
    if (fill == 2) {
        // phrase end: a crescendo of sixteenths over the last two beats
        for (int s = 8; s < 16; s++)
            add_snare(bus, at(s), 0.35f + 0.08f * static_cast<float>(s - 8), 0.2f);
        kick(14, 0.8f);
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

// The riff's notes that start before until (a sixteenth), cut off there.
static void play_bass(int bar, const BassNote *riff, int count, float reese, float level, int patch = 0,
                      int until = STEPS_PER_BAR)
{
    const Chord &c = chord_of_bar(bar);
    for (int i = 0; i < count && riff[i].step < until; i++) {
        BassEvent e;
        e.start = frame_at(bar * STEPS_PER_BAR + riff[i].step);
        e.end = frame_at(bar * STEPS_PER_BAR + std::min(riff[i].step + riff[i].length, until));
        e.note = static_cast<float>(c.root + riff[i].offset);
        e.reese = reese;
        e.level = level;
        e.patch = patch;
        bass_events.push_back(e);
    }
}

// A pulse on every beat of the bar: the music pumps as under a kick.
static void pulse_beats(int bar)
{
    for (int beat = 0; beat < 4; beat++)
        pulse_frames.push_back(frame_at(bar * STEPS_PER_BAR + beat * 4));
}

// Shaker on eighths, soft: keeps the quiet sections moving at the top of the spectrum.
static void play_shaker_eighths(Bus &bus, int bar, float vel)
{
    for (int s = 0; s < 16; s += 2)
        add_shaker(bus, frame_at(bar * STEPS_PER_BAR + s), vel * (s % 4 == 2 ? 1.0f : 0.55f), s % 4 == 2 ? 0.5f : -0.5f);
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
    static const float accent[4] = {1.0f, 0.4f, 0.65f, 0.4f};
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

// Where a bar stands in the song, as every section's sequencing reads it.
struct BarPlace {
    int bar;
    int bar_in_block; // 0-3
    int block;        // 16-beat block
    bool block_end;   // last bar of its block
    bool phrase_end;  // last bar of a 4-block phrase
    int bar_start;    // first frame
    int bar_len;      // frames
    const Chord *chord;
    float progress;   // 0 at the first bar of 8, 7/8 at the last
};

// The intro: pads, beat pulses, bells, shaker and, from bar 4, the arpeggio.
static void sequence_intro(const BarPlace &at)
{
    add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, 0.55f + 0.3f * at.progress, 500.0f + 900.0f * at.progress);
    pulse_beats(at.bar);
    // bells and shaker from the first bar: the intro's picture is lit by the 2.7-5.5 kHz
    // band and flashes with the top
    play_bells(music_bus, at.bar, 1.6f + 0.2f * static_cast<float>(at.bar) / 8.0f);
    play_shaker_eighths(drums_bus, at.bar, 0.3f + 0.1f * at.progress);
    if (at.bar >= 4)
        play_arp(music_bus, at.bar, 0.35f, 0.3f);
}

// The build: the break and hats come in; a roll and a beat of silence before the drop.
static void sequence_build(const BarPlace &at)
{
    add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, 0.85f, 1500.0f);
    play_arp(music_bus, at.bar, 0.45f, 0.4f + 0.4f * at.progress);
    play_bells(music_bus, at.bar, 1.6f - 0.4f * at.progress);
    play_shaker_eighths(drums_bus, at.bar, 0.35f);
    if (at.bar == 15) {
        // last bar before the drop: roll, then one beat of silence
        for (int s = 0; s < 12; s++)
            add_snare(intro_drums_bus, at.bar_start + frame_at(s), 0.3f + 0.06f * static_cast<float>(s), 0.2f);
        cut_frames.push_back(at.bar_start + frame_at(12));
    } else {
        play_break(intro_drums_bus, at.bar, false, at.block_end ? 1 : 0);
        play_hats(intro_drums_bus, at.bar, 0.8f, false, false);
    }
    if (at.block == 3)
        play_bass(at.bar, RIFF_HOLD, 1, 0.0f, 0.5f);
    if (at.bar == 14)
        add_riser(music_bus, at.bar_start, frame_at(16 * STEPS_PER_BAR - 4), 0.6f);
}

// The two drops: break, hats, bass riff, pads and stabs, with drop-outs and edits.
static void sequence_drop(const BarPlace &at, bool second)
{
    int phrase_bar = at.bar % 8;
    // every eighth bar a drop-out (no kick, no bass, no stabs: the break and the pads
    // alone), two before a 16-bar phrase turns; every fourth an edit (the bass rests
    // for a bar under the beat)
    bool drop_out = phrase_bar == 7 || at.bar % 16 == 14;
    bool bass_rest = phrase_bar == 3;
    if (at.bar_in_block == 0 && (at.block % 2 == 0))
        add_crash(drums_bus, at.bar_start, 0.9f);
    play_break(drums_bus, at.bar, second, at.phrase_end ? 2 : (at.block_end ? 1 : 0), drop_out ? 0 : STEPS_PER_BAR);
    play_hats(drums_bus, at.bar, 1.0f, false, at.bar % 2 == 1);
    if (drop_out)
        pulse_beats(at.bar);
    if (!drop_out && !bass_rest) {
        if (at.bar % 2 == 0)
            play_bass(at.bar, RIFF_DROP, 4, 1.0f, 1.0f, second ? 1 : 0);
        else
            play_bass(at.bar, RIFF_DROP_ANSWER, 5, 1.0f, 1.0f, second ? 1 : 0);
    }
    add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, drop_out ? 0.4f : 0.6f, DROP_PAD_CUTOFF);
    if (!drop_out)
        add_stab(music_bus, at.bar_start + frame_at(6), *at.chord, 0.8f);
    if (at.bar_in_block % 2 == 0)
        add_stab(music_bus, at.bar_start + frame_at(13), *at.chord, 0.6f);
    if (second && !drop_out) {
        // the second drop escalates: arpeggio, bells and hats between the hats on top
        play_arp(music_bus, at.bar, 0.6f, 0.9f);
        play_bells(music_bus, at.bar, 0.9f);
        for (int s = 1; s < 16; s += 2)
            add_hat(drums_bus, at.bar_start + frame_at(s), 0.35f, 0.02f, s % 4 == 1 ? -0.6f : 0.6f);
    }
}

// The theme between the first drop and the breakdown.
static void sequence_theme(const BarPlace &at)
{
    bool drop_out = at.bar == BREAKDOWN_BLOCK * BARS_PER_BLOCK - 1;  // into the breakdown
    if (at.bar_in_block == 0)
        add_crash(drums_bus, at.bar_start, 0.7f);
    play_break(drums_bus, at.bar, false, at.block_end ? 1 : 0, drop_out ? 0 : STEPS_PER_BAR);
    play_hats(drums_bus, at.bar, 0.9f, true, false);
    if (drop_out)
        pulse_beats(at.bar);
    else
        play_bass(at.bar, RIFF_ROLL, 6, 0.8f, 1.0f);
    add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, 0.7f, 2400.0f);
    play_arp(music_bus, at.bar, 0.7f, 1.0f);
}

// The breakdown: pads, arpeggio and bells; the beat rests until its last block.
static void sequence_breakdown(const BarPlace &at)
{
    add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, 0.95f, 1800.0f + 1200.0f * at.progress);
    play_arp(music_bus, at.bar, 0.6f, 0.5f + 0.5f * at.progress);
    play_bells(music_bus, at.bar, 0.6f + 0.3f * at.progress);
    play_bass(at.bar, RIFF_HOLD, 1, 0.25f, 0.8f);
    pulse_beats(at.bar);
    if (at.block == 11) {
        play_hats(drums_bus, at.bar, 0.35f + 0.4f * at.progress, false, false);
        add_kick(drums_bus, at.bar_start, 0.8f);
        add_kick(drums_bus, at.bar_start + frame_at(8), 0.6f);
    } else { // the top keeps going while the beat rests
        play_shaker_eighths(drums_bus, at.bar, 0.3f);
        play_hats(drums_bus, at.bar, 0.6f, false, false);
    }
    if (at.bar == 46)
        add_riser(music_bus, at.bar_start, frame_at(48 * STEPS_PER_BAR - 4), 1.0f);
    if (at.bar == 47) {
        for (int s = 0; s < 12; s++)
            add_snare(drums_bus, at.bar_start + frame_at(s), 0.3f + 0.06f * static_cast<float>(s), 0.2f);
        cut_frames.push_back(at.bar_start + frame_at(12));
    }
}

// The roll: the full beat with the rolling bass.
static void sequence_roll(const BarPlace &at)
{
    if (at.bar_in_block == 0)
        add_crash(drums_bus, at.bar_start, 0.9f);
    play_break(drums_bus, at.bar, true, at.block_end ? 2 : 0);
    play_hats(drums_bus, at.bar, 1.0f, at.bar % 2 == 0, true);
    play_bass(at.bar, RIFF_ROLL, 6, 1.0f, 1.0f, 1);
    add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, 0.6f, DROP_PAD_CUTOFF);
    add_stab(music_bus, at.bar_start + frame_at(6), *at.chord, 0.8f);
    play_arp(music_bus, at.bar, 0.55f, 0.9f);
}

// The outro: one last hit, then the top thins out to the end.
static void sequence_outro(const BarPlace &at)
{
    if (at.bar == 68) {
        add_crash(drums_bus, at.bar_start, 0.5f);
        add_kick(drums_bus, at.bar_start, 1.0f);
        add_stab(music_bus, at.bar_start, *at.chord, 1.0f);
    } else {
        pulse_beats(at.bar);
    }
    if (at.bar < 70)
        play_hats(drums_bus, at.bar, 0.5f - 0.2f * static_cast<float>(at.bar - 68), false, false);
    else
        play_shaker_eighths(drums_bus, at.bar, 0.3f - 0.06f * static_cast<float>(at.bar - 70));
    play_bells(music_bus, at.bar, 0.5f - 0.08f * static_cast<float>(at.bar - 68));
    if (at.bar < 72)
        play_arp(music_bus, at.bar, 0.45f - 0.1f * static_cast<float>(at.bar - 68), 0.5f);
    if (at.bar < 72)
        add_pad(music_bus, at.bar_start, at.bar_len, *at.chord, 0.8f, 1400.0f);
    else if (at.bar == 72)
        add_pad(music_bus, at.bar_start, song_frames - at.bar_start, *at.chord, 0.8f, 1100.0f);
    if (at.bar == 68)
        play_bass(at.bar, RIFF_HOLD, 1, 0.3f, 1.0f);
}

static void sequence_song()
{
    for (int bar = 0; bar < SONG_BARS; bar++) {
        BarPlace at;
        at.bar = bar;
        at.bar_in_block = bar % BARS_PER_BLOCK;
        at.block = bar / BARS_PER_BLOCK;
        at.block_end = at.bar_in_block == 3;
        at.phrase_end = at.block_end && at.block % 4 == 3;
        at.bar_start = frame_at(bar * STEPS_PER_BAR);
        at.bar_len = frame_at((bar + 1) * STEPS_PER_BAR) - at.bar_start;
        at.chord = &chord_of_bar(bar);
        at.progress = static_cast<float>(bar % 8) / 8.0f;

        switch (section_of_bar(bar)) {
        case SEC_INTRO: sequence_intro(at); break;
        case SEC_BUILD: sequence_build(at); break;
        case SEC_DROP: sequence_drop(at, false); break;
        case SEC_DROP2: sequence_drop(at, true); break;
        case SEC_THEME: sequence_theme(at); break;
        case SEC_BREAKDOWN: sequence_breakdown(at); break;
        case SEC_ROLL: sequence_roll(at); break;
        case SEC_OUTRO: sequence_outro(at); break;
        }
    }
}

// ---- mixdown --------------------------------------------------------------------------

// Sub sine plus a detuned-saw reese and its distorted mid layer, one continuous voice gliding
// between notes; mono. Patch 0 wobbles its filters over two beats, patch 1 (the second drop)
// over one, brighter and more driven.
static void render_bass(std::vector<float> &out)
{
    Saw r1{0.0f}, r2{0.31f}, r3{0.67f};
    Svf lp{}, hp{}, mid_in_hp{}, mid_in_lp{}, mid_out_hp{}, mid_out_lp{};
    set_svf(hp, 110.0f, 0.0f);
    set_svf(mid_in_hp, 300.0f, 0.0f);
    set_svf(mid_out_hp, 280.0f, 0.0f);
    set_svf(mid_out_lp, 3200.0f, 0.0f);
    double sub_phase = 0.0;
    float hz = midi_hz(29.0f);
    float gate = 0.0f, reese = 0.0f, level = 0.0f, bright = 0.0f;
    size_t next = 0;
    const BassEvent *cur = nullptr;
    const float beat_frames = SAMPLE_RATE * 60.0f / static_cast<float>(MUSIC_BPM);
    for (int i = 0; i < song_frames; i++) {
        while (next < bass_events.size() && bass_events[next].start <= i)
            cur = &bass_events[next++];
        bool on = cur && i < cur->end - 60;
        if (cur) {
            float target = midi_hz(cur->note);
            hz += (target - hz) * 0.004f;  // about 6 ms glide
            reese += (cur->reese - reese) * 0.001f;
            level += (cur->level - level) * 0.001f;
            bright += (static_cast<float>(cur->patch) - bright) * 0.001f;
        }
        gate += ((on ? 1.0f : 0.0f) - gate) * (on ? 0.02f : 0.004f);
        if (i % 32 == 0) {
            float beats = static_cast<float>(i) / beat_frames;
            float slow = 0.5f + 0.5f * std::sin(PI_F * beats);         // two beats
            float fast = 0.5f + 0.5f * std::sin(2.0f * PI_F * beats);  // one beat
            float lfo = slow + (fast - slow) * bright;
            set_svf(lp, REESE_CUTOFF_LOW + REESE_CUTOFF_SWEEP * lfo, 0.35f);
            set_svf(mid_in_lp, 700.0f + (1600.0f + 1200.0f * bright) * lfo, 0.5f + 0.3f * bright);
        }
        sub_phase += hz / SAMPLE_RATE;
        float sub = std::sin(2.0f * PI_F * static_cast<float>(sub_phase - std::floor(sub_phase)));
        float saws = saw_next(r1, hz * 0.9913f) + saw_next(r2, hz * 1.0087f) + 0.5f * saw_next(r3, hz * 2.003f);
        // saturated before the high-pass: the asymmetric tanh would otherwise leave a DC offset
        float rz = run_svf(hp, std::tanh(run_svf(lp, saws).low * 1.6f)).high * REESE_LEVEL;
        float mid = run_svf(mid_in_lp, run_svf(mid_in_hp, saws).high).low;
        mid = std::tanh(mid * (3.0f + 3.0f * bright));
        mid = run_svf(mid_out_lp, run_svf(mid_out_hp, mid).high).low * REESE_MID_LEVEL;
        out[static_cast<size_t>(i)] = (sub * SUB_LEVEL + (rz + mid) * reese) * gate * level;
    }
}

// Gain curve that dips after each of frames, so bass and pads breathe around the beat.
static std::vector<float> duck_curve(const std::vector<int> &frames, float depth)
{
    std::vector<float> duck(static_cast<size_t>(song_frames), 1.0f);
    const int len = SAMPLE_RATE / 4;
    for (int k : frames)
        for (int i = 0; i < len && k + i < song_frames; i++) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            float d = 1.0f - depth * std::min(1.0f, t / 0.003f) * decay(t, 0.09f);
            float &cell = duck[static_cast<size_t>(k + i)];
            cell = std::min(cell, d);
        }
    return duck;
}

// Level of each section against the drops, in 16-beat blocks, so the limiter leaves the quiet
// sections quiet.
static float section_gain(int block)
{
    if (block < DROP_BLOCK)
        return 0.6f;
    if (block >= BREAKDOWN_BLOCK && block < DROP2_BLOCK)
        return 0.7f;
    if (block >= OUTRO_BLOCK)
        return 0.7f;
    return 1.0f;
}

// Soft clipper: linear up to knee, then bending towards 1; trims the drums' sharpest peaks so
// the limiter has less to do.
static float soft_clip(float x, float knee)
{
    float a = std::fabs(x);
    if (a <= knee)
        return x;
    float over = (a - knee) / (1.0f - knee);
    return std::copysign(knee + (1.0f - knee) * std::tanh(over), x);
}

// 1, but 0 over the beat after each of cut_frames, with 5 ms ramps: silence before a drop.
static std::vector<float> cut_curve()
{
    std::vector<float> cut(static_cast<size_t>(song_frames), 1.0f);
    const int ramp = SAMPLE_RATE / 200;
    for (int c : cut_frames) {
        int end = c + frame_at(4);
        for (int i = c - ramp; i < end + ramp && i < song_frames; i++) {
            if (i < 0)
                continue;
            float x = i < c ? static_cast<float>(c - i) / ramp : (i < end ? 0.0f : static_cast<float>(i - end) / ramp);
            cut[static_cast<size_t>(i)] = std::min(cut[static_cast<size_t>(i)], x);
        }
    }
    return cut;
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
    // glue: the break's loudest hits pulled into the body of the kit
    compress_bus(drums_bus, DRUM_GLUE_THRESHOLD, 3.0f, 3.0f, 90.0f);
    add_bus(mix, drums_bus, DRUM_LEVEL);

    std::vector<float> duck_bass = duck_curve(kick_frames, BASS_DUCK);
    std::vector<float> duck_music = duck_curve(kick_frames, MUSIC_DUCK);
    std::vector<float> pump = duck_curve(pulse_frames, PULSE_DUCK);
    for (size_t i = 0; i < pump.size(); i++) {
        duck_bass[i] = std::min(duck_bass[i], pump[i]);
        duck_music[i] = std::min(duck_music[i], pump[i]);
    }
    std::vector<float> cut = cut_curve();
    std::vector<float> bass(static_cast<size_t>(song_frames));
    render_bass(bass);
    for (size_t i = 0; i < bass.size(); i++) {
        float b = bass[i] * duck_bass[i] * BASS_BUS_LEVEL * cut[i];
        float g = duck_music[i] * MUSIC_LEVEL * cut[i];
        mix.left[i] += b + music_bus.left[i] * g;
        mix.right[i] += b + music_bus.right[i] * g;
        send_bus.left[i] *= cut[i];
        send_bus.right[i] *= cut[i];
    }

    Reverb rv;
    init_reverb(rv, 0.8f, 0.4f);
    run_reverb(rv, send_bus, mix, 0.6f);

    // master: no DC or rumble, mono below 150 Hz, no top octave (the encoder drops it anyway;
    // removing it here keeps decoded peaks near the limiter's)
    high_pass_bus(mix, 22.0f);
    mono_below(mix, 150.0f);
    Svf tl{}, tr{};
    set_svf(tl, 16000.0f, 0.0f);
    set_svf(tr, 16000.0f, 0.0f);
    for (int i = 0; i < song_frames; i++) {
        mix.left[static_cast<size_t>(i)] = run_svf(tl, mix.left[static_cast<size_t>(i)]).low;
        mix.right[static_cast<size_t>(i)] = run_svf(tr, mix.right[static_cast<size_t>(i)]).low;
    }

    // master drive into the clipper and the limiter, each section at its level (changing over
    // 20 ms); the outro fades out over its last bar
    const int fade_from = frame_at(73 * STEPS_PER_BAR);
    const float glide = 1.0f - std::exp(-1.0f / (0.02f * SAMPLE_RATE));
    float level = section_gain(0);
    for (int i = 0; i < song_frames; i++) {
        float x = i < fade_from ? 1.0f : 1.0f - static_cast<float>(i - fade_from) / static_cast<float>(song_frames - fade_from);
        level += (section_gain(static_cast<int>(i / (FRAMES_PER_STEP * 64.0))) - level) * glide;
        float g = x * level * MASTER_DRIVE;
        mix.left[static_cast<size_t>(i)] = soft_clip(mix.left[static_cast<size_t>(i)] * g, CLIP_KNEE);
        mix.right[static_cast<size_t>(i)] = soft_clip(mix.right[static_cast<size_t>(i)] * g, CLIP_KNEE);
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
    pulse_frames.clear();
    cut_frames.clear();
    bass_events.clear();

    sequence_song();
    std::stable_sort(bass_events.begin(), bass_events.end(),
              [](const BassEvent &a, const BassEvent &b) { return a.start < b.start; });
    Bus mix = mixdown();
    // headroom for the encoder: decoded Vorbis overshoots sharp peaks by a few percent
    limit_bus(mix, LIMIT_CEILING, 120.0f);
    return mix;
}
