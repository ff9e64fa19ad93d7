// Greedy-insertion TIN on the relief lattice. Coordinates are small integers, so every
// predicate (orientation, in-circle, interpolation error) is exact in 64-bit arithmetic
// and the result is the same bytes on every machine.
#include "tools/tin.h"

#include <algorithm>
#include <array>
#include <cstdlib>

// ---------------------------------------------------------------------------------------
// Data

// Counter-clockwise (x right, z up) triangle; nb[e] is the neighbour across the edge
// opposite v[e], or -1 on the square's sides.
struct Triangle {
    int32_t v[3];
    int32_t nb[3];
    int32_t candidate;      // lattice point of largest error inside, or -1
    int64_t candidate_error; // |k * area2 - interpolated sum|: error times area2
    int64_t area2;          // twice the projected area
    int32_t stamp;          // last operation that touched it
};

struct Triangulation {
    std::vector<Triangle> triangles;
    const int32_t* heights; // null when no errors are measured
    std::vector<uint8_t> used;
    std::vector<std::array<int32_t, 2>> pending; // (triangle, edge) still to check
    std::vector<int32_t> touched;
    int32_t operation;
};

// ---------------------------------------------------------------------------------------
// Helpers

static int64_t point_x(int32_t p)
{
    return lattice_x(p % LATTICE_SIZE);
}

static int64_t point_z(int32_t p)
{
    return lattice_z(p / LATTICE_SIZE);
}

// Twice the signed area of a, b, c: positive when counter-clockwise.
static int64_t orient(int32_t a, int32_t b, int32_t c)
{
    return (point_x(b) - point_x(a)) * (point_z(c) - point_z(a)) -
           (point_z(b) - point_z(a)) * (point_x(c) - point_x(a));
}

// Positive when d lies inside the circle through the counter-clockwise a, b, c.
static int64_t incircle(int32_t a, int32_t b, int32_t c, int32_t d)
{
    int64_t adx = point_x(a) - point_x(d), adz = point_z(a) - point_z(d);
    int64_t bdx = point_x(b) - point_x(d), bdz = point_z(b) - point_z(d);
    int64_t cdx = point_x(c) - point_x(d), cdz = point_z(c) - point_z(d);
    int64_t al = adx * adx + adz * adz;
    int64_t bl = bdx * bdx + bdz * bdz;
    int64_t cl = cdx * cdx + cdz * cdz;
    return adx * (bdz * cl - bl * cdz) - adz * (bdx * cl - bl * cdx) +
           al * (bdx * cdz - bdz * cdx);
}

// Edge a-b of triangle (p, a, b) against d beyond it. On a tie (four points on a circle)
// the diagonal from lowest x and z to highest x and z wins, as lattice cells are split.
static bool should_flip(int32_t p, int32_t a, int32_t b, int32_t d)
{
    int64_t in = incircle(p, a, b, d);
    if (in != 0) {
        return in > 0;
    }
    return (point_x(a) - point_x(b)) * (point_z(a) - point_z(b)) < 0 &&
           (point_x(p) - point_x(d)) * (point_z(p) - point_z(d)) > 0;
}

static void set_triangle(Triangulation& tr, int32_t t, int32_t a, int32_t b, int32_t c,
                         int32_t na, int32_t nb, int32_t nc)
{
    Triangle& tri = tr.triangles[t];
    tri.v[0] = a;
    tri.v[1] = b;
    tri.v[2] = c;
    tri.nb[0] = na;
    tri.nb[1] = nb;
    tri.nb[2] = nc;
    if (tri.stamp != tr.operation) {
        tri.stamp = tr.operation;
        tr.touched.push_back(t);
    }
}

static int32_t new_triangle(Triangulation& tr)
{
    Triangle tri = {{0, 0, 0}, {-1, -1, -1}, -1, 0, 0, -1};
    tr.triangles.push_back(tri);
    return static_cast<int32_t>(tr.triangles.size() - 1);
}

static void replace_neighbour(Triangulation& tr, int32_t t, int32_t old_nb, int32_t new_nb)
{
    if (t < 0) {
        return;
    }
    for (int e = 0; e < 3; ++e) {
        if (tr.triangles[t].nb[e] == old_nb) {
            tr.triangles[t].nb[e] = new_nb;
            return;
        }
    }
}

// Index in u of the vertex that is neither a nor b.
static int opposite_index(const Triangle& u, int32_t a, int32_t b)
{
    for (int f = 0; f < 3; ++f) {
        if (u.v[f] != a && u.v[f] != b) {
            return f;
        }
    }
    return 0;
}

// A triangle seen from its edge opposite v[e]: that corner, the edge's ends a then b in the
// triangle's turn, and the neighbours across b-corner, corner-a and a-b.
struct EdgeView {
    int32_t corner, a, b;
    int32_t across_b_corner, across_corner_a, across_ab;
};

static EdgeView view_from_edge(const Triangle& t, int e)
{
    return {t.v[e],           t.v[(e + 1) % 3],  t.v[(e + 2) % 3],
            t.nb[(e + 1) % 3], t.nb[(e + 2) % 3], t.nb[e]};
}

// Replaces edge a-b of t = (p, a, b) and its neighbour u = (d, b, a) by p-d.
static void flip(Triangulation& tr, int32_t t, int e)
{
    EdgeView tv = view_from_edge(tr.triangles[t], e);
    int32_t p = tv.corner, a = tv.a, b = tv.b, u = tv.across_ab;
    int32_t n_bp = tv.across_b_corner, n_pa = tv.across_corner_a;
    EdgeView uv = view_from_edge(tr.triangles[u], opposite_index(tr.triangles[u], a, b));
    int32_t d = uv.corner;
    int32_t n_ad = uv.across_b_corner; // u runs d, b, a: opposite b is a-d
    int32_t n_db = uv.across_corner_a;
    set_triangle(tr, t, p, a, d, n_ad, u, n_pa);
    set_triangle(tr, u, p, d, b, n_db, n_bp, t);
    replace_neighbour(tr, n_ad, u, t);
    replace_neighbour(tr, n_bp, t, u);
    tr.pending.push_back({t, 0});
    tr.pending.push_back({u, 0});
}

static bool flip_if_needed(Triangulation& tr, int32_t t, int e)
{
    const Triangle& tri = tr.triangles[t];
    int32_t u = tri.nb[e];
    if (u < 0) {
        return false;
    }
    int32_t a = tri.v[(e + 1) % 3];
    int32_t b = tri.v[(e + 2) % 3];
    int32_t d = tr.triangles[u].v[opposite_index(tr.triangles[u], a, b)];
    if (!should_flip(tri.v[e], a, b, d)) {
        return false;
    }
    flip(tr, t, e);
    return true;
}

static void legalise(Triangulation& tr)
{
    while (!tr.pending.empty()) {
        std::array<int32_t, 2> item = tr.pending.back();
        tr.pending.pop_back();
        flip_if_needed(tr, item[0], item[1]);
    }
}

// p strictly inside t = (a, b, c): three triangles around p.
static void insert_inside(Triangulation& tr, int32_t t, int32_t p)
{
    Triangle old_t = tr.triangles[t];
    int32_t a = old_t.v[0], b = old_t.v[1], c = old_t.v[2];
    int32_t t1 = new_triangle(tr);
    int32_t t2 = new_triangle(tr);
    set_triangle(tr, t, p, b, c, old_t.nb[0], t1, t2);
    set_triangle(tr, t1, p, c, a, old_t.nb[1], t2, t);
    set_triangle(tr, t2, p, a, b, old_t.nb[2], t, t1);
    replace_neighbour(tr, old_t.nb[1], t, t1);
    replace_neighbour(tr, old_t.nb[2], t, t2);
    tr.pending.push_back({t, 0});
    tr.pending.push_back({t1, 0});
    tr.pending.push_back({t2, 0});
}

// p on the edge of t opposite v[e]: t and its neighbour across that edge split in two each.
static void insert_on_edge(Triangulation& tr, int32_t t, int e, int32_t p)
{
    EdgeView tv = view_from_edge(tr.triangles[t], e);
    int32_t c = tv.corner, a = tv.a, b = tv.b, u = tv.across_ab;
    int32_t n_bc = tv.across_b_corner, n_ca = tv.across_corner_a;
    int32_t t2 = new_triangle(tr);
    int32_t u2 = -1;
    if (u >= 0) {
        EdgeView uv = view_from_edge(tr.triangles[u], opposite_index(tr.triangles[u], a, b));
        int32_t d = uv.corner;
        int32_t n_ad = uv.across_b_corner;
        int32_t n_db = uv.across_corner_a;
        u2 = new_triangle(tr);
        set_triangle(tr, u, p, d, b, n_db, t2, u2);
        set_triangle(tr, u2, p, a, d, n_ad, u, t);
        replace_neighbour(tr, n_ad, u, u2);
        tr.pending.push_back({u, 0});
        tr.pending.push_back({u2, 0});
    }
    set_triangle(tr, t, p, c, a, n_ca, u2, t2);
    set_triangle(tr, t2, p, b, c, n_bc, t, u);
    replace_neighbour(tr, n_bc, t, t2);
    tr.pending.push_back({t, 0});
    tr.pending.push_back({t2, 0});
}

// Inserts p, known to lie in the closed triangle t, and restores the Delaunay property.
static void insert_point(Triangulation& tr, int32_t t, int32_t p)
{
    ++tr.operation;
    tr.touched.clear();
    const Triangle& tri = tr.triangles[t];
    int on_edge = -1;
    for (int e = 0; e < 3; ++e) {
        if (orient(tri.v[(e + 1) % 3], tri.v[(e + 2) % 3], p) == 0) {
            on_edge = e;
        }
    }
    if (on_edge >= 0) {
        insert_on_edge(tr, t, on_edge, p);
    } else {
        insert_inside(tr, t, p);
    }
    tr.used[p] = 1;
    legalise(tr);
}

// The triangle whose closed area holds p, found by walking from start.
static int32_t locate(const Triangulation& tr, int32_t start, int32_t p)
{
    int32_t t = start;
    for (size_t steps = 0; steps <= tr.triangles.size() * 3; ++steps) {
        const Triangle& tri = tr.triangles[t];
        int32_t next = -1;
        for (int e = 0; e < 3 && next < 0; ++e) {
            if (orient(tri.v[(e + 1) % 3], tri.v[(e + 2) % 3], p) < 0) {
                next = tri.nb[e];
            }
        }
        if (next < 0) {
            return t;
        }
        t = next;
    }
    return -1;
}

static void start_square(Triangulation& tr, const int32_t* heights)
{
    const int32_t c00 = 0;
    const int32_t c10 = LATTICE_SIZE - 1;
    const int32_t c01 = LATTICE_SIZE * (LATTICE_SIZE - 1);
    const int32_t c11 = LATTICE_SIZE * LATTICE_SIZE - 1;
    tr.triangles.clear();
    tr.heights = heights;
    tr.used.assign(LATTICE_SIZE * LATTICE_SIZE, 0);
    tr.operation = 0;
    tr.touched.clear();
    int32_t t0 = new_triangle(tr);
    int32_t t1 = new_triangle(tr);
    set_triangle(tr, t0, c00, c10, c11, -1, t1, -1);
    set_triangle(tr, t1, c00, c11, c01, -1, -1, t0);
    tr.used[c00] = tr.used[c10] = tr.used[c01] = tr.used[c11] = 1;
}

// Ties on the circle are left in any order by the incremental flips; one sweep settles
// every lattice cell on its required diagonal.
static void settle_ties(Triangulation& tr)
{
    bool flipped = true;
    while (flipped) {
        flipped = false;
        for (size_t t = 0; t < tr.triangles.size(); ++t) {
            for (int e = 0; e < 3; ++e) {
                if (flip_if_needed(tr, static_cast<int32_t>(t), e)) {
                    legalise(tr);
                    flipped = true;
                }
            }
        }
    }
}

static bool on_side(int32_t p)
{
    int i = p % LATTICE_SIZE;
    int j = p / LATTICE_SIZE;
    return i == 0 || j == 0 || i == LATTICE_SIZE - 1 || j == LATTICE_SIZE - 1;
}

// Boundary triangle whose side holds p.
static int32_t find_side_triangle(const Triangulation& tr, int32_t p)
{
    for (size_t t = 0; t < tr.triangles.size(); ++t) {
        const Triangle& tri = tr.triangles[t];
        for (int e = 0; e < 3; ++e) {
            int32_t a = tri.v[(e + 1) % 3];
            int32_t b = tri.v[(e + 2) % 3];
            if (tri.nb[e] < 0 && orient(a, b, p) == 0 &&
                std::min(point_x(a), point_x(b)) <= point_x(p) &&
                point_x(p) <= std::max(point_x(a), point_x(b)) &&
                std::min(point_z(a), point_z(b)) <= point_z(p) &&
                point_z(p) <= std::max(point_z(a), point_z(b))) {
                return static_cast<int32_t>(t);
            }
        }
    }
    return -1;
}

// Lattice index of position s (0..63) along side 0 (z = 2), 1 (x = 126), 2 (z = 127),
// 3 (x = 1).
static int32_t side_point(int side, int s)
{
    switch (side) {
    case 0: return s;
    case 1: return LATTICE_SIZE - 1 + LATTICE_SIZE * s;
    case 2: return LATTICE_SIZE * (LATTICE_SIZE - 1) + s;
    default: return LATTICE_SIZE * s;
    }
}

static int64_t side_position(int side, int s)
{
    return (side == 0 || side == 2) ? lattice_x(s) : lattice_z(s);
}

// Picks count points of the sides (corners excluded) by greedy 1-D insertion: the point
// farthest from the line between its chosen neighbours first; on ties the longest gap,
// then the point nearest its middle.
static std::vector<int32_t> choose_side_points(const int32_t* heights, int count)
{
    std::vector<int32_t> chosen;
    std::vector<uint8_t> taken(4 * LATTICE_SIZE, 0);
    for (int side = 0; side < 4; ++side) {
        taken[side * LATTICE_SIZE] = 1;
        taken[side * LATTICE_SIZE + LATTICE_SIZE - 1] = 1;
    }
    for (int n = 0; n < count; ++n) {
        int best_side = -1, best_s = -1;
        int64_t best_error = 0, best_length = 0, best_offset = 0;
        for (int side = 0; side < 4; ++side) {
            int lo = 0;
            for (int hi = 1; hi < LATTICE_SIZE; ++hi) {
                if (!taken[side * LATTICE_SIZE + hi]) {
                    continue;
                }
                int64_t ta = side_position(side, lo), tb = side_position(side, hi);
                int64_t ka = heights[side_point(side, lo)], kb = heights[side_point(side, hi)];
                for (int s = lo + 1; s < hi; ++s) {
                    int64_t tp = side_position(side, s);
                    int64_t error = std::llabs(heights[side_point(side, s)] * (tb - ta) -
                                               (ka * (tb - tp) + kb * (tp - ta)));
                    int64_t length = tb - ta;
                    int64_t offset = std::llabs(2 * tp - ta - tb);
                    // error / length against best_error / best_length, exactly
                    int64_t lhs = error * (best_side < 0 ? 1 : best_length);
                    int64_t rhs = (best_side < 0 ? -1 : best_error) * length;
                    bool better = lhs > rhs ||
                                  (lhs == rhs && (length > best_length ||
                                                  (length == best_length && offset < best_offset)));
                    if (better) {
                        best_side = side;
                        best_s = s;
                        best_error = error;
                        best_length = length;
                        best_offset = offset;
                    }
                }
                lo = hi;
            }
        }
        if (best_side < 0) {
            break;
        }
        taken[best_side * LATTICE_SIZE + best_s] = 1;
        chosen.push_back(side_point(best_side, best_s));
    }
    return chosen;
}

// Largest-error interior lattice point not yet inserted inside the closed triangle t;
// on equal error the one nearest the centroid.
static void find_candidate(Triangulation& tr, int32_t t)
{
    Triangle& tri = tr.triangles[t];
    int32_t a = tri.v[0], b = tri.v[1], c = tri.v[2];
    tri.area2 = orient(a, b, c);
    tri.candidate = -1;
    tri.candidate_error = -1;
    int64_t min_x = std::min({point_x(a), point_x(b), point_x(c)});
    int64_t max_x = std::max({point_x(a), point_x(b), point_x(c)});
    int64_t min_z = std::min({point_z(a), point_z(b), point_z(c)});
    int64_t max_z = std::max({point_z(a), point_z(b), point_z(c)});
    int64_t sum_x = point_x(a) + point_x(b) + point_x(c);
    int64_t sum_z = point_z(a) + point_z(b) + point_z(c);
    int64_t ka = tr.heights[a], kb = tr.heights[b], kc = tr.heights[c];
    int64_t best_distance = 0;
    for (int j = 1; j < LATTICE_SIZE - 1; ++j) {
        if (lattice_z(j) < min_z || lattice_z(j) > max_z) {
            continue;
        }
        for (int i = 1; i < LATTICE_SIZE - 1; ++i) {
            if (lattice_x(i) < min_x || lattice_x(i) > max_x) {
                continue;
            }
            int32_t p = i + LATTICE_SIZE * j;
            if (tr.used[p]) {
                continue;
            }
            int64_t wa = orient(b, c, p);
            int64_t wb = orient(c, a, p);
            int64_t wc = orient(a, b, p);
            if (wa < 0 || wb < 0 || wc < 0) {
                continue;
            }
            int64_t error = std::llabs(tr.heights[p] * tri.area2 - (ka * wa + kb * wb + kc * wc));
            int64_t dx = 3 * point_x(p) - sum_x;
            int64_t dz = 3 * point_z(p) - sum_z;
            int64_t distance = dx * dx + dz * dz;
            if (error > tri.candidate_error ||
                (error == tri.candidate_error && distance < best_distance)) {
                tri.candidate = p;
                tri.candidate_error = error;
                best_distance = distance;
            }
        }
    }
}

// Triangle holding the next point to insert: largest error, then largest area.
static int32_t best_triangle(const Triangulation& tr)
{
    int32_t best = -1;
    for (size_t t = 0; t < tr.triangles.size(); ++t) {
        const Triangle& tri = tr.triangles[t];
        if (tri.candidate < 0) {
            continue;
        }
        if (best < 0) {
            best = static_cast<int32_t>(t);
            continue;
        }
        const Triangle& other = tr.triangles[best];
        int64_t lhs = tri.candidate_error * other.area2;
        int64_t rhs = other.candidate_error * tri.area2;
        if (lhs > rhs || (lhs == rhs && tri.area2 > other.area2) ||
            (lhs == rhs && tri.area2 == other.area2 && tri.candidate < other.candidate)) {
            best = static_cast<int32_t>(t);
        }
    }
    return best;
}

static void write_mesh(const Triangulation& tr, TinMesh* out)
{
    std::vector<int32_t> index(LATTICE_SIZE * LATTICE_SIZE, -1);
    out->points.clear();
    out->faces.clear();
    for (int j = LATTICE_SIZE - 1; j >= 0; --j) {
        for (int i = 0; i < LATTICE_SIZE; ++i) {
            int32_t p = i + LATTICE_SIZE * j;
            if (tr.used[p]) {
                index[p] = static_cast<int32_t>(out->points.size());
                out->points.push_back(p);
            }
        }
    }
    std::vector<std::array<int32_t, 3>> faces;
    for (const Triangle& tri : tr.triangles) {
        // counter-clockwise in the triangulation, clockwise in the tables
        std::array<int32_t, 3> f = {index[tri.v[0]], index[tri.v[2]], index[tri.v[1]]};
        while (f[0] > f[1] || f[0] > f[2]) {
            f = {f[1], f[2], f[0]};
        }
        faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end());
    for (const std::array<int32_t, 3>& f : faces) {
        out->faces.insert(out->faces.end(), f.begin(), f.end());
    }
}

// ---------------------------------------------------------------------------------------
// Interface

bool build_greedy_tin(const int32_t* heights, int vertex_count, int boundary_count,
                      TinMesh* out)
{
    if (boundary_count < 4 || boundary_count > 4 * (LATTICE_SIZE - 1) ||
        vertex_count - boundary_count > (LATTICE_SIZE - 2) * (LATTICE_SIZE - 2) ||
        vertex_count < boundary_count) {
        return false;
    }
    Triangulation tr;
    start_square(tr, heights);
    for (int32_t p : choose_side_points(heights, boundary_count - 4)) {
        insert_point(tr, find_side_triangle(tr, p), p);
    }
    // the top and the deepest level must both be vertices, whatever their error
    int inserted = boundary_count;
    const int32_t levels[2] = {0, 255};
    for (int32_t level : levels) {
        bool present = false;
        int32_t first_inside = -1;
        for (int32_t p = 0; p < LATTICE_SIZE * LATTICE_SIZE; ++p) {
            present = present || (tr.used[p] && heights[p] == level);
            if (first_inside < 0 && !on_side(p) && heights[p] == level) {
                first_inside = p;
            }
        }
        if (!present && first_inside >= 0 && inserted < vertex_count) {
            insert_point(tr, locate(tr, 0, first_inside), first_inside);
            ++inserted;
        }
    }
    for (size_t t = 0; t < tr.triangles.size(); ++t) {
        find_candidate(tr, static_cast<int32_t>(t));
    }
    for (int n = inserted; n < vertex_count; ++n) {
        int32_t t = best_triangle(tr);
        if (t < 0) {
            return false;
        }
        insert_point(tr, t, tr.triangles[t].candidate);
        for (int32_t changed : tr.touched) {
            find_candidate(tr, changed);
        }
    }
    settle_ties(tr);
    write_mesh(tr, out);
    return true;
}

bool build_plain_delaunay(const std::vector<int32_t>& points, TinMesh* out)
{
    Triangulation tr;
    start_square(tr, nullptr);
    int32_t last = 0;
    for (int32_t p : points) {
        if (p < 0 || p >= LATTICE_SIZE * LATTICE_SIZE) {
            return false;
        }
        if (tr.used[p]) {
            continue; // the corners
        }
        int32_t t = on_side(p) ? find_side_triangle(tr, p) : locate(tr, last, p);
        if (t < 0) {
            return false;
        }
        insert_point(tr, t, p);
        last = t;
    }
    settle_ties(tr);
    write_mesh(tr, out);
    return true;
}
