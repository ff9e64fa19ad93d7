// The music decoded whole, and the clock and spectrum the live layer would report at a time.

#include "sound/offline_music.h"

#include <cstring>

#include "sound/fsound.h"
#include "sound/spectrum.h"

bool decode_music_file(const char* path, DecodedMusic* music)
{
    std::vector<unsigned char> bytes;
    // the scale first, in a child: bytes the decoder crashes on are refused before the
    // whole-file decode meets them here
    if (!read_file_bytes(path, &bytes) ||
        !measure_spectrum_scale_contained(bytes.data(), bytes.size(), &music->scale) ||
        !decode_ogg_memory(bytes.data(), bytes.size(), &music->audio) ||
        music->audio.channels <= 0 || music->audio.rate <= 0)
        return false;
    size_t frames = music->audio.samples.size() / static_cast<size_t>(music->audio.channels);
    music->mono.assign(frames, 0.0f);
    mix_to_mono(music->audio.samples.data(), music->audio.channels, frames, music->mono.data());
    music->frames = static_cast<int64_t>(frames);
    return true;
}

double music_seconds(const DecodedMusic& music)
{
    return static_cast<double>(music.frames) / music.audio.rate;
}

int64_t sample_at_ms(int32_t ms, int rate)
{
    return static_cast<int64_t>(ms) * rate / 1000;
}

void spectrum_at(const DecodedMusic& music, int64_t end, float* magnitudes)
{
    if (end >= music.frames) { // heard to the end: the live layer then reads zeros
        std::memset(magnitudes, 0, sizeof(float) * SPECTRUM_SIZE);
        return;
    }
    float window[SPECTRUM_WINDOW];
    for (int i = 0; i < SPECTRUM_WINDOW; i++) {
        int64_t frame = end - SPECTRUM_WINDOW + i;
        window[i] = frame < 0 ? 0.0f : music.mono[static_cast<size_t>(frame)];
    }
    compute_spectrum(window, music.scale, magnitudes);
}

void hear_offline(const DecodedMusic& music, int32_t ms, float* spectrum)
{
    spectrum_at(music, sample_at_ms(ms, music.audio.rate), spectrum);
    fsound_spectrum_override = spectrum;
}

void hear_live()
{
    fsound_spectrum_override = nullptr;
}
