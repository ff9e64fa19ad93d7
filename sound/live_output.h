// The live sound layer's outputs. The layer (fsound_live.cpp) decodes ahead into a ring and
// keeps the play position; an output takes frames from the ring on its own thread, hands
// them to the system, and tells the layer when which frame is heard. Which outputs a build
// has, and in which order they are tried, is one file of the build's: live_outputs_*.cpp.
#pragma once

#include <cstdint>

constexpr int LIVE_CHANNELS = 2; // every output gets float stereo, interleaved

struct LiveOutput {
    const char* name;
    // Opens the output, paused, at about *rate frames a second, and sets *rate to the rate
    // it runs at. False if it cannot (nothing is left open); it may print one line.
    bool (*open)(int* rate);
    // Starts or pauses taking frames. When it returns, no live_take is in progress.
    void (*set_paused)(bool paused);
    void (*close)();
};

extern const LiveOutput LIVE_OUTPUT_SDL;   // fsound_sdl.cpp: SDL 2 audio, any system
extern const LiveOutput LIVE_OUTPUT_PULSE; // fsound_pulse.cpp: a PulseAudio (or PipeWire) server
extern const LiveOutput LIVE_OUTPUT_WASAPI; // fsound_wasapi.cpp: Windows' own audio endpoint

// The build's outputs in order of preference, ending with a null.
extern const LiveOutput* const LIVE_OUTPUTS[];

// ---------------------------------------------------------------------------------------
// What the layer gives its outputs (fsound_live.cpp); called on the output's thread.

// Copies up to `frames` frames of the music into out: what the ring holds now, or, once
// the whole music has been taken, silence (the tail that lets the last frame be heard).
// Returns the frames written, 0 on an underrun (the ring empty before the end). Never waits.
int live_take(float* out, int frames);
// Frames taken so far (music and tail): frame n of the stream is the n-th frame taken.
int64_t live_taken();
// Publishes the play position: `heard` frames were heard at monotonic time stamp_ns, and
// the position may run on at the output's rate up to `limit` until the next stamp.
void live_publish(int64_t stamp_ns, int64_t heard, int64_t limit);
// Monotonic time in ns, the clock of the stamps.
int64_t live_monotonic_ns();
