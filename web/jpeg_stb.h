// JPEG decoding with stb_image: the browser build's picture decoder.
#pragma once

#include <cstdint>

// Top row first, 3 bytes a pixel, malloc'd; null after a one-line message on standard error.
unsigned char* read_jpeg_rgb_stb(const char* path, int32_t* width, int32_t* height);
