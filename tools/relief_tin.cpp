// Relief tables from height fields: quantise, triangulate, print.
#include "tools/relief_tin.h"

#include <cmath>
#include <vector>

#include "tools/heightfield.h"

// ---------------------------------------------------------------------------------------
// Data

const ReliefCounts relief_counts[6] = {
    {"bump1", 2750, 5442, 56, 2},
    {"fylodem", 2631, 5090, 170, 3},
    {"quendem", 1696, 3377, 13, 2},
    {"dakeldem", 1986, 3954, 16, 2},
    {"vemsidem", 2566, 5110, 20, 2},
    {"zubodem", 1975, 3930, 18, 2},
};

// ---------------------------------------------------------------------------------------
// Helpers

// The exact decimal of -step * k, e.g. "-10.2f": the compiler rounds it to the nearest
// float, which is what the tables must hold; k = 0 gives +0.0.
static void format_height(int32_t k, int step_tenths, char* text, size_t size)
{
    // Integer tenths keep the decimal exact: k = 51 with a step of 2 gives 102, printed as
    // "-10.2f". k must not be negative, because the minus sign is part of the text.
    int32_t tenths = k * step_tenths;
    // Without this case zero would be printed as "-0.0f", a float with its sign bit set.
    if (tenths == 0) {
        std::snprintf(text, size, "0.0f");
    } else {
        std::snprintf(text, size, "-%d.%df", tenths / 10, tenths % 10);
    }
}

// ---------------------------------------------------------------------------------------
// Interface

void relief_heights(int relief, int32_t* heights)
{
    for (int j = 0; j < LATTICE_SIZE; ++j) {
        for (int i = 0; i < LATTICE_SIZE; ++i) {
            float depth = relief_depth(relief, static_cast<float>(lattice_x(i)),
                                       static_cast<float>(lattice_z(j)));
            // The product is taken in double and halves round away from zero: a depth of 0.5 gives
            // 127.5 and is stored as 128.
            heights[i + LATTICE_SIZE * j] =
                static_cast<int32_t>(std::lround(255.0 * static_cast<double>(depth)));
        }
    }
}

// Samples and quantises the field, then asks the greedy builder for the vertex and boundary counts
// of the table. The face count needs no passing on, as it follows from the other two: 2 * vertices
// - boundary - 2, for bump1 2 * 2750 - 56 - 2 = 5442. relief indexes the table directly, so it
// must be 0 to 5.
bool build_relief_tin(int relief, TinMesh* out)
{
    std::vector<int32_t> heights(LATTICE_SIZE * LATTICE_SIZE);
    relief_heights(relief, heights.data());
    const ReliefCounts& counts = relief_counts[relief];
    return build_greedy_tin(heights.data(), counts.vertices, counts.boundary, out);
}

// The mesh stores lattice indices rather than coordinates, so heights must be the same quantised
// array the mesh was built from. Each index p splits into column p % LATTICE_SIZE and row p /
// LATTICE_SIZE. Vertices are printed in the order of mesh.points, because the faces refer to them
// by position in that list.
void write_table_source(int relief, const int32_t* heights, const TinMesh& mesh, FILE* file)
{
    const ReliefCounts& counts = relief_counts[relief];
    const char* tag = counts.tag;
    std::fprintf(file, "// Made by tools/make_meshes; rebuild all six tables with `make_meshes assets` "
                       "run from the source root.\n");
    std::fprintf(file, "// Relief \"%s\": %d vertices (x, height, z, 0), row by row from z = 127; "
                       "%d clockwise faces.\n",
                 tag, static_cast<int>(mesh.points.size()),
                 static_cast<int>(mesh.faces.size() / 3));
    std::fprintf(file, "#include \"assets/mesh_tables.h\"\n\n");
    std::fprintf(file, "const Vec4f %s_vertices[%s_vertex_count] = {\n", tag, tag);
    for (int32_t p : mesh.points) {
        // Room for any 32-bit count of tenths: the longest text has 13 characters.
        char height[32];
        format_height(heights[p], counts.step_tenths, height, sizeof height);
        std::fprintf(file, "    {%d, %s, %d, 0},\n", lattice_x(p % LATTICE_SIZE), height,
                     lattice_z(p / LATTICE_SIZE));
    }
    std::fprintf(file, "};\n\n");
    std::fprintf(file, "const int32_t %s_faces[%s_face_count][3] = {\n", tag, tag);
    // Testing f + 2 against the size keeps to whole triples and handles an empty list, where
    // size() - 2 would wrap around.
    for (size_t f = 0; f + 2 < mesh.faces.size(); f += 3) {
        std::fprintf(file, "    {%d, %d, %d},\n", mesh.faces[f], mesh.faces[f + 1],
                     mesh.faces[f + 2]);
    }
    std::fprintf(file, "};\n");
}

void write_preview_pgm(int relief, const TinMesh& mesh, int size, FILE* file)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size);
    // A picture of 512 pixels has 0.25 units per pixel.
    double unit = 128.0 / size; // lattice units per pixel
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            double x = (col + 0.5) * unit;
            // Rows run downwards while z runs upwards, so z is subtracted from 128. The half pixel
            // samples at pixel centres: at size 256 the first row lies at z = 127.75.
            double z = 128.0 - (row + 0.5) * unit;
            double d = relief_depth(relief, static_cast<float>(x), static_cast<float>(z));
            // Forward differences over one pixel; dividing them by unit below turns them into
            // slopes, so the shading does not depend on the picture size.
            double dx = relief_depth(relief, static_cast<float>(x + unit), static_cast<float>(z)) - d;
            double dz = relief_depth(relief, static_cast<float>(x), static_cast<float>(z + unit)) - d;
            // light from the upper left; deep is dark
            double shade = 0.5 + 12.0 * (dx - dz) / unit * 0.25;
            // Depth makes up three quarters of the brightness and slope one quarter. Level ground
            // has a shade of 0.5, so it comes out as 223 at depth 0 and 31 at depth 1.
            double value = 255.0 * (0.75 * (1.0 - d) + 0.25 * shade);
            // Steep slopes push shade outside 0 to 1, and converting an out-of-range double to
            // unsigned char is undefined, so the value is clamped first.
            value = value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value);
            pixels[static_cast<size_t>(row) * size + col] = static_cast<unsigned char>(value);
        }
    }
    for (size_t f = 0; f + 2 < mesh.faces.size(); f += 3) {
        for (int e = 0; e < 3; ++e) {
            // Faces hold positions in mesh.points, which in turn hold lattice indices, hence the
            // double lookup. (e + 1) % 3 closes the triangle from its last corner to its first.
            int32_t a = mesh.points[mesh.faces[f + e]];
            int32_t b = mesh.points[mesh.faces[f + (e + 1) % 3]];
            double ax = lattice_x(a % LATTICE_SIZE), az = lattice_z(a / LATTICE_SIZE);
            double bx = lattice_x(b % LATTICE_SIZE), bz = lattice_z(b / LATTICE_SIZE);
            // The edge length in pixels plus one: samples lie less than a pixel apart, and steps
            // is at least 1 for the divisions below. An edge of 5 units at 0.25 units per pixel
            // takes 21 steps.
            int steps = static_cast<int>(std::hypot(bx - ax, bz - az) / unit) + 1;
            for (int s = 0; s <= steps; ++s) {
                double x = ax + (bx - ax) * s / steps;
                double z = az + (bz - az) * s / steps;
                int col = static_cast<int>(x / unit);
                int row = static_cast<int>((128.0 - z) / unit);
                // A point at x = 128 or z = 0 would map to size, one past the last pixel.
                if (col >= 0 && col < size && row >= 0 && row < size) {
                    unsigned char& p = pixels[static_cast<size_t>(row) * size + col];
                    // Blending lets the relief show through. The result is at most 255 / 2 + 100 =
                    // 227, so it fits the byte; an edge shared by two faces is blended twice and
                    // moves closer to 200.
                    p = static_cast<unsigned char>(p / 2 + 100);
                }
            }
        }
    }
    // The pixels follow this text header as raw bytes, so the file has to be open in binary mode.
    std::fprintf(file, "P5\n%d %d\n255\n", size, size);
    std::fwrite(pixels.data(), 1, pixels.size(), file);
}
