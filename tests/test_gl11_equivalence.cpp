// The GL 1.1 layer on OpenGL ES 2.0 draws what the system's GL 1.1 draws: a still at the
// brightest moment of every part of the demo (4 frames a second), from the layer build's
// tiva-capture and from the default build's, compared pixel by pixel. A pixel differs when
// any channel is more than 8 of 255 apart; at most 1 % of a frame may differ.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"

#ifndef TIVA_LAYER_CAPTURE
#error "TIVA_LAYER_CAPTURE must name the layer build's tiva-capture"
#endif
#ifndef TIVA_REFERENCE_CAPTURE
#error "TIVA_REFERENCE_CAPTURE must name the default build's tiva-capture"
#endif

// ---------------------------------------------------------------------------------------
// Data

constexpr int CHANNEL_TOLERANCE = 8;         // of 255
constexpr double DIFFERING_PIXELS_MAX = 0.01; // of the frame
constexpr double LIT_MEAN_FLOOR = 4.0;        // grey levels: a black pair would prove nothing

// The brightest frame of each part at 4 frames a second (surveyed on the default build),
// at the middle of its frame. Scene 3's picture is also the intro's.
//
// The blur (the intro, scene_2, scene_3) adds up 2 x 10 or 2 x 12 copies of the frame. The
// system GL rounds each copy's add to 8 bits, where the layer sums the copies in one quad and
// rounds once; on llvmpipe the system GL's copies also take its linear rasterizer, which
// places the sub-pixel shift its own way. Measured: scene_2 0.50 % of pixels, the intro
// 0.14 % (when the layer drew the copies one by one, rounding as llvmpipe's general path
// does: scene_2 2.45 %).
struct Moment {
    const char* part;
    double seconds;
};
static const Moment moments[] = {
    {"intro", 11.875},   {"scene_0", 91.875}, {"scene_1", 23.125},
    {"scene_2", 92.125}, {"scene_3", 67.625}, {"scene_4", 90.875},
    {"scene_5", 81.875}, {"scene_6", 73.875}, {"end", 95.125},
};

// ---------------------------------------------------------------------------------------
// Helpers

static bool still(const char* capture, double seconds, const std::string& out)
{
    char command[1024];
    std::snprintf(command, sizeof command, "'%s' --fps 4 --still %.3f --out '%s' 2>/dev/null",
                  capture, seconds, out.c_str());
    return std::system(command) == 0;
}

struct Difference {
    double differing;   // share of pixels with a channel more than the tolerance apart
    int largest;        // largest channel difference
    double mean_grey;   // of the reference
};

static Difference compare(const Picture& a, const Picture& b)
{
    Difference d = {0.0, 0, 0.0};
    size_t pixels = a.rgb.size() / 3, differing = 0;
    double sum = 0.0;
    for (size_t i = 0; i < pixels; i++) {
        int worst = 0;
        for (int c = 0; c < 3; c++) {
            int delta = std::abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]);
            if (delta > worst) worst = delta;
            sum += a.rgb[i * 3 + c];
        }
        if (worst > CHANNEL_TOLERANCE) differing++;
        if (worst > d.largest) d.largest = worst;
    }
    d.differing = static_cast<double>(differing) / static_cast<double>(pixels);
    d.mean_grey = sum / static_cast<double>(pixels * 3);
    return d;
}

// ---------------------------------------------------------------------------------------
// Tests

TEST(GlLayerEquivalence, EveryPartMatchesTheSystemGl)
{
    char folder_template[] = "/tmp/tiva-gl11-equivalence-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    std::string folder = folder_template;
    std::printf("| part | seconds | pixels differing > %d/255 | largest difference | mean grey |\n"
                "|---|---|---|---|---|\n",
                CHANNEL_TOLERANCE);
    for (const Moment& m : moments) {
        std::string reference_path = folder + "/reference.png", layer_path = folder + "/layer.png";
        ASSERT_TRUE(still(TIVA_REFERENCE_CAPTURE, m.seconds, reference_path)) << m.part;
        ASSERT_TRUE(still(TIVA_LAYER_CAPTURE, m.seconds, layer_path)) << m.part;
        Picture reference, layer;
        ASSERT_TRUE(read_png(reference_path, &reference)) << m.part;
        ASSERT_TRUE(read_png(layer_path, &layer)) << m.part;
        ASSERT_EQ(layer.width, reference.width) << m.part;
        ASSERT_EQ(layer.height, reference.height) << m.part;
        Difference d = compare(reference, layer);
        std::printf("| %s | %.3f | %.3f %% | %d | %.1f |\n", m.part, m.seconds, d.differing * 100.0,
                    d.largest, d.mean_grey);
        EXPECT_GT(d.mean_grey, LIT_MEAN_FLOOR) << m.part << ": the reference still is black";
        EXPECT_LE(d.differing, DIFFERING_PIXELS_MAX) << m.part;
        std::remove(reference_path.c_str());
        std::remove(layer_path.c_str());
    }
    std::remove(folder.c_str());
}
