// What the two sound layers (fsound_live.cpp on the desktop and Windows, fsound_web.cpp in
// the page) keep alike: the calls that only check and store, and the state they share. Each
// layer defines FSOUND_STREAM its own way, with a StreamEnd in it, and the rest of the calls.
#pragma once

#include "sound/fsound.h"

#include <atomic>

struct FSOUND_DSPUNIT {
    std::atomic<bool> active; // read by the main thread, set by the program
};

// The end callback of a stream, as FSOUND_Stream_SetEndCallback stored it.
struct StreamEnd {
    FSOUND_STREAMCALLBACK callback;
    void* userdata;
};

extern int fsound_last_error;
extern bool fsound_initialised;
extern FSOUND_STREAM* fsound_playing; // the stream on the channel, null when none; main thread
extern FSOUND_DSPUNIT fsound_fft_unit;

// The layer's own: where a stream keeps its end callback.
StreamEnd* fsound_stream_end(FSOUND_STREAM* stream);

// FSOUND_Init's bookkeeping once the output is open: initialised, and FSOUND_Close called
// at exit (Escape, end of music), so that no sound outlives main's statics.
void fsound_init_done();
// FSOUND_Stream_OpenFile's arguments: memory data of a length; false with the error set.
bool fsound_open_arguments_valid(const char* data, unsigned int mode, int length);
// FSOUND_Stream_PlayEx's arguments: initialised, a stream, channel 0 or any, and the one
// channel free; false with the error set.
bool fsound_play_arguments_valid(int channel, FSOUND_STREAM* stream);
// FSOUND_SetPaused's arguments: initialised, and channel 0 playing; false with the error set.
bool fsound_pause_arguments_valid(int channel);
// The spectrum FSOUND_DSP_GetSpectrum returns without taking one: the override's copy, or
// zeros when nothing plays, the unit is off or the stream has ended. False when it must be
// taken from the music.
bool fsound_spectrum_without_music(bool ended, float* spectrum);
