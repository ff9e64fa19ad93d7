// Ogg Vorbis files made by the sound tests with libvorbisenc: sines of known frequency.
#pragma once

#include <string>
#include <vector>

// One stretch of a test signal: a sine of amplitude level on every channel.
struct ToneSegment {
    double frequency; // Hz
    float level;      // peak amplitude, 1 = full scale
    double seconds;
};

// Interleaved samples of the segments one after the other.
std::vector<float> make_tones(const std::vector<ToneSegment>& segments, int channels, int rate);
// A complete Ogg Vorbis file (quality 0.6) of interleaved float samples.
std::string encode_ogg(const std::vector<float>& samples, int channels, int rate);
// Frequency of spectrum bin k at the 44100 Hz device rate: k * 44100 / 1024.
double bin_frequency(int bin);
