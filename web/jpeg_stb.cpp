// JPEG pictures decoded with stb_image, for the browser build, which has no libjpeg.
// test_web_decoders measures its pixels against libjpeg-turbo's on the demo's pictures;
// test_web_corpus gives it the damaged and oversized pictures the desktop refuses.

#include "web/jpeg_stb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// ---------------------------------------------------------------------------------------
// Helpers

// What the checks before decoding learn of a picture's markers.
struct JpegMarkers {
    int components = 0;       // of the first frame header; 0 without one
    int adobe_transform = -1; // of an Adobe marker before it; -1 without one
};

// Walks every marker segment of the file, within and between scans, as stb_image may meet
// them (it looks for the next marker byte by byte after a scan). The reason stb_image must
// not be given the file, or null. A Huffman table of more than 256 codes overruns
// stb_image's tables (stb_image 2.27 writes past them, as libjpeg refuses "Bogus Huffman
// table definition").
static const char* walk_markers(const std::vector<unsigned char>& bytes, JpegMarkers* found)
{
    size_t size = bytes.size();
    size_t at = 2; // after the start-of-image marker
    while (at + 1 < size) {
        unsigned marker = bytes[at + 1];
        if (bytes[at] != 0xff || marker == 0xff) { // scan data, or a fill byte
            at++;
            continue;
        }
        // a stuffed byte, or a marker with no segment: restart, start and end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) {
            at += 2;
            continue;
        }
        if (at + 4 > size) break;
        size_t length = static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        const unsigned char* segment = bytes.data() + at + 4;
        size_t left = size - (at + 4);
        if (length >= 2 && length - 2 < left) left = length - 2;
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                     marker != 0xcc;
        if (frame && found->components == 0 && left >= 6) found->components = segment[5];
        if (marker == 0xee && found->components == 0 && left >= 12 &&
            std::memcmp(segment, "Adobe", 5) == 0)
            found->adobe_transform = segment[11];
        if (marker == 0xc4) {
            // stb_image reads a table that starts within the segment whole, past its end
            // if need be (zeros past the end of the file), before it checks the length
            size_t readable = size - (at + 4);
            for (size_t table = 0; table < left;) {
                size_t codes = 0;
                for (size_t i = table + 1; i <= table + 16 && i < readable; i++)
                    codes += segment[i];
                if (codes > 256) return "Corrupt JPEG";
                table += 17 + codes;
            }
        }
        at += 2 + (length < 2 ? 0 : length);
    }
    return nullptr;
}

// The name libjpeg gives a colour space it has no RGB output for, or null for one it has.
static const char* colour_space_without_rgb(int components, int adobe_transform)
{
    if (components == 1 || components == 3) return nullptr;
    if (components == 4) return adobe_transform > 0 ? "YCCK" : "CMYK"; // libjpeg's reading
    return "unknown colour space";
}

// True if the entropy-coded data runs to the end of the file with no end-of-image marker
// after the last scan: a file cut short.
static bool cut_short(const std::vector<unsigned char>& bytes)
{
    size_t last_scan = 0, last_end = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i++) {
        if (bytes[i] != 0xff) continue;
        if (bytes[i + 1] == 0xda) last_scan = i;
        if (bytes[i + 1] == 0xd9) last_end = i;
    }
    return last_scan > 0 && last_end < last_scan;
}

// ---------------------------------------------------------------------------------------
// Functions

unsigned char* read_jpeg_rgb_stb(const char* path, int32_t* width, int32_t* height)
{
    FILE* file = open_picture(path); // the desktop's file checks and messages
    if (!file) return nullptr;
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    size_t got;
    // a file that grows while it is read stops at the limit
    while ((got = std::fread(block, 1, sizeof block, file)) > 0 &&
           bytes.size() + got <= static_cast<size_t>(LARGEST_PICTURE_FILE))
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);

    // The desktop's judgements by the header, before any pixel is allocated: stb_image
    // would allocate a claimed 20000x20000 (1.2 GB) and decode it, and it turns CMYK into
    // colours libjpeg refuses to guess.
    int w = 0, h = 0, components = 0;
    int size = static_cast<int>(bytes.size());
    if (stbi_info_from_memory(bytes.data(), size, &w, &h, &components) &&
        !picture_fits_texture(path, static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return nullptr;
    JpegMarkers markers;
    if (const char* why = walk_markers(bytes, &markers)) {
        std::fprintf(stderr, "Can't use %s: %s\n", path, why);
        return nullptr;
    }
    if (markers.components != 0) {
        const char* space = colour_space_without_rgb(markers.components, markers.adobe_transform);
        if (space) {
            say_picture_not_rgb(path, markers.components, space);
            return nullptr;
        }
    }
    // libjpeg decodes a file cut short as if the rest were flat grey, after its warning;
    // stb_image refuses it, unless it meets an end marker where the data stops
    bool cut = cut_short(bytes);
    if (cut) {
        bytes.push_back(0xff);
        bytes.push_back(0xd9);
        size = static_cast<int>(bytes.size());
    }
    // 3 components asked for: grey is replicated into R, G and B, as with libjpeg
    unsigned char* decoded = stbi_load_from_memory(bytes.data(), size, &w, &h, &components, 3);
    if (!decoded) {
        std::fprintf(stderr, "Can't use %s: %s\n", path, stbi_failure_reason());
        return nullptr;
    }
    if (cut) std::fprintf(stderr, "Premature end of JPEG file\n");
    // stb_image allocates with malloc (STBI_MALLOC is not overridden): callers free it as
    // they free libjpeg's pictures
    *width = w;
    *height = h;
    return decoded;
}
