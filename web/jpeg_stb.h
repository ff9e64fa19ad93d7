// JPEG decoding with stb_image: the browser build's picture decoder.
#pragma once

#include <cstdint>

// Top row first, 3 bytes a pixel, malloc'd; null after a one-line message on standard error.
// Refuses what the desktop's read_jpeg_rgb refuses before decoding, with its messages (no
// regular file, too large a file, a side beyond GL_MAX_TEXTURE_SIZE, CMYK, YCCK); decodes a
// file cut short after libjpeg's warning; anything else stb_image cannot decode gets
// "Can't use PATH: " and stb_image's reason, where libjpeg would end the program.
unsigned char* read_jpeg_rgb_stb(const char* path, int32_t* width, int32_t* height);
