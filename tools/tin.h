// Triangulated irregular networks on the 64 x 64 relief lattice: greedy insertion into a
// Delaunay triangulation kept with exact integer predicates.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lattice.h"

// A triangulation: lattice points (i + 64 * j) and faces of three indices into them.
struct TinMesh {
    std::vector<int32_t> points;
    std::vector<int32_t> faces; // three per face
};

// Greedy insertion (Garland and Heckbert): the four corners, then boundary_count - 4 points
// of the square's sides chosen by largest error along the sides, an interior point of level
// k = 0 and one of k = 255 where the sides hold none, then interior points of largest
// vertical error until vertex_count points are in. heights holds the quantised k of
// every lattice point (i + 64 * j). Points come out ordered by decreasing z, then increasing
// x; faces run clockwise with x to the right and z upward, each starting at its lowest
// index, sorted. Returns false when the counts cannot be met.
bool build_greedy_tin(const int32_t* heights, int vertex_count, int boundary_count,
                      TinMesh* out);

// Delaunay triangulation of given lattice points (the four corners among them), inserted in
// the given order with no error measure: the baseline the greedy build is timed against.
// Output ordered as build_greedy_tin's. Returns false on points off the lattice square.
bool build_plain_delaunay(const std::vector<int32_t>& points, TinMesh* out);
