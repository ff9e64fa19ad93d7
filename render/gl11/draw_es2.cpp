// The layer's OpenGL ES 2.0 side: the shaders that stand in for the fixed-function
// pipeline the program uses, vertex buffers for primitives and display lists, textures,
// copies from the frame and read-back. Only ES 2.0 calls (WebGL 1 has the same).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/gl11/gl11_internal.h"

// ---------------------------------------------------------------------------------------
// Data

// Attribute locations, fixed for every program.
enum : GLuint { ATTRIB_POSITION = 0, ATTRIB_NORMAL = 1, ATTRIB_TEX_COORD = 2, ATTRIB_COLOR = 3 };

// One program per way of making texture coordinates, of combining the texture, of taking
// the colour and of reading the texture. A colour the primitive does not set per vertex is
// a uniform (one value, not a varying interpolated per fragment), and an affine texture
// matrix reads with texture2D (no divide by q per fragment), as Mesa's own fixed-function
// shaders do.
enum { GEN_NONE, GEN_OBJECT_LINEAR, GEN_SPHERE_MAP, GEN_COUNT };
enum { ENV_UNTEXTURED, ENV_MODULATE, ENV_REPLACE, ENV_COUNT };
enum { COLOR_PER_VERTEX, COLOR_UNIFORM, COLOR_COUNT };
enum { COORD_AFFINE, COORD_PROJECTIVE, COORD_COUNT };

struct Program {
    GLuint name = 0;
    GLint mvp = -1, modelview = -1, normal_matrix = -1, texture_matrix = -1, color = -1;
    uint32_t matrix_serial = 0; // of the matrices last sent; 0: never
    float sent_color[4] = {-1, -1, -1, -1}; // u_color last sent; -1: never
};

static Program programs[GEN_COUNT][ENV_COUNT][COLOR_COUNT][COORD_COUNT];
static const Program* used_program = nullptr;
static bool started = false;
static bool frame_alpha_one = false; // the frame's alpha is held at 1 (a page's canvas with alpha)
static GLuint stream_buffer = 0;     // immediate-mode primitives, refilled per glEnd
static uint32_t arrays_enabled = 0;  // bit per attribute location
static GLuint bound_array_buffer = 0;
static GLuint bound_element_buffer = 0;

// the matrices derived for the shaders, for gl11.matrix_serial
static uint32_t derived_serial = 0;
static Gl11Matrix mvp_matrix;
static float normal_matrix[9];

static std::vector<unsigned char> pixel_scratch; // format conversions of uploads and reads

static const char* vertex_shader_text = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_tex_coord;
uniform mat4 u_mvp;
uniform mat4 u_modelview;
uniform mat3 u_normal_matrix;
uniform mat4 u_texture_matrix;
#if COLOR == 0
attribute vec4 a_color;
varying vec4 v_color;
#endif
#if COORD == 0
varying vec2 v_tex_coord; // s, t
#else
varying vec3 v_tex_coord; // s, t, q
#endif
void main()
{
    vec4 p = vec4(a_position, 1.0);
    gl_Position = u_mvp * p;
#if COLOR == 0
    v_color = clamp(a_color, 0.0, 1.0); // GL 1.1 clamps the vertex colour
#endif
#if ENV != 0
#if GEN == 0
    vec4 st = vec4(a_tex_coord, 0.0, 1.0);
#elif GEN == 1
    vec4 st = vec4(a_position.x, a_position.y, 0.0, 1.0); // planes (1,0,0,0), (0,1,0,0)
#else
    vec3 u = normalize((u_modelview * p).xyz);
    vec3 n = normalize(u_normal_matrix * a_normal);
    vec3 r = u - 2.0 * dot(n, u) * n;
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec4 st = vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);
#endif
#if COORD == 0
    v_tex_coord = (u_texture_matrix * st).xy;
#else
    v_tex_coord = (u_texture_matrix * st).xyw;
#endif
#endif
}
)";

static const char* fragment_shader_text = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
// GLSL ES samplers are lowp unless told: Mesa then rounds texel x colour products at half a
// level down where its GL 1.1 rounds them up (15/255 x 0.1 gives 1 level, not 2), and the
// blur's ten copies of each such pixel move it by 10 levels
precision highp sampler2D;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
#if COLOR == 0
varying vec4 v_color;
#define PRIMARY v_color
#else
uniform vec4 u_color; // already clamped
#define PRIMARY u_color
#endif
#if COORD == 0
varying vec2 v_tex_coord;
#define TEXEL texture2D(u_texture, v_tex_coord)
#else
varying vec3 v_tex_coord;
#define TEXEL texture2DProj(u_texture, v_tex_coord)
#endif
void main()
{
#if ENV == 0
    gl_FragColor = PRIMARY;
#elif ENV == 1
    gl_FragColor = TEXEL * PRIMARY;
#else
    gl_FragColor = TEXEL;
#endif
}
)";

// Summed copies (gl11_draw_summed_copies): one program per number of copies. Each copy's
// texture coordinate is a varying of its own (two to a vec4), so the fragment shader is
// nothing but its lookups: SwiftShader, which runs the fragment code for every pixel,
// measured a full-window pass of 12 lookups at 21 ms this way, 34 ms with the coordinates
// worked out per fragment and 35 ms as 12 quads.
constexpr int SUMMED_COPIES_MAX = 16; // 8 varyings, the least WebGL 1 promises

struct SummedProgram {
    GLuint name = 0;
    GLint mvp = -1, texture_matrix = -1, color = -1, first = -1, step = -1;
};

static SummedProgram summed_programs[SUMMED_COPIES_MAX + 1];

// Folded lookups (draw_folded_cover): where the copies lie a texel or two apart at most,
// their linear lookups share texel rows (columns, for copies moved along x). All the copies
// together give each row a weight; one linear lookup placed between two neighbouring rows
// at the ratio of their weights reads the pair at once, so a pair of rows costs a lookup,
// not the four or five copies that touch it. The places and weights depend on where the
// fragment falls between two rows, its phase: a table of FOLD_PHASES phases (a phase is
// thus taken to 1/2048 of a texel), in a float texture on unit 1, made for each draw.
constexpr int FOLD_PHASES = 1024;

struct FoldProgram {
    GLuint name = 0;
    GLint mvp = -1, texture_matrix = -1, color = -1, lowest = -1, texels = -1, texel = -1;
};

static FoldProgram fold_programs[2][SUMMED_COPIES_MAX]; // by axis, lookups
static bool fold_ready = false;                         // float textures and highp fragments
static GLuint fold_table = 0;
static std::vector<float> fold_entries;

static const char* fold_vertex_text = R"(
attribute vec3 a_position;
uniform mat4 u_mvp;
uniform mat4 u_texture_matrix;
uniform vec2 u_lowest; // the copy read lowest along the axis lies there
varying vec2 v_coord;
void main()
{
    gl_Position = u_mvp * vec4(a_position, 1.0);
    v_coord = (u_texture_matrix * vec4(a_position.xy - u_lowest, 0.0, 1.0)).xy;
}
)";

static const char* summed_vertex_text = R"(
attribute vec3 a_position;
uniform mat4 u_mvp;
uniform mat4 u_texture_matrix;
uniform vec2 u_first, u_step; // copy k lies at u_first + k u_step
varying vec4 v_coords[(COPIES + 1) / 2]; // copies 2i and 2i + 1
vec2 coord(float k)
{
    vec2 s = a_position.xy - (u_first + k * u_step);
    return (u_texture_matrix * vec4(s, 0.0, 1.0)).xy;
}
void main()
{
    gl_Position = u_mvp * vec4(a_position, 1.0);
    for (int i = 0; i < (COPIES + 1) / 2; i++)
        v_coords[i] = vec4(coord(float(2 * i)), coord(float(2 * i + 1)));
}
)";

// ---------------------------------------------------------------------------------------
// Helpers

static GLuint compile(GLenum kind, const char* defines, const char* text)
{
    GLuint shader = glCreateShader(kind);
    const char* parts[2] = {defines, text};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL layer: a shader does not compile: %s\n", log);
    }
    return shader;
}

// A program of the two texts under the defines, its attributes at the fixed locations (a
// name a shader lacks is bound to no effect); a failure to link is told on stderr.
static GLuint link_program(const char* defines, const char* vertex_text, const char* fragment_text)
{
    GLuint name = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, defines, vertex_text);
    GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragment_text);
    glAttachShader(name, vs);
    glAttachShader(name, fs);
    glBindAttribLocation(name, ATTRIB_POSITION, "a_position");
    glBindAttribLocation(name, ATTRIB_NORMAL, "a_normal");
    glBindAttribLocation(name, ATTRIB_TEX_COORD, "a_tex_coord");
    glBindAttribLocation(name, ATTRIB_COLOR, "a_color");
    glLinkProgram(name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        glGetProgramInfoLog(name, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL layer: a program does not link: %s\n", log);
    }
    return name;
}

static Program make_program(int gen, int env, int color, int coord)
{
    char defines[128];
    std::snprintf(defines, sizeof defines,
                  "#define GEN %d\n#define ENV %d\n#define COLOR %d\n#define COORD %d\n", gen, env,
                  color, coord);
    Program p;
    p.name = link_program(defines, vertex_shader_text, fragment_shader_text);
    p.mvp = glGetUniformLocation(p.name, "u_mvp");
    p.modelview = glGetUniformLocation(p.name, "u_modelview");
    p.normal_matrix = glGetUniformLocation(p.name, "u_normal_matrix");
    p.texture_matrix = glGetUniformLocation(p.name, "u_texture_matrix");
    p.color = glGetUniformLocation(p.name, "u_color");
    return p;
}

// The fragment shader sums the copies' lookups, written out one by one.
static std::string summed_fragment_text(int copies)
{
    std::string text =
        "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
        "precision highp float;\n"
        "precision highp sampler2D;\n" // as the other programs, so a copy rounds as a quad does
        "#else\n"
        "precision mediump float;\n"
        "#endif\n"
        "uniform sampler2D u_texture;\n"
        "uniform vec4 u_color; // already clamped\n"
        "varying vec4 v_coords[(COPIES + 1) / 2];\n"
        "void main()\n"
        "{\n"
        "    vec4 sum = vec4(0.0);\n";
    for (int k = 0; k < copies; k++)
        text += "    sum += texture2D(u_texture, v_coords[" + std::to_string(k / 2) + "]." +
                (k % 2 == 0 ? "xy" : "zw") + ");\n";
    text += "    gl_FragColor = sum * u_color;\n}\n";
    return text;
}

static SummedProgram* summed_program(int copies)
{
    SummedProgram* p = &summed_programs[copies];
    if (p->name != 0) return p;
    char defines[32];
    std::snprintf(defines, sizeof defines, "#define COPIES %d\n", copies);
    std::string fragment_text = summed_fragment_text(copies);
    p->name = link_program(defines, summed_vertex_text, fragment_text.c_str());
    p->mvp = glGetUniformLocation(p->name, "u_mvp");
    p->texture_matrix = glGetUniformLocation(p->name, "u_texture_matrix");
    p->color = glGetUniformLocation(p->name, "u_color");
    p->first = glGetUniformLocation(p->name, "u_first");
    p->step = glGetUniformLocation(p->name, "u_step");
    return p;
}

// Written out lookup by lookup, each table texel holding two: (place, weight, place,
// weight), a place from 0 (the lower row of its pair) to 1 (the upper).
static std::string fold_fragment_text(int axis, int lookups)
{
    const char* along = axis == 0 ? "x" : "y";
    int table_width = (lookups + 1) / 2;
    char line[256];
    std::string text =
        "precision highp float;\n"
        "precision highp sampler2D;\n"
        "uniform sampler2D u_texture;\n"
        "uniform sampler2D u_table;\n"
        "uniform vec4 u_color; // already clamped\n"
        "uniform float u_texels, u_texel; // the texture's size along the axis, its inverse\n"
        "varying vec2 v_coord;\n"
        "void main()\n"
        "{\n";
    std::snprintf(line, sizeof line,
                  "    float p = v_coord.%s * u_texels - 0.5; // texel centres at whole numbers\n"
                  "    float base = floor(p);\n"
                  "    float phase = (floor((p - base) * %d.0) + 0.5) / %d.0;\n",
                  along, FOLD_PHASES, FOLD_PHASES);
    text += line;
    text += "    vec2 c = v_coord;\n    vec4 e;\n    vec4 sum = vec4(0.0);\n";
    for (int k = 0; k < lookups; k++) {
        if (k % 2 == 0) {
            std::snprintf(line, sizeof line, "    e = texture2D(u_table, vec2(%.9g, phase));\n",
                          (k / 2 + 0.5) / table_width);
            text += line;
        }
        std::snprintf(line, sizeof line,
                      "    c.%s = (base + %d.5 + e.%s) * u_texel;\n"
                      "    sum += e.%s * texture2D(u_texture, c);\n",
                      along, 2 * k, k % 2 == 0 ? "x" : "z", k % 2 == 0 ? "y" : "w");
        text += line;
    }
    text += "    gl_FragColor = sum * u_color;\n}\n";
    return text;
}

static FoldProgram* fold_program(int axis, int lookups)
{
    FoldProgram* p = &fold_programs[axis][lookups];
    if (p->name != 0) return p;
    std::string fragment_text = fold_fragment_text(axis, lookups);
    p->name = link_program("", fold_vertex_text, fragment_text.c_str());
    p->mvp = glGetUniformLocation(p->name, "u_mvp");
    p->texture_matrix = glGetUniformLocation(p->name, "u_texture_matrix");
    p->color = glGetUniformLocation(p->name, "u_color");
    p->lowest = glGetUniformLocation(p->name, "u_lowest");
    p->texels = glGetUniformLocation(p->name, "u_texels");
    p->texel = glGetUniformLocation(p->name, "u_texel");
    glUseProgram(p->name);
    glUniform1i(glGetUniformLocation(p->name, "u_table"), 1);
    used_program = nullptr;
    return p;
}

// Fills fold_entries for copies `spacing` texels apart (0 or more), counted from the one
// read lowest: for each phase, lookup k reads rows 2k and 2k + 1 above the fragment's
// lowest. Returns the lookups a fragment needs, or 0 where folding saves none.
static int fill_fold_table(int copies, double spacing)
{
    // the copies reach floor(phase + (copies - 1) spacing) + 1 rows above the lowest
    double reach = (FOLD_PHASES - 0.5) / FOLD_PHASES + (copies - 1) * spacing;
    if (reach >= 2.0 * SUMMED_COPIES_MAX) return 0;
    int rows = static_cast<int>(std::floor(reach)) + 2;
    int lookups = (rows + 1) / 2;
    if (lookups >= copies) return 0;
    int table_width = (lookups + 1) / 2;
    fold_entries.assign(static_cast<size_t>(FOLD_PHASES * table_width * 4), 0.0f);
    for (int r = 0; r < FOLD_PHASES; r++) {
        double weights[2 * SUMMED_COPIES_MAX + 2] = {};
        double phase = (r + 0.5) / FOLD_PHASES;
        for (int j = 0; j < copies; j++) {
            double q = phase + j * spacing;
            int row = static_cast<int>(std::floor(q));
            weights[row] += 1.0 - (q - row);
            weights[row + 1] += q - row;
        }
        float* e = &fold_entries[static_cast<size_t>(r * table_width * 4)];
        for (int k = 0; k < lookups; k++) {
            double pair = weights[2 * k] + weights[2 * k + 1];
            e[2 * k] = pair > 0.0 ? static_cast<float>(weights[2 * k + 1] / pair) : 0.0f;
            e[2 * k + 1] = static_cast<float>(pair);
        }
    }
    return lookups;
}

static const Gl11Matrix& top(int stack)
{
    return gl11.stacks[stack].items[gl11.stacks[stack].depth - 1];
}

// True when the texture matrix leaves q at 1 (its last row is 0 0 0 1), as scales do.
static bool texture_matrix_affine()
{
    const float* m = top(2).m;
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

static Program* choose_program(uint32_t attribute_mask)
{
    const Gl11Attributes& a = gl11.now;
    int env = !a.texture_2d ? ENV_UNTEXTURED : a.env_mode == GL_REPLACE ? ENV_REPLACE : ENV_MODULATE;
    int gen = GEN_NONE;
    if (a.gen_s && a.gen_t)
        gen = a.gen_mode_s == GL11_SPHERE_MAP ? GEN_SPHERE_MAP : GEN_OBJECT_LINEAR;
    int color = (attribute_mask & GL11_HAS_COLOR) ? COLOR_PER_VERTEX : COLOR_UNIFORM;
    int coord = env == ENV_UNTEXTURED || texture_matrix_affine() ? COORD_AFFINE : COORD_PROJECTIVE;
    Program* p = &programs[gen][env][color][coord];
    if (p->name == 0) *p = make_program(gen, env, color, coord);
    return p;
}

// The current colour as GL 1.1 clamps the vertex colour.
static void clamped_color(float out[4])
{
    for (int i = 0; i < 4; i++) {
        float v = gl11.now.color[i];
        out[i] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    }
}

// Brings mvp_matrix and normal_matrix up to the current matrices.
static void derive_matrices()
{
    if (derived_serial == gl11.matrix_serial) return;
    derived_serial = gl11.matrix_serial;
    mvp_matrix = gl11_multiply(top(1), top(0));
    gl11_normal_matrix(top(0), normal_matrix);
}

// Chooses the program and sends the matrices and the colour it has not seen yet.
static void prepare_program(uint32_t attribute_mask)
{
    Program* p = choose_program(attribute_mask);
    if (p != used_program) {
        glUseProgram(p->name);
        used_program = p;
    }
    if (p->color >= 0) {
        float c[4];
        clamped_color(c);
        if (std::memcmp(c, p->sent_color, sizeof c) != 0) {
            std::memcpy(p->sent_color, c, sizeof c);
            glUniform4fv(p->color, 1, c);
        }
    }
    derive_matrices();
    if (p->matrix_serial == gl11.matrix_serial) return;
    p->matrix_serial = gl11.matrix_serial;
    glUniformMatrix4fv(p->mvp, 1, GL_FALSE, mvp_matrix.m);
    if (p->texture_matrix >= 0) glUniformMatrix4fv(p->texture_matrix, 1, GL_FALSE, top(2).m);
    if (p->modelview >= 0) glUniformMatrix4fv(p->modelview, 1, GL_FALSE, top(0).m);
    if (p->normal_matrix >= 0) glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, normal_matrix);
}

static void bind_array_buffer(GLuint buffer)
{
    if (buffer == bound_array_buffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    bound_array_buffer = buffer;
}

// Points the attributes in mask at the bound buffer; the others take the current values
// (the colour as a uniform, sent by prepare_program).
static void set_attributes(uint32_t mask)
{
    const GLsizei stride = sizeof(Gl11Vertex);
    struct Attribute {
        GLuint location;
        GLint size;
        size_t offset;
        uint32_t bit;
        const float* current;
    } attributes[4] = {
        {ATTRIB_POSITION, 3, offsetof(Gl11Vertex, position), 0, nullptr},
        {ATTRIB_NORMAL, 3, offsetof(Gl11Vertex, normal), GL11_HAS_NORMAL, gl11.now.normal},
        {ATTRIB_TEX_COORD, 2, offsetof(Gl11Vertex, tex_coord), GL11_HAS_TEX_COORD,
         gl11.now.tex_coord},
        {ATTRIB_COLOR, 4, offsetof(Gl11Vertex, color), GL11_HAS_COLOR, gl11.now.color},
    };
    for (const Attribute& at : attributes) {
        uint32_t enabled_bit = 1u << at.location;
        bool from_array = at.bit == 0 || (mask & at.bit) != 0;
        if (from_array) {
            if (!(arrays_enabled & enabled_bit)) glEnableVertexAttribArray(at.location);
            arrays_enabled |= enabled_bit;
            glVertexAttribPointer(at.location, at.size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(at.offset));
            continue;
        }
        if (arrays_enabled & enabled_bit) glDisableVertexAttribArray(at.location);
        arrays_enabled &= ~enabled_bit;
        if (at.bit == GL11_HAS_COLOR) continue; // the program's u_color carries it
        const float* c = at.current;
        if (at.size == 2)
            glVertexAttrib4f(at.location, c[0], c[1], 0.0f, 1.0f);
        else if (at.size == 3)
            glVertexAttrib4f(at.location, c[0], c[1], c[2], 1.0f);
        else
            glVertexAttrib4f(at.location, c[0], c[1], c[2], c[3]);
    }
}

// Rows of width pixels of `from` components, with the unpack alignment, as tightly packed
// rows of `to` components; a missing alpha becomes 255 (1.0), as GL 1.1 fills it.
static const unsigned char* convert_rows(const unsigned char* pixels, GLsizei width,
                                         GLsizei height, int from, int to, int alignment)
{
    size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(from);
    size_t stride = (row_bytes + static_cast<size_t>(alignment) - 1) /
                    static_cast<size_t>(alignment) * static_cast<size_t>(alignment);
    pixel_scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height) *
                         static_cast<size_t>(to));
    unsigned char* out = pixel_scratch.data();
    for (GLsizei y = 0; y < height; y++) {
        const unsigned char* in = pixels + static_cast<size_t>(y) * stride;
        for (GLsizei x = 0; x < width; x++, in += from, out += to) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if (to == 4) out[3] = from == 4 ? in[3] : 255;
        }
    }
    return pixel_scratch.data();
}

// ---------------------------------------------------------------------------------------
// Between the layer's sources

// True when the ES 2.0 extension string names the extension (a page's lists them with GL_).
static bool has_extension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (list == nullptr) return false;
    std::string wanted = name;
    for (const char* at = list; *at != '\0';) {
        size_t length = std::strcspn(at, " ");
        std::string word(at, length);
        if (word == wanted || word == "GL_" + wanted) return true;
        at += length;
        at += std::strspn(at, " ");
    }
    return false;
}

static bool has_highp_fragments()
{
    GLint range[2] = {0, 0}, precision = 0;
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    return precision >= 23;
}

void gl11_start()
{
    if (started) return;
    started = true;
    glGenBuffers(1, &stream_buffer);
    GLint* v = gl11.now.viewport;
    if (v[2] == 0 && v[3] == 0) glGetIntegerv(GL_VIEWPORT, v);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // the layer repacks what the program hands over
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    fold_ready = has_extension("OES_texture_float") && has_highp_fragments();
#ifdef __EMSCRIPTEN__
    // A page composites its canvas by the alpha drawn, where a window shows the colour alone:
    // the frame's alpha is set to 1 once and never written again. It also lets frame copies
    // be RGBA (WebGL copies RGBA only from a frame with alpha), which SwiftShader makes
    // without the slow path it takes for RGB: measured 6 to 9 ms per 512x256 copy there.
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    if (alpha_bits > 0) {
        const float* c = gl11.now.clear_color;
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        frame_alpha_one = true;
    }
#endif
}

// Where the frame's alpha is held at 1, the colour is cleared with alpha unmasked and a
// clear alpha of 1, which leaves the same frame: ANGLE on SwiftShader clears a buffer under
// a colour mask by drawing over it, measured at 0.8 ms a 640x480 clear, against 0.04 ms.
void gl11_clear_buffers(GLbitfield mask)
{
    gl11_start();
    if (!frame_alpha_one || (mask & GL_COLOR_BUFFER_BIT) == 0) {
        glClear(mask);
        return;
    }
    const float* c = gl11.now.clear_color;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0], c[1], c[2], 1.0f);
    glClear(mask);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void gl11_draw_primitive(GLenum mode, const Gl11Vertex* vertices, GLsizei count,
                         uint32_t attribute_mask)
{
    if (gl11.now.discard) return;
    gl11_start();
    prepare_program(attribute_mask);
    bind_array_buffer(stream_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Gl11Vertex)) * count, vertices,
                 GL_STREAM_DRAW);
    gl11.buffer_uploads++;
    set_attributes(attribute_mask);
    glDrawArrays(mode, 0, count);
    gl11.draw_calls++;
}

// Adds the part [u0, u1] along the moved axis (x when axis is 0, y when 1) of the copy at
// offset, the whole square across it, to triangles as two triangles.
static void add_copy_part(float offset, int axis, float u0, float u1, std::vector<Gl11Vertex>* triangles)
{
    const float corners[6][2] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 0}, {u1, 1}, {u0, 1}};
    for (const float* c : corners) {
        Gl11Vertex v = {};
        v.position[axis] = c[0];
        v.position[1 - axis] = c[1];
        v.tex_coord[axis] = c[0] - offset;
        v.tex_coord[1 - axis] = c[1];
        triangles->push_back(v);
    }
}

// Makes a program of the summed copies current with the matrices and the colour; the
// next primitive binds its own program again.
static void use_cover_program(GLuint name, GLint mvp, GLint texture_matrix, GLint color)
{
    glUseProgram(name);
    used_program = nullptr;
    derive_matrices();
    float c[4];
    clamped_color(c);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, mvp_matrix.m);
    glUniformMatrix4fv(texture_matrix, 1, GL_FALSE, top(2).m);
    glUniform4fv(color, 1, c);
}

// Draws the quad where all the copies lie (positions only) with the current program.
static void draw_cover(const Gl11Vertex cover[4])
{
    bind_array_buffer(stream_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Gl11Vertex) * 4), cover,
                 GL_STREAM_DRAW);
    gl11.buffer_uploads++;
    set_attributes(0);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    gl11.draw_calls++;
}

// Draws the cover, where all the copies lie, with folded lookups if the texture is read
// linearly, its size is known and the copies move along one of its axes; false where not,
// or where folding would save no lookup.
static bool draw_folded_cover(const Gl11Vertex cover[4], GLint first, GLint copies,
                              float step_x, float step_y)
{
    if (!fold_ready) return false;
    const Gl11TextureParams& params = gl11.textures[gl11.now.bound_texture];
    const Gl11TextureSize& size = gl11.texture_sizes[gl11.now.bound_texture];
    if (params.min_filter != GL_LINEAR || params.mag_filter != GL_LINEAR) return false;
    // a copy one further on reads the texture -move lower along each axis
    const float* m = top(2).m;
    float move[2] = {m[0] * step_x + m[4] * step_y, m[1] * step_x + m[5] * step_y};
    if (move[0] != 0.0f && move[1] != 0.0f) return false;
    int axis = move[1] != 0.0f ? 1 : 0;
    GLsizei texels = axis == 0 ? size.width : size.height;
    if (texels <= 0) return false;
    double spacing = std::fabs(static_cast<double>(move[axis]) * texels);
    int lookups = fill_fold_table(copies, spacing);
    if (lookups == 0) return false;

    bool made = fold_table != 0;
    if (!made) glGenTextures(1, &fold_table);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fold_table);
    if (!made) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (lookups + 1) / 2, FOLD_PHASES, 0, GL_RGBA, GL_FLOAT,
                 fold_entries.data());
    glActiveTexture(GL_TEXTURE0);

    GLint lowest = move[axis] > 0.0f ? first + copies - 1 : first;
    FoldProgram* p = fold_program(axis, lookups);
    use_cover_program(p->name, p->mvp, p->texture_matrix, p->color);
    glUniform2f(p->lowest, static_cast<float>(lowest) * step_x, static_cast<float>(lowest) * step_y);
    glUniform1f(p->texels, static_cast<float>(texels));
    glUniform1f(p->texel, 1.0f / static_cast<float>(texels));
    draw_cover(cover);
    gl11.summed_lookups = lookups;
    return true;
}

void gl11_draw_summed_copies(GLint first, GLint copies, GLfloat step_x, GLfloat step_y)
{
    if (gl11.inside_begin || gl11.recording_list != 0) {
        gl11_set_error(GL_INVALID_OPERATION);
        return;
    }
    if (copies < 0) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    if (gl11.now.discard || copies == 0) return;
    gl11_start();

    // the copies move along one axis; where they all overlap, one quad sums them; on either
    // side, where only some of them lie, each is drawn as the part of its quad that lies there
    int axis = step_x != 0.0f ? 0 : 1;
    float step = axis == 0 ? step_x : step_y;
    float first_offset = static_cast<float>(first) * step;
    float last_offset = static_cast<float>(first + copies - 1) * step;
    float low = std::min(first_offset, last_offset), high = std::max(first_offset, last_offset);
    const Gl11Attributes& a = gl11.now;
    bool summable = a.texture_2d && a.env_mode == GL11_MODULATE && !a.gen_s && !a.gen_t &&
                    texture_matrix_affine() && copies <= SUMMED_COPIES_MAX &&
                    (step_x == 0.0f || step_y == 0.0f) && high < low + 1.0f;
    if (!summable) { // quad after quad, as the program would draw them
        gl11.summed_lookups = 0;
        for (GLint j = first; j < first + copies; j++) {
            float x = static_cast<float>(j) * step_x, y = static_cast<float>(j) * step_y;
            Gl11Vertex quad[4] = {};
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; c++) {
                quad[c].position[0] = x + corners[c][0];
                quad[c].position[1] = y + corners[c][1];
                quad[c].tex_coord[0] = corners[c][0];
                quad[c].tex_coord[1] = corners[c][1];
            }
            gl11_draw_primitive(GL_TRIANGLE_FAN, quad, 4, GL11_HAS_TEX_COORD);
        }
        return;
    }

    static std::vector<Gl11Vertex> edges;
    edges.clear();
    for (GLint j = first; j < first + copies; j++) {
        float offset = static_cast<float>(j) * step;
        if (offset < high) add_copy_part(offset, axis, offset, high, &edges);
        if (offset > low) add_copy_part(offset, axis, low + 1.0f, offset + 1.0f, &edges);
    }
    if (!edges.empty()) // one draw: the parts blend in their order, as quads one by one do
        gl11_draw_primitive(GL_TRIANGLES, edges.data(), static_cast<GLsizei>(edges.size()),
                            GL11_HAS_TEX_COORD);

    Gl11Vertex cover[4] = {};
    const float corners[4][2] = {{high, 0}, {low + 1.0f, 0}, {low + 1.0f, 1}, {high, 1}};
    for (int c = 0; c < 4; c++) {
        cover[c].position[axis] = corners[c][0];
        cover[c].position[1 - axis] = corners[c][1];
    }
    if (draw_folded_cover(cover, first, copies, step_x, step_y)) return;
    gl11.summed_lookups = copies;
    SummedProgram* p = summed_program(copies);
    use_cover_program(p->name, p->mvp, p->texture_matrix, p->color);
    glUniform2f(p->first, static_cast<float>(first) * step_x, static_cast<float>(first) * step_y);
    glUniform2f(p->step, step_x, step_y);
    draw_cover(cover);
}

void gl11_upload_list(Gl11List* list, const std::vector<Gl11Vertex>& vertices)
{
    if (vertices.empty()) return;
    gl11_start();
    // each distinct vertex once, found by its bytes (the record has no padding)
    struct Key {
        const Gl11Vertex* v;
        bool operator==(const Key& o) const { return std::memcmp(v, o.v, sizeof *v) == 0; }
    };
    struct Hash {
        size_t operator()(const Key& k) const
        {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(k.v);
            uint64_t h = 14695981039346656037u; // FNV-1a, 64-bit also where size_t is 32
            for (size_t i = 0; i < sizeof *k.v; i++) h = (h ^ b[i]) * 1099511628211u;
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<Key, GLushort, Hash> seen;
    std::vector<Gl11Vertex> distinct;
    std::vector<GLushort> indices;
    indices.reserve(vertices.size());
    bool indexed = true;
    for (const Gl11Vertex& v : vertices) {
        auto it = seen.find(Key{&v});
        if (it != seen.end()) {
            indices.push_back(it->second);
            continue;
        }
        if (distinct.size() > 0xffff) { // ES 2.0 indices are 16-bit: keep every corner
            indexed = false;
            break;
        }
        GLushort index = static_cast<GLushort>(distinct.size());
        seen.emplace(Key{&v}, index);
        distinct.push_back(v);
        indices.push_back(index);
    }
    const std::vector<Gl11Vertex>& stored = indexed ? distinct : vertices;
    list->distinct_count = static_cast<GLsizei>(stored.size());
    glGenBuffers(1, &list->buffer);
    bind_array_buffer(list->buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Gl11Vertex) * stored.size()),
                 stored.data(), GL_STATIC_DRAW);
    gl11.buffer_uploads++;
    if (!indexed) return;
    glGenBuffers(1, &list->index_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, list->index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * indices.size()),
                 indices.data(), GL_STATIC_DRAW);
    bound_element_buffer = list->index_buffer;
    gl11.buffer_uploads++;
}

void gl11_draw_list(const Gl11List& list)
{
    if (gl11.now.discard) return;
    gl11_start();
    prepare_program(list.attribute_mask);
    bind_array_buffer(list.buffer);
    set_attributes(list.attribute_mask);
    if (list.index_buffer != 0) {
        if (bound_element_buffer != list.index_buffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, list.index_buffer);
            bound_element_buffer = list.index_buffer;
        }
        glDrawElements(GL_TRIANGLES, list.vertex_count, GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, list.vertex_count);
    }
    gl11.draw_calls++;
}

void gl11_free_list(Gl11List* list)
{
    if (list->buffer == 0) return;
    if (bound_array_buffer == list->buffer) bound_array_buffer = 0;
    glDeleteBuffers(1, &list->buffer);
    if (list->index_buffer != 0) {
        if (bound_element_buffer == list->index_buffer) bound_element_buffer = 0;
        glDeleteBuffers(1, &list->index_buffer);
    }
    list->buffer = 0;
    list->index_buffer = 0;
    list->vertex_count = 0;
    list->distinct_count = 0;
}

void gl11_apply_attributes()
{
    gl11_start();
    const Gl11Attributes& a = gl11.now;
    if (a.blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    if (a.depth_test) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    if (a.cull_face) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
    glBlendFunc(a.blend_source, a.blend_destination);
    glDepthFunc(a.depth_func);
    glCullFace(a.cull_face_mode);
    glFrontFace(a.front_face);
    glViewport(a.viewport[0], a.viewport[1], a.viewport[2], a.viewport[3]);
    glClearColor(a.clear_color[0], a.clear_color[1], a.clear_color[2], a.clear_color[3]);
    glClearDepthf(a.clear_depth);
    glBindTexture(GL_TEXTURE_2D, a.bound_texture);
}

void gl11_apply_texture_params(const Gl11TextureParams& p)
{
    auto es = [](GLint wrap) { return wrap == static_cast<GLint>(GL11_CLAMP) ? GL_CLAMP_TO_EDGE : wrap; };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p.min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p.mag_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, es(p.wrap_s));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, es(p.wrap_t));
}

// ---------------------------------------------------------------------------------------
// Textures

void gl11_gen_textures(GLsizei n, GLuint* names)
{
    glGenTextures(n, names);
    for (GLsizei i = 0; i < n; i++) gl11.textures[names[i]] = Gl11TextureParams{};
}

void gl11_delete_textures(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; i++) {
        if (names[i] == gl11.now.bound_texture) gl11.now.bound_texture = 0;
        gl11.textures.erase(names[i]);
        gl11.texture_sizes.erase(names[i]);
    }
    glDeleteTextures(n, names);
}

void gl11_bind_texture(GLenum target, GLuint name)
{
    if (target != GL_TEXTURE_2D) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    gl11.now.bound_texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
}

// ES 2.0 wants the internal format to be the data's format: the data is repacked to the
// internal format (RGB data under RGBA gets alpha 1; RGBA data under RGB loses its alpha).
void gl11_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid* pixels)
{
    gl11_start();
    int to = internal_format == GL_RGBA || internal_format == 4 ? 4
             : internal_format == GL_RGB || internal_format == 3 ? 3 : 0;
    int from = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 0;
    if (target != GL_TEXTURE_2D || to == 0 || from == 0 || type != GL_UNSIGNED_BYTE) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    if (border != 0 || width < 0 || height < 0) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    const void* data = nullptr;
    if (pixels != nullptr)
        data = convert_rows(static_cast<const unsigned char*>(pixels), width, height, from, to,
                            gl11.unpack_alignment);
    GLenum es_format = to == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(es_format), width, height, 0, es_format,
                 GL_UNSIGNED_BYTE, data);
    if (level == 0) gl11.texture_sizes[gl11.now.bound_texture] = Gl11TextureSize{width, height};
}

void gl11_copy_tex_image_2d(GLenum target, GLint level, GLenum internal_format, GLint x, GLint y,
                            GLsizei width, GLsizei height, GLint border)
{
    if (gl11.now.discard) return;
    GLenum es_format = internal_format == GL_RGBA || internal_format == 4 ? GL_RGBA : GL_RGB;
    if (target != GL_TEXTURE_2D || border != 0) {
        gl11_set_error(border != 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM);
        return;
    }
    if (frame_alpha_one) es_format = GL_RGBA; // alpha 1 is what an RGB texture reads
    gl11_start();
    glCopyTexImage2D(GL_TEXTURE_2D, level, es_format, x, y, width, height, 0);
    if (level == 0) gl11.texture_sizes[gl11.now.bound_texture] = Gl11TextureSize{width, height};
}

void gl11_copy_tex_sub_image_2d(GLenum target, GLint level, GLint x_offset, GLint y_offset,
                                GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (gl11.now.discard) return;
    if (target != GL_TEXTURE_2D) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, level, x_offset, y_offset, x, y, width, height);
}

// ---------------------------------------------------------------------------------------
// Read-back and queries

void gl11_read_pixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                      GLvoid* pixels)
{
    gl11_start();
    int to = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 0;
    if (to == 0 || type != GL_UNSIGNED_BYTE) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    if (width < 0 || height < 0) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    size_t alignment = static_cast<size_t>(gl11.pack_alignment);
    size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(to);
    size_t stride = (row_bytes + alignment - 1) / alignment * alignment;
    unsigned char* out = static_cast<unsigned char*>(pixels);
    for (GLsizei row = 0; row < height; row++) {
        const unsigned char* in = rgba.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
        unsigned char* o = out + static_cast<size_t>(row) * stride;
        for (GLsizei i = 0; i < width; i++, in += 4, o += to) std::memcpy(o, in, static_cast<size_t>(to));
    }
}

void gl11_read_buffer(GLenum buffer)
{
    if (buffer != GL11_BACK) gl11_set_error(GL_INVALID_ENUM); // ES 2.0 reads the back buffer
}

const GLubyte* gl11_get_string(GLenum name)
{
    if (name != GL_VERSION) return glGetString(name);
    if (gl11.version.empty()) {
        const char* es = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        gl11.version = std::string("3.0 TIVA GL 1.1 layer on ") + (es ? es : "OpenGL ES 2.0");
    }
    return reinterpret_cast<const GLubyte*>(gl11.version.c_str());
}
