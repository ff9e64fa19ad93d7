/*
 * Reads a PNG through libpng's simplified API: the header first, then the pixels into a buffer
 * sized from it.
 */
#include "picture.h"

#include <png.h>

#include <cstring>

bool read_png(const std::string& path, Picture* picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must precede PNG_IMAGE_SIZE, which takes its three bytes per pixel from the format.
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}
