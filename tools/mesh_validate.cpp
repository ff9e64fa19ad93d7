// Relief-mesh table checks. Coordinates are checked to be exact lattice integers first, so
// every later geometric test runs in exact integer arithmetic.
#include "tools/mesh_validate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/lattice.h"
#include "tools/relief_tin.h"

// ---------------------------------------------------------------------------------------
// Helpers

static std::string message(const char* format, ...)
{
    // The result holds at most 255 characters: vsnprintf cuts a longer message and still
    // terminates it, and the return copies the buffer into a std::string before it goes out of
    // scope.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Comparing bits tells -0.0 from +0.0, which == treats as equal, and memcpy reads them without
// breaking the aliasing rules.
static uint32_t float_bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Twice the signed projected area; negative for a clockwise face (x right, z up).
static int64_t winding(const Vec4f& p0, const Vec4f& p1, const Vec4f& p2)
{
    // The casts drop any fraction, so the result is exact only once check_lattice has accepted the
    // vertices. Corners (1, 2), (1, 127), (126, 127) give 0 * 125 - 125 * 125 = -15625: clockwise,
    // with an area of 7812.5.
    int64_t x0 = static_cast<int64_t>(p0.x), z0 = static_cast<int64_t>(p0.z);
    int64_t x1 = static_cast<int64_t>(p1.x), z1 = static_cast<int64_t>(p1.z);
    int64_t x2 = static_cast<int64_t>(p2.x), z2 = static_cast<int64_t>(p2.z);
    return (x1 - x0) * (z2 - z0) - (z1 - z0) * (x2 - x0);
}

static bool on_square_side(const Vec4f& p)
{
    return p.x == 1.0f || p.x == 126.0f || p.z == 2.0f || p.z == 127.0f;
}

// Two ends that each pass on_square_side are not enough for an edge to lie on the outline: (1, 50)
// to (60, 2) touches two sides but cuts across the corner. Both ends must share one side's
// coordinate.
static bool on_same_side(const Vec4f& a, const Vec4f& b)
{
    return (a.x == b.x && (a.x == 1.0f || a.x == 126.0f)) ||
           (a.z == b.z && (a.z == 2.0f || a.z == 127.0f));
}

// ---------------------------------------------------------------------------------------
// Interface

float nearest_height(int32_t k, int step_tenths)
{
    // The product below would be -0.0 for k = 0, and check_heights compares bits, so +0.0 has to
    // be returned explicitly.
    if (k == 0) {
        return 0.0f;
    }
    double exact_times_ten = -static_cast<double>(step_tenths) * k;
    // The value is rounded twice, to double by the division and then to float by the cast, so
    // guess can miss the nearest float by one step; its two neighbours are therefore tried as
    // well. The second neighbour lies below guess only while guess is above -1000.
    float guess = static_cast<float>(exact_times_ten / 10.0);
    float best = guess;
    // 10 * f is exact in double for any float f, so the distances compare exactly
    const float around[2] = {std::nextafter(guess, 0.0f), std::nextafter(guess, -1000.0f)};
    for (float f : around) {
        // Distances are compared at ten times the scale, where the target is a whole number. For
        // step_tenths = 5 and k = 3 the target is -15 and guess = -1.5 is already at distance 0. A
        // tie keeps guess.
        if (std::fabs(10.0 * f - exact_times_ten) < std::fabs(10.0 * best - exact_times_ten)) {
            best = f;
        }
    }
    return best;
}

// rule 3: w is +0.0 in every vertex
static std::string check_w(const Vec4f* vertices, int vertex_count)
{
    for (int v = 0; v < vertex_count; ++v) {
        // The bit test also rejects -0.0 and NaN.
        if (float_bits(vertices[v].w) != 0) {
            return message("rule 3 (w): vertex %d has w = %g, not +0.0", v, vertices[v].w);
        }
    }
    return "";
}

// rule 1: lattice points, none twice, the four corners present
static std::string check_lattice(const Vec4f* vertices, int vertex_count,
                                 std::vector<int32_t>* at_out)
{
    // Indexed as column + 64 * row. check_cell_diagonals reads the same table later, so it must be
    // complete when this check succeeds.
    std::vector<int32_t>& at = *at_out;
    at.assign(64 * 64, -1); // vertex at each lattice point
    for (int v = 0; v < vertex_count; ++v) {
        int i = lattice_column(vertices[v].x);
        int j = lattice_row(vertices[v].z);
        if (i < 0 || j < 0) {
            return message("rule 1 (lattice): vertex %d at (%g, %g) is off the lattice", v,
                           vertices[v].x, vertices[v].z);
        }
        // The slot keeps the first vertex that claimed it, so the message can name both.
        if (at[i + 64 * j] >= 0) {
            return message("rule 1 (lattice): vertices %d and %d share (x, z) = (%g, %g)",
                           at[i + 64 * j], v, vertices[v].x, vertices[v].z);
        }
        at[i + 64 * j] = v;
    }
    // Slots of (1, 2), (126, 2), (1, 127) and (126, 127). The message turns a slot back into
    // coordinates: 64 * 63 has column 0, so x = 1, and is not below 64, so z = 127.
    const int corners[4] = {0, 63, 64 * 63, 64 * 64 - 1};
    for (int c : corners) {
        if (at[c] < 0) {
            return message("rule 1 (lattice): corner (%d, %d) is not a vertex",
                           c % 64 == 0 ? 1 : 126, c < 64 ? 2 : 127);
        }
    }
    return "";
}

// rule 2: heights on the quantised steps, both ends reached
static std::string check_heights(const Vec4f* vertices, int vertex_count, int step_tenths)
{
    bool has_top = false;
    bool has_bottom = false;
    for (int v = 0; v < vertex_count; ++v) {
        float y = vertices[v].y;
        // Recovers the nearest step number, then nearest_height rebuilds the one float allowed for
        // it. With step_tenths = 3, y = -0.6f gives k = 2 and matches bit for bit; a height
        // between two steps also rounds to some k but fails the comparison, as does -0.0.
        long k = std::lround(-static_cast<double>(y) * 10.0 / step_tenths);
        // The range test comes first, so k is narrowed to int32_t only when it fits.
        if (!(k >= 0 && k <= 255) ||
            float_bits(y) != float_bits(nearest_height(static_cast<int32_t>(k), step_tenths))) {
            return message("rule 2 (heights): vertex %d has y = %.9g, not -0.%d * k as the "
                           "nearest float",
                           v, y, step_tenths);
        }
        has_top = has_top || k == 0;
        has_bottom = has_bottom || k == 255;
    }
    // When both ends are missing, the message names k = 0. Called through validate_mesh_rules, an
    // empty table does not get this far, because check_lattice has already missed a corner.
    if (vertex_count > 0 && (!has_top || !has_bottom)) {
        return message("rule 2 (heights): k = %s never occurs", has_top ? "255" : "0");
    }
    return "";
}

// rule 4: vertex order: rows from z = 127 down, x rising in each row
static std::string check_order(const Vec4f* vertices, int vertex_count)
{
    for (int v = 1; v < vertex_count; ++v) {
        const Vec4f& a = vertices[v - 1];
        const Vec4f& b = vertices[v];
        // Comparing neighbours is enough, since the order is transitive. Within a row x must rise
        // strictly; when z drops, x may start again anywhere.
        if (!(a.z > b.z || (a.z == b.z && a.x < b.x))) {
            return message("rule 4 (order): vertex %d at (%g, %g) follows (%g, %g)", v, b.x,
                           b.z, a.x, a.z);
        }
    }
    return "";
}

// rule 5: indices in range, every vertex used, no face of zero area
static std::string check_indices(const Vec4f* vertices, int vertex_count,
                                 const int32_t (*faces)[3], int face_count)
{
    std::vector<uint8_t> used(vertex_count, 0);
    for (int f = 0; f < face_count; ++f) {
        for (int c = 0; c < 3; ++c) {
            // This must precede the winding call, which reads the vertices through these indices.
            // The later checks index vertices with no range test of their own and rely on this
            // one.
            if (faces[f][c] < 0 || faces[f][c] >= vertex_count) {
                return message("rule 5 (indices): face %d has index %d outside 0..%d", f,
                               faces[f][c], vertex_count - 1);
            }
            used[faces[f][c]] = 1;
        }
        // A face that names the same vertex twice also has zero area, so after this check the
        // three indices of a face are distinct.
        if (winding(vertices[faces[f][0]], vertices[faces[f][1]], vertices[faces[f][2]]) == 0) {
            return message("rule 5 (indices): face %d has zero projected area", f);
        }
    }
    for (int v = 0; v < vertex_count; ++v) {
        // An unused vertex would also upset the face count formula in check_tiling, which counts
        // every vertex in the table.
        if (!used[v]) {
            return message("rule 5 (indices): vertex %d is used by no face", v);
        }
    }
    return "";
}

// rule 8: every face clockwise in (x, z)
static std::string check_winding(const Vec4f* vertices, const int32_t (*faces)[3], int face_count)
{
    for (int f = 0; f < face_count; ++f) {
        // Zero was already refused by check_indices, so once this passes every winding is strictly
        // negative.
        if (winding(vertices[faces[f][0]], vertices[faces[f][1]], vertices[faces[f][2]]) > 0) {
            return message("rule 8 (winding): face %d (%d, %d, %d) runs counter-clockwise", f,
                           faces[f][0], faces[f][1], faces[f][2]);
        }
    }
    return "";
}

// rule 6: the faces tile the square once; open edges only on its sides
static std::string check_tiling(const Vec4f* vertices, int vertex_count,
                                const int32_t (*faces)[3], int face_count, int* boundary_count)
{
    int64_t area2 = 0;
    std::vector<std::array<int32_t, 2>> directed;
    directed.reserve(static_cast<size_t>(face_count) * 3);
    for (int f = 0; f < face_count; ++f) {
        // Clockwise faces have negative winding, so subtracting adds up positive doubled areas.
        area2 -= winding(vertices[faces[f][0]], vertices[faces[f][1]], vertices[faces[f][2]]);
        for (int c = 0; c < 3; ++c) {
            // Edges keep the direction in which the face runs: (4, 9, 7) gives 4-9, 9-7 and 7-4.
            directed.push_back({faces[f][c], faces[f][(c + 1) % 3]});
        }
    }
    // The square spans 126 - 1 by 127 - 2, so the doubled area is 31250. The right total alone
    // could still hide an overlap that makes up for a hole, which is why the edges are examined
    // next.
    if (area2 != 2 * 125 * 125) {
        return message("rule 6 (tiling): faces cover %.1f, not 125 x 125",
                       static_cast<double>(area2) / 2.0);
    }
    // Neighbouring faces of equal winding run their shared edge in opposite directions, 4-9 in one
    // and 9-4 in the other. The same direction twice means that faces overlap or repeat; sorting
    // puts such twins side by side.
    std::sort(directed.begin(), directed.end());
    for (size_t e = 1; e < directed.size(); ++e) {
        if (directed[e] == directed[e - 1]) {
            return message("rule 6 (tiling): edge %d-%d runs the same way in two faces",
                           directed[e][0], directed[e][1]);
        }
    }
    std::vector<std::array<int32_t, 2>> undirected;
    for (const std::array<int32_t, 2>& d : directed) {
        // Putting the smaller index first merges 4-9 and 9-4 into one key, so after sorting the
        // length of a run is the number of faces on that edge.
        undirected.push_back({std::min(d[0], d[1]), std::max(d[0], d[1])});
    }
    std::sort(undirected.begin(), undirected.end());
    std::vector<uint8_t> boundary(vertex_count, 0);
    for (size_t e = 0; e < undirected.size();) {
        size_t end = e;
        while (end < undirected.size() && undirected[end] == undirected[e]) {
            ++end;
        }
        int32_t a = undirected[e][0], b = undirected[e][1];
        if (end - e > 2) {
            return message("rule 6 (tiling): edge %d-%d belongs to %d faces", a, b,
                           static_cast<int>(end - e));
        }
        // An edge with one face is open. Inside the square that means a hole or a crack, for
        // example where a vertex sits partway along a neighbour's longer edge.
        if (end - e == 1) {
            if (!on_same_side(vertices[a], vertices[b])) {
                return message("rule 6 (tiling): edge %d-%d has one face but is not on a side "
                               "of the square",
                               a, b);
            }
            boundary[a] = boundary[b] = 1;
        }
        e = end;
    }
    int b_count = 0;
    for (int v = 0; v < vertex_count; ++v) {
        if (boundary[v]) {
            ++b_count;
            if (!on_square_side(vertices[v])) {
                return message("rule 6 (tiling): boundary vertex %d is not on a side", v);
            }
        }
    }
    *boundary_count = b_count;
    // Euler's formula for a triangulated disc. The four corners alone give 2 * 4 - 4 - 2 = 2
    // faces; one added interior vertex gives 2 * 5 - 4 - 2 = 4.
    if (face_count != 2 * vertex_count - b_count - 2) {
        return message("rule 6 (tiling): %d faces, but 2 * %d vertices - %d boundary - 2 = %d",
                       face_count, vertex_count, b_count, 2 * vertex_count - b_count - 2);
    }
    return "";
}

// rule 7: full lattice cells split along the low-x-low-z diagonal
static std::string check_cell_diagonals(const Vec4f* vertices, const int32_t (*faces)[3],
                                        int face_count, const std::vector<int32_t>& at)
{
    std::vector<std::array<int32_t, 3>> sorted_faces;
    for (int f = 0; f < face_count; ++f) {
        // Sorted indices make the comparison independent of the starting corner and direction: (9,
        // 4, 7) and (7, 9, 4) both become 4, 7, 9.
        std::array<int32_t, 3> t = {faces[f][0], faces[f][1], faces[f][2]};
        std::sort(t.begin(), t.end());
        sorted_faces.push_back(t);
    }
    std::sort(sorted_faces.begin(), sorted_faces.end());
    for (int j = 0; j < 63; ++j) {
        for (int i = 0; i < 63; ++i) {
            int32_t ll = at[i + 64 * j], hl = at[i + 1 + 64 * j];
            int32_t lh = at[i + 64 * (j + 1)], hh = at[i + 1 + 64 * (j + 1)];
            // Only a cell with all four corners in the mesh is bound by this rule; where a corner
            // was left out, larger faces may cover the area.
            if (ll < 0 || hl < 0 || lh < 0 || hh < 0) {
                continue;
            }
            // Both triangles share the edge ll-hh, and both must exist. They need sorting too,
            // because rows are numbered from high z down and hh therefore has a smaller index than
            // ll.
            std::array<int32_t, 3> lower = {ll, hl, hh};
            std::array<int32_t, 3> upper = {ll, lh, hh};
            std::sort(lower.begin(), lower.end());
            std::sort(upper.begin(), upper.end());
            if (!std::binary_search(sorted_faces.begin(), sorted_faces.end(), lower) ||
                !std::binary_search(sorted_faces.begin(), sorted_faces.end(), upper)) {
                return message("rule 7 (cell diagonal): the cell at (%g, %g) is not split "
                               "along its diagonal from (%g, %g) to (%g, %g)",
                               vertices[ll].x, vertices[ll].z, vertices[ll].x, vertices[ll].z,
                               vertices[hh].x, vertices[hh].z);
            }
        }
    }
    return "";
}

std::string validate_mesh_rules(const Vec4f* vertices, int vertex_count,
                                const int32_t (*faces)[3], int face_count, int step_tenths,
                                int* boundary_count)
{
    // in the order a broken table is best told by: the first rule broken is the message
    std::vector<int32_t> at; // vertex at each lattice point, -1 where there is none
    int b_count = 0;
    std::string broken = check_w(vertices, vertex_count);
    // Has to run before anything that calls winding, whose integer casts rely on it, and it fills
    // the table that check_cell_diagonals needs.
    if (broken.empty()) broken = check_lattice(vertices, vertex_count, &at);
    if (broken.empty()) broken = check_heights(vertices, vertex_count, step_tenths);
    if (broken.empty()) broken = check_order(vertices, vertex_count);
    if (broken.empty()) broken = check_indices(vertices, vertex_count, faces, face_count);
    // Runs before check_tiling, whose area sum and directed edge test both assume that faces wind
    // the same way.
    if (broken.empty()) broken = check_winding(vertices, faces, face_count);
    if (broken.empty()) broken = check_tiling(vertices, vertex_count, faces, face_count, &b_count);
    // Written as soon as the tiling holds, so the caller gets the count even if the diagonal check
    // then fails. After an earlier failure the caller's value is left untouched.
    if (broken.empty() && boundary_count != nullptr) *boundary_count = b_count;
    if (broken.empty()) broken = check_cell_diagonals(vertices, faces, face_count, at);
    return broken;
}

std::string validate_relief_table(int relief, const Vec4f* vertices, int vertex_count,
                                  const int32_t (*faces)[3], int face_count)
{
    // relief is used as an index without a range test, so the caller must pass a valid one.
    const ReliefCounts& counts = relief_counts[relief];
    int boundary = 0;
    std::string broken = validate_mesh_rules(vertices, vertex_count, faces, face_count,
                                             counts.step_tenths, &boundary);
    if (!broken.empty()) {
        return broken;
    }
    // Reached only when all rules hold, so boundary has been filled in by then.
    if (vertex_count != counts.vertices || face_count != counts.faces ||
        boundary != counts.boundary) {
        return message("counts: \"%s\" has %d vertices, %d faces, %d boundary vertices; "
                       "expected %d, %d, %d",
                       counts.tag, vertex_count, face_count, boundary, counts.vertices,
                       counts.faces, counts.boundary);
    }
    return "";
}
