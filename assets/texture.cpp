// JPEG pictures decoded with libjpeg (version-62 interface) and uploaded as RGBA textures.

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"

// jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>

// ---------------------------------------------------------------------------------------
// Helpers

// Stand-in for a picture that cannot be used: 2x2 magenta and black, loud on screen.
static const unsigned char standin_rgba[2 * 2 * 4] = {
    255, 0, 255, 255,  0, 0, 0, 255,
    0, 0, 0, 255,      255, 0, 255, 255,
};

// Used only when even the small record cannot be allocated; its fields are rewritten
// at each such failure, which only ever hands out the stand-in picture.
static Texture standin_record;

static void upload_rgba(Texture* texture, const unsigned char* rgba)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->name = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width, texture->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
}

static Texture* make_standin(Texture* texture, Vec4f scale, uint32_t flags)
{
    if (!texture)
        texture = &standin_record;
    texture->scale.x = scale.x;
    texture->scale.y = scale.y;
    texture->scale.z = scale.z;
    texture->width = 2;
    texture->height = 2;
    texture->flags = flags;
    upload_rgba(texture, standin_rgba);
    return texture;
}

// The largest texture side the current GL context takes; 0 without a context, where glGet
// leaves its output alone.
static GLint largest_texture_side()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

// Chooses RGB output for the colour spaces that have it; false for CMYK, YCCK and
// anything else that would not give three components of colour.
static bool ask_for_rgb(jpeg_decompress_struct* info)
{
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
        info->out_color_space = JCS_RGB; // grey replicated into R, G and B
        return true;
    case JCS_RGB:
    case JCS_YCbCr:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Decoding and upload

// Opened without waiting: a FIFO in place of a picture would otherwise hold the start for good.
FILE* open_picture(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0) close(fd);
        fprintf(stderr, "Can't open %s\n", path);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        fprintf(stderr, "Can't use %s: not a regular file\n", path);
        close(fd);
        return nullptr;
    }
    if (static_cast<long long>(info.st_size) > LARGEST_PICTURE_FILE) {
        fprintf(stderr, "Can't use %s: %lld bytes, more than the %lld a picture may have\n", path,
                static_cast<long long>(info.st_size), LARGEST_PICTURE_FILE);
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        fprintf(stderr, "Can't open %s\n", path);
        close(fd);
    }
    return file;
}

bool picture_fits_texture(const char* path, uint32_t width, uint32_t height)
{
    uint32_t largest = static_cast<uint32_t>(largest_texture_side());
    if (largest == 0 || (width <= largest && height <= largest)) return true;
    fprintf(stderr, "Can't use %s: %ux%u is larger than this OpenGL's largest texture, %ux%u\n",
            path, width, height, largest, largest);
    return false;
}

bool picture_within_budget(const char* path, uint32_t width, uint32_t height)
{
    uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels <= LARGEST_PICTURE_PIXELS) return true;
    fprintf(stderr, "Can't use %s: its header claims %ux%u pixels, more than the %llu a picture "
            "may have\n", path, width, height, static_cast<unsigned long long>(LARGEST_PICTURE_PIXELS));
    return false;
}

void say_picture_not_rgb(const char* path, int components, const char* colour_space)
{
    fprintf(stderr, "Can't use %s: a %d-component %s JPEG, not RGB or greyscale\n", path,
            components, colour_space);
}

// No recovery point is set: a fatal libjpeg error prints its message and exits with 1.
unsigned char* read_jpeg_rgb(const char* path, int32_t* width, int32_t* height)
{
    FILE* file = open_picture(path);
    if (!file) return nullptr;

    jpeg_decompress_struct info;
    jpeg_error_mgr error_manager;
    info.err = jpeg_std_error(&error_manager);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);

    // Judged by the header alone: one may claim up to 65500x65500 pixels, about 13 GB decoded,
    // in a few hundred bytes.
    if (!picture_fits_texture(path, info.image_width, info.image_height) ||
        !picture_within_budget(path, info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        fclose(file);
        return nullptr;
    }

    if (!ask_for_rgb(&info)) {
        say_picture_not_rgb(path, info.num_components,
                            info.jpeg_color_space == JCS_CMYK   ? "CMYK"
                            : info.jpeg_color_space == JCS_YCCK ? "YCCK"
                                                                : "unknown colour space");
        jpeg_destroy_decompress(&info);
        fclose(file);
        return nullptr;
    }

    jpeg_start_decompress(&info);
    JDIMENSION row_samples = info.output_width * static_cast<JDIMENSION>(info.output_components);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                               JPOOL_IMAGE, row_samples, 1);

    size_t row_bytes = static_cast<size_t>(info.output_width) * 3;
    unsigned char* pixels = static_cast<unsigned char*>(malloc(row_bytes * info.output_height));
    if (!pixels) {
        fprintf(stderr, "Out of memory for %s (%ux%u)\n", path, info.output_width,
                info.output_height);
        jpeg_destroy_decompress(&info); // also abandons the decompression in progress
        fclose(file);
        return nullptr;
    }

    while (info.output_scanline < info.output_height) {
        unsigned char* out = pixels + row_bytes * info.output_scanline;
        jpeg_read_scanlines(&info, row, 1);
        memcpy(out, row[0], row_bytes);
    }

    *width = static_cast<int32_t>(info.output_width);
    *height = static_cast<int32_t>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(file);
    return pixels;
}

// The alpha picture is decoded first; the colour picture's size then governs everything.
Texture* load_texture(const char* color_path, const char* alpha_path, Vec4f scale,
                      uint32_t flags)
{
    Texture* texture = static_cast<Texture*>(calloc(1, sizeof(Texture)));
    if (!texture)
        fprintf(stderr, "Out of memory for the texture of %s\n", color_path);

    int32_t width = 0;
    int32_t height = 0;
    unsigned char* alpha = nullptr;
    if (alpha_path)
        alpha = read_jpeg_rgb(alpha_path, &width, &height);
    int32_t alpha_width = width;
    int32_t alpha_height = height;

    unsigned char* color = read_jpeg_rgb(color_path, &width, &height);
    if (!color || !texture) {
        free(alpha);
        free(color);
        return make_standin(texture, scale, flags);
    }

    if (alpha && (alpha_width != width || alpha_height != height)) {
        fprintf(stderr, "%s is %dx%d but its colour picture %s is %dx%d; texture left opaque\n",
                alpha_path, alpha_width, alpha_height, color_path, width, height);
        free(alpha);
        alpha = nullptr;
    }

    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    unsigned char* rgba = static_cast<unsigned char*>(malloc(count * 4));
    if (!rgba) {
        fprintf(stderr, "Out of memory for the texture of %s (%dx%d)\n", color_path, width,
                height);
        free(alpha);
        free(color);
        return make_standin(texture, scale, flags);
    }
    for (size_t i = 0; i < count; i++) {
        rgba[4 * i + 0] = color[3 * i + 0];
        rgba[4 * i + 1] = color[3 * i + 1];
        rgba[4 * i + 2] = color[3 * i + 2];
        rgba[4 * i + 3] = alpha ? alpha[3 * i] : 255;
    }

    texture->flags = flags;
    texture->width = width;
    texture->height = height;
    texture->scale.x = scale.x;
    texture->scale.y = scale.y;
    texture->scale.z = scale.z;
    upload_rgba(texture, rgba); // first row first: t = 0 is the picture's top row

    free(color);
    free(alpha);
    free(rgba);
    return texture;
}
