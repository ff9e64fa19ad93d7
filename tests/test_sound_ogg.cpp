// Tones of known frequency for the sound tests, written as Ogg Vorbis by tools/ogg_write.h.

#include "test_sound_ogg.h"

#include <cmath>
#include <cstdlib>

std::vector<float> make_tones(const std::vector<ToneSegment>& segments, int channels, int rate)
{
    std::vector<float> samples;
    double phase = 0.0;
    for (const ToneSegment& s : segments) {
        long frames = std::lround(s.seconds * rate);
        for (long i = 0; i < frames; i++) {
            float v = s.level * static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * s.frequency / rate;
            for (int c = 0; c < channels; c++) samples.push_back(v);
        }
    }
    return samples;
}

double bin_frequency(int bin)
{
    return bin * 44100.0 / 1024.0;
}
