// Output files of the capture: PNG pictures, a Y4M stream, the music as WAV. Each writes
// the same bytes for the same input: no time stamps, no encoder choices left open.

#include <png.h>

#include <cmath>
#include <vector>

#include "capture/capture.h"

// ---------------------------------------------------------------------------------------
// Helpers

static void put_u16(std::vector<unsigned char>* out, uint32_t v)
{
    out->push_back(static_cast<unsigned char>(v & 0xff));
    out->push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

static void put_u32(std::vector<unsigned char>* out, uint32_t v)
{
    put_u16(out, v & 0xffff);
    put_u16(out, v >> 16);
}

static void put_tag(std::vector<unsigned char>* out, const char* tag)
{
    out->insert(out->end(), tag, tag + 4);
}

// BT.601 studio range in 8.8 fixed point; the +32768 keeps the chroma sums non-negative.
static unsigned char luma(int r, int g, int b)
{
    return static_cast<unsigned char>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

static unsigned char chroma_u(int r, int g, int b)
{
    return static_cast<unsigned char>((-38 * r - 74 * g + 112 * b + 128 + 32768) >> 8);
}

static unsigned char chroma_v(int r, int g, int b)
{
    return static_cast<unsigned char>((112 * r - 94 * g - 18 * b + 128 + 32768) >> 8);
}

// ---------------------------------------------------------------------------------------
// Functions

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
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && flushed;
}

bool write_y4m_header(FILE* file, int width, int height, int fps)
{
    return std::fprintf(file, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg\n", width, height, fps) >
           0;
}

bool write_y4m_frame(FILE* file, const unsigned char* rgb, int width, int height)
{
    size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::vector<unsigned char> planes(w * h * 3 / 2);
    unsigned char* y_plane = planes.data();
    unsigned char* u_plane = y_plane + w * h;
    unsigned char* v_plane = u_plane + w * h / 4;
    for (size_t i = 0; i < w * h; i++)
        y_plane[i] = luma(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    for (size_t y = 0; y < h; y += 2) {
        for (size_t x = 0; x < w; x += 2) {
            int u = 0, v = 0;
            for (size_t k = 0; k < 4; k++) {
                const unsigned char* p = rgb + ((y + k / 2) * w + x + k % 2) * 3;
                u += chroma_u(p[0], p[1], p[2]);
                v += chroma_v(p[0], p[1], p[2]);
            }
            size_t c = (y / 2) * (w / 2) + x / 2;
            u_plane[c] = static_cast<unsigned char>((u + 2) / 4);
            v_plane[c] = static_cast<unsigned char>((v + 2) / 4);
        }
    }
    return std::fputs("FRAME\n", file) >= 0 &&
           std::fwrite(planes.data(), 1, planes.size(), file) == planes.size();
}

bool write_wav_file(const char* path, const DecodedMusic& music, int64_t first, int64_t count)
{
    uint32_t channels = static_cast<uint32_t>(music.audio.channels);
    uint32_t rate = static_cast<uint32_t>(music.audio.rate);
    uint64_t data_bytes = static_cast<uint64_t>(count) * channels * 2;
    if (count < 0 || data_bytes > 0xffffffffu - 36) return false; // beyond what RIFF can hold

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + data_bytes);
    put_tag(&bytes, "RIFF");
    put_u32(&bytes, static_cast<uint32_t>(36 + data_bytes));
    put_tag(&bytes, "WAVE");
    put_tag(&bytes, "fmt ");
    put_u32(&bytes, 16);
    put_u16(&bytes, 1); // integer PCM
    put_u16(&bytes, channels);
    put_u32(&bytes, rate);
    put_u32(&bytes, rate * channels * 2);
    put_u16(&bytes, channels * 2);
    put_u16(&bytes, 16);
    put_tag(&bytes, "data");
    put_u32(&bytes, static_cast<uint32_t>(data_bytes));
    for (int64_t frame = first; frame < first + count; frame++) {
        for (uint32_t c = 0; c < channels; c++) {
            float s = 0.0f;
            if (frame >= 0 && frame < music.frames)
                s = music.audio.samples[static_cast<size_t>(frame) * channels + c];
            long v = std::lround(static_cast<double>(s) * 32767.0);
            v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
            put_u16(&bytes, static_cast<uint32_t>(v) & 0xffff);
        }
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}
