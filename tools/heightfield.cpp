// The six procedural reliefs. Each is a raw field built from seeded gradient noise and a
// few shapes, rescaled so that its lowest and highest values over the mesh lattice map to
// exactly 0 and 1: the quantised heights then always reach both k = 0 and k = 255.

#include "tools/hash.h"
#include "tools/heightfield.h"
#include "tools/lattice.h"

#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------------------------------
// Data

static const char* const relief_tags[RELIEF_COUNT] = {
    "bump1", "fylodem", "quendem", "dakeldem", "vemsidem", "zubodem",
};

// One seed per relief: changing one changes only that relief.
static const uint32_t relief_seeds[RELIEF_COUNT] = {
    0x6b756d31u, 0x66796c6fu, 0x7175656eu, 0x64616b65u, 0x76656d73u, 0x7a75626fu,
};

// Raw minimum and maximum over the lattice, found on first use.
static bool range_known[RELIEF_COUNT];
static double range_low[RELIEF_COUNT];
static double range_high[RELIEF_COUNT];

// ---------------------------------------------------------------------------------------
// Helpers

static double fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

static double smoothstep(double edge0, double edge1, double v)
{
    double t = (v - edge0) / (edge1 - edge0);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return t * t * (3.0 - 2.0 * t);
}

// Gradient noise with unit cells, roughly -0.7 .. 0.7; continuous with continuous slope.
static double gradient_noise(uint32_t seed, double x, double z)
{
    double fx = std::floor(x);
    double fz = std::floor(z);
    int32_t ix = static_cast<int32_t>(fx);
    int32_t iz = static_cast<int32_t>(fz);
    double dx = x - fx;
    double dz = z - fz;
    double corner[4];
    for (int c = 0; c < 4; ++c) {
        int32_t cx = c & 1;
        int32_t cz = c >> 1;
        double angle = 6.283185307179586 * unit_hash(seed, ix + cx, iz + cz);
        corner[c] = std::cos(angle) * (dx - cx) + std::sin(angle) * (dz - cz);
    }
    double u = fade(dx);
    double v = fade(dz);
    double bottom = corner[0] + (corner[1] - corner[0]) * u;
    double top = corner[2] + (corner[3] - corner[2]) * u;
    return bottom + (top - bottom) * v;
}

// Fractal sum of octaves; frequency in cycles per lattice unit.
static double fbm(uint32_t seed, double x, double z, double frequency, int octaves)
{
    double sum = 0.0;
    double amplitude = 1.0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * gradient_noise(seed + static_cast<uint32_t>(o) * 101u,
                                          x * frequency, z * frequency);
        frequency *= 2.0;
        amplitude *= 0.5;
    }
    return sum;
}

// 0 on the sides of the lattice square (x = 1, 126; z = 2, 127), 1 from width inward.
static double edge_mask(double x, double z, double width)
{
    double d = std::fmin(std::fmin(x - 1.0, 126.0 - x), std::fmin(z - 2.0, 127.0 - z));
    return smoothstep(0.0, width, d);
}

static double gauss(double x, double z, double cx, double cz, double rx, double rz)
{
    double dx = (x - cx) / rx;
    double dz = (z - cz) / rz;
    return std::exp(-(dx * dx + dz * dz));
}

// ---------------------------------------------------------------------------------------
// Raw fields: larger means deeper. Masked fields are 0 on the lattice sides and >= 0.

// A face raised out of a sunken plate inside a flat frame; high z is the top of the face.
static double raw_face(uint32_t seed, double x, double z)
{
    double dx = (x - 64.0) / 40.0;
    double dz = (z - 66.0) / 52.0;
    double r = dx * dx + dz * dz;
    double dome = r < 1.0 ? std::sqrt(1.0 - r) : 0.0;
    double h = 0.55 * dome;                                          // head
    h += 0.10 * gauss(x, z, 64.0, 96.0, 30.0, 8.0);                  // forehead
    h += 0.10 * gauss(x, z, 50.0, 82.0, 10.0, 2.5);                  // brows
    h += 0.10 * gauss(x, z, 78.0, 82.0, 10.0, 2.5);
    h -= 0.32 * gauss(x, z, 49.0, 74.0, 8.0, 5.0);                   // eye sockets
    h -= 0.32 * gauss(x, z, 79.0, 74.0, 8.0, 5.0);
    h += 0.12 * gauss(x, z, 49.0, 74.0, 3.5, 2.5);                   // eyes
    h += 0.12 * gauss(x, z, 79.0, 74.0, 3.5, 2.5);
    h += 0.28 * gauss(x, z, 64.0, 64.0, 4.0, 12.0);                  // nose ridge
    h += 0.14 * gauss(x, z, 64.0, 53.0, 6.0, 4.0);                   // nose tip
    h -= 0.06 * gauss(x, z, 60.0, 50.0, 1.8, 1.5);                   // nostrils
    h -= 0.06 * gauss(x, z, 68.0, 50.0, 1.8, 1.5);
    h += 0.09 * gauss(x, z, 64.0, 40.0, 13.0, 4.0);                  // lips
    h -= 0.18 * gauss(x, z, 64.0, 39.5, 12.0, 1.2);                  // mouth
    h += 0.10 * gauss(x, z, 44.0, 56.0, 9.0, 9.0);                   // cheeks
    h += 0.10 * gauss(x, z, 84.0, 56.0, 9.0, 9.0);
    h += 0.08 * gauss(x, z, 64.0, 22.0, 14.0, 6.0);                  // chin
    h += 0.02 * fbm(seed, x, z, 1.0 / 10.0, 3) * dome;               // skin
    double plate = 0.75 + 0.04 * fbm(seed + 7u, x, z, 1.0 / 12.0, 3);
    double depth = plate - h;
    if (depth < 0.0) {
        depth = 0.0;
    }
    return depth * edge_mask(x, z, 6.0);
}

// Ridged mountains over the whole square, sides included: sharp crests, deep valleys.
static double raw_ridges(uint32_t seed, double x, double z)
{
    double sum = 0.0;
    double amplitude = 1.0;
    double frequency = 1.0 / 40.0;
    double weight = 1.0;
    for (int o = 0; o < 5; ++o) {
        double n = 1.0 - std::fabs(gradient_noise(seed + static_cast<uint32_t>(o) * 31u,
                                                  x * frequency, z * frequency) * 1.4);
        n = n * n * weight;
        weight = std::fmin(1.0, std::fmax(0.0, n * 1.6));
        sum += n * amplitude;
        frequency *= 2.1;
        amplitude *= 0.5;
    }
    double valley = 0.25 * fbm(seed + 500u, x, z, 1.0 / 64.0, 2);
    return -(sum + valley); // crests at the top
}

// Cratered plain: bowls with raised rims, of seeded sizes and places.
static double raw_craters(uint32_t seed, double x, double z)
{
    double depth = 0.22 + 0.05 * fbm(seed, x, z, 1.0 / 16.0, 4);
    for (int32_t c = 0; c < 14; ++c) {
        double cx = 14.0 + 100.0 * unit_hash(seed, c, 1);
        double cz = 14.0 + 100.0 * unit_hash(seed, c, 2);
        double radius = 5.0 + 14.0 * unit_hash(seed, c, 3) * unit_hash(seed, c, 4);
        double d = std::sqrt((x - cx) * (x - cx) + (z - cz) * (z - cz)) / radius;
        double strength = radius / 19.0;
        if (d < 1.0) {
            depth += strength * (0.7 * (1.0 - d * d) - 0.15); // bowl, floor below the plain
        } else {
            depth -= strength * 0.15 * std::exp(-(d - 1.0) * (d - 1.0) * 9.0); // rim
        }
    }
    if (depth < 0.0) {
        depth = 0.0;
    }
    return depth * edge_mask(x, z, 8.0);
}

// Terraced hills: a noise field cut into flat steps joined by steep risers.
static double raw_terraces(uint32_t seed, double x, double z)
{
    double n = 0.5 + 0.9 * fbm(seed, x, z, 1.0 / 48.0, 4) +
               0.25 * gauss(x, z, 64.0, 64.0, 40.0, 40.0);
    double levels = 7.0;
    double v = n * levels;
    double step = std::floor(v);
    double riser = smoothstep(0.7, 1.0, v - step);
    double stepped = (step + riser) / levels + 0.03 * (v - step) / levels;
    double depth = 1.0 - stepped;
    depth = depth < 0.0 ? 0.0 : (depth > 1.2 ? 1.2 : depth);
    return depth * edge_mask(x, z, 10.0);
}

// Rolling dunes: long asymmetric waves across a warped direction, slow swell beneath.
static double raw_dunes(uint32_t seed, double x, double z)
{
    double warp = 9.0 * fbm(seed, x, z, 1.0 / 50.0, 3);
    double phase = (x * 0.82 + z * 0.57 + warp) / 15.0;
    double f = phase - std::floor(phase);
    // gentle windward slope over 3/4 of a wave, steep slip face over the last 1/4
    double crest = f < 0.75 ? smoothstep(0.0, 0.75, f) : 1.0 - smoothstep(0.75, 1.0, f);
    double swell = 0.5 + 0.6 * fbm(seed + 77u, x, z, 1.0 / 70.0, 2);
    double ripples = 0.03 * gradient_noise(seed + 9u, x / 3.0, z / 3.0);
    double depth = 0.1 + 0.55 * (1.0 - crest) * swell + 0.35 * (1.0 - swell) + ripples;
    if (depth < 0.0) {
        depth = 0.0;
    }
    return depth * edge_mask(x, z, 8.0);
}

// Canyons: meandering channels where the noise crosses zero, cut into a high plateau.
static double raw_canyons(uint32_t seed, double x, double z)
{
    double n = fbm(seed, x, z, 1.0 / 55.0, 3);
    double channel = std::exp(-(n * n) / (0.12 * 0.12));
    double b = fbm(seed + 3u, x, z, 1.0 / 30.0, 2);
    double branch = std::exp(-(b * b) / (0.08 * 0.08));
    double depth = 0.12 + 0.05 * fbm(seed + 11u, x, z, 1.0 / 8.0, 2) +
                   0.8 * channel + 0.35 * branch * (1.0 - channel);
    if (depth < 0.0) {
        depth = 0.0;
    }
    return depth * edge_mask(x, z, 8.0);
}

static double raw_depth(int relief, double x, double z)
{
    uint32_t seed = relief_seeds[relief];
    switch (relief) {
    case RELIEF_BUMP1: return raw_face(seed, x, z);
    case RELIEF_FYLODEM: return raw_ridges(seed, x, z);
    case RELIEF_QUENDEM: return raw_craters(seed, x, z);
    case RELIEF_DAKELDEM: return raw_terraces(seed, x, z);
    case RELIEF_VEMSIDEM: return raw_dunes(seed, x, z);
    default: return raw_canyons(seed, x, z);
    }
}

static void find_range(int relief)
{
    double low = 0.0;
    double high = 0.0;
    for (int j = 0; j < LATTICE_SIZE; ++j) {
        double z = lattice_z(j);
        for (int i = 0; i < LATTICE_SIZE; ++i) {
            double x = lattice_x(i);
            double d = raw_depth(relief, x, z);
            if ((i == 0 && j == 0) || d < low) {
                low = d;
            }
            if ((i == 0 && j == 0) || d > high) {
                high = d;
            }
        }
    }
    range_low[relief] = low;
    range_high[relief] = high;
    range_known[relief] = true;
}

// ---------------------------------------------------------------------------------------
// Interface

const char* relief_tag(int relief)
{
    if (relief < 0 || relief >= RELIEF_COUNT) {
        return "";
    }
    return relief_tags[relief];
}

float relief_depth(int relief, float x, float z)
{
    if (relief < 0 || relief >= RELIEF_COUNT) {
        return 0.0f;
    }
    if (!range_known[relief]) {
        find_range(relief);
    }
    double d = (raw_depth(relief, x, z) - range_low[relief]) /
               (range_high[relief] - range_low[relief]);
    d = d < 0.0 ? 0.0 : (d > 1.0 ? 1.0 : d);
    return static_cast<float>(d);
}
