// The 64 x 64 lattice every relief mesh stands on: columns i and rows j, 0..63, at
// x in 1, 2, 4, ..., 126 and z in 2, 4, ..., 126, 127. A lattice point is i + 64 * j.
#pragma once

#include <cstdint>

constexpr int LATTICE_SIZE = 64;

constexpr int32_t lattice_x(int i)
{
    return i == 0 ? 1 : 2 * i;
}

constexpr int32_t lattice_z(int j)
{
    return j == LATTICE_SIZE - 1 ? 127 : 2 * j + 2;
}

// Column of a coordinate x, or -1 when x is not exactly a lattice x.
inline int lattice_column(float x)
{
    for (int i = 0; i < LATTICE_SIZE; ++i) {
        if (x == static_cast<float>(lattice_x(i))) {
            return i;
        }
    }
    return -1;
}

// Row of a coordinate z, or -1 when z is not exactly a lattice z.
inline int lattice_row(float z)
{
    for (int j = 0; j < LATTICE_SIZE; ++j) {
        if (z == static_cast<float>(lattice_z(j))) {
            return j;
        }
    }
    return -1;
}
