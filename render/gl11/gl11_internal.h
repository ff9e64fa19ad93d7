// The layer's own state, shared by its sources (never by the program): what GL 1.1 keeps
// and ES 2.0 does not, the matrix and attribute stacks, the primitive being assembled and
// the display lists. Its sources include <GLES2/gl2.h>, never gl11.h (whose macros would
// rename the ES 2.0 functions), so the GL 1.1 enums they need are spelt here.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

typedef double GLdouble; // GL 1.1's, which ES 2.0 dropped
typedef double GLclampd;

// ---------------------------------------------------------------------------------------
// GL 1.1 enums that ES 2.0 lacks (values as in gl11.h)

constexpr GLenum GL11_QUADS = 0x0007;
constexpr GLenum GL11_POLYGON = 0x0009;
constexpr GLenum GL11_STACK_OVERFLOW = 0x0503;
constexpr GLenum GL11_STACK_UNDERFLOW = 0x0504;
constexpr GLenum GL11_LIGHTING = 0x0B50;
constexpr GLenum GL11_FOG = 0x0B60;
constexpr GLenum GL11_NORMALIZE = 0x0BA1;
constexpr GLenum GL11_TEXTURE_GEN_S = 0x0C60;
constexpr GLenum GL11_TEXTURE_GEN_T = 0x0C61;
constexpr GLenum GL11_RASTERIZER_DISCARD = 0x8C89;
constexpr GLenum GL11_SMOOTH = 0x1D01;
constexpr GLenum GL11_MODELVIEW = 0x1700;
constexpr GLenum GL11_PROJECTION = 0x1701;
constexpr GLenum GL11_TEXTURE = 0x1702;
constexpr GLenum GL11_CLAMP = 0x2900;
constexpr GLenum GL11_TEXTURE_ENV = 0x2300;
constexpr GLenum GL11_TEXTURE_ENV_MODE = 0x2200;
constexpr GLenum GL11_MODULATE = 0x2100;
constexpr GLenum GL11_S = 0x2000;
constexpr GLenum GL11_T = 0x2001;
constexpr GLenum GL11_TEXTURE_GEN_MODE = 0x2500;
constexpr GLenum GL11_OBJECT_LINEAR = 0x2401;
constexpr GLenum GL11_SPHERE_MAP = 0x2402;
constexpr GLenum GL11_COMPILE = 0x1300;
constexpr GLenum GL11_BACK = 0x0405;
constexpr GLenum GL11_MATRIX_MODE = 0x0BA0;
constexpr GLenum GL11_MODELVIEW_STACK_DEPTH = 0x0BA3;
constexpr GLenum GL11_PROJECTION_STACK_DEPTH = 0x0BA4;
constexpr GLenum GL11_TEXTURE_STACK_DEPTH = 0x0BA5;
constexpr GLenum GL11_MODELVIEW_MATRIX = 0x0BA6;
constexpr GLenum GL11_PROJECTION_MATRIX = 0x0BA7;
constexpr GLenum GL11_TEXTURE_MATRIX = 0x0BA8;
constexpr GLenum GL11_CURRENT_COLOR = 0x0B00;
constexpr GLenum GL11_TEXTURE_BINDING_2D = 0x8069;
constexpr GLenum GL11_BLEND_SRC = 0x0BE1;
constexpr GLenum GL11_BLEND_DST = 0x0BE0;

constexpr GLbitfield GL11_CURRENT_BIT = 0x00000001;
constexpr GLbitfield GL11_POLYGON_BIT = 0x00000008;
constexpr GLbitfield GL11_LIGHTING_BIT = 0x00000040;
constexpr GLbitfield GL11_FOG_BIT = 0x00000080;
constexpr GLbitfield GL11_DEPTH_BUFFER_BIT = 0x00000100;
constexpr GLbitfield GL11_VIEWPORT_BIT = 0x00000800;
constexpr GLbitfield GL11_TRANSFORM_BIT = 0x00001000;
constexpr GLbitfield GL11_ENABLE_BIT = 0x00002000;
constexpr GLbitfield GL11_COLOR_BUFFER_BIT = 0x00004000;
constexpr GLbitfield GL11_TEXTURE_BIT = 0x00040000;

// ---------------------------------------------------------------------------------------
// Records

// Column-major, as GL's.
struct Gl11Matrix {
    float m[16];
};

struct Gl11MatrixStack {
    Gl11Matrix items[32];
    int depth;    // entries in use, 1 .. capacity; items[depth - 1] is the current matrix
    int capacity; // 32 modelview, 32 projection, 10 texture, as Mesa's
};

// One vertex as the shaders read it: 48 bytes.
struct Gl11Vertex {
    float position[3];
    float normal[3];
    float tex_coord[2];
    float color[4];
};

// Which attributes a primitive or list set per vertex (the rest come from current values).
enum : uint32_t {
    GL11_HAS_NORMAL = 1,
    GL11_HAS_TEX_COORD = 2,
    GL11_HAS_COLOR = 4,
};

// A texture's sampling parameters as the program set them (GL_CLAMP kept as such).
struct Gl11TextureParams {
    GLint min_filter = GL_NEAREST_MIPMAP_LINEAR; // GL 1.1's default
    GLint mag_filter = GL_LINEAR;
    GLint wrap_s = GL_REPEAT;
    GLint wrap_t = GL_REPEAT;
};

// A texture's level 0, as last given by glTexImage2D or glCopyTexImage2D.
struct Gl11TextureSize {
    GLsizei width = 0, height = 0;
};

// Everything glPushAttrib can save, in one record.
struct Gl11Attributes {
    float color[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float tex_coord[2] = {0, 0};
    bool blend = false, depth_test = false, cull_face = false, texture_2d = false;
    bool gen_s = false, gen_t = false, lighting = false, fog = false, normalize = false;
    bool discard = false;
    GLenum blend_source = GL_ONE, blend_destination = GL_ZERO;
    GLenum depth_func = GL_LESS;
    GLenum cull_face_mode = GL_BACK;
    GLenum front_face = GL_CCW;
    GLenum shade_model = GL11_SMOOTH;
    GLenum matrix_mode = GL11_MODELVIEW;
    float clear_color[4] = {0, 0, 0, 0};
    float clear_depth = 1.0f;
    GLint viewport[4] = {0, 0, 0, 0}; // read from the context at start
    GLenum env_mode = GL11_MODULATE;
    GLenum gen_mode_s = GL11_OBJECT_LINEAR;
    GLenum gen_mode_t = GL11_OBJECT_LINEAR;
    GLuint bound_texture = 0;
};

struct Gl11SavedAttributes {
    GLbitfield mask;
    Gl11Attributes attributes;
    Gl11TextureParams bound_params; // of attributes.bound_texture, for GL_TEXTURE_BIT
};

struct Gl11List {
    GLuint buffer = 0;       // ES 2.0 vertex buffer, made once at glEndList
    GLuint index_buffer = 0; // its triangles as 16-bit indices; 0: drawn as plain arrays
    GLsizei vertex_count = 0;    // vertices drawn, three per triangle
    GLsizei distinct_count = 0;  // vertices in the buffer, each stored once
    uint32_t attribute_mask = 0; // GL11_HAS_ bits set by any vertex of the list
};

struct Gl11State {
    Gl11Attributes now;
    Gl11MatrixStack stacks[3]; // modelview, projection, texture
    uint32_t matrix_serial;    // bumped by every matrix change, so draws re-send only then
    Gl11SavedAttributes saved[16];
    int saved_depth;

    // the primitive between glBegin and glEnd, already cut into triangles
    bool inside_begin;
    GLenum primitive;
    std::vector<Gl11Vertex> primitive_vertices; // as given
    uint32_t primitive_mask;
    std::vector<Gl11Vertex> triangles; // the current primitive's triangles

    // display lists
    GLuint next_list;
    GLuint recording_list;                   // 0 when not recording
    std::vector<Gl11Vertex> list_vertices;   // the list being recorded
    uint32_t list_mask;
    std::unordered_map<GLuint, Gl11List> lists;

    std::unordered_map<GLuint, Gl11TextureParams> textures;
    std::unordered_map<GLuint, Gl11TextureSize> texture_sizes;
    GLint unpack_alignment;
    GLint pack_alignment;
    GLenum error; // first error the layer found since glGetError, or GL_NO_ERROR
    std::string version;

    // counters for tests and benchmarks
    uint64_t draw_calls;
    uint64_t buffer_uploads;
    int summed_lookups; // per fragment where the last summed copies all lie; 0: quad by quad
};

extern Gl11State gl11;

// ---------------------------------------------------------------------------------------
// Between the layer's sources

// Records the first error since the last glGetError.
void gl11_set_error(GLenum error);
// The current stack of the matrix mode.
Gl11MatrixStack* gl11_current_stack();
// The inverse transpose of m's upper 3x3, column-major, for the sphere map's normals.
void gl11_normal_matrix(const Gl11Matrix& m, float out[9]);
Gl11Matrix gl11_multiply(const Gl11Matrix& a, const Gl11Matrix& b);

// Makes the shaders and buffers once a context is current; every drawing call calls it.
void gl11_start();
// Clears the ES 2.0 buffers in mask, the frame's alpha left at 1 where the layer holds it.
void gl11_clear_buffers(GLbitfield mask);
// Draws vertices as one ES 2.0 primitive (GL_TRIANGLES, _STRIP or _FAN) with the current
// state (draw_es2.cpp).
void gl11_draw_primitive(GLenum mode, const Gl11Vertex* vertices, GLsizei count,
                         uint32_t attribute_mask);
// The layer's one call beyond GL 1.1 (gl11.h says what it draws).
void gl11_draw_summed_copies(GLint first, GLint copies, GLfloat step_x, GLfloat step_y);
// Uploads a finished list's vertices into its own buffers, each distinct vertex once with
// an index per corner (as Mesa compiles its own lists), so the vertex shader runs once per
// vertex of the mesh rather than once per corner; draws a list.
void gl11_upload_list(Gl11List* list, const std::vector<Gl11Vertex>& vertices);
void gl11_draw_list(const Gl11List& list);
void gl11_free_list(Gl11List* list);
// Sends every ES 2.0 state the attributes carry (after glPopAttrib).
void gl11_apply_attributes();
// Sends a texture's sampling parameters to ES 2.0 (the texture bound).
void gl11_apply_texture_params(const Gl11TextureParams& params);

void gl11_get_integerv(GLenum name, GLint* values);

// For tests and benchmarks (gl11_probe.h declares them in plain types).
GLsizei gl11_list_vertex_count(GLuint list);
GLsizei gl11_list_distinct_vertex_count(GLuint list);
uint32_t gl11_list_attribute_mask(GLuint list);
uint64_t gl11_draw_call_count();
uint64_t gl11_buffer_upload_count();
int gl11_summed_lookup_count();
