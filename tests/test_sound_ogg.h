// Test signals of the sound tests: sines of known frequency, written by encode_ogg.
#pragma once

#include <string>
#include <vector>

#include "tools/ogg_write.h" // encode_ogg

// One stretch of a test signal: a sine of amplitude level on every channel.
struct ToneSegment {
    double frequency; // Hz
    float level;      // peak amplitude, 1 = full scale
    double seconds;
};

// Interleaved samples of the segments one after the other.
std::vector<float> make_tones(const std::vector<ToneSegment>& segments, int channels, int rate);
// Frequency of spectrum bin k at the 44100 Hz device rate: k * 44100 / 1024.
double bin_frequency(int bin);
