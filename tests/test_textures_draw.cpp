// Texture binding and mesh drawing: the state they leave, read back with glGet, and the
// blending they give on real pixels.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/assets.h"
#include "render/render.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Helpers

static GLint get_int(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// The value comes from whichever texture is bound to GL_TEXTURE_2D, so bind the one under test
// before calling this.
static GLint get_tex_parameter(GLenum what)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

// GL keeps a separate mode for each coordinate; the tests pass GL_S and GL_T in turn.
static GLint get_gen_mode(GLenum coord)
{
    GLint value = 0;
    glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &value);
    return value;
}

// OpenGL returns the sixteen floats column by column, so a pure scale sits at indices 0, 5 and 10.
static std::vector<float> get_matrix(GLenum which)
{
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

// A 2x2 texture record with the given flags and scale.
static Texture make_texture(uint32_t flags, float sx, float sy, float sz)
{
    // Two pixels to a row, three bytes each: white, black, then black, white.
    static const unsigned char rgb[12] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255};
    Texture texture = {};
    // The caller owns this GL name and must delete it; the record itself is a plain value.
    texture.name = make_rgb_texture(rgb, 2, 2);
    texture.scale = Vec4f{sx, sy, sz, 0};
    texture.width = 2;
    texture.height = 2;
    texture.flags = flags;
    return texture;
}

// The state each operation must overwrite, set to values none of them would choose.
static void scramble_state()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // Eye-linear is neither of the modes the bind_texture cases expect, so a mode left unset shows
    // up.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The rotation makes a leftover texture matrix visible: multiplying a scale onto it, instead
    // of replacing it, would leave element 0 at about 0.87 times the scale. The matrix mode then
    // ends on projection, which bind_texture must change to modelview and draw_mesh must leave
    // alone.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glRotatef(30, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);

    // Blending starts enabled, so an opaque draw has to turn it off. No row of the draw_mesh table
    // expects this pair of factors, which lets the test recognise factors that were not touched.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glDepthFunc(GL_ALWAYS);
    // Also absent from the draw_mesh table, where a cull_face of 0 stands for this value still
    // being in place.
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glPointSize(1.0f);
}

class Drawing : public testing::Test {
protected:
    void SetUp() override
    {
        // glGetError clears one recorded error per call, so it is repeated until none remains;
        // otherwise an error from an earlier test would be charged to this one.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // scramble_state leaves projection current, and draw_mesh is expected to keep it, so the
        // mode is put back here for the next test.
        glMatrixMode(GL_MODELVIEW);
    }
};

// ---------------------------------------------------------------------------------------
// bind_texture

TEST_F(Drawing, BindTextureSetsEverythingFromTheFlagsAndScale)
{
    // gen_mode is compared only where gen is true. The last row sets both generation flags and
    // expects sphere mapping to win.
    struct Case {
        uint32_t flags;
        float sx, sy, sz;
        GLint filter, wrap;
        bool gen;
        GLint gen_mode;
    } cases[] = {
        {0, 1, 1, 1, GL_LINEAR, GL_REPEAT, false, 0},
        {TEX_NEAREST, 1, 1, 1, GL_NEAREST, GL_REPEAT, false, 0},
        {TEX_CLAMP, 2, 0.5f, 3, GL_LINEAR, GL_CLAMP, false, 0},
        {TEX_NEAREST | TEX_CLAMP, 1, 1, 1, GL_NEAREST, GL_CLAMP, false, 0},
        {TEX_SPHERE_MAP, 1, 1, 1, GL_LINEAR, GL_REPEAT, true, GL_SPHERE_MAP},
        {TEX_OBJECT_LINEAR, 4, 4, 1, GL_LINEAR, GL_REPEAT, true, GL_OBJECT_LINEAR},
        {TEX_SPHERE_MAP | TEX_OBJECT_LINEAR, 1, 1, 1, GL_LINEAR, GL_REPEAT, true, GL_SPHERE_MAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        Texture texture = make_texture(c.flags, c.sx, c.sy, c.sz);
        // Scrambling follows the texture's creation, so any state set while making it cannot pass
        // for the work of bind_texture.
        scramble_state();
        bind_texture(&texture);

        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture.name));
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_MAG_FILTER), c.filter);
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_MIN_FILTER), c.filter);
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(get_tex_parameter(GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_TEXTURE_GEN_S)), c.gen);
        EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_TEXTURE_GEN_T)), c.gen);
        if (c.gen) {
            EXPECT_EQ(get_gen_mode(GL_S), c.gen_mode);
            EXPECT_EQ(get_gen_mode(GL_T), c.gen_mode);
        }
        GLint env_mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env_mode);
        EXPECT_EQ(env_mode, GL_MODULATE);
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        std::vector<float> m = get_matrix(GL_TEXTURE_MATRIX);
        // In the TEX_CLAMP row, for example, the scale (2, 0.5, 3) must appear as 2 at index 0,
        // 0.5 at index 5 and 3 at index 10, with 1 at index 15.
        std::vector<float> expected = {c.sx, 0, 0, 0, 0, c.sy, 0, 0, 0, 0, c.sz, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(m[i], expected[i]) << "texture matrix element " << i;
        glDeleteTextures(1, &texture.name);
    }
}

// No generation plane is set, so object-linear generation keeps OpenGL's initial planes.
TEST_F(Drawing, ObjectLinearLeavesTheInitialPlanes)
{
    Texture texture = make_texture(TEX_OBJECT_LINEAR, 1, 1, 1);
    bind_texture(&texture);
    float s_plane[4];
    float t_plane[4];
    glGetTexGenfv(GL_S, GL_OBJECT_PLANE, s_plane);
    glGetTexGenfv(GL_T, GL_OBJECT_PLANE, t_plane);
    // The initial planes are (1, 0, 0, 0) for s and (0, 1, 0, 0) for t, so s follows object x and
    // t follows object y. Planes belong to the context, not to the texture, so a test that changed
    // them would have to restore them.
    EXPECT_EQ(s_plane[0], 1.0f);
    EXPECT_EQ(s_plane[1], 0.0f);
    EXPECT_EQ(t_plane[0], 0.0f);
    EXPECT_EQ(t_plane[1], 1.0f);
    glDeleteTextures(1, &texture.name);
}

// ---------------------------------------------------------------------------------------
// draw_mesh

struct Expected {
    bool cull;
    GLint cull_face; // 0: never set, left as it was
    bool blend;
    GLint blend_src, blend_dst; // left as they were when blending is off
    // In the table below this is GL_LEQUAL wherever blending is on and GL_LESS elsewhere.
    // GL_LEQUAL lets a blended pass land on a surface already drawn at the same depth.
    GLint depth_func;
    bool depth_test;
};

TEST_F(Drawing, DrawMeshCombinesTheMeshFlagsWithTheCallFlags)
{
    // The rows agree with the mesh's own flags taking effect first and the call's flags after
    // them. Own DRAW_CULL_FRONT with call DRAW_NO_CULL ends with culling off but the face still
    // GL_FRONT; own DRAW_ADD with call DRAW_DARKEN ends with the darken factors. Within one set,
    // DRAW_NO_CULL beats DRAW_CULL_FRONT, DRAW_ADD beats DRAW_MULTIPLY, and DRAW_DARKEN beats
    // DRAW_MULTIPLY.
    struct Case {
        uint32_t own, call;
        Expected want;
    } cases[] = {
        // what the scenes use, on meshes built with flags 0
        {0, 0, {true, GL_BACK, false, 0, 0, GL_LESS, true}},
        {0, DRAW_NO_CULL, {false, GL_BACK, false, 0, 0, GL_LESS, true}},
        {0, DRAW_DARKEN | DRAW_NO_DEPTH,
         {true, GL_BACK, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_LEQUAL, false}},
        {0, DRAW_MULTIPLY | DRAW_NO_DEPTH,
         {true, GL_BACK, true, GL_DST_COLOR, GL_ZERO, GL_LEQUAL, false}},
        {0, DRAW_ADD, {true, GL_BACK, true, GL_ONE, GL_ONE, GL_LEQUAL, true}},
        // the edge cases
        {0, DRAW_NO_CULL | DRAW_CULL_FRONT, {false, GL_BACK, false, 0, 0, GL_LESS, true}},
        {0, DRAW_ADD | DRAW_MULTIPLY, {true, GL_BACK, true, GL_ONE, GL_ONE, GL_LEQUAL, true}},
        {0, DRAW_DARKEN | DRAW_MULTIPLY,
         {true, GL_BACK, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_LEQUAL, true}},
        {DRAW_ADD, DRAW_DARKEN,
         {true, GL_BACK, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_LEQUAL, true}},
        {DRAW_ADD, 0, {true, GL_BACK, true, GL_ONE, GL_ONE, GL_LEQUAL, true}},
        {DRAW_NO_DEPTH, 0, {true, GL_BACK, false, 0, 0, GL_LESS, false}},
        {DRAW_NO_CULL, DRAW_CULL_FRONT, {true, GL_FRONT, false, 0, 0, GL_LESS, true}},
        {DRAW_CULL_FRONT, 0, {true, GL_FRONT, false, 0, 0, GL_LESS, true}},
        {DRAW_CULL_FRONT, DRAW_NO_CULL, {false, GL_FRONT, false, 0, 0, GL_LESS, true}},
        {0, VIEW_FULL, {true, GL_BACK, false, 0, 0, GL_LESS, true}},
        {DRAW_MULTIPLY | DRAW_NO_CULL | DRAW_NO_DEPTH, VIEW_FULL,
         {false, 0, true, GL_DST_COLOR, GL_ZERO, GL_LEQUAL, false}},
    };
    // Raised before use, so the first case marks with 3 and the next with 4. None equals the 1
    // that scramble_state sets, and no two cases share a value.
    float marker = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mesh 0x" << std::hex << c.own << ", call 0x" << c.call);
        // the list leaves a mark, so a call that skips it shows
        marker += 1.0f;
        GLuint list = glGenLists(1);
        // GL_COMPILE records the point size without applying it, so it changes only when the list
        // is called.
        glNewList(list, GL_COMPILE);
        glPointSize(marker);
        glEndList();
        ReliefMesh mesh = {};
        mesh.display_list = list;
        mesh.draw_flags = c.own;

        scramble_state();
        draw_mesh(&mesh, c.call);

        const Expected& want = c.want;
        EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_CULL_FACE)), want.cull);
        EXPECT_EQ(get_int(GL_CULL_FACE_MODE), want.cull_face ? want.cull_face : GL_FRONT_AND_BACK);
        EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_BLEND)), want.blend);
        // With blending off the factors must still be those of scramble_state, so draw_mesh may
        // not reset them on an opaque draw.
        EXPECT_EQ(get_int(GL_BLEND_SRC), want.blend ? want.blend_src : GL_SRC_ALPHA);
        EXPECT_EQ(get_int(GL_BLEND_DST), want.blend ? want.blend_dst : GL_ONE_MINUS_DST_ALPHA);
        EXPECT_EQ(get_int(GL_DEPTH_FUNC), want.depth_func);
        EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_DEPTH_TEST)), want.depth_test);
        float point_size = 0;
        glGetFloatv(GL_POINT_SIZE, &point_size);
        EXPECT_EQ(point_size, marker) << "the display list was not called";
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION) << "draw_mesh sets no matrix";
        glDeleteLists(list, 1);
    }
    glPointSize(1.0f);
}

// The blend factors on real pixels: a white frame under a (0.25, 0.5, 1) mesh colour.
TEST_F(Drawing, DrawMeshBlendsPixelsByTheCallFlags)
{
    // The wanted bytes follow from the colour: 0.25 * 255 = 63.75 gives 64, and darkening gives (1
    // - 0.25) * 255 = 191.25, so 191. Adding to white exceeds 1 and clamps to 255.
    struct Case {
        uint32_t call;
        Rgb want;
    } cases[] = {
        {0, {64, 128, 255}},
        {DRAW_DARKEN | DRAW_NO_DEPTH, {191, 128, 0}},   // white * (1 - src)
        {DRAW_MULTIPLY | DRAW_NO_DEPTH, {64, 128, 255}}, // src * white
        {DRAW_ADD | DRAW_NO_DEPTH, {255, 255, 255}},
    };
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // clockwise on screen under the presets' front-face rule, so back-face culling keeps it
    glBegin(GL_TRIANGLES);
    // With y downward these are the top left, top right and bottom left corners. The list holds no
    // colour, so the current one applies at each call.
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glEndList();
    ReliefMesh mesh = {};
    mesh.display_list = list;

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "call 0x" << std::hex << c.call);
        // draw_mesh leaves its blend, cull and depth state behind, so each case starts from the
        // preset again.
        reset_scene_state(1);
        set_ortho_view(VIEW_FULL);
        // A texture still enabled would alter the plain colour that the wanted values are worked
        // out from.
        glDisable(GL_TEXTURE_2D);
        glClearColor(1, 1, 1, 1);
        // White is the destination colour in the blend sums, and clearing depth keeps the previous
        // case's triangle from hiding this one at the same depth.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0.25f, 0.5f, 1.0f);
        draw_mesh(&mesh, c.call);
        glFinish();
        // ortho y grows downward: the triangle covers the window's upper-left half
        Rgb inside = read_pixel(100, 400);
        EXPECT_TRUE(near_rgb(inside, c.want, 2))
            << inside.r << "," << inside.g << "," << inside.b;
        // This point lies outside the triangle and must keep the exact clear colour.
        EXPECT_TRUE(near_rgb(read_pixel(600, 20), {255, 255, 255}, 0));
    }
    glClearColor(0, 0, 0, 0);
    glDeleteLists(list, 1);
}
