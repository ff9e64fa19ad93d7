// The offline music clock and spectrum: what the live sound layer would report at a
// frame's music time, computed from the decoded music.

#include <cmath>
#include <cstring>

#include "capture/capture.h"

// ---------------------------------------------------------------------------------------
// Functions

int32_t frame_ms(int64_t n, int fps)
{
    return static_cast<int32_t>(n * 1000 / fps);
}

int64_t first_frame_at(double seconds, int fps)
{
    return static_cast<int64_t>(std::ceil(seconds * fps - 1e-6));
}

int64_t frame_on_screen(double seconds, int fps)
{
    return static_cast<int64_t>(std::floor(seconds * fps + 1e-6));
}

int64_t sample_at_ms(int32_t ms, int rate)
{
    return static_cast<int64_t>(ms) * rate / 1000;
}

bool load_capture_music(const char* path, CaptureMusic* music)
{
    if (!decode_ogg_file(path, &music->audio) || music->audio.channels <= 0 ||
        music->audio.rate <= 0)
        return false;
    size_t frames = music->audio.samples.size() / static_cast<size_t>(music->audio.channels);
    music->mono.assign(frames, 0.0f);
    mix_to_mono(music->audio.samples.data(), music->audio.channels, frames, music->mono.data());
    music->frames = static_cast<int64_t>(frames);
    return true;
}

double music_seconds(const CaptureMusic& music)
{
    return static_cast<double>(music.frames) / music.audio.rate;
}

void spectrum_at(const CaptureMusic& music, int64_t end, float* magnitudes)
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
    compute_spectrum(window, magnitudes);
}
