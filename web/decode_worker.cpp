// The page's music decoder, built on its own (tiva_decode.js) and run in a Web Worker,
// the page's child process (web/decode_worker.js): libvorbis, which may fault on crafted
// bytes (a wasm trap, where the desktop's child dies of SIGFPE), then ends only the worker.
// It decodes the whole file as the desktop's capture tool does and measures the spectrum's
// scale as the desktop's layer does, on the same code.

#include <cstddef>

#include "sound/ogg_memory.h"
#include "sound/spectrum.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr int MOST_MUSIC_CHANNELS = 8; // the desktop's layer decodes no more

static DecodedAudio decoded; // the last file decoded
static SpectrumScale scale = SPECTRUM_FLAT_SCALE;

// ---------------------------------------------------------------------------------------
// Functions, for decode_worker.js

// 1 if the size bytes at ogg decoded to samples the page can play, 0 if they are refused:
// what the desktop's FSOUND_Stream_OpenFile refuses, and no samples at all.
// The scale is measured first, as the desktop's layer measures it (in its child) when it
// opens the stream: its seeks reach the packets that make libvorbis fault, where a plain
// decode from the start may stop at a broken link first.
extern "C" int tiva_decode_music(const unsigned char* ogg, size_t size)
{
    decoded = DecodedAudio();
    scale = measure_spectrum_scale(ogg, size);
    if (!decode_ogg_memory(ogg, size, &decoded) || decoded.samples.empty() ||
        decoded.channels > MOST_MUSIC_CHANNELS) {
        decoded = DecodedAudio();
        return 0;
    }
    return 1;
}

// The last file's interleaved samples, their count, channels and rate.
extern "C" const float* tiva_decoded_samples()
{
    return decoded.samples.data();
}

extern "C" size_t tiva_decoded_sample_count()
{
    return decoded.samples.size();
}

extern "C" int tiva_decoded_channels()
{
    return decoded.channels;
}

extern "C" int tiva_decoded_rate()
{
    return decoded.rate;
}

// The last file's four band gains, bass first.
extern "C" const float* tiva_decoded_gains()
{
    return scale.band_gain;
}
