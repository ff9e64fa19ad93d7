// Start-up cost of the asset table against its floor, decoding the same fifteen JPEGs with
// the loader's libjpeg decoder alone, and the time the picture generator takes to draw them.
// Run from anywhere: it works in the build tree, whose data/ the build has filled.

#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The floor: the loader's libjpeg decoding (read_jpeg_rgb) of each picture, nothing else.
static size_t decode_all_plain()
{
    size_t bytes = 0;
    for (const char* path : PICTURES) {
        int32_t width = 0, height = 0;
        unsigned char* rgb = read_jpeg_rgb(path, &width, &height);
        if (!rgb)
            exit(1); // read_jpeg_rgb has said why
        free(rgb);
        bytes += static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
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
