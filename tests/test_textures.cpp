// JPEG texture loading against the real libjpeg, on small pictures the tests encode
// themselves, and texture binding and mesh drawing read back with glGet.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "render/render.h"
#include "test_support.h"
#include "tools/jpeg_write.h"

// ---------------------------------------------------------------------------------------
// Helpers

struct Colour {
    int r, g, b;
};

// An RGB picture whose pixel (x, y), y = 0 the top row, has colour_at(x, y).
template <typename F>
static std::string write_rgb_jpeg(const std::string& path, int width, int height, F colour_at)
{
    std::vector<unsigned char> samples;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            Colour c = colour_at(x, y);
            samples.push_back(static_cast<unsigned char>(c.r));
            samples.push_back(static_cast<unsigned char>(c.g));
            samples.push_back(static_cast<unsigned char>(c.b));
        }
    EXPECT_TRUE(
        write_jpeg(path.c_str(), width, height, 3, JCS_RGB, JCS_YCbCr, 100, samples.data()));
    return path;
}

// Level 0 of the bound texture as RGBA bytes, first row first.
static std::vector<unsigned char> bound_texels(int* width, int* height)
{
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    std::vector<unsigned char> texels(static_cast<size_t>(*width) * *height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// As bound_texels, for a texture that must be width x height: false (and a failure) if not.
static bool bound_texels_are(int width, int height, std::vector<unsigned char>* texels)
{
    int bound_width = 0, bound_height = 0;
    *texels = bound_texels(&bound_width, &bound_height);
    EXPECT_EQ(bound_width, width);
    EXPECT_EQ(bound_height, height);
    return bound_width == width && bound_height == height;
}

static int bound_texture_name()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

static Vec4f vec4(float x, float y, float z, float w)
{
    return Vec4f{x, y, z, w};
}

// Texel (x, y) of an RGBA buffer of the given width.
static const unsigned char* texel(const std::vector<unsigned char>& texels, int width, int x,
                                  int y)
{
    return &texels[(static_cast<size_t>(y) * width + x) * 4];
}

static void expect_texel(const std::vector<unsigned char>& texels, int width, int x, int y,
                         Colour c, int alpha)
{
    const unsigned char* p = texel(texels, width, x, y);
    EXPECT_NEAR(p[0], c.r, 4) << "red at " << x << "," << y;
    EXPECT_NEAR(p[1], c.g, 4) << "green at " << x << "," << y;
    EXPECT_NEAR(p[2], c.b, 4) << "blue at " << x << "," << y;
    EXPECT_NEAR(p[3], alpha, 4) << "alpha at " << x << "," << y;
}

static void expect_standin(const Texture* texture)
{
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(glIsTexture(texture->name));
    EXPECT_EQ(bound_texture_name(), static_cast<int>(texture->name));
    std::vector<unsigned char> texels;
    ASSERT_TRUE(bound_texels_are(2, 2, &texels));
    expect_texel(texels, 2, 0, 0, {255, 0, 255}, 255);
    expect_texel(texels, 2, 1, 0, {0, 0, 0}, 255);
    expect_texel(texels, 2, 0, 1, {0, 0, 0}, 255);
    expect_texel(texels, 2, 1, 1, {255, 0, 255}, 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

static const Colour TOP = {220, 40, 30};
static const Colour BOTTOM = {30, 60, 210};

// 16 wide, 32 high: the top 16 rows TOP, the bottom 16 rows BOTTOM.
static std::string write_two_band_picture(const std::string& dir)
{
    return write_rgb_jpeg(dir + "/bands.jpg", 16, 32,
                          [](int, int y) { return y < 16 ? TOP : BOTTOM; });
}

// A 16x16 picture whose frame header claims width x height.
static std::string write_claiming_size(const std::string& path, int width, int height)
{
    return claim_jpeg_size(write_rgb_jpeg(path, 16, 16, [](int, int) { return TOP; }), width,
                           height);
}

static int largest_texture_side()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

static std::string too_large_message(const std::string& path, int width, int height)
{
    int largest = largest_texture_side();
    return "Can't use " + path + ": " + std::to_string(width) + "x" + std::to_string(height) +
           " is larger than this OpenGL's largest texture, " + std::to_string(largest) + "x" +
           std::to_string(largest) + "\n";
}

static std::string over_budget_message(const std::string& path, int width, int height)
{
    return "Can't use " + path + ": its header claims " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels, more than the " +
           std::to_string(LARGEST_PICTURE_PIXELS) + " a picture may have\n";
}

// read_jpeg_rgb with what it says on standard error caught into said.
static unsigned char* read_jpeg_saying(const std::string& path, int32_t* width, int32_t* height,
                                       std::string* said)
{
    begin_capture(2);
    unsigned char* rgb = read_jpeg_rgb(path.c_str(), width, height);
    *said = end_capture(2);
    return rgb;
}

class Textures : public testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_dir("tiva_textures_");
        ASSERT_FALSE(dir.empty());
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        for (Texture* texture : loaded) {
            glDeleteTextures(1, &texture->name);
            free(texture);
        }
    }
    // load_texture, with the record released after the test
    Texture* load(const char* color_path, const char* alpha_path, Vec4f scale, uint32_t flags)
    {
        Texture* texture = load_texture(color_path, alpha_path, scale, flags);
        if (texture)
            loaded.push_back(texture);
        return texture;
    }
    std::string dir;
    std::vector<Texture*> loaded;
};

// ---------------------------------------------------------------------------------------
// Decoding

TEST_F(Textures, DecodesRgbTopRowFirstWithTheLibrarysSize)
{
    std::string path = write_two_band_picture(dir);
    int32_t width = 0;
    int32_t height = 0;
    unsigned char* rgb = read_jpeg_rgb(path.c_str(), &width, &height);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 32);
    EXPECT_NEAR(rgb[(4 * 16 + 8) * 3 + 0], TOP.r, 4);
    EXPECT_NEAR(rgb[(4 * 16 + 8) * 3 + 2], TOP.b, 4);
    EXPECT_NEAR(rgb[(28 * 16 + 8) * 3 + 0], BOTTOM.r, 4);
    EXPECT_NEAR(rgb[(28 * 16 + 8) * 3 + 2], BOTTOM.b, 4);
    // the very last byte belongs to the bottom row: rows are packed with nothing between
    EXPECT_NEAR(rgb[16 * 32 * 3 - 1], BOTTOM.b, 6);
    free(rgb);
}

TEST_F(Textures, MissingFileIsReportedAndLeavesTheSizeAlone)
{
    std::string path = dir + "/nowhere.jpg";
    int32_t width = -7;
    int32_t height = -9;
    std::string said;
    unsigned char* rgb = read_jpeg_saying(path, &width, &height, &said);
    EXPECT_EQ(rgb, nullptr);
    EXPECT_EQ(said, "Can't open " + path + "\n");
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -9);
}

TEST_F(Textures, GreyscalePictureComesOutAsRgb)
{
    std::vector<unsigned char> grey;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            grey.push_back(x < 8 ? 70 : 190);
    std::string path = dir + "/grey.jpg";
    ASSERT_TRUE(
        write_jpeg(path.c_str(), 16, 16, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, 100, grey.data()));

    int32_t width = 0;
    int32_t height = 0;
    std::string said;
    unsigned char* rgb = read_jpeg_saying(path, &width, &height, &said);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(said, "");
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    for (int i : {2 * 16 + 3, 13 * 16 + 12, 9 * 16 + 2}) {
        int expected = i % 16 < 8 ? 70 : 190;
        EXPECT_NEAR(rgb[i * 3 + 0], expected, 3);
        EXPECT_NEAR(rgb[i * 3 + 1], expected, 3);
        EXPECT_NEAR(rgb[i * 3 + 2], expected, 3);
    }
    free(rgb);

    Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), 0);
    std::vector<unsigned char> texels = bound_texels(&width, &height);
    EXPECT_EQ(texture->width, 16);
    expect_texel(texels, 16, 12, 14, {190, 190, 190}, 255);
    expect_texel(texels, 16, 3, 1, {70, 70, 70}, 255);
}

// Four-component pictures have no RGB output here: rejected with a message, stand-in used.
TEST_F(Textures, CmykAndYcckPicturesAreRejectedWithAStandIn)
{
    struct Case {
        const char* file;
        J_COLOR_SPACE file_space;
        const char* named;
    } cases[] = {
        {"cmyk.jpg", JCS_CMYK, "CMYK"},
        {"ycck.jpg", JCS_YCCK, "YCCK"},
    };
    std::vector<unsigned char> cmyk(16 * 16 * 4, 0);
    for (size_t i = 0; i < cmyk.size(); i += 4)
        cmyk[i] = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir + "/" + c.file;
        ASSERT_TRUE(
            write_jpeg(path.c_str(), 16, 16, 4, JCS_CMYK, c.file_space, 100, cmyk.data()));

        int32_t width = -7;
        int32_t height = -9;
        std::string said;
        unsigned char* rgb = read_jpeg_saying(path, &width, &height, &said);
        EXPECT_EQ(rgb, nullptr);
        EXPECT_EQ(width, -7);
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_EQ(said.back(), '\n');

        begin_capture(2);
        Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), 0);
        said = end_capture(2);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        expect_standin(texture);
    }
}

// A header claiming a side beyond GL_MAX_TEXTURE_SIZE: one line, the stand-in, no decoding.
// Kept to thin pictures here, so that a loader that did decode them would stay small; the
// square one is tried in its own process below, with too little memory to decode it.
TEST_F(Textures, PictureLargerThanTheLargestTextureGetsTheStandIn)
{
    int largest = largest_texture_side();
    ASSERT_GE(largest, 64);
    if (largest >= 65500)
        GTEST_SKIP() << "this GL takes every size a JPEG header can claim";
    struct Case {
        int width, height;
    } cases[] = {{largest + 1, 16}, {16, largest + 1}};
    for (const Case& c : cases) {
        std::string path = write_claiming_size(dir + "/claims.jpg", c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        int32_t width = -7;
        int32_t height = -9;
        std::string said;
        unsigned char* rgb = read_jpeg_saying(path, &width, &height, &said);
        EXPECT_EQ(rgb, nullptr);
        free(rgb);
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -9);
        EXPECT_EQ(said, too_large_message(path, c.width, c.height));

        begin_capture(2);
        Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), TEX_CLAMP);
        said = end_capture(2);
        EXPECT_EQ(said, too_large_message(path, c.width, c.height));
        expect_standin(texture);
        EXPECT_EQ(texture->flags, TEX_CLAMP);
    }

    // the largest side itself is taken: decoded, as damaged data, and uploaded at full size
    std::string path = write_claiming_size(dir + "/largest.jpg", largest, 16);
    begin_capture(2);
    Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), 0);
    std::string said = end_capture(2);
    EXPECT_EQ(said.find("larger than"), std::string::npos) << said;
    EXPECT_EQ(texture->width, largest);
    EXPECT_EQ(texture->height, 16);
    GLint uploaded = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &uploaded);
    EXPECT_EQ(uploaded, largest);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Damaged data the library can still decode: its warning is printed and the picture used.
TEST_F(Textures, TruncatedPictureWarnsOnceAndIsStillDecoded)
{
    // a flat top band, then noise, so that most of the file is entropy-coded data
    std::string whole = read_file(write_rgb_jpeg(dir + "/whole.jpg", 64, 64, [](int x, int y) {
        int n = (x * 73 + y * 151 + x * y * 37) % 256;
        return y < 16 ? Colour{90, 160, 40} : Colour{n, 255 - n, (n * 7) % 256};
    }));
    ASSERT_GT(whole.size(), 4000u);
    std::string path = dir + "/cut.jpg";
    ASSERT_TRUE(write_file(path, whole.substr(0, whole.size() * 3 / 4)));

    int32_t width = 0;
    int32_t height = 0;
    std::string said;
    unsigned char* rgb = read_jpeg_saying(path, &width, &height, &said);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_NE(said.find("Premature end of JPEG file"), std::string::npos) << said;
    EXPECT_EQ(said.find("Premature end of JPEG file", said.find("Premature") + 1),
              std::string::npos)
        << "only the first warning is printed: " << said;
    EXPECT_NEAR(rgb[1], 160, 4); // the top row survived the cut
    free(rgb);
}

// ---------------------------------------------------------------------------------------
// Texture building

TEST_F(Textures, TopRowIsTZeroAndNoAlphaPictureMeansOpaque)
{
    std::string path = write_two_band_picture(dir);
    begin_capture(2);
    Texture* texture = load(path.c_str(), nullptr, vec4(2.0f, 0.5f, 3.0f, 12345.0f),
                                    TEX_CLAMP | TEX_NEAREST);
    std::string said = end_capture(2);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(said, "");
    EXPECT_EQ(bound_texture_name(), static_cast<int>(texture->name));
    EXPECT_TRUE(glIsTexture(texture->name));
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 32);
    EXPECT_EQ(texture->flags, TEX_CLAMP | TEX_NEAREST);
    EXPECT_EQ(texture->scale.x, 2.0f);
    EXPECT_EQ(texture->scale.y, 0.5f);
    EXPECT_EQ(texture->scale.z, 3.0f);
    EXPECT_NE(texture->scale.w, 12345.0f);

    std::vector<unsigned char> texels;
    ASSERT_TRUE(bound_texels_are(16, 32, &texels));
    expect_texel(texels, 16, 8, 0, TOP, 255);
    expect_texel(texels, 16, 8, 31, BOTTOM, 255);
    for (size_t i = 3; i < texels.size(); i += 4)
        ASSERT_EQ(texels[i], 255) << "texel " << i / 4;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The picture drawn through bind_texture: t = 0.25 samples the top band on screen.
TEST_F(Textures, TopBandAppearsWhereTIsSmall)
{
    std::string path = write_two_band_picture(dir);
    Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), 0);
    reset_scene_state(1);
    set_ortho_view(VIEW_FULL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    bind_texture(texture);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0.5f, 0.25f);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glTexCoord2f(0.5f, 0.75f);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // ortho view: y grows down the screen, so the top of the window is t = 0.25
    EXPECT_TRUE(near_rgb(read_pixel(320, 470), {TOP.r, TOP.g, TOP.b}, 8));
    EXPECT_TRUE(near_rgb(read_pixel(320, 10), {BOTTOM.r, BOTTOM.g, BOTTOM.b}, 8));
}

TEST_F(Textures, AlphaIsTheRedByteOfTheAlphaPicture)
{
    const Colour colour = {100, 150, 200};
    const Colour left = {200, 10, 90};
    const Colour right = {40, 250, 30};
    std::string colour_path = write_rgb_jpeg(dir + "/c.jpg", 32, 16,
                                             [&](int, int) { return colour; });
    std::string alpha_path = write_rgb_jpeg(dir + "/a.jpg", 32, 16,
                                            [&](int x, int) { return x < 16 ? left : right; });
    begin_capture(2);
    Texture* texture = load(colour_path.c_str(), alpha_path.c_str(), vec4(1, 1, 1, 0), 0);
    std::string said = end_capture(2);
    EXPECT_EQ(said, "");
    EXPECT_EQ(bound_texture_name(), static_cast<int>(texture->name));
    int width = 0;
    int height = 0;
    std::vector<unsigned char> texels = bound_texels(&width, &height);
    ASSERT_EQ(width, 32);
    for (int y : {0, 7, 15}) {
        expect_texel(texels, 32, 4, y, colour, left.r);
        expect_texel(texels, 32, 27, y, colour, right.r);
    }
}

TEST_F(Textures, AlphaPictureThatCannotBeUsedLeavesTheTextureOpaque)
{
    std::string colour_path = write_two_band_picture(dir);
    std::string missing = dir + "/no_alpha.jpg";
    std::string wrong_size = write_rgb_jpeg(dir + "/small_alpha.jpg", 8, 8,
                                            [](int, int) { return Colour{30, 30, 30}; });
    int too_wide = largest_texture_side() + 1;
    std::string too_large = write_claiming_size(dir + "/huge_alpha.jpg", too_wide, 32);
    struct Case {
        std::string alpha;
        std::string said;
    } cases[] = {
        {missing, "Can't open " + missing + "\n"},
        {wrong_size, wrong_size},
        {too_large, too_large_message(too_large, too_wide, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        begin_capture(2);
        Texture* texture =
            load(colour_path.c_str(), c.alpha.c_str(), vec4(1, 1, 1, 0), 0);
        std::string said = end_capture(2);
        if (c.alpha != wrong_size)
            EXPECT_EQ(said, c.said);
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(texture->width, 16);
        EXPECT_EQ(texture->height, 32);
        std::vector<unsigned char> texels;
        ASSERT_TRUE(bound_texels_are(16, 32, &texels));
        expect_texel(texels, 16, 8, 2, TOP, 255);
        for (size_t i = 3; i < texels.size(); i += 4)
            ASSERT_EQ(texels[i], 255) << "texel " << i / 4;
    }
}

TEST_F(Textures, MissingColourPictureGivesABoundStandIn)
{
    std::string missing = dir + "/gone.jpg";
    std::string alpha_path = write_two_band_picture(dir);
    for (const char* alpha : {static_cast<const char*>(nullptr), alpha_path.c_str()}) {
        SCOPED_TRACE(alpha ? "with alpha" : "no alpha");
        glBindTexture(GL_TEXTURE_2D, 0);
        begin_capture(2);
        Texture* texture = load(missing.c_str(), alpha, vec4(1, 2, 3, 0), TEX_CLAMP);
        std::string said = end_capture(2);
        EXPECT_EQ(said, "Can't open " + missing + "\n");
        expect_standin(texture);
        EXPECT_EQ(texture->flags, TEX_CLAMP);
        EXPECT_EQ(texture->scale.y, 2.0f);

        // drawing goes on with it
        bind_texture(texture);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Nothing checks or rescales the size: this GL takes any size, older ones record an error.
TEST_F(Textures, NonPowerOfTwoPictureIsUploadedAsIs)
{
    std::string path = write_rgb_jpeg(dir + "/npot.jpg", 24, 40,
                                      [](int, int y) { return y < 16 ? TOP : BOTTOM; });
    Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), 0);
    EXPECT_EQ(texture->width, 24);
    EXPECT_EQ(texture->height, 40);
    GLenum error = glGetError();
    int width = 0;
    int height = 0;
    std::vector<unsigned char> texels = bound_texels(&width, &height);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && version[0] >= '2') {
        EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
        ASSERT_EQ(width, 24);
        ASSERT_EQ(height, 40);
        expect_texel(texels, 24, 12, 4, TOP, 255);
        expect_texel(texels, 24, 12, 36, BOTTOM, 255);
    } else {
        EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_VALUE));
    }
}

// ---------------------------------------------------------------------------------------
// Fatal decoding errors end the process: run a small loader program on the file.

struct ProbeResult {
    int status;
    std::string out;
    std::string said;
};

// headroom_mb > 0: the probe may map only that much more memory while it loads.
static ProbeResult run_probe(const std::string& dir, const std::string& picture,
                             int headroom_mb = 0)
{
    std::string out = dir + "/probe.out";
    std::string err = dir + "/probe.err";
    // under AddressSanitizer a failed allocation must return null, as the C library's does
    std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:allocator_may_return_null=1\" " +
                          std::string(TEXTURE_PROBE) + " --headroom-mb " +
                          std::to_string(headroom_mb) + " '" + picture + "' >'" + out +
                          "' 2>'" + err + "'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

TEST_F(Textures, FatalDecodingErrorsEndTheProgramWithTheLibrarysMessage)
{
    struct Case {
        const char* file;
        std::string bytes;
        std::string said;
    } cases[] = {
        {"text.jpg", "hello, not a picture\n", "Not a JPEG file: starts with 0x68 0x65\n"},
        {"empty.jpg", "", "Empty input file\n"},
        {"no_image.jpg", std::string("\xff\xd8\xff\xd9", 4),
         "JPEG datastream contains no image\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir + "/" + c.file;
        ASSERT_TRUE(write_file(path, c.bytes));
        ProbeResult result = run_probe(dir, path);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.said.find(c.said), std::string::npos) << result.said;
        EXPECT_EQ(result.out, "") << "nothing after the error runs";
    }
}

TEST_F(Textures, ProbeLoadsAGoodPictureAndEndsNormally)
{
    std::string path = write_two_band_picture(dir);
    ProbeResult result = run_probe(dir, path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.said, "");
    EXPECT_EQ(result.out, "loaded 16x32\n");
}

// A 2048x2048 picture needs 12.6 MB decoded and 16.8 MB more as RGBA: with 4 MB to spare
// the decoded buffer fails, with 20 MB the RGBA image; either way the stand-in is used.
TEST_F(Textures, MemoryThatCannotBeAllocatedGivesTheStandIn)
{
    std::string path = write_rgb_jpeg(dir + "/big.jpg", 2048, 2048,
                                      [](int x, int y) { return Colour{x & 255, y & 255, 90}; });
    struct Case {
        int headroom_mb;
        std::string said;
    } cases[] = {
        {4, "Out of memory for " + path + " (2048x2048)\n"},
        {20, "Out of memory for the texture of " + path + " (2048x2048)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headroom_mb);
        ProbeResult result = run_probe(dir, path, c.headroom_mb);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.said.find(c.said), std::string::npos) << result.said;
        EXPECT_EQ(result.out, "loaded 2x2\n");
    }
    // and with room enough the same picture loads whole
    ProbeResult result = run_probe(dir, path, 64);
    EXPECT_EQ(result.out, "loaded 2048x2048\n");
    EXPECT_EQ(result.said, "");
}

// A header claiming 20000x20000 (or one past this GL's largest side, if that is more): with
// 8 MB to spare, decoding would fail for memory and say so; it is never tried.
TEST_F(Textures, HugeClaimedSizeIsRejectedBeforeAnyPixelIsAllocated)
{
    int largest = largest_texture_side();
    if (largest >= 65500)
        GTEST_SKIP() << "this GL takes every size a JPEG header can claim";
    int side = largest < 20000 ? 20000 : largest + 1;
    std::string path = write_claiming_size(dir + "/huge.jpg", side, side);
    ProbeResult result = run_probe(dir, path, 8);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.said, too_large_message(path, side, side));
    EXPECT_EQ(result.out, "loaded 2x2\n");
}

// The pixel budget, at its edge: a header claiming exactly LARGEST_PICTURE_PIXELS is decoded
// (as damaged data), one pixel row more is refused by its header alone.
TEST_F(Textures, HeaderClaimsAreHeldToThePixelBudget)
{
    ASSERT_EQ(LARGEST_PICTURE_PIXELS, 4096u * 4096u);
    if (largest_texture_side() < 4097)
        GTEST_SKIP() << "this GL refuses such sides before the budget does";
    struct Case {
        int width, height;
        bool taken;
    } cases[] = {{4096, 4096, true}, {4096, 4097, false}, {16384, 16384, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string path = write_claiming_size(dir + "/claims.jpg", c.width, c.height);
        int32_t width = -7;
        int32_t height = -9;
        std::string said;
        unsigned char* rgb = read_jpeg_saying(path, &width, &height, &said);
        EXPECT_EQ(rgb != nullptr, c.taken);
        free(rgb);
        if (c.taken) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(said.find("pixels"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -9);
        EXPECT_EQ(said, over_budget_message(path, c.width, c.height));
        begin_capture(2);
        Texture* texture = load(path.c_str(), nullptr, vec4(1, 1, 1, 0), 0);
        said = end_capture(2);
        EXPECT_EQ(said, over_budget_message(path, c.width, c.height));
        expect_standin(texture);
    }
}

// Files a fuzzer made of a few bytes over a valid picture (the page decodes them with the
// same library, so the same lines come there). A header claiming 16384x16384 in under 1 kB
// is refused with 8 MB to spare, where decoding it would take 1 GB; tables whose counts
// overfill the code end the program with the library's message, before any table is
// built past its end, the picture cut short before its table included.
TEST_F(Textures, CraftedPicturesGiveTheLibrarysAnswerWithoutDecodingTheirClaims)
{
    if (largest_texture_side() < 16384)
        GTEST_SKIP() << "this GL refuses 16384x16384 before the budget does";
    std::string claim = write_claiming_size(dir + "/claims_16384.jpg", 16384, 16384);
    ASSERT_LT(read_file(claim).size(), 1000u);
    std::string cut = write_rgb_jpeg(dir + "/cut.jpg", 64, 64,
                                     [](int x, int y) { return Colour{x * 4, y * 4, 90}; });
    cut_short_with_bogus_table(cut, read_file(cut).size() * 2 / 3);
    std::string table = dir + "/table.jpg";
    ASSERT_TRUE(write_file(table, BOGUS_HUFFMAN_JPEG));
    struct Case {
        std::string path;
        int status;
        std::string said; // found in what the probe says
        std::string out;
    } cases[] = {
        {claim, 0, over_budget_message(claim, 16384, 16384), "loaded 2x2\n"},
        {table, 1, "Bogus Huffman table definition\n", ""},
        {cut, 1, "Bogus Huffman table definition\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ProbeResult result = run_probe(dir, c.path, 8);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.said.find(c.said), std::string::npos) << result.said;
        EXPECT_EQ(result.out, c.out);
    }
}
