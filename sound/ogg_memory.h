// Ogg Vorbis decoding from a block of memory, through the decoder's callbacks: the live
// layer streams from the file's bytes as they were read, and the capture tool and the
// calibration decode whole files with the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest music or picture file the program reads, in bytes: far above any real
// soundtrack (about 2 MB here) yet small enough to read and measure in well under a second.
constexpr int64_t LARGEST_DATA_FILE = 64 * 1024 * 1024;
// Sample rates a music file may have, in Hz: what the output resamples sanely.
constexpr long LOWEST_MUSIC_RATE = 8000;
constexpr long HIGHEST_MUSIC_RATE = 192000;

struct OggVorbis_File;
struct OggMemoryReader {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;          // next byte the decoder reads
    size_t budget = SIZE_MAX; // bytes the decoder may still read, then it meets the end; open_ogg_memory resets it
};
// ov_open_callbacks over reader, which must outlive file. 0, or the decoder's negative code.
int open_ogg_memory(OggMemoryReader* reader, OggVorbis_File* file);
// True if every link of an opened file has the first link's channel count and rate, and
// that rate lies within LOWEST_MUSIC_RATE..HIGHEST_MUSIC_RATE: the only files the readers
// below lay out and convert correctly.
bool ogg_links_playable(OggVorbis_File* file);
// Up to max_frames interleaved float frames in the first link's channel count: the count
// read, 0 at the end, negative when the stream breaks or reaches a link of another channel
// count or rate (holes in the data are skipped).
long read_ogg_frames(OggVorbis_File* file, float* frames, int max_frames);

// Interleaved float samples of a whole decoded Ogg Vorbis file.
struct DecodedAudio {
    std::vector<float> samples; // interleaved, channels per frame
    int channels = 0;
    int rate = 0; // frames per second
};

// Interleaved samples a whole decoding may hold, all links together: 2^27 floats (512 MB),
// about 25 minutes of 44.1 kHz stereo. The live layer streams and needs no such bound; a
// page holds its music decoded whole, and its memory ends at 2 GB.
constexpr size_t LARGEST_DECODED_SAMPLES = size_t{1} << 27;

// Decodes a whole Ogg Vorbis file held in memory with the live layer's reader (float
// samples, before any rate or channel conversion). False if it cannot be opened as Ogg
// Vorbis, ogg_links_playable refuses it or its samples would pass LARGEST_DECODED_SAMPLES;
// a stream that breaks mid-way yields what was decoded before the break. Memory grows with
// the samples decoded, never with the length a page's granule position claims.
bool decode_ogg_memory(const unsigned char* data, size_t size, DecodedAudio* out);
// Opens path for reading without waiting (a FIFO would block an ordinary open for good)
// and keeps it only if it is a regular file of at most largest bytes. The descriptor, or
// -1 with *why naming the reason: "missing" (cannot be opened), "not a regular file",
// "too large". *size gets the file's size.
int open_data_file(const char* path, int64_t largest, int64_t* size, const char** why);
// The whole of a regular file on disk of at most LARGEST_DATA_FILE bytes. False if it
// cannot be opened or read, or is refused by open_data_file.
bool read_file_bytes(const char* path, std::vector<unsigned char>* bytes);
// The same for a file on disk. False if it cannot be read or decoded.
bool decode_ogg_file(const char* path, DecodedAudio* out);
