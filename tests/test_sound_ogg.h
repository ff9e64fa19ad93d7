// Test signals of the sound tests: sines of known frequency, written by encode_ogg.
#pragma once

#include <cstdint>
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

// The pages of an Ogg file, as bytes, for tests that craft damaged or odd files.
struct OggPageBytes {
    std::string header, body;
};
std::vector<OggPageBytes> split_ogg_pages(const std::string& bytes);
// The pages one after the other, each with its checksum set, so a decoder reads crafted
// fields instead of skipping the page as corrupt.
std::string join_ogg_pages(std::vector<OggPageBytes>& pages);
void set_page_granule(OggPageBytes* page, int64_t granule);
// A one-link file whose audio pages are repeated times over as one longer link (page
// numbers and granule positions carried on): large files without encoding them whole.
std::string repeat_ogg_audio(const std::string& bytes, int times);
