// JPEG pictures decoded with stb_image, for the browser build, which has no libjpeg.
// test_web_decoders measures its pixels against libjpeg-turbo's on the demo's pictures.

#include "web/jpeg_stb.h"

#include <cstdio>
#include <cstdlib>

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

unsigned char* read_jpeg_rgb_stb(const char* path, int32_t* width, int32_t* height)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "Can't open %s\n", path);
        return nullptr;
    }
    int w = 0, h = 0, components = 0;
    // 3 components asked for: grey is replicated into R, G and B, as with libjpeg
    unsigned char* decoded = stbi_load_from_file(file, &w, &h, &components, 3);
    std::fclose(file);
    if (!decoded) {
        std::fprintf(stderr, "Can't use %s: %s\n", path, stbi_failure_reason());
        return nullptr;
    }
    // stb_image allocates with malloc (STBI_MALLOC is not overridden): callers free it as
    // they free libjpeg's pictures
    *width = w;
    *height = h;
    return decoded;
}
