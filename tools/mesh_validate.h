// Checks a relief-mesh table against the rules every table must obey (lattice, heights, w,
// order, indices, tiling, cell diagonals, winding) and against its relief's counts.
#pragma once

#include <cstdint>
#include <string>

#include "assets/assets.h"

// The float nearest to -step_tenths * k / 10, with +0.0 for k = 0.
float nearest_height(int32_t k, int step_tenths);

// Empty when the table obeys rules 1 to 8; otherwise one message that starts with the
// first broken rule, e.g. "rule 6 (tiling): edge 4-9 belongs to 3 faces".
// boundary_count receives the number of boundary vertices (when not null).
std::string validate_mesh_rules(const Vec4f* vertices, int vertex_count,
                                const int32_t (*faces)[3], int face_count, int step_tenths,
                                int* boundary_count);

// validate_mesh_rules plus the counts of the relief (ReliefId): vertices, faces and
// boundary vertices; a count mismatch gives a message starting "counts:".
std::string validate_relief_table(int relief, const Vec4f* vertices, int vertex_count,
                                  const int32_t (*faces)[3], int face_count);
