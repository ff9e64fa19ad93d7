// Output files of the capture: the frame scaled to the size asked for, its Y'CbCr, PNG
// pictures, a Y4M stream, the music as WAV, and ffmpeg's command line. Each writes the same
// bytes for the same input: integer arithmetic, no time stamps, no encoder choices left open.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture/capture.h"

// ---------------------------------------------------------------------------------------
// Helpers

static void put_u16(std::vector<unsigned char>* out, uint32_t v)
{
    // Low byte first, as RIFF files need on any host: 0x1234 is stored as 34 12.
    out->push_back(static_cast<unsigned char>(v & 0xff));
    out->push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

static void put_u32(std::vector<unsigned char>* out, uint32_t v)
{
    // The low half goes first, which keeps all four bytes in little-endian order.
    put_u16(out, v & 0xffff);
    put_u16(out, v >> 16);
}

static void put_tag(std::vector<unsigned char>* out, const char* tag)
{
    // Copies exactly four characters and no terminator, so a tag must have at least four; "fmt "
    // carries its space for that reason.
    out->insert(out->end(), tag, tag + 4);
}

// The Y'CbCr coefficients of a matrix, limited range, of 65536: white gives luma 235 and
// every grey chroma 128 exactly, as the rows are made to sum to those.
struct YuvCoefficients {
    // Each row is indexed in the byte order of the pixels: 0 red, 1 green, 2 blue.
    int y[3], u[3], v[3];
};

static YuvCoefficients yuv_coefficients(ColourMatrix matrix)
{
    double kr = matrix == MATRIX_BT709 ? 0.2126 : 0.299;
    double kb = matrix == MATRIX_BT709 ? 0.0722 : 0.114;
    double luma_scale = 219.0 / 255.0 * 65536.0, chroma_scale = 224.0 / 255.0 * 65536.0;
    YuvCoefficients c;
    c.y[0] = static_cast<int>(std::lround(kr * luma_scale));
    c.y[2] = static_cast<int>(std::lround(kb * luma_scale));
    c.y[1] = static_cast<int>(std::lround(luma_scale)) - c.y[0] - c.y[2]; // green: the rest
    c.u[0] = static_cast<int>(std::lround(-kr / (2.0 * (1.0 - kb)) * chroma_scale));
    c.u[2] = static_cast<int>(std::lround(0.5 * chroma_scale));
    // Makes the row sum to 0, so equal red, green and blue cancel and leave the 128 offset alone.
    // For BT.601 the row is -9714, -19071, 28785.
    c.u[1] = -c.u[0] - c.u[2];
    c.v[0] = static_cast<int>(std::lround(0.5 * chroma_scale));
    c.v[2] = static_cast<int>(std::lround(-kb / (2.0 * (1.0 - kr)) * chroma_scale));
    c.v[1] = -c.v[0] - c.v[2];
    return c;
}

// ---------------------------------------------------------------------------------------
// Functions

FrameLayout frame_layout(int width, int height)
{
    FrameLayout layout;
    layout.width = width;
    layout.height = height;
    // Compares the shapes by cross-multiplying, which avoids a rounded division. A frame as wide
    // as 4:3 or wider fills the height and gets bars at the sides; a narrower one fills the width
    // and gets bars above and below.
    if (static_cast<int64_t>(width) * CAPTURE_HEIGHT >= static_cast<int64_t>(height) * CAPTURE_WIDTH) {
        layout.picture_height = height;
        // Clearing the lowest bit keeps the picture width even. For 1920x1080 this gives 1080 *
        // 640 / 480 = 1440, and x below becomes (1920 - 1440) / 2 = 240.
        layout.picture_width = std::max(2, std::min(width, (height * CAPTURE_WIDTH / CAPTURE_HEIGHT) & ~1));
    } else {
        layout.picture_width = width;
        // The same with the axes exchanged: a 720x1280 frame gets a 720x540 picture with y = 370.
        layout.picture_height = std::max(2, std::min(height, (width * CAPTURE_HEIGHT / CAPTURE_WIDTH) & ~1));
    }
    layout.x = (width - layout.picture_width) / 2;
    layout.y = (height - layout.picture_height) / 2;
    return layout;
}

// Area averaging along one axis: each output pixel gets its first source pixel and the weights of
// the consecutive ones it covers. From 2 pixels to 3 the weights are {256}, {128, 128} and {256}:
// the middle output pixel lies half on each source pixel.
std::vector<ScaleTap> scale_taps(int source, int target)
{
    // Output pixel i covers [i * source, (i + 1) * source) and source pixel j covers
    // [j * target, (j + 1) * target): whole numbers throughout. The weights are rounded
    // from the covered lengths summed from the left, so they sum to 256 exactly.
    std::vector<ScaleTap> taps(static_cast<size_t>(target));
    for (int i = 0; i < target; i++) {
        int64_t low = static_cast<int64_t>(i) * source, high = low + source;
        // The span's end is exclusive, hence high - 1. Without it a span ending on a pixel edge
        // would take in one more pixel with no cover, past the source's end for the last output
        // pixel.
        int first = static_cast<int>(low / target), last = static_cast<int>((high - 1) / target);
        ScaleTap& tap = taps[static_cast<size_t>(i)];
        tap.first = first;
        int64_t covered = 0;
        int given = 0;
        for (int j = first; j <= last; j++) {
            int64_t from = std::max(low, static_cast<int64_t>(j) * target);
            int64_t to = std::min(high, static_cast<int64_t>(j + 1) * target);
            covered += to - from;
            // Rounds the running total and not each share. At the last source pixel covered equals
            // source, so upto is 256 whatever was rounded before.
            int upto = static_cast<int>((covered * 256 + source / 2) / source);
            tap.weights.push_back(upto - given);
            given = upto;
        }
        while (tap.weights.size() > 1 && tap.weights.back() == 0) tap.weights.pop_back();
        // A sliver of cover can round to weight 0 at either end. Dropping it leaves the sum at 256
        // and saves work per pixel, but at the front first must move along, or the remaining
        // weights would apply to the wrong pixels.
        while (tap.weights.size() > 1 && tap.weights.front() == 0) {
            tap.weights.erase(tap.weights.begin());
            tap.first++;
        }
    }
    return taps;
}

// Must run before scale_frame, and again for another size: the taps and both buffers belong to one
// layout.
void start_frame_scaler(FrameScaler* scaler, int width, int height)
{
    scaler->layout = frame_layout(width, height);
    const FrameLayout& l = scaler->layout;
    scaler->columns = scale_taps(CAPTURE_WIDTH, l.picture_width);
    scaler->rows = scale_taps(CAPTURE_HEIGHT, l.picture_height);
    // Holds the result of the pass across: all 480 source rows, already at the picture's width but
    // not yet scaled in height.
    scaler->row_buffer.assign(static_cast<size_t>(CAPTURE_HEIGHT) * l.picture_width * 3, 0);
    scaler->rgb.assign(static_cast<size_t>(width) * height * 3, 0); // the bars stay black
}

// Scales in two passes, across into row_buffer and then down into rgb, so the cost per pixel is
// the sum of the two tap lengths and not their product. The input is a packed 640x480 frame. The
// result stays valid until the next call overwrites it.
const unsigned char* scale_frame(FrameScaler* scaler, const unsigned char* rgb)
{
    const FrameLayout& l = scaler->layout;
    // At the capture's own size the caller's pointer comes back uncopied, so the result then lives
    // only as long as the input does.
    if (l.width == CAPTURE_WIDTH && l.height == CAPTURE_HEIGHT) return rgb;
    size_t pw = static_cast<size_t>(l.picture_width);
    // across: each source row to the picture's width, 8.8 fixed point
    for (size_t y = 0; y < CAPTURE_HEIGHT; y++) {
        const unsigned char* in = rgb + y * CAPTURE_WIDTH * 3;
        uint16_t* out = &scaler->row_buffer[y * pw * 3];
        for (size_t x = 0; x < pw; x++) {
            const ScaleTap& tap = scaler->columns[x];
            const unsigned char* p = in + static_cast<size_t>(tap.first) * 3;
            unsigned r = 0, g = 0, b = 0;
            for (int w : tap.weights) {
                r += static_cast<unsigned>(w) * p[0];
                g += static_cast<unsigned>(w) * p[1];
                b += static_cast<unsigned>(w) * p[2];
                p += 3;
            }
            // Fits in 16 bits because the weights sum to 256: the largest value is 255 * 256 =
            // 65280. The fraction is kept for the second pass, so rounding happens once.
            out[x * 3] = static_cast<uint16_t>(r);
            out[x * 3 + 1] = static_cast<uint16_t>(g);
            out[x * 3 + 2] = static_cast<uint16_t>(b);
        }
    }
    // down: the scaled rows mixed into the frame, rounded to 8 bits
    size_t stride = static_cast<size_t>(l.width) * 3;
    for (size_t y = 0; y < static_cast<size_t>(l.picture_height); y++) {
        const ScaleTap& tap = scaler->rows[y];
        // Offset by the layout's x and y, so the bars are not written here and keep the zeros from
        // start_frame_scaler.
        unsigned char* out = &scaler->rgb[(static_cast<size_t>(l.y) + y) * stride +
                                          static_cast<size_t>(l.x) * 3];
        const uint16_t* first = &scaler->row_buffer[static_cast<size_t>(tap.first) * pw * 3];
        // A lone weight is 256, so multiplying by it and shifting by 16 comes to the same as
        // shifting by 8. This shortcut gives the same bytes as the loop below.
        if (tap.weights.size() == 1) {
            for (size_t i = 0; i < pw * 3; i++)
                out[i] = static_cast<unsigned char>((first[i] + 128u) >> 8);
            continue;
        }
        for (size_t i = 0; i < pw * 3; i++) {
            // Half of 65536, for rounding: the two passes each scale by 256. White gives 65280 *
            // 256 + 32768, which shifts down to 255.
            uint32_t sum = 32768;
            const uint16_t* p = first + i;
            for (int w : tap.weights) {
                sum += static_cast<uint32_t>(w) * *p;
                // Steps to the same channel of the same column one source row further down.
                p += pw * 3;
            }
            out[i] = static_cast<unsigned char>(sum >> 16);
        }
    }
    return scaler->rgb.data();
}

ColourMatrix matrix_for_size(int width, int height)
{
    // Both the pixel conversion in write_y4m_frame and the tag in ffmpeg_arguments ask this
    // function, which keeps the two in agreement. 640x480 gets BT.601, 1280x720 gets BT.709.
    return width >= 1280 || height > 576 ? MATRIX_BT709 : MATRIX_BT601;
}

const char* matrix_tag(ColourMatrix matrix)
{
    // These are ffmpeg's names for its -colorspace option; smpte170m has the BT.601 coefficients.
    return matrix == MATRIX_BT709 ? "bt709" : "smpte170m";
}

// Writes three planes one after another: full-size Y, then U and V at half width and half height.
// The caller provides width * height * 3 / 2 bytes, and both sides must be even.
void rgb_to_yuv420(const unsigned char* rgb, int width, int height, ColourMatrix matrix,
                   unsigned char* planes)
{
    YuvCoefficients c = yuv_coefficients(matrix);
    size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    unsigned char* y_plane = planes;
    unsigned char* u_plane = y_plane + w * h;
    unsigned char* v_plane = u_plane + w * h / 4;
    for (size_t i = 0; i < w * h; i++) {
        const unsigned char* p = rgb + i * 3;
        // Adds the luma offset of 16 and half a unit for rounding before the shift. White in
        // BT.601 is 56284 * 255 + 1048576 + 32768 = 15433764, which shifts down to 235; black
        // gives 16.
        y_plane[i] = static_cast<unsigned char>(
            (c.y[0] * p[0] + c.y[1] * p[1] + c.y[2] * p[2] + (16 << 16) + 32768) >> 16);
    }
    // weights 1 2 1 across (columns x - 1, x, x + 1 of even x), 1 1 down: 8 in all
    constexpr int CHROMA_BIAS = (128 << 19) + (1 << 18);
    // The shift of 19 below is 16 bits for the coefficients and 3 for the weight sum of 8. The
    // bias is 128 plus one half at that scale, which also keeps the sum positive before the shift.
    for (size_t y = 0; y < h; y += 2) {
        const unsigned char* rows[2] = {rgb + y * w * 3, rgb + (y + 1) * w * 3};
        for (size_t x = 0; x < w; x += 2) {
            // The first column stands in for its missing left neighbour, so the weights still sum
            // to 8. Centring the filter on the even column places the chroma sample there, as the
            // C420mpeg2 tag of the Y4M header says.
            size_t left = x > 0 ? x - 1 : 0, right = x + 1;
            int sum[3] = {0, 0, 0};
            for (const unsigned char* row : rows)
                for (int k = 0; k < 3; k++)
                    sum[k] += row[left * 3 + k] + 2 * row[x * 3 + k] + row[right * 3 + k];
            size_t at = (y / 2) * (w / 2) + x / 2;
            // Pure blue in BT.601 has sum[2] = 8 * 255 = 2040, and 2040 * 28785 plus the bias
            // shifts down to 240, the top of the limited range.
            u_plane[at] = static_cast<unsigned char>(
                (c.u[0] * sum[0] + c.u[1] * sum[1] + c.u[2] * sum[2] + CHROMA_BIAS) >> 19);
            v_plane[at] = static_cast<unsigned char>(
                (c.v[0] * sum[0] + c.v[1] * sum[1] + c.v[2] * sum[2] + CHROMA_BIAS) >> 19);
        }
    }
}

// Builds the argument list in the order ffmpeg reads it: options before an -i describe that input,
// and those after the last -i apply to the output. Each element is one argument, so paths get no
// shell quoting.
std::vector<std::string> ffmpeg_arguments(const std::string& ffmpeg, CaptureOutput output,
                                          int width, int height, int fps, int audio_rate,
                                          const std::string& wav_path, const std::string& out)
{
    // Every output other than MKV takes the MP4 settings.
    bool lossless = output == OUTPUT_MKV;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The tags: the demo's RGB is sRGB, BT.709's primaries. The MP4 carries the transfer
    // video sites expect (BT.709's) and the matrix and range its frames were made with;
    // the MKV keeps the RGB as it is, so its transfer is sRGB's and its matrix none.
    std::vector<std::string> tags = {"-color_primaries", "bt709"};
    if (lossless)
        tags.insert(tags.end(), {"-color_trc", "iec61966-2-1", "-colorspace", "rgb",
                                 "-color_range", "pc"});
    else
        tags.insert(tags.end(), {"-color_trc", "bt709", "-colorspace",
                                 matrix_tag(matrix_for_size(width, height)), "-color_range", "tv"});
    // The pixel format and size must match the bytes sent down the pipe, since raw video has no
    // header: packed RGB for MKV, the planes of rgb_to_yuv420 for MP4.
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-nostats", "-loglevel", "error",
                                     "-y", "-f", "rawvideo", "-pixel_format",
                                     lossless ? "rgb24" : "yuv420p", "-video_size", size,
                                     "-framerate", std::to_string(fps)};
    // The tags go in twice: here they describe the incoming frames, and further down they mark the
    // output.
    args.insert(args.end(), tags.begin(), tags.end());
    // Input 0 is the frames on standard input and input 1 the WAV file; the maps take the picture
    // from the first and the sound from the second.
    args.insert(args.end(), {"-i", "pipe:0", "-i", wav_path, "-map", "0:v", "-map", "1:a"});
    if (lossless)
        // FFV1 in planar RGB (rgb24 to gbrp is a reordering), slices coded in parallel
        args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4",
                                 "-slicecrc", "1", "-pix_fmt", "gbrp", "-c:a", "flac"});
    else
        args.insert(args.end(), {"-c:v", "libx264", "-preset", MP4_PRESET, "-crf",
                                 std::to_string(MP4_CRF), "-pix_fmt", "yuv420p", "-c:a", "aac",
                                 "-b:a", MP4_AUDIO_BITRATE});
    args.insert(args.end(), tags.begin(), tags.end());
    // bitexact and no metadata: the same frames give the same file
    args.insert(args.end(), {"-ar", std::to_string(audio_rate), "-map_metadata", "-1", "-fflags",
                             "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"});
    // Moves the MP4's index to the front of the file, so playback can start before all of it has
    // been loaded.
    if (!lossless) args.insert(args.end(), {"-movflags", "+faststart"});
    // Has to come last, as ffmpeg applies output options to the file name that follows them.
    args.push_back(out);
    return args;
}

// Expects packed RGB, top row first. Returns false if the file cannot be opened or written; after
// a write error the partial file stays on disk.
bool write_png_file(const char* path, const unsigned char* rgb, int width, int height)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // Built before setjmp, so that a jump back does not skip the vector's construction and it is
    // still destroyed on return. libpng wants non-const row pointers, hence the cast.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) { // libpng reports write errors by jumping back here
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3); // 2x the speed of 6 for 11% more bytes
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may fail only when flushed, on a full disk for instance, so the flush result
    // counts towards success. On the next line fclose comes first in the condition, so the file is
    // closed even if the flush failed.
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && flushed;
}

bool write_y4m_header(FILE* file, int width, int height, int fps)
{
    // Written once, before the first frame. The frames carry no size of their own, so width and
    // height here must be those passed to write_y4m_frame.
    return std::fprintf(file,
                        "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2 "
                        "XCOLORRANGE=LIMITED\n",
                        width, height, fps) > 0;
}

bool write_y4m_frame(FILE* file, const unsigned char* rgb, int width, int height,
                     std::vector<unsigned char>* planes)
{
    // One byte of luma per pixel and a quarter each of U and V: 460800 bytes at 640x480. The
    // caller keeps the vector, so later frames of the same size reuse its memory.
    planes->resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2);
    rgb_to_yuv420(rgb, width, height, matrix_for_size(width, height), planes->data());
    // The frame's data is not attempted if its marker line failed.
    return std::fputs("FRAME\n", file) >= 0 &&
           std::fwrite(planes->data(), 1, planes->size(), file) == planes->size();
}

// Writes count sample frames starting at first as 16-bit PCM. The complete file is put together in
// memory before it is opened, so a refused range creates no file.
bool write_wav_file(const char* path, const DecodedMusic& music, int64_t first, int64_t count)
{
    uint32_t channels = static_cast<uint32_t>(music.audio.channels);
    uint32_t rate = static_cast<uint32_t>(music.audio.rate);
    uint64_t data_bytes = static_cast<uint64_t>(count) * channels * 2;
    // The RIFF size field has 32 bits and holds the data plus 36 bytes of header, so that sum must
    // fit. A negative count, which wraps in the unsigned product above, is refused here too.
    if (count < 0 || data_bytes > 0xffffffffu - 36) return false; // beyond what RIFF can hold

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + data_bytes);
    put_tag(&bytes, "RIFF");
    // The size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the
    // data chunk's header, 36 in all, then the samples.
    put_u32(&bytes, static_cast<uint32_t>(36 + data_bytes));
    put_tag(&bytes, "WAVE");
    put_tag(&bytes, "fmt ");
    put_u32(&bytes, 16);
    put_u16(&bytes, 1); // integer PCM
    put_u16(&bytes, channels);
    put_u32(&bytes, rate);
    // Bytes per second; the next field is the bytes of one sample frame, 4 for stereo.
    put_u32(&bytes, rate * channels * 2);
    put_u16(&bytes, channels * 2);
    put_u16(&bytes, 16);
    put_tag(&bytes, "data");
    put_u32(&bytes, static_cast<uint32_t>(data_bytes));
    for (int64_t frame = first; frame < first + count; frame++) {
        for (uint32_t c = 0; c < channels; c++) {
            float s = 0.0f;
            // Frames before or after the music are written as silence, so the file keeps the
            // length that was asked for.
            if (frame >= 0 && frame < music.frames)
                s = music.audio.samples[static_cast<size_t>(frame) * channels + c];
            long v = std::lround(static_cast<double>(s) * 32767.0);
            // Decoded samples can go beyond 1.0; unclamped, 1.5 would become 49151 and wrap to a
            // negative sample when cut to 16 bits.
            v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
            put_u16(&bytes, static_cast<uint32_t>(v) & 0xffff);
        }
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition, so the file is closed after a short write too, and an
    // error reported on closing also gives false.
    return std::fclose(file) == 0 && ok;
}
