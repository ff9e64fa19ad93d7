// Offline capture: the demo drawn frame by frame at a fixed rate, with the music clock and
// spectrum taken from the decoded music instead of the audio device, written as PNG
// frames, a Y4M video, or an MP4 made by ffmpeg, with the music as WAV beside it.
// Listed in the order tiva-capture calls them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/offline.h"
#include "sound/offline_music.h"

constexpr int CAPTURE_MAX_FPS = 1000; // the clock counts whole milliseconds

// What the output path asks for: decided by its ending, a folder otherwise.
enum CaptureOutput {
    OUTPUT_PNG_FRAMES, // a folder of frame_NNNNNN.png (absolute frame numbers) and music.wav
    OUTPUT_Y4M,        // name.y4m and name.wav
    OUTPUT_MP4,        // name.mp4 through ffmpeg, H.264 and AAC
    OUTPUT_STILL,      // one PNG (--still)
};

// ---------------------------------------------------------------------------------------
// Options (options.cpp)

struct CaptureOptions {
    int fps = 60;
    double from_seconds = 0.0;
    double to_seconds = -1.0;    // < 0: the end of the music
    double still_seconds = -1.0; // >= 0: one PNG of the frame on screen at that time
    std::string out;             // empty: tiva.mp4, or tiva.png for a still
    CaptureOutput output = OUTPUT_MP4;
    bool reduce_flashing = false; // the live demo's flash limiter on every frame
    bool help = false;
    bool version = false;
    std::vector<std::string> glut_args; // arguments not starting with "--", for glutInit
};

// Reads argv[1..]; false with a one-line reason in *error for an unknown '--' option, a
// missing or malformed value, or values out of range. Arguments not starting with "--"
// (GLUT's, such as -display :1) are kept in order for glutInit.
bool parse_capture_options(int argc, char** argv, CaptureOptions* options, std::string* error);
// The usage text printed by --help and after a bad option.
const char* capture_usage();

// ---------------------------------------------------------------------------------------
// Writers (writers.cpp). Pixels are packed RGB, 640x480, top row first.

// A whole PNG file; false if it cannot be written.
bool write_png_file(const char* path, const unsigned char* rgb, int width, int height);
// The stream header for a 4:2:0 Y4M video.
bool write_y4m_header(FILE* file, int width, int height, int fps);
// One FRAME of BT.601 studio-range 4:2:0 (chroma of each 2x2 block averaged); even sizes.
bool write_y4m_frame(FILE* file, const unsigned char* rgb, int width, int height);
// 16-bit PCM WAV of sample frames [first, first + count) of the music, zeros past its end.
bool write_wav_file(const char* path, const DecodedMusic& music, int64_t first, int64_t count);

// ---------------------------------------------------------------------------------------
// ffmpeg (ffmpeg_pipe.cpp)

// Full path of an executable called name on PATH, or empty.
std::string find_on_path(const char* name);

struct FfmpegPipe {
    int pid = -1;
    FILE* input = nullptr; // raw RGB frames go here
};
// Starts ffmpeg reading raw 640x480 RGB frames at fps from a pipe and the WAV at wav_path,
// encoding H.264 + AAC into mp4_path. False if it cannot be started.
bool start_ffmpeg(const std::string& ffmpeg, int fps, const std::string& wav_path,
                  const std::string& mp4_path, FfmpegPipe* pipe);
// Closes the pipe and waits: true if ffmpeg finished with status 0.
bool finish_ffmpeg(FfmpegPipe* pipe);
