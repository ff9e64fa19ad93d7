// Writes the demo's fifteen JPEG pictures: make_pictures <output folder>.
// The map pictures are coloured from the same height fields as the relief meshes they
// are laid on; the overlays and the logo are drawn from formulas. Deterministic: the same
// build writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/hash.h"
#include "tools/heightfield.h"
#include "tools/jpeg_write.h"

// ---------------------------------------------------------------------------------------
// Types and data

struct Colour {
    double r, g, b;
};

// Linear 0..1 floats, top row first, as the texture loader uploads them.
struct Picture {
    int width;
    int height;
    std::vector<Colour> pixels;
};

// One colour stop of a palette: depth 0 is the relief's top, 1 its deepest point.
struct Stop {
    double at;
    Colour colour;
};

enum MapStyle {
    MAP_CONTOURS, // palette, hillshade and dark contour lines every tenth of the depth
    MAP_GRAINY,   // palette, strong hillshade and fine grain
    MAP_GLOWING,  // dark palette whose ridges glow
};

struct MapRecipe {
    const char* file;
    int relief;
    MapStyle style;
    std::vector<Stop> palette;
    double lift = 0.0; // share of white mixed into every pixel, for maps drawn darkening
};

constexpr int JPEG_QUALITY = 92;
constexpr double PI = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------
// Helpers: numbers, noise, colours

static double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

static double smoothstep(double edge0, double edge1, double v)
{
    double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

static double fract(double v)
{
    return v - std::floor(v);
}

static Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

static Colour scale(Colour c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

static Colour add(Colour a, Colour b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

// Screen blend: brightens without passing white.
static Colour screen(Colour a, Colour b)
{
    return {1 - (1 - a.r) * (1 - b.r), 1 - (1 - a.g) * (1 - b.g), 1 - (1 - a.b) * (1 - b.b)};
}

static int32_t wrap(int32_t v, int32_t period)
{
    return ((v % period) + period) % period;
}

// Value noise on a lattice that repeats every period cells, so tiled pictures have no seam.
static double tiled_noise(uint32_t seed, double x, double y, int32_t period)
{
    int32_t x0 = static_cast<int32_t>(std::floor(x));
    int32_t y0 = static_cast<int32_t>(std::floor(y));
    double fx = x - x0;
    double fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = unit_hash(seed, wrap(x0, period), wrap(y0, period));
    double b = unit_hash(seed, wrap(x0 + 1, period), wrap(y0, period));
    double c = unit_hash(seed, wrap(x0, period), wrap(y0 + 1, period));
    double d = unit_hash(seed, wrap(x0 + 1, period), wrap(y0 + 1, period));
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// u, v in 0..1 over the picture; 0..1 out.
static double tiled_fbm(uint32_t seed, double u, double v, int32_t base_period, int octaves)
{
    double sum = 0;
    double amplitude = 0.5;
    double norm = 0;
    int32_t period = base_period;
    for (int i = 0; i < octaves; i++) {
        sum += amplitude * tiled_noise(seed + static_cast<uint32_t>(i), u * period, v * period,
                                       period);
        norm += amplitude;
        amplitude *= 0.5;
        period *= 2;
    }
    return sum / norm;
}

static Colour palette_at(const std::vector<Stop>& stops, double at)
{
    if (at <= stops.front().at)
        return stops.front().colour;
    for (size_t i = 1; i < stops.size(); i++)
        if (at <= stops[i].at) {
            double t = (at - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            return mix(stops[i - 1].colour, stops[i].colour, t);
        }
    return stops.back().colour;
}

static Colour hex(uint32_t rgb)
{
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

static Picture new_picture(int width, int height)
{
    return {width, height, std::vector<Colour>(static_cast<size_t>(width) * height)};
}

static Colour& pixel(Picture& picture, int x, int y)
{
    return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

// ---------------------------------------------------------------------------------------
// Map pictures

// Pixel (px, py) samples the relief at x = 128 (px + 0.5) / W, z = 128 (1 - (py + 0.5) / H):
// texture s = x / 128 and t = 1 - z / 128, with the top row at t = 0.
static Picture make_map(const MapRecipe& recipe, int size)
{
    std::vector<double> depth(static_cast<size_t>(size) * size);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            double x = 128.0 * (px + 0.5) / size;
            double z = 128.0 * (1.0 - (py + 0.5) / size);
            depth[static_cast<size_t>(py) * size + px] =
                relief_depth(recipe.relief, static_cast<float>(x), static_cast<float>(z));
        }
    auto depth_at = [&](int px, int py) {
        px = px < 0 ? 0 : (px >= size ? size - 1 : px);
        py = py < 0 ? 0 : (py >= size ? size - 1 : py);
        return depth[static_cast<size_t>(py) * size + px];
    };

    // heights in mesh units: 51 for the deepest point; one pixel is 128 / size units
    double cell = 128.0 / size;
    double relief_height = recipe.relief == RELIEF_FYLODEM ? 76.5 : 51.0;
    // light from the upper left of the picture, fairly low, so relief reads strongly
    double lx = -0.55, ly = 0.62, lz = -0.55;
    double light_len = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= light_len;
    ly /= light_len;
    lz /= light_len;

    uint32_t seed = 0x70696331u + static_cast<uint32_t>(recipe.relief) * 7919u;
    Picture picture = new_picture(size, size);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            double d = depth_at(px, py);
            // surface height grows as depth shrinks; gradient along picture x and y
            double gx = -(depth_at(px + 1, py) - depth_at(px - 1, py)) * relief_height / (2 * cell);
            double gy = -(depth_at(px, py + 1) - depth_at(px, py - 1)) * relief_height / (2 * cell);
            double nx = -gx, ny = 1.0, nz = -gy;
            double n_len = std::sqrt(nx * nx + ny * ny + nz * nz);
            double lambert = clamp01((nx * lx + ny * ly + nz * lz) / n_len);
            double slope = 1.0 - ny / n_len;
            double u = (px + 0.5) / size;
            double v = (py + 0.5) / size;
            double grain = tiled_fbm(seed, u, v, 32, 4) - 0.5;

            Colour base = palette_at(recipe.palette, clamp01(d + grain * 0.08));
            Colour c;
            switch (recipe.style) {
            case MAP_CONTOURS: {
                c = scale(base, 0.45 + 0.75 * lambert);
                // contour lines of roughly constant width on screen
                double level = d * 10.0;
                double slope_px = std::sqrt(std::pow(depth_at(px + 1, py) - depth_at(px - 1, py), 2) +
                                            std::pow(depth_at(px, py + 1) - depth_at(px, py - 1), 2)) *
                                  5.0;
                double distance = std::fabs(fract(level + 0.5) - 0.5) / (slope_px + 1e-6);
                double line = 1.0 - smoothstep(0.6, 1.4, distance);
                c = mix(c, scale(c, 0.35), line * 0.8);
                break;
            }
            case MAP_GRAINY: {
                double fine = unit_hash(seed ^ 0x5eedu, px, py) - 0.5;
                c = scale(base, 0.3 + 0.95 * lambert + 0.1 * fine);
                c = mix(c, scale(base, 0.6), slope * 0.4);
                break;
            }
            case MAP_GLOWING: {
                c = scale(base, 0.35 + 0.65 * lambert);
                // ridges and crests light up: high ground with little slope
                double crest = smoothstep(0.25, 0.0, d) * (1.0 - smoothstep(0.05, 0.4, slope));
                double edge = smoothstep(0.25, 0.6, slope);
                c = screen(c, scale(palette_at(recipe.palette, 0.0), 0.8 * crest));
                c = add(c, scale(Colour{0.9, 0.5, 1.0}, 0.18 * edge));
                break;
            }
            }
            pixel(picture, px, py) = mix(c, Colour{1.0, 1.0, 1.0}, recipe.lift);
        }
    return picture;
}

// ---------------------------------------------------------------------------------------
// The logo: bright letters "TIVA" on black, drawn by darkening, so the letters cut dark
// shapes out of the relief behind them.

// Distance from p to the segment a-b.
static double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

struct Stroke {
    double ax, ay, bx, by;
};

static Picture make_logo(int size)
{
    // letters in a unit box (x 0..1 across, y 0..1 down), placed side by side; the quad is
    // stretched to 640x480, so the glyphs are drawn narrower than they will appear
    const std::vector<Stroke> strokes[4] = {
        {{0.0, 0.0, 1.0, 0.0}, {0.5, 0.0, 0.5, 1.0}},                        // T
        {{0.5, 0.0, 0.5, 1.0}, {0.25, 0.0, 0.75, 0.0}, {0.25, 1.0, 0.75, 1.0}}, // I
        {{0.0, 0.0, 0.5, 1.0}, {0.5, 1.0, 1.0, 0.0}},                        // V
        {{0.0, 1.0, 0.5, 0.0}, {0.5, 0.0, 1.0, 1.0}, {0.2, 0.62, 0.8, 0.62}},   // A
    };
    const double letter_width = 0.16, letter_height = 0.26, gap = 0.055;
    const double total = 4 * letter_width + 3 * gap;
    const double left = 0.5 - total / 2, top = 0.5 - letter_height / 2;
    const double half_stroke = 0.025;

    Picture picture = new_picture(size, size);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++) {
            double u = (px + 0.5) / size;
            double v = (py + 0.5) / size;
            double nearest = 1e9;
            for (int letter = 0; letter < 4; letter++) {
                double ox = left + letter * (letter_width + gap);
                for (const Stroke& s : strokes[letter])
                    nearest = std::min(nearest, segment_distance(u, v, ox + s.ax * letter_width,
                                                                 top + s.ay * letter_height,
                                                                 ox + s.bx * letter_width,
                                                                 top + s.by * letter_height));
            }
            double ink = 1.0 - smoothstep(half_stroke - 0.002, half_stroke + 0.002, nearest);
            double glow = std::exp(-std::max(0.0, nearest - half_stroke) / 0.03) * 0.35;
            // a thin dark inline along each stroke's middle gives the letters some craft
            double inline_line = 1.0 - smoothstep(0.002, 0.005, nearest);
            double underline = (std::fabs(v - (top + letter_height + 0.07)) < 0.004 &&
                                std::fabs(u - 0.5) < total / 2)
                                   ? 0.8
                                   : 0.0;
            double level = std::max(ink * (1.0 - 0.55 * inline_line), std::max(glow, underline));
            // letters a cool white, glow a touch blue
            pixel(picture, px, py) = {level * 0.92, level * 0.96, level};
        }
    return picture;
}

// ---------------------------------------------------------------------------------------
// Overlays. They repeat when the flash zooms out, so each one tiles without a seam. The
// scenes add them to the frame, multiply the frame by them or lay them as an opaque
// background, so every one is structure over a mid-to-bright ground: never mostly black
// (a multiplied or opaque frame would go black with it) and never flat white.

// 1: concentric rings in cyan and magenta over a pale lilac glow.
static Colour overlay_rings(double u, double v)
{
    double dx = u - 0.5, dy = v - 0.5;
    double r = std::sqrt(dx * dx + dy * dy);
    double angle = std::atan2(dy, dx);
    double wobble = 0.006 * std::sin(angle * 6.0);
    double ring = std::pow(0.5 + 0.5 * std::cos((r + wobble) * 2 * PI * 9.0), 12.0);
    double trough = std::pow(0.5 + 0.5 * std::cos((r + wobble) * 2 * PI * 9.0 + PI), 6.0);
    double fine = std::pow(0.5 + 0.5 * std::cos(r * 2 * PI * 36.0), 30.0) * 0.2;
    Colour ground = mix(hex(0xa8b8e8), hex(0x704ca0), smoothstep(0.0, 0.7, r));
    ground = scale(ground, 1.0 - 0.45 * trough);
    Colour hue = mix(hex(0x40f0ff), hex(0xff50d0), smoothstep(0.05, 0.45, r));
    return screen(ground, scale(hue, ring + fine));
}

// 2: warm light gradient crossed by dark scanlines: a multiplying picture.
static Colour overlay_scanlines(double u, double v)
{
    double line = 0.5 + 0.5 * std::cos(v * 2 * PI * 64.0);
    double band = 0.5 + 0.5 * std::sin(v * 2 * PI * 2.0 + std::sin(u * 2 * PI) * 0.8);
    Colour light = mix(hex(0xffe6b8), hex(0xb8d8ff), band);
    double shade = 0.55 + 0.45 * std::pow(line, 0.6);
    // a few darker rolling bars, as on a badly tuned screen
    double bar = smoothstep(0.82, 0.98, 0.5 + 0.5 * std::sin(v * 2 * PI * 3.0 + 1.0));
    return scale(light, 0.85 * shade * (1.0 - 0.35 * bar));
}

// 3: sun rays from the centre, cream on a warm amber ground.
static Colour overlay_rays(double u, double v)
{
    // the centre is repeated at every corner too, so the tile joins itself
    double light = 0.0, core = 0.0;
    for (int cy = 0; cy <= 1; cy++)
        for (int cx = 0; cx <= 1; cx++) {
            double dx = u - (cx == 0 ? 0.5 : (u < 0.5 ? 0.0 : 1.0));
            double dy = v - (cy == 0 ? 0.5 : (v < 0.5 ? 0.0 : 1.0));
            if ((cx == 0) != (cy == 0))
                continue;
            double r = std::sqrt(dx * dx + dy * dy);
            double angle = std::atan2(dy, dx);
            double rays = std::pow(0.5 + 0.5 * std::cos(angle * 16.0), 8.0) +
                          0.5 * std::pow(0.5 + 0.5 * std::cos(angle * 40.0 + 1.3), 16.0);
            light += rays * std::exp(-r / (cx == 0 ? 0.5 : 0.25));
            core += std::exp(-r * r / 0.004);
        }
    double swirl = tiled_fbm(0x72617973u, u, v, 4, 4);
    Colour ground = mix(hex(0x8a4a18), hex(0xd89040), 0.35 + 0.65 * swirl);
    return screen(screen(ground, scale(hex(0xffd890), light)), scale(hex(0xfff8e0), core));
}

// 4: neon grid with glowing lines and bright crossings, on a clouded teal ground.
static Colour overlay_grid(double u, double v)
{
    const double cells = 8.0;
    // distance to the nearest line, in cells
    double dx = std::fabs(fract(u * cells + 0.5) - 0.5);
    double dy = std::fabs(fract(v * cells + 0.5) - 0.5);
    double d = std::min(dx, dy);
    double line = std::exp(-d * 90.0) + 0.25 * std::exp(-d * 14.0);
    double cross = std::exp(-(dx * dx + dy * dy) * 600.0);
    double sx = std::fabs(fract(u * cells * 4 + 0.5) - 0.5);
    double sy = std::fabs(fract(v * cells * 4 + 0.5) - 0.5);
    double sub = std::exp(-std::min(sx, sy) * 60.0);
    double cloud = tiled_fbm(0x67726964u, u, v, 3, 4);
    Colour ground = mix(hex(0x205868), hex(0x60a8b0), cloud);
    ground = scale(ground, 1.0 - 0.25 * sub); // dark fine lines between the bright ones
    Colour c = screen(ground, scale(hex(0x30ffc0), line));
    return screen(c, scale(hex(0xf0fff8), cross));
}

// 5: sparks: scattered glowing particles of several sizes, over a violet nebula.
static Colour overlay_sparks(double u, double v)
{
    double cloud = tiled_fbm(0x6e656275u, u, v, 3, 5);
    Colour total = mix(hex(0x302058), hex(0x9070b8), smoothstep(0.2, 0.8, cloud));
    const int cells = 12;
    for (int layer = 0; layer < 3; layer++) {
        int n = cells * (layer + 1);
        double cu = u * n, cv = v * n;
        int ix = static_cast<int>(std::floor(cu)), iy = static_cast<int>(std::floor(cv));
        for (int oy = -1; oy <= 1; oy++)
            for (int ox = -1; ox <= 1; ox++) {
                int cx = ix + ox, cy = iy + oy;
                uint32_t layer_seed = 0x5a5a0000u + static_cast<uint32_t>(layer);
                double h = unit_hash(layer_seed, wrap(cx, n), wrap(cy, n));
                if (h > 0.45)
                    continue;
                double sx = cx + unit_hash(layer_seed + 11, wrap(cx, n), wrap(cy, n));
                double sy = cy + unit_hash(layer_seed + 23, wrap(cx, n), wrap(cy, n));
                double ddx = cu - sx, ddy = cv - sy;
                double d2 = ddx * ddx + ddy * ddy;
                double size = 0.015 + 0.05 * unit_hash(layer_seed + 37, wrap(cx, n), wrap(cy, n));
                double glow = std::exp(-d2 / size) + 0.15 * std::exp(-d2 / (size * 12));
                // a four-point star on the biggest ones
                double star = std::exp(-std::fabs(ddx) * 40) * std::exp(-ddy * ddy * 30) +
                              std::exp(-std::fabs(ddy) * 40) * std::exp(-ddx * ddx * 30);
                Colour hue = mix(hex(0xff8a40), hex(0x90d0ff), unit_hash(layer_seed + 51, wrap(cx, n), wrap(cy, n)));
                double brightness = 1.0 / (layer + 1);
                total = screen(total, scale(hue, (glow + (layer == 0 ? 0.4 * star : 0.0)) * brightness));
            }
    }
    return total;
}

// 6: light paper with a halftone of dark dots that swell toward a soft shadow.
static Colour overlay_halftone(double u, double v)
{
    const double cells = 32.0;
    // the dot grid turned 45 degrees, still repeating across the tile
    double a = (u + v) * cells / 2, b = (u - v) * cells / 2;
    double fa = fract(a) - 0.5, fb = fract(b) - 0.5;
    double dot_distance = std::sqrt(fa * fa + fb * fb);
    double tone = 0.5 + 0.5 * std::sin(u * 2 * PI) * std::sin(v * 2 * PI * 2.0);
    double radius = 0.08 + 0.32 * tone;
    double ink = 1.0 - smoothstep(radius - 0.04, radius + 0.04, dot_distance);
    Colour paper = mix(hex(0xb8a488), hex(0x90a0c8), v);
    return mix(paper, hex(0x301838), ink * 0.85);
}

// 7: plasma, colourful interference of waves, mid to bright.
static Colour overlay_plasma(double u, double v)
{
    double x = u * 2 * PI, y = v * 2 * PI;
    double p = std::sin(3 * x + std::sin(2 * y)) + std::sin(2 * y + 2 * std::cos(x)) +
               std::sin(x + y * 3 + std::sin(4 * x));
    p = p / 3.0;
    double bands = 0.5 + 0.5 * std::cos(p * 2 * PI * 2.0);
    Colour c = {0.5 + 0.5 * std::sin(p * PI * 2 + 0.0), 0.5 + 0.5 * std::sin(p * PI * 2 + 2.1),
                0.5 + 0.5 * std::sin(p * PI * 2 + 4.2)};
    return scale(mix(c, hex(0xffffff), 0.25), 0.4 + 0.6 * std::pow(bands, 2.0));
}

// 8: light hexagon tiles with dark seams and a soft cloudy tone: for multiplying.
static Colour overlay_hexagons(double u, double v)
{
    // two offset rectangular lattices of period (1, 1.75); 8 by 4 of them fill the tile
    const double rx = 1.0, ry = 1.75;
    double x = u * 8.0, y = v * 7.0;
    double ax = x - rx * std::floor(x / rx) - rx / 2, ay = y - ry * std::floor(y / ry) - ry / 2;
    double x2 = x - rx / 2, y2 = y - ry / 2;
    double bx = x2 - rx * std::floor(x2 / rx) - rx / 2, by = y2 - ry * std::floor(y2 / ry) - ry / 2;
    bool nearer_a = ax * ax + ay * ay < bx * bx + by * by;
    double gx = std::fabs(nearer_a ? ax : bx), gy = std::fabs(nearer_a ? ay : by);
    // distance from the cell centre in hexagon terms: 0.5 on the seam
    double hex_distance = std::max(gx * 0.5 + gy * 0.866, gx);
    double seam = smoothstep(0.43, 0.49, hex_distance);
    double cloud = tiled_fbm(0x68657861u, u, v, 4, 5);
    double cell_tone = unit_hash(0x74696c65u, static_cast<int32_t>(std::floor(nearer_a ? x : x2)),
                                 static_cast<int32_t>(std::floor(nearer_a ? y / ry : y2 / ry)));
    Colour light = mix(hex(0xb8e0d8), hex(0xe8d0b0), cloud);
    light = scale(light, 0.62 + 0.25 * cell_tone);
    return mix(light, hex(0x102028), seam * 0.9);
}

static Picture make_overlay(Colour (*formula)(double, double), int size)
{
    Picture picture = new_picture(size, size);
    for (int py = 0; py < size; py++)
        for (int px = 0; px < size; px++)
            pixel(picture, px, py) = formula((px + 0.5) / size, (py + 0.5) / size);
    return picture;
}

// ---------------------------------------------------------------------------------------
// JPEG output

static bool write_picture(const std::string& path, const Picture& picture)
{
    std::vector<unsigned char> samples(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); i++) {
        const Colour& c = picture.pixels[i];
        samples[3 * i + 0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255.0));
        samples[3 * i + 1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255.0));
        samples[3 * i + 2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255.0));
    }
    return write_jpeg(path.c_str(), picture.width, picture.height, 3, JCS_RGB, JCS_YCbCr,
                      JPEG_QUALITY, samples.data());
}

// ---------------------------------------------------------------------------------------

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_pictures <output folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    bool ok = true;

    const int OVERLAY_SIZE = 512;
    Colour (*const overlays[8])(double, double) = {
        overlay_rings, overlay_scanlines, overlay_rays,     overlay_grid,
        overlay_sparks, overlay_halftone, overlay_plasma, overlay_hexagons,
    };
    for (int i = 0; i < 8; i++) {
        std::string path = folder + "/overlay" + std::to_string(i + 1) + ".jpg";
        ok = write_picture(path, make_overlay(overlays[i], OVERLAY_SIZE)) && ok;
    }
    ok = write_picture(folder + "/logo.jpg", make_logo(512)) && ok;

    const MapRecipe maps[] = {
        // bump1 under scene_0's darkening: bright copper reads as deep cut shapes
        {"face1.jpg", RELIEF_BUMP1, MAP_GRAINY,
         {{0.0, hex(0xffe0a0)}, {0.35, hex(0xe89a50)}, {0.7, hex(0x8a3c20)}, {1.0, hex(0x2a0c08)}}},
        {"quenmap.jpg", RELIEF_QUENDEM, MAP_CONTOURS,
         {{0.0, hex(0xd0e4f0)}, {0.3, hex(0x78c4d0)}, {0.6, hex(0x247894)}, {1.0, hex(0x0a1a40)}}},
        {"dakelmap.jpg", RELIEF_DAKELDEM, MAP_GRAINY,
         {{0.0, hex(0xe0b880)}, {0.3, hex(0xb07038)}, {0.65, hex(0x702818)}, {1.0, hex(0x280810)}}},
        {"vemsimap.jpg", RELIEF_VEMSIDEM, MAP_GLOWING,
         {{0.0, hex(0xfff0ff)}, {0.3, hex(0xf8c0ff)}, {0.65, hex(0xc080f0)}, {1.0, hex(0x7048b0)}},
         0.1},
        // drawn darkening on a coloured clear: light overall, so the relief is a dark
        // silhouette and the clear colour glows through its valleys and contour lines
        {"zubomap.jpg", RELIEF_ZUBODEM, MAP_CONTOURS,
         {{0.0, hex(0xf8ffc0)}, {0.3, hex(0xa8e060)}, {0.65, hex(0x3a8040)}, {1.0, hex(0x0a2018)}},
         0.6},
        // multiplied into the background: light overall, darker in the valleys
        {"fylomap.jpg", RELIEF_FYLODEM, MAP_GRAINY,
         {{0.0, hex(0xffffff)}, {0.4, hex(0xfff0f8)}, {0.75, hex(0xf0c0e0)}, {1.0, hex(0xb070a0)}}},
    };
    for (const MapRecipe& recipe : maps)
        ok = write_picture(folder + "/" + recipe.file, make_map(recipe, 512)) && ok;
    return ok ? 0 : 1;
}
