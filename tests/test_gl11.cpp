// The GL 1.1 layer's own logic, where a frame comparison would not say what broke: the
// matrix stacks and GLU matrices, display lists recorded once and drawn with one call, the
// attribute stack by group, and a few conversions (GL_CLAMP, RGB under RGBA, quads and
// polygons under culling, rasterizer discard) read back from a real ES 2.0 context.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/gl11/gl11_probe.h"
#include "render/render.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Helpers

static void expect_matrix(GLenum which, const float want[16], const char* name)
{
    float got[16];
    glGetFloatv(which, got);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(got[i], want[i], 1e-5f) << name << " element " << i;
}

static void reset_matrices()
{
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

// A full-window quad at depth 0 in the colour given, untextured, no blending or culling.
static void fill_window(float r, float g, float b)
{
    reset_matrices();
    glViewport(0, 0, 640, 480);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// ---------------------------------------------------------------------------------------
// Matrix stacks

TEST(Gl11Matrices, GluAndTransformsGiveGlsMatrices)
{
    struct Case {
        const char* name;
        void (*apply)();
        float want[16]; // column-major
    } cases[] = {
        {"gluPerspective(90, 1, 1, 3)", [] { gluPerspective(90.0, 1.0, 1.0, 3.0); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
        {"gluOrtho2D(0, 2, 0, 4)", [] { gluOrtho2D(0.0, 2.0, 0.0, 4.0); },
         {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}},
        {"glOrtho(0, 640, 0, 480, -1, 1)", [] { glOrtho(0.0, 640.0, 0.0, 480.0, -1.0, 1.0); },
         {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}},
        {"gluLookAt from (0, 0, 5)", [] { gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0); },
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}},
        {"gluLookAt down -x", [] { gluLookAt(0, 0, 0, -1, 0, 0, 0, 1, 0); },
         {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        {"glRotatef(90, 0, 0, 1)", [] { glRotatef(90.0f, 0.0f, 0.0f, 1.0f); },
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"translate then scale", [] { glTranslatef(1, 2, 3); glScalef(2, 3, 4); },
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        reset_matrices();
        c.apply();
        expect_matrix(GL_MODELVIEW_MATRIX, c.want, c.name);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Gl11Matrices, EachStackPushesPopsAndStopsAtItsDepth)
{
    struct Case {
        GLenum mode, matrix, depth_query;
        int capacity;
    } cases[] = {
        {GL_MODELVIEW, GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH, 32},
        {GL_PROJECTION, GL_PROJECTION_MATRIX, GL_PROJECTION_STACK_DEPTH, 32},
        {GL_TEXTURE, GL_TEXTURE_MATRIX, GL_TEXTURE_STACK_DEPTH, 10},
    };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    for (const Case& c : cases) {
        reset_matrices();
        glMatrixMode(c.mode);
        glPushMatrix();
        glScalef(2, 2, 2);
        expect_matrix(c.matrix, scaled, "after the push");
        glPopMatrix();
        expect_matrix(c.matrix, identity, "after the pop");

        glPopMatrix(); // at depth 1
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
        for (int i = 1; i < c.capacity; i++) glPushMatrix();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glScalef(2, 2, 2);
        glPushMatrix(); // one too many: the stack and its top stay
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_OVERFLOW));
        GLint depth = 0;
        glGetIntegerv(c.depth_query, &depth);
        EXPECT_EQ(depth, c.capacity);
        expect_matrix(c.matrix, scaled, "after the overflow");
        for (int i = 1; i < c.capacity; i++) glPopMatrix();
        glGetIntegerv(c.depth_query, &depth);
        EXPECT_EQ(depth, 1);
        // the other stacks were not touched
        for (const Case& other : cases)
            if (other.mode != c.mode) expect_matrix(other.matrix, identity, "another stack");
    }
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------
// Display lists

TEST(Gl11Lists, PrimitivesAreRecordedAsTrianglesWithTheirAttributes)
{
    struct Case {
        const char* name;
        GLenum mode;
        int vertices;
        bool normals, tex_coords;
        int want_vertices; // after cutting into triangles
        int want_distinct; // stored once each, the corners drawn by index
    } cases[] = {
        {"two triangles", GL_TRIANGLES, 6, true, true, 6, 6},
        {"a triangle and a stray vertex", GL_TRIANGLES, 4, true, false, 3, 3},
        {"two quads", GL_QUADS, 8, false, true, 12, 8},
        {"a quad and two stray vertices", GL_QUADS, 6, false, false, 6, 4},
        {"a pentagon", GL_POLYGON, 5, true, false, 9, 5},
        {"a strip of five", GL_TRIANGLE_STRIP, 5, false, false, 9, 5},
    };
    for (const Case& c : cases) {
        GLuint list = glGenLists(1);
        uint64_t uploads = gl11_buffer_upload_count();
        glNewList(list, GL_COMPILE);
        glBegin(c.mode);
        for (int i = 0; i < c.vertices; i++) {
            if (c.normals) glNormal3f(0, 0, 1);
            if (c.tex_coords) glTexCoord2f(0, 0);
            glVertex3f(static_cast<float>(i % 2), static_cast<float>(i / 2), 0);
        }
        glEnd();
        glEndList();
        EXPECT_EQ(gl11_buffer_upload_count(), uploads + 2)
            << c.name << ": a vertex and an index buffer, at glEndList";
        EXPECT_EQ(gl11_list_vertex_count(list), c.want_vertices) << c.name;
        EXPECT_EQ(gl11_list_distinct_vertex_count(list), c.want_distinct) << c.name;
        uint32_t want_mask = (c.normals ? GL11_PROBE_NORMAL : 0u) |
                             (c.tex_coords ? GL11_PROBE_TEX_COORD : 0u);
        EXPECT_EQ(gl11_list_attribute_mask(list), want_mask) << c.name;
        glDeleteLists(list, 1);
        EXPECT_EQ(gl11_list_vertex_count(list), 0) << c.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A relief mesh's list: one glBegin per triangle, drawn later with one call and nothing
// sent again, in the colour current at the call (the list never set one).
TEST(Gl11Lists, ListIsDrawnWithOneCallInTheCurrentColour)
{
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (int t = 0; t < 2; t++) {
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; k++) {
            glNormal3f(0, 0, 1);
            glVertex3f(corners[t * 3 + k][0], corners[t * 3 + k][1], 0);
        }
        glEnd();
    }
    glEndList();
    EXPECT_EQ(gl11_list_vertex_count(list), 6);
    EXPECT_EQ(gl11_list_distinct_vertex_count(list), 4) << "the shared diagonal is stored once";

    fill_window(0, 0, 0);
    glColor3f(0.0f, 1.0f, 0.0f);
    uint64_t draws = gl11_draw_call_count(), uploads = gl11_buffer_upload_count();
    for (int i = 0; i < 3; i++) glCallList(list);
    EXPECT_EQ(gl11_draw_call_count(), draws + 3);
    EXPECT_EQ(gl11_buffer_upload_count(), uploads) << "a list's vertices are never sent again";
    EXPECT_TRUE(near_rgb(read_pixel(320, 240), {0, 255, 0}, 1));
    glDeleteLists(list, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// More distinct vertices than 16-bit indices can name: the list keeps every corner and
// draws them as plain arrays.
TEST(Gl11Lists, ListBeyondSixteenBitIndicesIsDrawnWhole)
{
    const int triangles = 0x10000 / 3 + 1; // one corner more than 65536
    GLuint list = glGenLists(1);
    uint64_t uploads = gl11_buffer_upload_count();
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < triangles * 3; i++) {
        glTexCoord2f(static_cast<float>(i), 0); // every corner differs from every other
        // the last triangle covers the window, the others have no area (and cost no fill)
        const float corner[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
        bool last = i >= (triangles - 1) * 3;
        glVertex3f(last ? corner[i % 3][0] : 0, last ? corner[i % 3][1] : 0, 0);
    }
    glEnd();
    glEndList();
    EXPECT_EQ(gl11_buffer_upload_count(), uploads + 1) << "a vertex buffer only";
    EXPECT_EQ(gl11_list_vertex_count(list), triangles * 3);
    EXPECT_EQ(gl11_list_distinct_vertex_count(list), triangles * 3);

    fill_window(0, 0, 0);
    glColor3f(1.0f, 0.0f, 1.0f);
    glCallList(list);
    EXPECT_TRUE(near_rgb(read_pixel(320, 240), {255, 0, 255}, 1));
    EXPECT_TRUE(near_rgb(read_pixel(5, 475), {255, 0, 255}, 1));
    glDeleteLists(list, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------
// Attribute stack

TEST(Gl11Attributes, EachGroupIsRestoredOnlyWhenItsBitIsSaved)
{
    struct Case {
        const char* name;
        GLbitfield group;
        void (*change)();
        GLenum query; // glGetIntegerv, or a capability when is_capability
        bool is_capability;
        int before, after; // first value before and after the change
    } cases[] = {
        {"blending", GL_ENABLE_BIT, [] { glEnable(GL_BLEND); }, GL_BLEND, true, 0, 1},
        {"sphere map switch", GL_ENABLE_BIT, [] { glEnable(GL_TEXTURE_GEN_S); },
         GL_TEXTURE_GEN_S, true, 0, 1},
        {"blend function", GL_COLOR_BUFFER_BIT, [] { glBlendFunc(GL_DST_COLOR, GL_ZERO); },
         GL_BLEND_SRC, false, GL_ONE, GL_DST_COLOR},
        {"depth function", GL_DEPTH_BUFFER_BIT, [] { glDepthFunc(GL_LEQUAL); }, GL_DEPTH_FUNC,
         false, GL_LESS, GL_LEQUAL},
        {"cull face", GL_POLYGON_BIT, [] { glCullFace(GL_FRONT); }, GL_CULL_FACE_MODE, false,
         GL_BACK, GL_FRONT},
        {"front face", GL_POLYGON_BIT, [] { glFrontFace(GL_CW); }, GL_FRONT_FACE, false, GL_CCW,
         GL_CW},
        {"viewport", GL_VIEWPORT_BIT, [] { glViewport(0, 0, 512, 256); }, GL_VIEWPORT, false, 0, 0},
        {"matrix mode", GL_TRANSFORM_BIT, [] { glMatrixMode(GL_TEXTURE); }, GL_MATRIX_MODE, false,
         GL_MODELVIEW, GL_TEXTURE},
        {"2D texture binding", GL_TEXTURE_BIT, [] { glBindTexture(GL_TEXTURE_2D, 0); },
         GL_TEXTURE_BINDING_2D, false, -1, 0},
    };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    for (const Case& c : cases) {
        for (bool saved : {true, false}) {
            // the defaults, and a texture bound so that unbinding shows
            reset_matrices();
            glViewport(0, 0, 640, 480);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_GEN_S);
            glBlendFunc(GL_ONE, GL_ZERO);
            glDepthFunc(GL_LESS);
            glCullFace(GL_BACK);
            glFrontFace(GL_CCW);
            glBindTexture(GL_TEXTURE_2D, texture);
            int before = c.before == -1 ? static_cast<int>(texture) : c.before;

            glPushAttrib(saved ? c.group : GL_CURRENT_BIT); // no group above holds the colour
            c.change();
            glPopAttrib();
            GLint value[4] = {0, 0, 0, 0};
            if (c.is_capability)
                value[0] = glIsEnabled(c.query);
            else
                glGetIntegerv(c.query, value);
            if (c.query == GL_VIEWPORT)
                EXPECT_EQ(value[2], saved ? 640 : 512) << c.name << (saved ? " saved" : " not saved");
            else
                EXPECT_EQ(value[0], saved ? before : c.after) << c.name << (saved ? " saved" : " not saved");
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glDeleteTextures(1, &texture);
    glFrontFace(GL_CCW);
    glBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The state popped is the state drawn with, not only the state queried.
TEST(Gl11Attributes, PoppedBlendingIsDrawnWith)
{
    fill_window(0.2f, 0.2f, 0.2f);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glPopAttrib();
    glColor3f(0.4f, 0.4f, 0.4f);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(3, -1);
    glVertex2f(-1, 3);
    glEnd();
    EXPECT_TRUE(near_rgb(read_pixel(320, 240), {102, 102, 102}, 1)) << "replaced, not added";
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPopAttrib();
    glPopAttrib();
    glPopAttrib(); // one more than pushed
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
}

// ---------------------------------------------------------------------------------------
// Textures and drawing

// A 2x1 texture, red then green, over the whole window at texture coordinates -1 .. 2,
// through the texture matrix given (column-major; identity when none).
static void draw_two_texel_texture(GLint wrap, const float* texture_matrix = nullptr)
{
    const unsigned char texels[6] = {255, 0, 0, 0, 255, 0};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    fill_window(0, 0, 0);
    if (texture_matrix) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(texture_matrix);
        glMatrixMode(GL_MODELVIEW);
    }
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(-1, 0.5f);
    glVertex2f(-1, -1);
    glTexCoord2f(2, 0.5f);
    glVertex2f(1, -1);
    glTexCoord2f(2, 0.5f);
    glVertex2f(1, 1);
    glTexCoord2f(-1, 0.5f);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
}

TEST(Gl11Textures, ClampHoldsTheEdgeTexelAndRepeatWraps)
{
    struct Case {
        const char* name;
        GLint wrap;
        Rgb left; // x = 150, texture coordinate -0.3: the left texel clamped, the right repeated
        Rgb right; // x = 490, 1.3: the right texel clamped, the left repeated
    } cases[] = {
        {"GL_CLAMP", GL_CLAMP, {255, 0, 0}, {0, 255, 0}},
        {"GL_REPEAT", GL_REPEAT, {0, 255, 0}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        draw_two_texel_texture(c.wrap);
        EXPECT_TRUE(near_rgb(read_pixel(150, 240), c.left, 1)) << c.name;
        EXPECT_TRUE(near_rgb(read_pixel(490, 240), c.right, 1)) << c.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The texture matrix's last row gives q, which divides s and t: a matrix that halves s and
// one that doubles q must draw the same texels. The layer samples without the divide when
// that row is (0, 0, 0, 1), so both kinds of matrix are drawn here.
TEST(Gl11Textures, TextureMatrixDividesByItsQ)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float half_s[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float double_q[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    // q = 1 + s / 2: s / q is 0.61 at x = 400 and 0.79 at x = 490
    const float q_from_s[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        const float* matrix;
        Rgb at_400; // s = 0.88 before the matrix
        Rgb at_490; // s = 1.30 before the matrix
    } cases[] = {
        {"identity", identity, {0, 255, 0}, {255, 0, 0}},
        {"s halved", half_s, {255, 0, 0}, {0, 255, 0}},
        {"q doubled", double_q, {255, 0, 0}, {0, 255, 0}},
        {"q growing with s", q_from_s, {0, 255, 0}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        draw_two_texel_texture(GL_REPEAT, c.matrix);
        EXPECT_TRUE(near_rgb(read_pixel(400, 240), c.at_400, 1)) << c.name;
        EXPECT_TRUE(near_rgb(read_pixel(490, 240), c.at_490, 1)) << c.name;
    }
    reset_matrices();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// RGB data under an RGBA internal format reads alpha 1; GL_REPLACE writes it to the frame.
TEST(Gl11Textures, RgbDataUnderRgbaHasAlphaOne)
{
    draw_two_texel_texture(GL_CLAMP);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[3], 255);
}

// Begins a triangle strip and gives the four corners of the window (both triangles front
// facing); the caller ends it.
static void begin_window_strip()
{
    glBegin(GL_TRIANGLE_STRIP);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
}

// A colour given before glBegin is one value for the whole primitive; one given between
// glBegin and glEnd belongs to the vertices that follow it, and a colour after the last
// vertex changes nothing drawn. A strip of four covers the window, both its triangles front
// facing under culling.
TEST(Gl11Drawing, ColourBeforeBeginIsOneValueColourInsideIsPerVertex)
{
    struct Case {
        const char* name;
        void (*strip)();
        Rgb want_left, want_right;
    } cases[] = {
        {"colour before glBegin",
         [] {
             glColor3f(0, 1, 0);
             begin_window_strip();
             glEnd();
         },
         {0, 255, 0}, {0, 255, 0}},
        {"red left, blue right, per vertex",
         [] {
             glBegin(GL_TRIANGLE_STRIP);
             glColor3f(1, 0, 0);
             glVertex2f(-1, -1);
             glColor3f(0, 0, 1);
             glVertex2f(1, -1);
             glColor3f(1, 0, 0);
             glVertex2f(-1, 1);
             glColor3f(0, 0, 1);
             glVertex2f(1, 1);
             glEnd();
         },
         {254, 0, 1}, {1, 0, 254}},
        {"colour after the last vertex",
         [] {
             glColor3f(0, 1, 0);
             begin_window_strip();
             glColor3f(1, 0, 0);
             glEnd();
         },
         {0, 255, 0}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        fill_window(0, 0, 0);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        c.strip();
        glDisable(GL_CULL_FACE);
        for (int y : {5, 474}) {
            EXPECT_TRUE(near_rgb(read_pixel(1, y), c.want_left, 3)) << c.name << " left, y " << y;
            EXPECT_TRUE(near_rgb(read_pixel(638, y), c.want_right, 3)) << c.name << " right, y " << y;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Gl11Drawing, QuadsAndPolygonsKeepTheirWindingAndDiscardDrawsNothing)
{
    struct Case {
        const char* name;
        GLenum mode;
        GLenum front;
        bool discard;
        Rgb want;
    } cases[] = {
        {"clockwise quad, front CW", GL_QUADS, GL_CW, false, {0, 0, 255}},
        {"clockwise quad, front CCW: culled", GL_QUADS, GL_CCW, false, {0, 0, 0}},
        {"clockwise polygon, front CW", GL_POLYGON, GL_CW, false, {0, 0, 255}},
        {"clockwise polygon, front CCW: culled", GL_POLYGON, GL_CCW, false, {0, 0, 0}},
        {"rasterizer discard", GL_QUADS, GL_CW, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        fill_window(0, 0, 0);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(c.front);
        if (c.discard) glEnable(GL_RASTERIZER_DISCARD);
        glColor3f(0, 0, 1);
        glBegin(c.mode); // clockwise on screen
        glVertex2f(-1, -1);
        glVertex2f(-1, 1);
        glVertex2f(1, 1);
        glVertex2f(1, -1);
        glEnd();
        glDisable(GL_RASTERIZER_DISCARD);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        EXPECT_TRUE(near_rgb(read_pixel(100, 400), c.want, 1)) << c.name;
        EXPECT_TRUE(near_rgb(read_pixel(540, 80), c.want, 1)) << c.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The blur's call: copies of a texture summed in one call give the picture of the same
// quads added one by one, but for each quad's rounding (half a level a copy at most), on
// both axes, either way along them and all at one place, whether each copy is read or the
// rows the copies share are read in pairs; where the copies spread over more than the
// square, it draws them one by one, and then exactly. A copy missing or misplaced on the
// edges, where only some copies lie, would move pixels there by a tenth of the range.
TEST(Gl11Drawing, SummedCopiesAddUpAsTheQuadsDrawnOneByOne)
{
    // the blur's own texture, with the noise it starts with
    fill_noise_pixels();
    create_feedback_texture();
    GLuint texture = feedback_texture;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    struct Case {
        const char* name;
        int first, copies;
        float step_x, step_y;
        int lookups; // a fragment makes where all copies lie: fewer than copies where
                     // it reads rows in pairs, 0 where drawn quad by quad (and so exactly)
    } cases[] = {
        {"12 along x, 2 texels apart", -6, 12, 0.004f, 0.0f, 12},
        {"10 along y, 1.5 texels apart", -5, 10, 0.0f, 0.006f, 8},
        {"12 along x, backwards", -6, 12, -0.004f, 0.0f, 12},
        {"12 along x, a fifth of a texel apart", -6, 12, 0.0004f, 0.0f, 3},
        {"12 along y, backwards, 0.4 texels apart", -6, 12, 0.0f, -0.0016f, 4},
        {"12 at one place", -6, 12, 0.0f, 0.0f, 1},
        {"12 spread over more than the square", -6, 12, 0.1f, 0.0f, 0},
    };
    std::vector<unsigned char> quads(640 * 480 * 3), summed(640 * 480 * 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int pass = 0; pass < 2; pass++) {
            fill_window(0, 0, 0);
            glMatrixMode(GL_PROJECTION);
            gluOrtho2D(0.0, 1.0, 0.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            float grey = 1.0f / static_cast<float>(c.copies);
            glColor3f(grey, grey, grey);
            if (pass == 0) {
                for (int j = c.first; j < c.first + c.copies; j++) {
                    float x = static_cast<float>(j) * c.step_x, y = static_cast<float>(j) * c.step_y;
                    glBegin(GL_POLYGON);
                    glTexCoord2f(0, 0);
                    glVertex2f(x, y);
                    glTexCoord2f(1, 0);
                    glVertex2f(x + 1, y);
                    glTexCoord2f(1, 1);
                    glVertex2f(x + 1, y + 1);
                    glTexCoord2f(0, 1);
                    glVertex2f(x, y + 1);
                    glEnd();
                }
            } else {
                gl11_draw_summed_copies(c.first, c.copies, c.step_x, c.step_y);
                EXPECT_EQ(gl11_summed_lookup_count(), c.lookups);
            }
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, pass == 0 ? quads.data() : summed.data());
        }
        int largest = 0;
        for (size_t i = 0; i < quads.size(); i++) largest = std::max(largest, std::abs(quads[i] - summed[i]));
        EXPECT_LE(largest, c.lookups == 0 ? 0 : (c.copies + 1) / 2);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glDeleteTextures(1, &texture);
    feedback_texture = 0;
    reset_matrices();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
