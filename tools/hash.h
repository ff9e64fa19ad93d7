// Integer hashing behind the generators' procedural noise: the same inputs give the same
// values on every machine, so every generated file is reproducible.
#pragma once

#include <cstdint>

// A well-mixed 32-bit value of a seed and two lattice coordinates.
inline uint32_t hash3(uint32_t seed, int32_t a, int32_t b)
{
    uint32_t h = seed ^ 0x9e3779b9u;
    h ^= static_cast<uint32_t>(a) * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(b) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The same as a double in [0, 1).
inline double unit_hash(uint32_t seed, int32_t a, int32_t b)
{
    return static_cast<double>(hash3(seed, a, b)) / 4294967296.0;
}
