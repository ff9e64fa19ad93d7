// The music as decoded samples, and what the live sound layer would report when a given
// part of it has been heard: the spectrum of the capture tool, the spectrum calibration
// and the tests that draw frames at chosen music times.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/ogg_memory.h"
#include "sound/spectrum.h"

// A decoded music file and its mono mix, the signal the spectrum is taken from.
struct DecodedMusic {
    DecodedAudio audio;
    std::vector<float> mono; // one sample per frame
    int64_t frames = 0;      // sample frames in the music
    SpectrumScale scale = SPECTRUM_FLAT_SCALE; // as the live layer measures it from the file
};

// False if the file cannot be read or decoded.
bool decode_music_file(const char* path, DecodedMusic* music);
// Length of the music in seconds.
double music_seconds(const DecodedMusic& music);
// Sample frame heard at a music time in ms: ms * rate / 1000, the inverse of the live
// layer's frames * 1000 / rate.
int64_t sample_at_ms(int32_t ms, int rate);
// The 512 magnitudes the live layer yields when `end` sample frames have been heard: the
// 1024 mono samples before it (zeros before the start), all zeros once the music is over.
void spectrum_at(const DecodedMusic& music, int64_t end, float* magnitudes);

// Points the sound layer's spectrum at what is heard at ms, computed into spectrum (512
// floats, which must outlive the frames that read it). The frame's time is not the layer's:
// offline frames pass blocks_at_ms(ms) to render_frame themselves.
void hear_offline(const DecodedMusic& music, int32_t ms, float* spectrum);
// Hands the spectrum back to the live layer.
void hear_live();
