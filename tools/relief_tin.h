// From a relief's height field to its mesh table source: quantised lattice heights, the
// greedy TIN with the relief's counts, and the C++ text of the table file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/tin.h"

// The counts every table of a relief must have, and its height step in tenths (y = -step*k).
struct ReliefCounts {
    const char* tag;
    int vertices;
    int faces;
    int boundary;
    int step_tenths;
};

// Indexed by ReliefId (tools/heightfield.h).
extern const ReliefCounts relief_counts[6];

// k = round(255 * depth) at every lattice point, i + 64 * j.
void relief_heights(int relief, int32_t* heights);

// The relief's greedy TIN with its table's counts; false if they cannot be met.
bool build_relief_tin(int relief, TinMesh* out);

// Writes the table file (mesh_<tag>.cpp) of a relief's mesh.
void write_table_source(int relief, const int32_t* heights, const TinMesh& mesh, FILE* file);

// Shaded picture of the height field with the mesh's edges drawn over it, as a binary PGM
// of size x size pixels, z = 127 at the top.
void write_preview_pgm(int relief, const TinMesh& mesh, int size, FILE* file);
