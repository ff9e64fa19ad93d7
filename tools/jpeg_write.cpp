// Writes pictures as JPEG files with libjpeg.

#include "tools/jpeg_write.h"

// Runs one libjpeg compression from start to end and owns the file around it, since the library's
// stdio destination never closes the stream.
bool write_jpeg(const char* path, int width, int height, int components, J_COLOR_SPACE in_space,
                J_COLOR_SPACE file_space, int quality, const unsigned char* samples)
{
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "Can't write %s\n", path);
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error_manager;
    info.err = jpeg_std_error(&error_manager);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = in_space;
    // jpeg_set_defaults picks its settings from in_color_space, so that field is filled first; it
    // also resets the file colour space and quality, so both are set after it.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, file_space);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    // jpeg_write_scanlines advances next_scanline, which therefore serves as loop counter and row
    // index.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[info.next_scanline * row_bytes]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bool ok = fclose(file) == 0;
    if (!ok)
        fprintf(stderr, "Can't write %s\n", path);
    return ok;
}
