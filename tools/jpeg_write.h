// Writes pictures as JPEG files with libjpeg: the picture generator's output and the test
// pictures of the loader's tests.
#pragma once

#include <cstddef>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>

// Encodes width x height pixels of `components` 8-bit samples each (1 grey, 3 RGB, 4 CMYK),
// rows top first with no gap, given in in_space and stored in file_space, at the quality
// given (1..100) with optimised Huffman tables. Says "Can't write <path>" on standard error
// and returns false when the file cannot be written.
bool write_jpeg(const char* path, int width, int height, int components, J_COLOR_SPACE in_space,
                J_COLOR_SPACE file_space, int quality, const unsigned char* samples);
