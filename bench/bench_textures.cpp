// Start-up cost of the asset table against its floor, decoding the same fifteen JPEGs with
// libjpeg alone, and the time the picture generator takes to draw all fifteen.
// Run from anywhere: it works in the build tree, whose data/ the build has filled.

#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>

#include "assets/assets.h"
#include "scaffold.h"

static const char* const PICTURES[15] = {
    "data/overlay1.jpg", "data/overlay2.jpg", "data/overlay3.jpg", "data/overlay4.jpg",
    "data/overlay5.jpg", "data/overlay6.jpg", "data/overlay7.jpg", "data/overlay8.jpg",
    "data/logo.jpg",     "data/face1.jpg",    "data/quenmap.jpg",  "data/dakelmap.jpg",
    "data/vemsimap.jpg", "data/zubomap.jpg",  "data/fylomap.jpg",
};

static double now_ms()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: libjpeg decoding each picture into one buffer, nothing else.
static size_t decode_all_plain()
{
    size_t bytes = 0;
    for (const char* path : PICTURES) {
        FILE* file = fopen(path, "rb");
        if (!file) {
            fprintf(stderr, "Can't open %s\n", path);
            exit(1);
        }
        jpeg_decompress_struct info;
        jpeg_error_mgr error_manager;
        info.err = jpeg_std_error(&error_manager);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        size_t row_bytes = static_cast<size_t>(info.output_width) * info.output_components;
        std::vector<unsigned char> pixels(row_bytes * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = &pixels[row_bytes * info.output_scanline];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        fclose(file);
        bytes += pixels.size();
    }
    return bytes;
}

int main(int argc, char** argv)
{
    if (chdir(TIVA_BUILD_DIR) != 0) {
        fprintf(stderr, "Can't enter %s\n", TIVA_BUILD_DIR);
        return 1;
    }
    glutInit(&argc, argv);
    open_gl_window("bench textures", 640, 480);

    const int runs = 7;
    std::vector<double> plain, textures, assets;
    size_t bytes = 0;
    for (int run = 0; run < runs; run++) {
        double start = now_ms();
        bytes = decode_all_plain();
        plain.push_back(now_ms() - start);

        start = now_ms();
        for (const char* path : PICTURES) {
            Texture* texture = load_texture(path, nullptr, make_vec4f(1, 1, 1), 0);
            glDeleteTextures(1, &texture->name);
            free(texture);
        }
        glFinish();
        textures.push_back(now_ms() - start);

        // the whole table: fifteen textures and six meshes (records stay, as at start-up)
        start = now_ms();
        load_assets();
        glFinish();
        assets.push_back(now_ms() - start);
    }

    std::string out_dir = "/tmp/tiva_bench_pictures";
    std::string command = "mkdir -p " + out_dir + " && " MAKE_PICTURES " " + out_dir;
    std::vector<double> generator;
    for (int run = 0; run < 3; run++) {
        double start = now_ms();
        if (std::system(command.c_str()) != 0) {
            fprintf(stderr, "make_pictures failed\n");
            return 1;
        }
        generator.push_back(now_ms() - start);
    }
    std::system(("rm -rf " + out_dir).c_str());

    double p = median(plain), t = median(textures), a = median(assets);
    printf("fifteen pictures, %.1f MB of decoded RGB; medians of %d runs\n", static_cast<double>(bytes) / 1e6, runs);
    printf("  libjpeg decode alone (baseline)      %8.1f ms\n", p);
    printf("  fifteen load_texture (decode+upload) %8.1f ms  %.2fx baseline\n", t, t / p);
    printf("  load_assets (textures + six meshes)  %8.1f ms  %.2fx baseline\n", a, a / p);
    printf("make_pictures, all fifteen pictures     %8.1f ms (median of 3)\n", median(generator));
    return 0;
}
