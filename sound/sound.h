// Sound and timing: music playback through the sound-library layer (fsound.h), the music
// clock and the per-frame spectrum band levels. Listed in the order start-up and a frame
// call them.
#pragma once

#include <cstdint>

#include "sound/fsound.h"

// ---------------------------------------------------------------------------------------
// Music playback (music.cpp)

constexpr const char* MUSIC_PATH = "data/wobunmix.ogg"; // opened as data_path(MUSIC_PATH)
constexpr float MUSIC_BPM = 174.0f;                     // the tempo the timeline is cut to

extern float music_bpm;            // tempo, 0 until set; written only by set_music_tempo
extern FSOUND_STREAM* music_stream; // null until the stream is opened
extern int32_t music_channel;      // -1 until playback has started

// The one writer of music_bpm: start_music calls it with its tempo; offline frames
// (tiva-capture, the tests and benchmarks that draw at chosen times) call it instead.
void set_music_tempo(float bpm);
// Sets the tempo, reads the whole file into memory and starts it playing. Failures are
// printed on standard output and the demo goes on silent.
void start_music(const char* path, float bpm);
// Registered as end and sync callback; a null data pointer means the stream has ended.
signed char on_stream_end(FSOUND_STREAM* stream, void* buff, int len, void* userdata);
// True once the end of the music has been heard; the frame director then ends the program.
bool music_has_ended();
// Static text for a sound-library error code, never null.
const char* sound_error_text(uint32_t code);

// ---------------------------------------------------------------------------------------
// Beat clock and spectrum bands (clock.cpp)

// Sums of the current spectrum, rewritten every frame by update_band_levels.
extern float bass_level; // bins 0-15
extern float low_level;  // bins 16-63
extern float mid_level;  // bins 64-127
extern float high_level; // bins 128-511

// Play position in 16-beat blocks (not beats) at music_bpm: t = 4 is 64 beats in.
double beat_time();
// The same clock for any play position in ms: what beat_time reads when the stream is there.
double blocks_at_ms(int32_t ms);
// Its inverse: the last whole ms at or before t blocks, as the live layer counts whole ms.
int32_t ms_at_blocks(double t);
// Fetches the spectrum and rewrites the four levels as single-precision sums.
void update_band_levels();
// With no data there is no music, and the scenes, lit by its band levels, stay black: from
// now on the spectrum reads as a steady one of moderate levels, so the stand-in pictures
// show. The clock still stands at 0, on the intro.
void standin_light();

// ---------------------------------------------------------------------------------------
// Closing (music.cpp)

// Closes the stream and the library; only if the main loop ever returns.
void stop_music();
