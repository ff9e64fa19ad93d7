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
    size_t items = count;
    if (items > left / size) items = left / size;
    std::memcpy(buffer, reader->data + reader->position, items * size);
    reader->position += items * size;
    return items;
}

static int memory_seek(void* source, ogg_int64_t offset, int whence)
{
    OggMemoryReader* reader = static_cast<OggMemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(reader->position);
    if (whence == SEEK_END) base = static_cast<ogg_int64_t>(reader->size);
    ogg_int64_t target = base + offset;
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
    return ov_open_callbacks(reader, file, nullptr, 0, callbacks);
}

long read_ogg_frames(OggVorbis_File* file, float* frames, int max_frames)
{
    int channels = ov_info(file, -1)->channels;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long count = ov_read_float(file, &pcm, max_frames, &section);
        if (count == OV_HOLE) continue; // a gap in the pages: decoding resumes after it
        if (count <= 0) return count;
        // a chained file may change its channel count; keep the first one's layout
        int have = ov_info(file, section)->channels;
        for (long i = 0; i < count; i++)
            for (int c = 0; c < channels; c++)
                frames[i * channels + c] = pcm[c < have ? c : have - 1][i];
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
    vorbis_info* info = ov_info(&file, -1);
    out->channels = info->channels;
    out->rate = static_cast<int>(info->rate);
    out->samples.clear();
    std::vector<float> chunk(4096 * static_cast<size_t>(out->channels));
    long frames;
    while ((frames = read_ogg_frames(&file, chunk.data(), 4096)) > 0)
        out->samples.insert(out->samples.end(), chunk.begin(),
                            chunk.begin() + frames * out->channels);
    ov_clear(&file);
    return true;
}

bool read_file_bytes(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bytes->clear();
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool decode_ogg_file(const char* path, DecodedAudio* out)
{
    std::vector<unsigned char> bytes;
    return read_file_bytes(path, &bytes) && decode_ogg_memory(bytes.data(), bytes.size(), out);
}
