// The six compiled-in relief tables: every rule and count holds, the generator rebuilds them
// byte for byte, and the validator names the rule a broken table breaks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "assets/mesh_tables.h"
#include "test_support.h"
#include "tools/heightfield.h"
#include "tools/mesh_validate.h"
#include "tools/relief_tin.h"
#include "tools/tin.h"

namespace {

// A small table that obeys every rule: the lattice cell at (1, 126) has all four corners
// and is split on its rising diagonal; vertex 4 holds k = 255.
struct SmallTable {
    // x and z place the vertex on the lattice, y is the height (0 at the top, negative below) and
    // w stays 0. The order matters: z falls from row to row and x rises within a row.
    std::vector<Vec4f> vertices;
    // Index triples into vertices, wound clockwise when seen with x to the right and z up.
    std::vector<std::array<int32_t, 3>> faces;
};

SmallTable small_table()
{
    SmallTable t;
    // Heights are multiples of 0.2, the step of 2 tenths that check passes on: k = 1 gives -0.2, k
    // = 7 gives -1.4 and k = 255 gives -51.
    t.vertices = {
        {1, 0.0f, 127, 0}, {2, -0.2f, 127, 0}, {126, 0.0f, 127, 0}, {1, 0.0f, 126, 0},
        {2, -51.0f, 126, 0}, {1, 0.0f, 2, 0},   {126, -1.4f, 2, 0},
    };
    // The first two faces fill the cell between x 1 and 2 and z 126 and 127, sharing the diagonal
    // from vertex 3 to vertex 1. The other four fan out around vertex 4 over the rest of the
    // square.
    t.faces = {{3, 1, 4}, {3, 0, 1}, {4, 1, 2}, {4, 2, 6}, {4, 6, 5}, {4, 5, 3}};
    return t;
}

// Returns the validator's message, empty when every rule holds. The cast hands the arrays over as
// plain rows of three indices, and boundary can be left out by a caller that wants only the
// message.
std::string check(const SmallTable& t, int* boundary = nullptr)
{
    return validate_mesh_rules(t.vertices.data(), static_cast<int>(t.vertices.size()),
                               reinterpret_cast<const int32_t(*)[3]>(t.faces.data()),
                               static_cast<int>(t.faces.size()), 2, boundary);
}

} // namespace

TEST(MeshTables, AllSixObeyTheRulesAndCounts)
{
    for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
        const MeshTable& t = mesh_tables[relief];
        EXPECT_EQ(validate_relief_table(relief, t.vertices, t.vertex_count, t.faces, t.face_count),
                  "")
            << relief_tag(relief);
    }
    // spot rows: the corners open and close the vertex table
    EXPECT_EQ(bump1_vertices[0].x, 1.0f);
    EXPECT_EQ(bump1_vertices[0].z, 127.0f);
    EXPECT_EQ(zubodem_vertices[zubodem_vertex_count - 1].x, 126.0f);
    EXPECT_EQ(zubodem_vertices[zubodem_vertex_count - 1].z, 2.0f);
}

TEST(MeshTables, HeightsComeFromTheReliefs)
{
    for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
        SCOPED_TRACE(relief_tag(relief));
        const MeshTable& t = mesh_tables[relief];
        int wrong = 0;
        for (int v = 0; v < t.vertex_count; ++v) {
            const Vec4f& p = t.vertices[v];
            // Depth 0 to 1 becomes a whole level k from 0 to 255, the same rounding the stored
            // height has to come from.
            long k = std::lround(255.0 * relief_depth(relief, p.x, p.z));
            // The comparison is exact, with no tolerance, because the tables hold the very float
            // that nearest_height returns. Mismatches are counted so that a bad table gives one
            // failure instead of one per vertex.
            wrong += p.y != nearest_height(static_cast<int32_t>(k), relief_counts[relief].step_tenths);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MeshTables, GeneratorRebuildsTheCommittedTablesByteForByte)
{
    std::string dir = make_temp_dir("tiva_meshes");
    std::string command = std::string(TIVA_MAKE_MESHES) + " " + dir;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
        std::string name = std::string("mesh_") + relief_tag(relief) + ".cpp";
        std::string made = read_file(dir + "/" + name);
        std::string committed = read_file(std::string(TIVA_SOURCE_DIR) + "/assets/" + name);
        // Stops before the comparison, since two empty strings would compare equal and prove
        // nothing.
        ASSERT_FALSE(made.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole tables into the
        // test log.
        EXPECT_TRUE(made == committed) << name << " differs from what make_meshes writes";
        // rfind with position 0 can match only at the start of the string, so this is a
        // starts-with test.
        EXPECT_EQ(committed.rfind("// Made by tools/make_meshes; rebuild all six tables with "
                                  "`make_meshes assets`",
                                  0),
                  0u)
            << name;
    }
}

TEST(MeshValidator, SmallTableObeysEveryRule)
{
    int boundary = 0;
    EXPECT_EQ(check(small_table(), &boundary), "");
    EXPECT_EQ(boundary, 6);
}

TEST(MeshValidator, EachBrokenRuleIsNamed)
{
    struct Case {
        const char* what;
        // Expected start of the message. The trailing space keeps "rule 1 " from matching a longer
        // number.
        const char* rule;
        // Damages the table it is given, in place.
        std::function<void(SmallTable&)> breaks;
    };
    // Each change aims at one rule and leaves the ones reported before it intact. A height of
    // -51.2 would be k = 256, while -50.8 is a proper step, k = 254, but leaves no vertex at 255.
    // The unused vertex takes over the corner (126, 2) and vertex 6 moves to x = 124, so corners
    // and row order still hold and only the missing face use is left to report.
    const Case cases[] = {
        {"odd x", "rule 1 ", [](SmallTable& t) { t.vertices[4].x = 3.0f; }},
        {"x between lattice points", "rule 1 ", [](SmallTable& t) { t.vertices[4].x = 2.5f; }},
        {"z of 125", "rule 1 ", [](SmallTable& t) { t.vertices[5].z = 125.0f; }},
        {"two vertices on one point", "rule 1 ", [](SmallTable& t) { t.vertices[1].x = 1.0f; }},
        {"no corner (1, 2)", "rule 1 ", [](SmallTable& t) { t.vertices[5].x = 2.0f; }},
        {"height off the step", "rule 2 ", [](SmallTable& t) { t.vertices[1].y = -0.25f; }},
        {"height one float off", "rule 2 ",
         [](SmallTable& t) { t.vertices[1].y = std::nextafter(-0.2f, -1.0f); }},
        {"negative zero", "rule 2 ", [](SmallTable& t) { t.vertices[0].y = -0.0f; }},
        {"above the top", "rule 2 ", [](SmallTable& t) { t.vertices[0].y = 0.2f; }},
        {"below k = 255", "rule 2 ", [](SmallTable& t) { t.vertices[4].y = -51.2f; }},
        {"no k = 255", "rule 2 ", [](SmallTable& t) { t.vertices[4].y = -50.8f; }},
        {"w set", "rule 3 ", [](SmallTable& t) { t.vertices[2].w = 1.0f; }},
        {"negative zero w", "rule 3 ", [](SmallTable& t) { t.vertices[2].w = -0.0f; }},
        {"rows out of order", "rule 4 ",
         [](SmallTable& t) {
             // The faces are renumbered along with the swap, so the surface stays the same and
             // only the row order is wrong.
             std::swap(t.vertices[0], t.vertices[1]);
             for (auto& f : t.faces) {
                 for (int32_t& i : f) {
                     i = i == 0 ? 1 : (i == 1 ? 0 : i);
                 }
             }
         }},
        {"index past the end", "rule 5 ", [](SmallTable& t) { t.faces[2][2] = 7; }},
        {"negative index", "rule 5 ", [](SmallTable& t) { t.faces[0][0] = -1; }},
        {"unused vertex", "rule 5 ",
         [](SmallTable& t) { t.vertices.push_back(Vec4f{126, 0.0f, 2, 0}); t.vertices[6].x = 124.0f; }},
        {"zero-area face", "rule 5 ", [](SmallTable& t) { t.faces[5] = {4, 5, 5}; }},
        {"face counter-clockwise", "rule 8 ", [](SmallTable& t) { std::swap(t.faces[3][1], t.faces[3][2]); }},
        {"face given twice", "rule 6 ", [](SmallTable& t) { t.faces.push_back(t.faces[2]); }},
        {"face missing", "rule 6 ", [](SmallTable& t) { t.faces.pop_back(); }},
        {"cell split on the falling diagonal", "rule 7 ",
         [](SmallTable& t) {
             // Both new faces stay clockwise and cover the same cell, now sharing the diagonal
             // from vertex 0 to vertex 4, so coverage and winding cannot be what fails.
             t.faces[0] = {0, 1, 4};
             t.faces[1] = {0, 4, 3};
         }},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so that no damage carries over to the next.
        SmallTable t = small_table();
        c.breaks(t);
        std::string message = check(t);
        EXPECT_EQ(message.rfind(c.rule, 0), 0u) << c.what << ": got \"" << message << "\"";
    }
}

TEST(MeshValidator, CountsOfTheReliefAreChecked)
{
    // a valid table that is not bump1's: every rule holds, the counts do not
    SmallTable t = small_table();
    std::string message = validate_relief_table(
        RELIEF_BUMP1, t.vertices.data(), static_cast<int>(t.vertices.size()),
        reinterpret_cast<const int32_t(*)[3]>(t.faces.data()), static_cast<int>(t.faces.size()));
    EXPECT_EQ(message.rfind("counts:", 0), 0u) << message;
}

// The greedy build on fields unlike the reliefs: full lattice, a single spike, a ramp.
TEST(GreedyTin, MeetsCountsAndRulesOnSyntheticFields)
{
    struct Case {
        const char* what;
        int vertices;
        int boundary;
        std::function<int32_t(int, int)> height; // of column i, row j
    };
    // 4096 is all 64 x 64 points and 252 is the whole border, 4 x 63. The spike lies inside the
    // lattice and is its field's only 255, so the mesh passes rule 2 only if the build picks that
    // very point.
    const Case cases[] = {
        {"every lattice point", 4096, 252, [](int i, int j) { return (i * 7 + j * 3) % 256 == 0 ? 255 : 0; }},
        {"one spike", 300, 12, [](int i, int j) { return i == 30 && j == 20 ? 255 : 0; }},
        {"ramp", 800, 100, [](int i, int) { return i * 255 / 63; }},
        {"ridged sides", 1200, 252, [](int i, int j) { return (i * 37 + j * 91) % 256; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> heights(64 * 64);
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                // Row by row, 64 columns to a row. Mesh points are indices into this same layout,
                // hence p % 64 for the column and p / 64 for the row below.
                heights[i + 64 * j] = c.height(i, j);
            }
        }
        TinMesh mesh;
        ASSERT_TRUE(build_greedy_tin(heights.data(), c.vertices, c.boundary, &mesh));
        ASSERT_EQ(static_cast<int>(mesh.points.size()), c.vertices);
        std::vector<Vec4f> vertices;
        for (int32_t p : mesh.points) {
            vertices.push_back(Vec4f{static_cast<float>(lattice_x(p % 64)),
                                     nearest_height(heights[p], 2),
                                     static_cast<float>(lattice_z(p / 64)), 0.0f});
        }
        int boundary = 0;
        EXPECT_EQ(validate_mesh_rules(vertices.data(), c.vertices,
                                      reinterpret_cast<const int32_t(*)[3]>(mesh.faces.data()),
                                      static_cast<int>(mesh.faces.size() / 3), 2, &boundary),
                  "");
        EXPECT_EQ(boundary, c.boundary);
        // Euler's formula for a triangulated region without holes. For the full lattice it gives 2
        // x 4096 - 252 - 2 = 7938, which is two faces for each of the 63 x 63 cells.
        EXPECT_EQ(static_cast<int>(mesh.faces.size() / 3), 2 * c.vertices - c.boundary - 2);
    }
    std::vector<int32_t> flat(64 * 64, 0);
    TinMesh mesh;
    // Three boundary points cannot hold the four corners, and 253 is one more than the border has.
    EXPECT_FALSE(build_greedy_tin(flat.data(), 100, 3, &mesh));
    EXPECT_FALSE(build_greedy_tin(flat.data(), 100, 253, &mesh));
}

// The byte-for-byte rebuild of the tables depends on this: ties in the greedy choice must fall the
// same way on every run.
TEST(GreedyTin, SameInputSameMesh)
{
    TinMesh a, b;
    ASSERT_TRUE(build_relief_tin(RELIEF_VEMSIDEM, &a));
    ASSERT_TRUE(build_relief_tin(RELIEF_VEMSIDEM, &b));
    EXPECT_TRUE(a.points == b.points);
    EXPECT_TRUE(a.faces == b.faces);
}

TEST(Heightfields, SpanTheFullRangeAndDifferFromEachOther)
{
    // Kept for all reliefs at once, because the pairs are compared after the loop.
    std::vector<std::vector<int32_t>> levels(RELIEF_COUNT, std::vector<int32_t>(64 * 64));
    for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
        SCOPED_TRACE(relief_tag(relief));
        relief_heights(relief, levels[relief].data());
        int top = 0, bottom = 0;
        for (int32_t k : levels[relief]) {
            top += k == 0;
            bottom += k == 255;
        }
        EXPECT_GT(top, 0);
        EXPECT_GT(bottom, 0);
        // continuous: a small step in x or z moves the depth a little
        double worst = 0.0;
        for (float z = 0.0f; z <= 128.0f; z += 1.25f) {
            for (float x = 0.0f; x <= 128.0f; x += 1.25f) {
                float d = relief_depth(relief, x, z);
                ASSERT_TRUE(d >= 0.0f && d <= 1.0f);
                // A step of 0.01 may move the depth by less than 0.02, about 5 of the 255 levels,
                // so a cliff in the field shows up here.
                worst = std::fmax(worst, std::fabs(relief_depth(relief, x + 0.01f, z) - d));
                worst = std::fmax(worst, std::fabs(relief_depth(relief, x, z + 0.01f) - d));
            }
        }
        EXPECT_LT(worst, 0.02);
    }
    for (int a = 0; a < RELIEF_COUNT; ++a) {
        // Starting at a + 1 takes each pair once and never compares a relief with itself.
        for (int b = a + 1; b < RELIEF_COUNT; ++b) {
            double difference = 0.0;
            for (int p = 0; p < 64 * 64; ++p) {
                difference += std::abs(levels[a][p] - levels[b][p]);
            }
            // The mean gap per lattice point, in levels of 255, so a few differing points are not
            // enough to pass.
            EXPECT_GT(difference / (64 * 64), 20.0) << relief_tag(a) << " vs " << relief_tag(b);
        }
    }
    EXPECT_STREQ(relief_tag(RELIEF_BUMP1), "bump1");
    EXPECT_STREQ(relief_tag(RELIEF_FYLODEM), "fylodem");
    EXPECT_STREQ(relief_tag(RELIEF_ZUBODEM), "zubodem");
}
