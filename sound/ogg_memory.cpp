// Ogg Vorbis decoding from a block of memory through the decoder's callbacks.

#include "sound/ogg_memory.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Helpers: the decoder's read, seek and tell over the block

static size_t memory_read(void* buffer, size_t size, size_t count, void* source)
{
    OggMemoryReader* reader = static_cast<OggMemoryReader*>(source);
    if (size == 0) return 0;
    size_t left = reader->size - reader->position;
    // A spent budget looks to the decoder like the end of the block: left becomes 0, so the read
    // returns 0 items.
    if (left > reader->budget) left = reader->budget;
    size_t items = count;
    // Only whole items are copied: with 10 bytes left and a size of 4, 2 items go out and 2 bytes
    // stay unread. Dividing also avoids the overflow that count * size could have.
    if (items > left / size) items = left / size;
    std::memcpy(buffer, reader->data + reader->position, items * size);
    reader->position += items * size;
    reader->budget -= items * size;
    return items;
}

static int memory_seek(void* source, ogg_int64_t offset, int whence)
{
    OggMemoryReader* reader = static_cast<OggMemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(reader->position);
    if (whence == SEEK_END) base = static_cast<ogg_int64_t>(reader->size);
    ogg_int64_t target = base + offset;
    // A target equal to the size is valid, since the decoder seeks to the end to learn the length.
    // A refused seek leaves the position as it was.
    if (target < 0 || target > static_cast<ogg_int64_t>(reader->size)) return -1;
    reader->position = static_cast<size_t>(target);
    return 0;
}

static long memory_tell(void* source)
{
    return static_cast<long>(static_cast<OggMemoryReader*>(source)->position);
}

// ---------------------------------------------------------------------------------------
// Functions

int open_ogg_memory(OggMemoryReader* reader, OggVorbis_File* file)
{
    // close stays null: the block belongs to the caller
    ov_callbacks callbacks = {memory_read, memory_seek, nullptr, memory_tell};
    reader->position = 0;
    reader->budget = SIZE_MAX; // opening reads what it needs; a caller may set a budget after
    return ov_open_callbacks(reader, file, nullptr, 0, callbacks);
}

// Needs an opened file. The rate range is tested on the first link alone, because every later link
// must then match its rate and channel count.
bool ogg_links_playable(OggVorbis_File* file)
{
    vorbis_info* first = ov_info(file, 0);
    if (!first || first->rate < LOWEST_MUSIC_RATE || first->rate > HIGHEST_MUSIC_RATE)
        return false;
    long links = ov_streams(file);
    for (long i = 1; i < links; i++) {
        vorbis_info* link = ov_info(file, static_cast<int>(i));
        if (!link || link->channels != first->channels || link->rate != first->rate) return false;
    }
    return true;
}

// Returns the frames written, 0 at the end or a negative decoder error. The frames buffer must
// hold max_frames times the first link's channels, and that link must exist, which
// ogg_links_playable checks beforehand.
long read_ogg_frames(OggVorbis_File* file, float* frames, int max_frames)
{
    // Callers size their buffers by the first link; ov_info(file, -1) would follow the link
    // being read, which a chained file may change between two calls.
    vorbis_info* first = ov_info(file, 0);
    int channels = first->channels;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long count = ov_read_float(file, &pcm, max_frames, &section);
        if (count == OV_HOLE) continue; // a gap in the pages: decoding resumes after it
        if (count <= 0) return count;
        vorbis_info* link = ov_info(file, section);
        // Checked before the copy, because the loop below indexes pcm by the first link's channel
        // count and would read past a link that has fewer.
        if (!link || link->channels != channels || link->rate != first->rate) return OV_EBADLINK;
        // The decoder gives one array per channel; this interleaves them. In stereo, frame 3 of
        // channel 1 lands at 3 * 2 + 1 = 7.
        for (long i = 0; i < count; i++)
            for (int c = 0; c < channels; c++) frames[i * channels + c] = pcm[c][i];
        return count;
    }
}

bool decode_ogg_memory(const unsigned char* data, size_t size, DecodedAudio* out)
{
    OggMemoryReader reader;
    reader.data = data;
    reader.size = size;
    OggVorbis_File file;
    if (open_ogg_memory(&reader, &file) != 0) return false;
    if (!ogg_links_playable(&file)) {
        ov_clear(&file);
        return false;
    }
    vorbis_info* info = ov_info(&file, 0);
    out->channels = info->channels;
    out->rate = static_cast<int>(info->rate);
    out->samples.clear();
    std::vector<float> chunk(4096 * static_cast<size_t>(out->channels));
    long frames;
    bool within = true;
    while ((frames = read_ogg_frames(&file, chunk.data(), 4096)) > 0) {
        size_t count = static_cast<size_t>(frames) * static_cast<size_t>(out->channels);
        // The size never exceeds the limit here, so the unsigned subtraction cannot wrap. The test
        // comes before the insert, so the vector stays within the limit.
        if (count > LARGEST_DECODED_SAMPLES - out->samples.size()) {
            within = false;
            break;
        }
        out->samples.insert(out->samples.end(), chunk.begin(),
                            chunk.begin() + static_cast<long>(count));
    }
    ov_clear(&file);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    if (!within) std::vector<float>().swap(out->samples);
    return within;
}

bool decode_ogg_file(const char* path, DecodedAudio* out)
{
    std::vector<unsigned char> bytes;
    return read_file_bytes(path, &bytes) && decode_ogg_memory(bytes.data(), bytes.size(), out);
}
