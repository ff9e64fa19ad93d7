// A picture as packed RGB bytes, and PNG files read into one: for the tests that compare
// what the binaries wrote, with or without a GL context of their own.
#pragma once

#include <string>
#include <vector>

// Three bytes per pixel: rows top first when read from a file, bottom first when read back
// from GL.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// The PNG file at path as 8-bit RGB, rows top first; false if it cannot be read.
bool read_png(const std::string& path, Picture* picture);
