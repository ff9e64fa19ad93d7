// Assets: pictures turned into textures, compiled-in relief meshes turned into display
// lists, and the table of everything loaded once at start-up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------------------
// Shared records

// Positions (x, height y, z, w = 0), normals, texture coordinates (x = s, y = t) and
// scale vectors. The vector helpers below act on x, y and z only.
struct Vec4f {
    float x, y, z, w;
};

// Texture flags; zero is linear filtering, repeat wrapping, no coordinate generation.
enum : uint32_t {
    TEX_NEAREST       = 0x1,
    TEX_CLAMP         = 0x2,
    TEX_SPHERE_MAP    = 0x4,
    TEX_OBJECT_LINEAR = 0x8,
};

struct Texture {
    uint32_t name;   // OpenGL texture name
    Vec4f scale;     // texture-matrix scale applied by bind_texture; w unused
    int32_t width;   // of the colour picture, in pixels
    int32_t height;
    uint32_t flags;  // TEX_*
};

// One face as the mesh build keeps it: eleven 32-bit words.
struct MeshFace {
    int32_t i0, i1, i2;
    float cleared[3]; // set to 0.0 by the build, read by nothing
    float nx, ny, nz; // unit face normal
    float spare[2];   // never written nor read; the record keeps its eleven words
};

struct ReliefMesh {
    uint32_t display_list;    // all triangles, compiled once at start-up
    int32_t vertex_count;
    int32_t face_count;
    MeshFace* faces;          // owned
    const Vec4f* positions;   // the constant vertex table; not owned
    Vec4f* normals;           // owned, one unit normal per vertex; w unset
    const Vec4f* texcoords;   // caller's array, read only during the build; may be null
    uint32_t draw_flags;      // the mesh's own DRAW_* defaults (render/render.h)
};

// ---------------------------------------------------------------------------------------
// Host folders (host_folders.cpp; win/host_folders.cpp on Windows). Folders are written
// with '/' between their parts on every host.

// The folder of the running executable, links resolved; empty if it cannot be read.
std::string program_folder();
// The current folder, links resolved; empty for the root, so that "/data" reads well.
std::string current_folder();
// A path written with '/' as the host's own functions and its users write it: unchanged
// on POSIX, every '/' a backslash on Windows (data\logo.jpg, the path in its messages).
std::string native_path(const std::string& path);

// ---------------------------------------------------------------------------------------
// Data root (data_root.cpp)

// Prefix of every data file's name ("data/logo.jpg", ...): empty for the current folder,
// else the folder that holds the installed data/, ending in '/'. Written by find_data_root.
extern std::string data_root;
// data/ in the current folder if it exists, as always; else the data installed with the
// program (<program folder>/../share/tiva/data, relative so a moved prefix works); else
// one line on stderr naming both places (then "; " and `consequence` when given), the
// current folder is kept, and the result is false.
bool find_data_root(const char* consequence = nullptr);
// The data folder the demo would read from the current folder, as an absolute path with
// links resolved; empty when neither place has one. Prints nothing.
std::string data_folder_in_use();
// The one line (without newline) naming both places, for when neither holds data.
std::string no_data_text();
// data_root + relative: the name to open a data file by.
std::string data_path(const char* relative);

// ---------------------------------------------------------------------------------------
// Start-up asset table (asset_table.cpp)

Vec4f make_vec4f(float x, float y, float z); // w is not set

// Loads the fifteen pictures (from data_root), then builds the six meshes. Needs a
// current GL context.
void load_assets();

// Written once by load_assets, read by the scenes and the overlay flash.
extern Texture* overlay_textures[8]; // data/overlay1.jpg .. data/overlay8.jpg
extern Texture* logo;
extern Texture* face1;
extern Texture* quenmap;
extern Texture* dakelmap;
extern Texture* vemsimap;
extern Texture* zubomap;
extern Texture* fylomap;
extern ReliefMesh* bump1;
extern ReliefMesh* fylodem;
extern ReliefMesh* quendem;
extern ReliefMesh* dakeldem;
extern ReliefMesh* vemsidem;
extern ReliefMesh* zubodem;

// ---------------------------------------------------------------------------------------
// JPEG textures (texture.cpp)

// The largest picture file read, in bytes: a 16384x16384 JPEG at high quality stays below.
constexpr long long LARGEST_PICTURE_FILE = 64LL * 1024 * 1024;

// Pixels a picture's frame header may claim: 4096x4096, 64 times the demo's largest
// pictures (512x512), 117 MB decoded with its RGBA image. A header can claim
// 65500x65500 in a few hundred bytes, which libjpeg would then decode (damaged data, for
// 13 GB) without complaint.
constexpr uint64_t LARGEST_PICTURE_PIXELS = uint64_t{4096} * 4096;

// Checks made on the header before decoding, each with its one-line message on stderr.
// The picture file opened for reading if it is a regular file of at most
// LARGEST_PICTURE_FILE bytes; null after its message otherwise.
FILE* open_picture(const char* path);
// False after its message if the current GL context's GL_MAX_TEXTURE_SIZE is smaller than
// either side; true without a context.
bool picture_fits_texture(const char* path, uint32_t width, uint32_t height);
// False after its message if the header claims more than LARGEST_PICTURE_PIXELS pixels.
bool picture_within_budget(const char* path, uint32_t width, uint32_t height);
// The message for a picture of a colour space with no RGB output (CMYK, YCCK, unknown).
void say_picture_not_rgb(const char* path, int components, const char* colour_space);

// Decodes a JPEG into width*height*3 bytes of RGB, top row first; caller frees with free().
// Returns nullptr (and leaves width/height untouched) when the file cannot be opened, is a
// CMYK/YCCK picture, claims a side beyond the current GL context's GL_MAX_TEXTURE_SIZE or
// more than LARGEST_PICTURE_PIXELS pixels (no pixel is allocated then) or its buffer cannot be allocated; each prints its message on stderr.
// A fatal decoding error prints the library's message and ends the program with status 1.
unsigned char* read_jpeg_rgb(const char* path, int32_t* width, int32_t* height);

// Builds an RGBA texture from a colour picture and an optional alpha picture (its red
// byte), leaves it bound to GL_TEXTURE_2D and returns a record that lives forever.
// Never returns nullptr: a picture that cannot be used yields a small stand-in texture.
Texture* load_texture(const char* color_path, const char* alpha_path, Vec4f scale, uint32_t flags);

// ---------------------------------------------------------------------------------------
// Relief meshes (relief_mesh.cpp)

float dot3(const Vec4f& a, const Vec4f& b);
void normalize3(Vec4f& v);
// Unit vector of (p2 - p0) x (p1 - p0): negative y for every face of the mesh tables.
void face_normal(const Vec4f& p0, const Vec4f& p1, const Vec4f& p2, Vec4f& out);
// out[i] = (scale.x * x, -(scale.y * z), scale.z * y); out[i].w not written.
void make_planar_uvs(const Vec4f* positions, Vec4f* out, Vec4f scale, int count);
// Needs a current GL context. texture_coordinates may be null. tag names the mesh for the
// reader of the call (the asset table passes the mesh's name); it is neither stored nor read.
ReliefMesh* build_relief_mesh(const int32_t (*faces)[3], const Vec4f* positions,
                              const Vec4f* texture_coordinates, int vertex_count,
                              int face_count, uint32_t flags, const char* tag);
