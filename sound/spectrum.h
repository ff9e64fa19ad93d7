// The spectrum analysis shared by the live sound layer and the offline capture tool, so both
// turn the same samples into the same 512 magnitudes, and the Ogg decoding the tool needs.
#pragma once

#include <cstddef>
#include <vector>

constexpr int SPECTRUM_WINDOW = 1024; // mono samples per analysis
constexpr int SPECTRUM_SIZE = 512;    // magnitudes out, bin k at k * rate / 1024 Hz

// Magnitude scale: a Hann-windowed full-scale sine centred on a bin sums to 1024 / 4 = 256
// there, so 1/80 makes it read 3.2 (clamped to 1). Calibrated on the soundtrack so each
// scene's brightness peaks near 1 on loud passages: see bench/calibration.md.
constexpr float SPECTRUM_GAIN = 1.0f / 80.0f;

// Mono mix of interleaved frames: the mean of the channels of each frame.
void mix_to_mono(const float* frames, int channels, size_t frame_count, float* mono);

// 512 magnitudes of SPECTRUM_WINDOW mono samples (oldest first): Hann window, real FFT,
// |X_k| * SPECTRUM_GAIN clamped to 0..1, bin 0 (DC) first. Not thread-safe: one caller.
void compute_spectrum(const float* mono, float* magnitudes);

// Reading an Ogg Vorbis file in place from a memory block (no copy, no temporary file).
struct OggVorbis_File;
struct OggMemoryReader {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0; // next byte the decoder reads
};
// ov_open_callbacks over reader, which must outlive file. 0, or the decoder's negative code.
int open_ogg_memory(OggMemoryReader* reader, OggVorbis_File* file);
// Up to max_frames interleaved float frames of the file's own channel count: the count
// read, 0 at the end, negative when the stream breaks (holes in the data are skipped).
long read_ogg_frames(OggVorbis_File* file, float* frames, int max_frames);

// Interleaved float samples of a whole decoded Ogg Vorbis file.
struct DecodedAudio {
    std::vector<float> samples; // interleaved, channels per frame
    int channels = 0;
    int rate = 0; // frames per second
};

// Decodes a whole Ogg Vorbis file held in memory exactly as the live layer does (float
// samples before any rate or channel conversion). False if it cannot be opened as Ogg
// Vorbis; a stream that breaks mid-way yields what was decoded before the break.
bool decode_ogg_memory(const unsigned char* data, size_t size, DecodedAudio* out);
// The same for a file on disk. False if it cannot be read or decoded.
bool decode_ogg_file(const char* path, DecodedAudio* out);
