// Offline capture: the demo drawn frame by frame at a fixed rate, with the music clock and
// spectrum taken from the decoded music instead of the audio device, written as PNG
// frames, a Y4M video, or an MP4 or MKV made by ffmpeg, with the music as WAV beside it.
// The demo is drawn at 640x480; a larger size scales only the finished frame.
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
    OUTPUT_MKV,        // name.mkv through ffmpeg, lossless: FFV1 (RGB) and FLAC
    OUTPUT_STILL,      // one PNG (--still)
};

constexpr int CAPTURE_MAX_SIZE_WIDTH = 7680;
constexpr int CAPTURE_MAX_SIZE_HEIGHT = 4320;

// ---------------------------------------------------------------------------------------
// Options (options.cpp)

struct CaptureOptions {
    int fps = 60;
    double from_seconds = 0.0;
    double to_seconds = -1.0;    // < 0: the end of the music
    double still_seconds = -1.0; // >= 0: one PNG of the frame on screen at that time
    std::string out;             // empty: tiva.mp4, or tiva.png for a still
    CaptureOutput output = OUTPUT_MP4;
    int width = CAPTURE_WIDTH; // the size written (--size); the demo is drawn at 640x480
    int height = CAPTURE_HEIGHT;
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

// Reads a --size value: WxH (even, from 16x16 to 7680x4320) or a name (720p, 1080p, 1440p, 2160p).
bool parse_capture_size(const char* text, int* width, int* height);

// ---------------------------------------------------------------------------------------
// Scaling and colour (writers.cpp). Pixels are packed RGB, top row first.

// Where the 640x480 picture lands in a frame of another size: as large as fits with its
// 4:3 shape kept, centred, black bars around it (at the sides for 16:9).
struct FrameLayout {
    int width = CAPTURE_WIDTH, height = CAPTURE_HEIGHT; // the whole frame
    int x = 0, y = 0;                                    // the picture's top left corner
    int picture_width = CAPTURE_WIDTH, picture_height = CAPTURE_HEIGHT;
};
FrameLayout frame_layout(int width, int height);

// One output pixel along an axis: the source pixels it covers and their weights (of 256).
struct ScaleTap {
    int first = 0;             // first source pixel
    std::vector<int> weights;  // for first, first + 1, ...; they sum to 256
};
// The scaling filter: each output pixel the average of the source pixels it covers, weighted
// by the area covered. A whole-number factor is pixel repetition; between two whole
// factors only the output pixels a source pixel's edge crosses mix two source pixels.
std::vector<ScaleTap> scale_taps(int source, int target);

struct FrameScaler {
    FrameLayout layout;
    std::vector<ScaleTap> columns, rows;
    std::vector<uint16_t> row_buffer; // the 480 source rows scaled across, 8.8 fixed point
    std::vector<unsigned char> rgb;   // the whole scaled frame
};
void start_frame_scaler(FrameScaler* scaler, int width, int height);
// The 640x480 frame scaled into scaler->rgb, bars black; the same bytes for the same frame.
const unsigned char* scale_frame(FrameScaler* scaler, const unsigned char* rgb);

// The Y'CbCr matrix of a video: BT.601 at standard-definition sizes, where players assume
// it for untagged video, BT.709 at HD sizes (1280 wide or more, or taller than 576).
enum ColourMatrix { MATRIX_BT601, MATRIX_BT709 };
ColourMatrix matrix_for_size(int width, int height);
// ffmpeg's name of the matrix tag: "smpte170m" or "bt709".
const char* matrix_tag(ColourMatrix matrix);
// Limited-range ("tv") 4:2:0 Y'CbCr of an RGB frame into planes (w*h*3/2 bytes): luma per
// pixel; chroma sited as H.264 and MPEG-2 assume by default (left: on the even columns,
// between the two rows), filtered 1-2-1 across and averaged down. Even sizes.
void rgb_to_yuv420(const unsigned char* rgb, int width, int height, ColourMatrix matrix,
                   unsigned char* planes);

// ---------------------------------------------------------------------------------------
// Writers (writers.cpp)

// A whole PNG file; false if it cannot be written.
bool write_png_file(const char* path, const unsigned char* rgb, int width, int height);
// The stream header for a limited-range 4:2:0 Y4M video, chroma sited as MPEG-2's.
bool write_y4m_header(FILE* file, int width, int height, int fps);
// One FRAME of rgb_to_yuv420's planes with the matrix of the size; planes is scratch.
bool write_y4m_frame(FILE* file, const unsigned char* rgb, int width, int height,
                     std::vector<unsigned char>* planes);
// 16-bit PCM WAV of sample frames [first, first + count) of the music, zeros past its end.
bool write_wav_file(const char* path, const DecodedMusic& music, int64_t first, int64_t count);

// ---------------------------------------------------------------------------------------
// ffmpeg (ffmpeg_pipe.cpp)

// Full path of an executable called name on PATH, or empty.
std::string find_on_path(const char* name);

// The encoder settings, chosen by measured quality per processor second (docs/capture.md).
constexpr const char* MP4_PRESET = "superfast";
constexpr int MP4_CRF = 16;
constexpr const char* MP4_AUDIO_BITRATE = "384k"; // AAC-LC stereo, as video sites ask for

// ffmpeg's command line (its path first) for an MP4 or MKV: raw frames of width x height at
// fps on standard input (4:2:0 Y'CbCr of the size's matrix for MP4, RGB for MKV), the
// music from the WAV at wav_path at audio_rate, and the colour tags of the frames written.
std::vector<std::string> ffmpeg_arguments(const std::string& ffmpeg, CaptureOutput output,
                                          int width, int height, int fps, int audio_rate,
                                          const std::string& wav_path, const std::string& out);

struct FfmpegPipe {
    int pid = -1;
    FILE* input = nullptr; // raw frames go here
};
// Starts ffmpeg (args[0]) with args, reading raw frames from a pipe. False if it cannot be
// started.
bool start_ffmpeg(const std::vector<std::string>& args, FfmpegPipe* pipe);
// Closes the pipe and waits: true if ffmpeg finished with status 0.
bool finish_ffmpeg(FfmpegPipe* pipe);
