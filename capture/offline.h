// The demo drawn offline: its own start-up and frame code at chosen music times, with the
// spectrum taken from the decoded music instead of the audio device, and the frames read
// back. The one way in for tiva-capture, the look tool, the benchmarks and the tests that
// draw the demo at chosen times; it needs no image library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/offline_music.h"

constexpr int CAPTURE_WIDTH = 640;
constexpr int CAPTURE_HEIGHT = 480;
constexpr size_t CAPTURE_FRAME_BYTES = static_cast<size_t>(CAPTURE_WIDTH) * CAPTURE_HEIGHT * 3;

// ---------------------------------------------------------------------------------------
// Frame times (offline_clock.cpp); the music itself is sound/offline_music.h

// Milliseconds of music time at which frame n is drawn: n / fps, truncated to whole ms as
// the live layer reports its position.
int32_t frame_ms(int64_t n, int fps);
// Frames drawn before the music has been heard to its end: the frame count of a whole capture.
int64_t frames_in_music(const DecodedMusic& music, int fps);
// First frame at or after a time in seconds (a hair of rounding slack, so 2.0 s at 60 fps
// is frame 120).
int64_t first_frame_at(double seconds, int fps);
// The frame on screen at a time in seconds: the last one drawn at or before it.
int64_t frame_on_screen(double seconds, int fps);

// ---------------------------------------------------------------------------------------
// Offline frames (offline_frames.cpp): the demo's own frame code, without the sound device

// A 640x480 GLUT window (no question box; glut_args go to glutInit), then
// start_offline_frames.
void open_offline_display(const std::vector<std::string>& glut_args);
// In the current GL context: the noise, the feedback texture and the assets, as the demo's
// start-up makes them, and the tempo.
void start_offline_frames();
// One frame of the demo up to the swap at music time ms, hearing `music` there; spectrum
// (512 floats) must outlive the frame. The frame stays in the back buffer.
void draw_offline_frame(const DecodedMusic& music, int32_t ms, float* spectrum);
// The back buffer as packed RGB, 640x480, top row first; valid until the next call.
const unsigned char* read_offline_frame();
// Swaps the buffers, as the demo does after each frame, and handles the window's events.
void finish_offline_frame();
