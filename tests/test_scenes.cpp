// The scene recipes, seen through GL feedback mode: one small test relief stands in for
// every mesh and one test picture, with a texture-matrix scale of 2, for every picture.
// The feedback gives the relief's window positions (camera, projection, viewport and the
// lying or standing pose), its colour (the brightness formula) and its transformed texture
// coordinates (the picture bound after the projection call, which resets the texture
// matrix). Expected positions come from the poses' closed forms, not from GL. Last, the
// timeline: which scene draws at a music time.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/assets.h"
#include "render/render.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "sound/sound.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Fixture: stand-ins for the assets, and a spectrum with chosen band levels

// One clockwise face in (x, z), as in the mesh tables: a front face seen from below.
static const Vec4f relief_vertices[3] = {{60, -35, 60, 0}, {60, -40, 70, 0}, {70, -45, 60, 0}};
static const int32_t relief_faces[1][3] = {{0, 1, 2}};
static ReliefMesh* test_relief;
static Texture test_picture;
static Texture overlay_picture;
static float test_spectrum[512];

static void set_levels(float bass, float low, float mid, float high)
{
    for (int i = 0; i < 512; i++)
        test_spectrum[i] = i < 16 ? bass / 16 : i < 64 ? low / 48 : i < 128 ? mid / 64 : high / 384;
    fsound_spectrum_override = test_spectrum;
    update_band_levels();
}

static void install_stand_ins()
{
    if (test_relief)
        return;
    Vec4f uv[3];
    make_planar_uvs(relief_vertices, uv, make_vec4f(0.0078125f, 0.0078125f, 0.0078125f), 3);
    test_relief = build_relief_mesh(relief_faces, relief_vertices, uv, 3, 1, 0, "test");
    // marks the relief's triangles in the feedback stream, apart from quads and strips
    GLuint marked = glGenLists(1);
    glNewList(marked, GL_COMPILE);
    glPassThrough(1.0f);
    glCallList(test_relief->display_list);
    glPassThrough(2.0f);
    glEndList();
    test_relief->display_list = marked;
    const unsigned char grey[4 * 3] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
    test_picture = {make_rgb_texture(grey, 2, 2), {2, 2, 2, 0}, 2, 2, 0};
    overlay_picture = {make_rgb_texture(grey, 2, 2), {1, 1, 1, 0}, 2, 2, 0};
    face1 = quenmap = dakelmap = vemsimap = zubomap = fylomap = &test_picture;
    logo = &overlay_picture;
    for (Texture*& t : overlay_textures)
        t = &overlay_picture;
    bump1 = fylodem = quendem = dakeldem = vemsidem = zubodem = test_relief;
    if (feedback_texture == 0)
        create_feedback_texture();
}

// ---------------------------------------------------------------------------------------
// Feedback

struct FeedbackVertex {
    double x, y;          // window coordinates
    double r, g, b;       // colour
    double s, t;          // texture coordinates after the texture matrix
};

// The relief's triangle, found between its pass-through marks.
static std::vector<FeedbackVertex> relief_in_feedback(void (*scene)(float), float t)
{
    static GLfloat buffer[1 << 16];
    glFeedbackBuffer(sizeof buffer / sizeof buffer[0], GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    scene(t);
    GLint count = glRenderMode(GL_RENDER);
    std::vector<FeedbackVertex> triangle;
    bool inside = false;
    for (GLint i = 0; i < count;) {
        GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            int n = static_cast<int>(buffer[i++]);
            if (n == 3 && inside) {
                for (int v = 0; v < 3; v++) {
                    const GLfloat* f = buffer + i + v * 11; // x y z, r g b a, s t r q
                    triangle.push_back({f[0], f[1], f[3], f[4], f[5], f[7] / f[10], f[8] / f[10]});
                }
            }
            i += n * 11;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            inside = buffer[i++] == 1.0f;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 11;
        } else { // line tokens
            i += 22;
        }
    }
    return triangle;
}

// ---------------------------------------------------------------------------------------
// Expected positions: pose, camera, perspective, viewport

struct V3 {
    double x, y, z;
};
static V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
static double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static V3 unit(V3 a) { double l = std::sqrt(dot(a, a)); return {a.x / l, a.y / l, a.z / l}; }

struct Camera {
    V3 eye, centre;
    double fov;
    bool full;       // VIEW_FULL viewport
    bool standing;   // else lying
    double k;        // height scale of the standing pose
};

// Window position of mesh point p: the poses as their closed forms, then a look-at camera.
static V3 project(const Camera& c, const Vec4f& p)
{
    V3 world = c.standing ? V3{64.0 - p.x, p.z - 64.0, c.k * p.y} : V3{p.x - 64.0, p.y, p.z - 64.0};
    V3 forward = unit(sub(c.centre, c.eye));
    V3 side = unit(cross(forward, {0, 1, 0}));
    V3 up = cross(side, forward);
    V3 d = sub(world, c.eye);
    V3 view = {dot(d, side), dot(d, up), -dot(d, forward)};
    double f = 1.0 / std::tan(c.fov * M_PI / 360.0);
    double ndc_x = f / 1.2 * view.x / -view.z;
    double ndc_y = f * view.y / -view.z;
    double w = c.full ? 640 : 512, h = c.full ? 480 : 256;
    return {(ndc_x + 1) * 0.5 * w, (ndc_y + 1) * 0.5 * h, 0};
}

struct SceneCase {
    const char* name;
    void (*scene)(float);
    float t;
    float bass, low, mid, high;
    Camera camera;
    double r, g, b; // relief colour
};

TEST(Scenes, ReliefPoseCameraColourAndPicture)
{
    install_stand_ins();
    const float bass = 5, low = 3, mid = 0.9f, high = 4;
    double t0 = 5.25, t2 = 5.1, t3 = 2.5, t5 = 6.2, t6 = 4.8, te = 17.5;
    double b0 = std::pow(0.2 * high, 5), b2 = std::pow(0.75 * high, 4), b3 = std::pow(mid, 4);
    double b5 = std::pow(0.15 * bass, 5), b6 = std::pow(0.3 * low, 4), be = 0.2 * bass;
    double h = 0.1 * high, k5 = 17.0 * std::trunc(32.0 * static_cast<float>(t5));
    double n6 = std::trunc(4.0 * static_cast<float>(t6));
    auto tf = [](double t) { return static_cast<double>(static_cast<float>(t)); };
    SceneCase cases[] = {
        {"scene_0", scene_0, 5.25f, bass, low, mid, high,
         {{10.0 * low - 20, 35 * std::cos(5.2 * tf(t0)), -70}, {0, 0, 0}, 70, true, true, 1 - 0.01 * tf(t0)},
         b0, b0, b0},
        {"scene_2", scene_2, 5.1f, bass, low, mid, high,
         {{high + 30 * std::sin(1.776 * tf(t2)) + 20, bass + 20 * std::sin(2.91 * tf(t2)), -60}, {0, 0, 0}, 50, false, true, 0.5},
         0.3 * b2, b2, 0.3 * b2},
        {"scene_3", scene_3, 2.5f, bass, low, mid, high,
         {{20 * std::sin(h + 0.912 * tf(t3)), -20, 20 * std::sin(1.241 * tf(t3) - h)}, {0, -30, 0}, 90, false, false, 0},
         b3, b3, b3},
        {"scene_5", scene_5, 6.2f, bass, low, mid, high,
         {{30 * std::sin(k5 + 4.76 * tf(t5)), 30 * std::sin(k5 + 3.28 * tf(t5)), -50}, {-10, 0, 0}, 90, true, true, 0.4 + 0.2 * std::sin(4.77 * tf(t5))},
         0.5 * b5, 0.5 * b5, b5},
        {"scene_6", scene_6, 4.8f, bass, low, mid, high,
         {{20 * std::sin(n6 + 5.76 * tf(t6)), 30 * std::sin(7.28 * tf(t6) - n6) - 20, -60}, {0, 0, 0}, 90, false, true, 0.6},
         b6, 0.5 * b6, 0.5 * b6},
        {"scene_end", scene_end, 17.5f, bass, low, mid, high,
         {{15 * std::sin(1.977 * tf(te)), 20, 15 * std::cos(2.441 * tf(te))}, {0, 0, 0}, 30, true, false, 0},
         be, be, be},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_levels(c.bass, c.low, c.mid, c.high);
        std::vector<FeedbackVertex> triangle = relief_in_feedback(c.scene, c.t);
        ASSERT_EQ(triangle.size(), 3u);
        for (int v = 0; v < 3; v++) {
            V3 expected = project(c.camera, relief_vertices[v]);
            EXPECT_NEAR(triangle[v].x, expected.x, 0.05) << "corner " << v;
            EXPECT_NEAR(triangle[v].y, expected.y, 0.05) << "corner " << v;
            EXPECT_NEAR(triangle[v].r, std::fmin(c.r, 1.0), 1e-3);
            EXPECT_NEAR(triangle[v].g, std::fmin(c.g, 1.0), 1e-3);
            EXPECT_NEAR(triangle[v].b, std::fmin(c.b, 1.0), 1e-3);
            // the picture's scale of 2 survives: it was bound after the projection call
            EXPECT_NEAR(triangle[v].s, 2 * relief_vertices[v].x / 128.0, 1e-5);
            EXPECT_NEAR(triangle[v].t, -2 * relief_vertices[v].z / 128.0, 1e-5);
        }
    }
}

// scene_1 and scene_4 jitter their eye by two random draws: check what does not depend on
// them, and that the eye does move between two calls at the same time.
TEST(Scenes, RandomJitterOfScene1AndScene4)
{
    install_stand_ins();
    set_levels(5, 3, 0.9f, 4);
    struct Case {
        void (*scene)(float);
        double r, g, b;
    } cases[] = {
        {scene_1, std::pow(0.2 * 5, 4), 0.4 * std::pow(0.2 * 5, 4), std::pow(0.2 * 5, 4)},
        {scene_4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<FeedbackVertex> first = relief_in_feedback(c.scene, 4.1f);
        std::vector<FeedbackVertex> second = relief_in_feedback(c.scene, 4.1f);
        ASSERT_EQ(first.size(), 3u);
        ASSERT_EQ(second.size(), 3u);
        EXPECT_NEAR(first[0].r, std::fmin(c.r, 1.0), 1e-3);
        EXPECT_NEAR(first[0].g, std::fmin(c.g, 1.0), 1e-3);
        EXPECT_NEAR(first[0].b, std::fmin(c.b, 1.0), 1e-3);
        EXPECT_NEAR(first[1].s, 2 * 60 / 128.0, 1e-5);
        EXPECT_GT(std::fabs(first[0].x - second[0].x) + std::fabs(first[0].y - second[0].y), 0.01);
    }
}

// With every level 0 the reliefs are black, but scene_4's, which is white.
TEST(Scenes, SilenceColours)
{
    install_stand_ins();
    set_levels(0, 0, 0, 0);
    void (*scenes[])(float) = {scene_0, scene_1, scene_2, scene_3, scene_4, scene_5, scene_6, scene_end};
    for (int i = 0; i < 8; i++) {
        std::vector<FeedbackVertex> triangle = relief_in_feedback(scenes[i], i == 7 ? 17.2f : 4.3f);
        ASSERT_EQ(triangle.size(), 3u) << i;
        double expected = i == 4 ? 1.0 : 0.0;
        EXPECT_NEAR(triangle[0].r + triangle[0].g + triangle[0].b, 3 * expected, 1e-6) << i;
    }
}

// ---------------------------------------------------------------------------------------
// The timeline: which scene draws at a music time

TEST(SceneChoice, BoundaryTimes)
{
    struct Case {
        float t;
        int scene;
    } cases[] = {
        {0.0f, SCENE_INTRO}, {3.99f, SCENE_INTRO}, {4.0f, 1},     {4.5f, 4},
        {16.99f, 2},         {17.0f, SCENE_END},   {17.5f, SCENE_END}, {1000.0f, SCENE_END},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene_for_time(c.t), c.scene) << "t = " << c.t;
}

// Between 4 and 17 the slot changes at every multiple of 1/2 and of 2/3: 39 stretches.
TEST(SceneChoice, EveryStretchFromFourToSeventeen)
{
    const int expected[39] = {1, 4, 6, 2, 4, 0, 5, 1, 3, 6, 1, 4, 2, 5, 0, 3, 5, 1, 6, 2,
                              4, 0, 2, 5, 3, 6, 1, 4, 6, 2, 0, 3, 5, 1, 3, 6, 4, 0, 2};
    // the stretch boundaries, in sixths of a block: multiples of 3 and of 4
    std::vector<int> starts;
    for (int sixths = 24; sixths < 102; sixths++)
        if (sixths % 3 == 0 || sixths % 4 == 0)
            starts.push_back(sixths);
    ASSERT_EQ(starts.size(), 39u);
    for (size_t i = 0; i < starts.size(); i++) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : 102;
        // sample inside the stretch, clear of the float rounding at its edges
        for (double f : {0.01, 0.5, 0.99}) {
            float t = static_cast<float>((starts[i] + f * (end - starts[i])) / 6.0);
            EXPECT_EQ(scene_for_time(t), expected[i]) << "stretch " << i << ", t = " << t;
        }
    }
}
