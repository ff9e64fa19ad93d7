// The sound library: a small FSOUND_-style layer that plays one Ogg Vorbis stream held in
// memory, reports its play position, signals its end and yields a 512-bin spectrum. The live
// layer (fsound_live.cpp) and its outputs (live_output.h) are the only code that talks to
// the audio device. Listed in the
// order the music start-up and a frame call them.
#pragma once

#include <cstdint>

// Opaque handles: the program only passes them back.
struct FSOUND_STREAM;
struct FSOUND_DSPUNIT;

// Stream callback: the end of the stream comes with a null buff, a sync point with a
// non-null one. May be called on the layer's own thread. The result is ignored.
typedef signed char (*FSOUND_STREAMCALLBACK)(FSOUND_STREAM* stream, void* buff, int len,
                                             void* userdata);

// The layer's version, as FSOUND_GetVersion reports it.
constexpr float FSOUND_LAYER_VERSION = 3.70f;

// Output types for FSOUND_SetOutput; the layer always uses the system's default device.
constexpr int FSOUND_OUTPUT_NOSOUND = 0;
constexpr int FSOUND_OUTPUT_DSOUND = 2;

// "Any free channel" for FSOUND_Stream_PlayEx.
constexpr int FSOUND_FREE = -1;

// Stream mode bits for FSOUND_Stream_OpenFile. Only FSOUND_LOADMEMORY changes anything:
// without it the layer refuses the stream; the output format is always the device's.
constexpr unsigned int FSOUND_16BITS = 0x10;
constexpr unsigned int FSOUND_MONO = 0x20;
constexpr unsigned int FSOUND_SIGNED = 0x100;
constexpr unsigned int FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO;
constexpr unsigned int FSOUND_LOADMEMORY = 0x8000; // first argument is the data, third its length
constexpr unsigned int FSOUND_MPEGACCURATE = 0x20000;

// Error codes reported by FSOUND_GetError (texts in sound_error_text).
constexpr int FSOUND_ERR_NONE = 0;
constexpr int FSOUND_ERR_BUSY = 1;          // already initialised
constexpr int FSOUND_ERR_UNINITIALIZED = 2; // FSOUND_Init was not called
constexpr int FSOUND_ERR_INIT = 3;          // no audio output at all could be opened
constexpr int FSOUND_ERR_PLAY = 5;
constexpr int FSOUND_ERR_FILE_FORMAT = 10;  // empty, truncated, not Ogg Vorbis, or rejected
constexpr int FSOUND_ERR_MEMORY = 12;
constexpr int FSOUND_ERR_INVALID_PARAM = 14;
constexpr int FSOUND_ERR_CHANNEL_ALLOC = 16;

float FSOUND_GetVersion();
signed char FSOUND_SetOutput(int output_type);
signed char FSOUND_SetDriver(int driver);
// Opens the default audio device at mix_rate; with no sound device, or a driver that
// crashes or hangs when a child process tries it first, falls back to silent output at
// real-time pace and prints one line. False (error 3) only if nothing opens.
signed char FSOUND_Init(int mix_rate, int max_software_channels, unsigned int flags);
int FSOUND_GetError();

// With FSOUND_LOADMEMORY, data is the file's bytes and length their count; the bytes must
// stay allocated while the stream lives. Null (error 10) if it is not a playable Ogg Vorbis:
// links that differ in channels or rate, a rate outside 8-192 kHz, more than 8 channels,
// or bytes the decoder crashes on (its scale is measured in a child process).
FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* data, unsigned int mode, int length);
signed char FSOUND_Stream_SetEndCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback,
                                         void* userdata);
// Ogg Vorbis streams carry no sync points: the callback is accepted but never called.
signed char FSOUND_Stream_SetSynchCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback,
                                           void* userdata);
FSOUND_DSPUNIT* FSOUND_DSP_GetFFTUnit();
signed char FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, signed char active);
// Returns the channel number (0), or -1 on failure.
int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT* dsp,
                         signed char paused);
signed char FSOUND_SetPaused(int channel, signed char paused);

// Milliseconds of the stream heard so far: never backwards, never ahead of what was handed
// to the device but by fsound_frame_shown's look-ahead, smooth between device callbacks.
// 0 for a null or unplayed stream.
int FSOUND_Stream_GetTime(FSOUND_STREAM* stream);
// 512 magnitudes (0..1, lowest frequency first) of the 1024 samples being heard now (looked
// ahead as the play position is). Never null: zeros before playback, after a failed start,
// after the end, or with the unit off.
float* FSOUND_DSP_GetSpectrum();

// Not an FSOUND call: the program tells the layer when its frames show. A frame that read
// the clock `ms` milliseconds ago is now on the screen; from then on the clock looks ahead
// by about that long (followed slowly), so that each frame is drawn for the music heard
// when it shows. The spectrum looks ahead with it; the end of the music still comes when
// its last sample is heard. The page's layer measures when its frames show by itself and
// takes no notice.
void fsound_frame_shown(double ms);

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
void FSOUND_Close();

// Diagnostics for the benchmark: milliseconds of the playing stream handed to the device so
// far, the staircase the position is smoothed from. 0 when nothing plays.
int fsound_handed_ms();
// The output the layer plays through ("PulseAudio", "SDL"), "" before FSOUND_Init.
const char* fsound_output_name();

// ---------------------------------------------------------------------------------------
// Test seams: let tests reach paths a normal machine never takes. The program never sets them.

extern float fsound_version_override;         // > 0: FSOUND_GetVersion reports this instead
extern const char* fsound_fallback_driver;    // SDL driver tried when no device opens: "dummy"
extern void (*fsound_probe_hook)();           // non-null: the driver probe's child calls it first
// Offline spectrum (capture, tests); tiva-capture sets it, the demo never does.
extern const float* fsound_spectrum_override; // non-null: GetSpectrum returns a copy of these 512
