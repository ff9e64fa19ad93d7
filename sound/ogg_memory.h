// Ogg Vorbis decoding from a block of memory, through the decoder's callbacks: the live
// layer streams from the file's bytes as they were read, and the capture tool and the
// calibration decode whole files with the same code.
#pragma once

#include <cstddef>
#include <vector>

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

// Decodes a whole Ogg Vorbis file held in memory with the live layer's reader (float
// samples, before any rate or channel conversion). False if it cannot be opened as Ogg
// Vorbis; a stream that breaks mid-way yields what was decoded before the break.
bool decode_ogg_memory(const unsigned char* data, size_t size, DecodedAudio* out);
// The whole of a file on disk. False if it cannot be opened or read.
bool read_file_bytes(const char* path, std::vector<unsigned char>* bytes);
// The same for a file on disk. False if it cannot be read or decoded.
bool decode_ogg_file(const char* path, DecodedAudio* out);
