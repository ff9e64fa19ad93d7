// Building blocks of make_music's synthesiser; see synth.h.
#include "tools/synth.h"

#include <algorithm>
#include <cmath>

// Creates stereo buses, sums them, and applies pan gains, filters, reverb and dynamics to float
// samples. The loops take the length from the left channel, so both channels of a bus must be
// equally long. The compressor, the filters and the limiter work in place and start from fresh
// state on each call, so a song has to go through them whole, not in pieces. The reverb instead
// reads one bus, adds to another and keeps its state in Reverb, which init_reverb must set up
// first. A gain applied after limit_bus can break its ceiling again.
Bus make_bus(int frames)
{
    Bus bus;
    bus.left.assign(static_cast<size_t>(frames), 0.0f);
    bus.right.assign(static_cast<size_t>(frames), 0.0f);
    return bus;
}

void add_bus(Bus &into, const Bus &from, float gain)
{
    // The shorter bus sets the length: a longer source is cut off and a longer target keeps its
    // remaining frames unchanged.
    size_t n = std::min(into.left.size(), from.left.size());
    for (size_t i = 0; i < n; i++) {
        into.left[i] += from.left[i] * gain;
        into.right[i] += from.right[i] * gain;
    }
}


float midi_hz(float note)
{
    // Twelve notes double the frequency, so 81 gives 880 Hz and 57 gives 220 Hz. Fractional notes
    // work too, as a detune.
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Sets the coefficients and leaves ic1 and ic2 alone, so the cutoff can move while a sound is
// running. The caller has to zero those two states before the first sample.
void set_svf(Svf &f, float cutoff_hz, float resonance)
{
    // The upper limit, 19845 Hz, keeps the tangent's argument below a quarter turn, where it would
    // blow up; the lower one keeps g above zero.
    float fc = std::clamp(cutoff_hz, 10.0f, 0.45f * SAMPLE_RATE);
    f.g = std::tan(PI_F * fc / SAMPLE_RATE);
    // k is the damping: 2 without resonance, 0.06 at the 0.97 limit. At 0 the filter would ring
    // without dying away.
    f.k = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.97f);
    f.a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
    f.a2 = f.g * f.a1;
    f.a3 = f.g * f.a2;
}



void pan_gains(float pan, float &gain_left, float &gain_right)
{
    // Maps pan to an angle from 0 to a quarter turn. The centre gives a gain of 1 on both sides,
    // hard left 1.414 and 0; the squares add up to 2 at each position.
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * PI_F;
    gain_left = std::cos(angle) * 1.41421356f;
    gain_right = std::sin(angle) * 1.41421356f;
}


void init_reverb(Reverb &rv, float room, float damp)
{
    // Delay lengths in frames, 1116 being about 25 ms. They differ so that the echoes of the combs
    // do not pile up at the same moments.
    static const int comb_len[6] = {1116, 1188, 1277, 1356, 1422, 1557};
    static const int allpass_len[3] = {556, 441, 341};
    static const int spread[2] = {0, 23};  // right channel taps differ a little: stereo width
    for (int c = 0; c < 2; c++) {
        for (int i = 0; i < 6; i++) {
            // Filling with zeros also wipes any earlier tail, so a second call resets the reverb.
            rv.comb_buf[c][i].assign(static_cast<size_t>(comb_len[i] + spread[c]), 0.0f);
            rv.comb_pos[c][i] = 0;
            rv.comb_store[c][i] = 0.0f;
        }
        for (int i = 0; i < 3; i++) {
            rv.allpass_buf[c][i].assign(static_cast<size_t>(allpass_len[i] + spread[c]), 0.0f);
            rv.allpass_pos[c][i] = 0;
        }
    }
    // A room of 0 to 1 gives a feedback of 0.7 to 0.98; it has to stay below 1 for the echoes to
    // die away.
    rv.feedback = room * 0.28f + 0.7f;
    rv.damp = damp;
}

void run_reverb(Reverb &rv, const Bus &in, Bus &out, float wet)
{
    size_t n = std::min(in.left.size(), out.left.size());
    for (size_t s = 0; s < n; s++) {
        // Both channels are fed the same mono sum, scaled down because six combs add up; the width
        // comes from their different delay lengths.
        float input = (in.left[s] + in.right[s]) * 0.05f;
        for (int c = 0; c < 2; c++) {
            float acc = 0.0f;
            for (int i = 0; i < 6; i++) {
                std::vector<float> &buf = rv.comb_buf[c][i];
                int &pos = rv.comb_pos[c][i];
                // The old value is read before the slot is overwritten, which makes the delay
                // exactly as long as the buffer.
                float y = buf[static_cast<size_t>(pos)];
                float &store = rv.comb_store[c][i];
                // A one-pole low-pass inside the loop, so highs fade faster as damp rises; 0
                // leaves the echo unfiltered. Adding and subtracting 1e-20 rounds a far smaller
                // value to zero.
                store = (y * (1.0f - rv.damp) + store * rv.damp) + 1e-20f - 1e-20f;
                buf[static_cast<size_t>(pos)] = input + store * rv.feedback;
                if (++pos >= static_cast<int>(buf.size()))
                    pos = 0;
                acc += y;
            }
            for (int i = 0; i < 3; i++) {
                std::vector<float> &buf = rv.allpass_buf[c][i];
                int &pos = rv.allpass_pos[c][i];
                float b = buf[static_cast<size_t>(pos)];
                // The buffer takes the incoming acc, so this store must come before acc is
                // replaced by the output.
                buf[static_cast<size_t>(pos)] = acc + b * 0.5f;
                acc = b - acc;
                if (++pos >= static_cast<int>(buf.size()))
                    pos = 0;
            }
            (c == 0 ? out.left : out.right)[s] += acc * wet;
        }
    }
}

void compress_bus(Bus &bus, float threshold, float ratio, float attack_ms, float release_ms)
{
    // The share of the gap the envelope closes per frame: 10 ms is 441 frames, or about 0.0023,
    // which covers some 63% of a jump in that time.
    const float att = 1.0f - std::exp(-1.0f / (attack_ms * 0.001f * SAMPLE_RATE));
    const float rel = 1.0f - std::exp(-1.0f / (release_ms * 0.001f * SAMPLE_RATE));
    // With a ratio of 4 the slope is -0.75: an envelope at 4 times the threshold gives a gain of
    // 0.354 and a level of 1.41 times the threshold, the fourth root of 4. A ratio of 1 gives
    // slope 0 and changes nothing.
    const float slope = 1.0f / ratio - 1.0f;
    float env = 0.0f;
    for (size_t i = 0; i < bus.left.size(); i++) {
        // One envelope from the louder channel drives both, so the stereo image does not shift.
        float p = std::max(std::fabs(bus.left[i]), std::fabs(bus.right[i]));
        env += (p - env) * (p > env ? att : rel);
        if (env <= threshold)
            continue;
        float g = std::pow(env / threshold, slope);
        bus.left[i] *= g;
        bus.right[i] *= g;
    }
}

void high_pass_bus(Bus &bus, float hz)
{
    // Indexed by channel, then stage. The zeroed states make each filter start from silence.
    Svf f[2][2] = {};
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < 2; k++)
            set_svf(f[c][k], hz, 0.3f);  // k = 1.4: close to Butterworth
    for (size_t i = 0; i < bus.left.size(); i++) {
        bus.left[i] = run_svf(f[0][1], run_svf(f[0][0], bus.left[i]).high).high;
        bus.right[i] = run_svf(f[1][1], run_svf(f[1][0], bus.right[i]).high).high;
    }
}

void mono_below(Bus &bus, float hz)
{
    Svf f[2] = {};
    set_svf(f[0], hz, 0.3f);
    set_svf(f[1], hz, 0.3f);
    for (size_t i = 0; i < bus.left.size(); i++) {
        float mid = 0.5f * (bus.left[i] + bus.right[i]);
        // Filtering just the side signal leaves mid untouched. Where side is removed, both
        // channels become mid; where it passes unchanged, mid + side and mid - side give back left
        // and right.
        float side = run_svf(f[1], run_svf(f[0], 0.5f * (bus.left[i] - bus.right[i])).high).high;
        bus.left[i] = mid + side;
        bus.right[i] = mid - side;
    }
}

void limit_bus(Bus &bus, float ceiling, float release_ms)
{
    // Integer division makes this 66 frames.
    const int look = SAMPLE_RATE * 3 / 2000;  // 1.5 ms look-ahead
    const size_t n = bus.left.size();
    // The extra frames ask for no reduction and let the envelope run on past the last sample.
    const size_t total = n + static_cast<size_t>(look);
    // peaks between the samples too (4x oversampled, 8-tap Hann-windowed sinc): a decoder or a
    // DAC reconstructs them
    const int taps = 8;
    float coef[3][taps];
    for (int f = 0; f < 3; f++)
        for (int k = 0; k < taps; k++) {
            // Taps reach from 3 samples before to 4 after, at fractions 0.25, 0.5 and 0.75. x is
            // thus never a whole number, and the sinc never divides by zero.
            double x = (k - taps / 2 + 1) - (f + 1) * 0.25;  // tap offset minus the fraction
            double sinc = std::sin(3.14159265358979 * x) / (3.14159265358979 * x);
            double window = 0.5 + 0.5 * std::cos(3.14159265358979 * x / (taps / 2));
            coef[f][k] = static_cast<float>(sinc * window);
        }
    auto true_peak = [&](const std::vector<float> &x, size_t i) {
        float p = std::fabs(x[i]);
        // Too close to either end for all eight taps, so the sample itself has to do.
        if (i < taps / 2 - 1 || i + taps / 2 >= n)
            return p;
        for (int f = 0; f < 3; f++) {
            float y = 0.0f;
            for (int k = 0; k < taps; k++)
                y += coef[f][k] * x[i + static_cast<size_t>(k) + 1 - taps / 2];
            p = std::max(p, std::fabs(y));
        }
        return p;
    };
    std::vector<float> need(total, 1.0f);  // gain each frame needs to stay under the ceiling
    for (size_t i = 0; i < n; i++) {
        float p = std::max(true_peak(bus.left, i), true_peak(bus.right, i));
        if (p > ceiling)
            need[i] = ceiling / p;
    }
    // env[k] <= min(need[k - look .. k]), recovering towards 1 with the release time
    std::vector<float> env(total);
    std::vector<size_t> window(total);  // monotonic queue of frame indices
    size_t head = 0, tail = 0;
    float rel = 1.0f - std::exp(-1.0f / (release_ms * 0.001f * SAMPLE_RATE));
    float e = 1.0f;
    for (size_t k = 0; k < total; k++) {
        // A newer frame with an equal or lower need outlasts the older ones, so they can go. The
        // needs then rise from head to tail, and the head is the minimum of the window.
        while (tail > head && need[window[tail - 1]] >= need[k])
            tail--;
        window[tail++] = k;
        // The window moves one frame at a time, so at most one entry expires per step.
        if (window[head] + static_cast<size_t>(look) < k)
            head++;
        float hold = need[window[head]];
        // The gain drops at once to the held minimum but climbs back gradually. A need of 0.5 at
        // frame 100 holds the envelope at or below 0.5 for frames 100 to 166.
        e = std::min(hold, e + (1.0f - e) * rel);
        env[k] = e;
    }
    // gain for frame m = mean(env[m + 1 .. m + look]), each of which is <= need[m]
    double sum = 0.0;
    for (int k = 1; k <= look; k++)
        sum += env[static_cast<size_t>(k)];
    // The average turns that sudden drop into a ramp ahead of the peak: with the peak at frame
    // 100, the gain starts falling at frame 34 and is down to at most 0.5 at frame 100.
    for (size_t m = 0; m < n; m++) {
        float g = static_cast<float>(sum / look);
        g = std::min(g, need[m]);  // guards the rounding of the running sum
        bus.left[m] *= g;
        bus.right[m] *= g;
        // Slides the window on by one frame. At the last frame the index reaches total, so it is
        // held at the final entry; that sum is not used again.
        sum += env[m + static_cast<size_t>(look) + 1 < total ? m + static_cast<size_t>(look) + 1 : total - 1];
        sum -= env[m + 1];
    }
}
