// Ogg Vorbis decoding with stb_vorbis; test_web_decoders compares its samples with
// libvorbis's on the demo's music.

#include "web/ogg_stb.h"

#include <climits>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

constexpr int DECODE_CHUNK_FRAMES = 4096;

bool decode_ogg_stb(const unsigned char* data, size_t size, DecodedAudio* out)
{
    if (size > INT_MAX) return false;
    int error = 0;
    stb_vorbis* file = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
    if (!file) return false;
    stb_vorbis_info info = stb_vorbis_get_info(file);
    out->channels = info.channels;
    out->rate = static_cast<int>(info.sample_rate);
    out->samples.clear();
    out->samples.reserve(static_cast<size_t>(stb_vorbis_stream_length_in_samples(file)) *
                         static_cast<size_t>(info.channels));
    static float chunk[DECODE_CHUNK_FRAMES * 8];
    const int capacity = DECODE_CHUNK_FRAMES * 8; // floats; fewer frames for more channels
    for (;;) {
        int frames = stb_vorbis_get_samples_float_interleaved(file, info.channels, chunk, capacity);
        if (frames <= 0) break;
        out->samples.insert(out->samples.end(), chunk, chunk + frames * info.channels);
    }
    stb_vorbis_close(file);
    return out->channels > 0;
}
