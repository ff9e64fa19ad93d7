// Small helpers shared by the tests: pixel read-back, captured console output, temporary
// folders and running the real demo binary.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "picture.h"
#include "scaffold.h"

struct Rgb {
    int r, g, b;
};

// One pixel of the back buffer, window coordinates with (0, 0) at the lower left.
Rgb read_pixel(int x, int y);
// Mean of one channel (0 red, 1 green, 2 blue) over a rectangle of the back buffer.
double mean_channel(int x, int y, int width, int height, int channel);
// The whole back buffer of a width x height window, bottom row first.
Picture read_back_buffer(int width, int height);
// True when every channel of a and b differs by at most tolerance.
bool near_rgb(Rgb a, Rgb b, int tolerance);

// Makes a GL texture from packed RGB bytes (width*height*3, top row first) with linear
// filtering and repeat wrapping; returns its name.
uint32_t make_rgb_texture(const unsigned char* rgb, int width, int height);

// One row of a GL state table: a capability and whether it is on (glIsEnabled), or an
// integer state and its first value (glGetIntegerv). Made by STATE_ON, STATE_OFF and STATE_IS.
struct GlStateRow {
    const char* name;
    bool capability;
    uint32_t state;
    int32_t want;
};
#define STATE_ON(cap) GlStateRow{#cap, true, cap, 1}
#define STATE_OFF(cap) GlStateRow{#cap, true, cap, 0}
#define STATE_IS(state, value) GlStateRow{#state, false, state, static_cast<int32_t>(value)}
// Checks every row against the current GL state; a mismatch fails the test naming the state.
void expect_gl_state(std::initializer_list<GlStateRow> rows);
// Checks GL_VIEWPORT, and the red, green and blue of GL_CURRENT_COLOR.
void expect_viewport(int x, int y, int width, int height);
void expect_current_colour(float r, float g, float b);

// Redirects standard output (fd 1) or standard error (fd 2) into a buffer until
// end_capture, which returns what was written.
void begin_capture(int fd);
std::string end_capture(int fd);

// A fresh empty folder under the system's temporary directory, removed with all it holds
// when the test program ends.
std::string make_temp_dir(const char* prefix);
// Writes bytes to a file; returns false on failure.
bool write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// Changes the baseline frame header of the 16x16 JPEG file at path to claim width x height:
// the header reads as usual, and the few bytes of data behind it decode as a damaged
// picture that size. Returns path; a failure of the test if there is no such header.
std::string claim_jpeg_size(const std::string& path, int width, int height);
// Huffman tables whose code counts add up to more than 256 (libjpeg: "Bogus Huffman table
// definition"), as a fuzzer found them: BOGUS_HUFFMAN_JPEG is a whole 9-byte file, a start
// marker and such a table; cut_short_with_bogus_table keeps the first keep bytes of the
// JPEG file at path, appends a table of that kind, and returns path.
extern const std::string BOGUS_HUFFMAN_JPEG;
std::string cut_short_with_bogus_table(const std::string& path, size_t keep);
