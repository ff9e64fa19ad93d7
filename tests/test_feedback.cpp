// The random sequence and the feedback texture it starts as.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/render.h"
#include "test_support.h"

// First in this program: it counts on the sequence being untouched.
TEST(Random, FirstValuesAndNoiseBytes)
{
    // fill_noise_pixels takes the first 393216 values of this process's sequence
    fill_noise_pixels();
    EXPECT_EQ(noise_pixels[0], 41);
    EXPECT_EQ(noise_pixels[1], 35);  // 18467 & 0xff
    EXPECT_EQ(noise_pixels[2], 190); // 6334 & 0xff
    // the sequence goes on from there: value 393217 of the generator started at 1
    uint32_t state = 1;
    int value = 0;
    for (int i = 0; i < 393217; i++) {
        state = state * 214013u + 2531011u;
        value = static_cast<int>((state >> 16) & 0x7fff);
    }
    EXPECT_EQ(rand15(), value);
    for (int i = 0; i < 10000; i++) {
        int r = rand15();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

// The noise is the feedback texture's first picture, byte for byte, at 512x256.
TEST(FeedbackTexture, StartsAsTheNoise)
{
    fill_noise_pixels();
    create_feedback_texture();
    GLint bound = 0, width = 0, height = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), feedback_texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    std::vector<unsigned char> texels(sizeof noise_pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(0, memcmp(texels.data(), noise_pixels, sizeof noise_pixels));
}
