// Relief meshes compiled into display lists and read back through GL feedback mode:
// triangles, corner order, winding, normals (through normal-map texture generation) and
// texture coordinates, on the six tables and on the small cases that matter.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "assets/assets.h"
#include "assets/mesh_tables.h"

namespace {

// One vertex of a GL_3D_COLOR_TEXTURE feedback record, in window coordinates.
struct FeedVertex {
    float x, y, z;
    float color[4];
    float tex[4];
};

using FeedTriangle = std::array<FeedVertex, 3>;

// Meshes live until the process ends, as in the demo: kept here so none counts as a leak.
ReliefMesh* built_meshes[64]; // a plain array: no destructor empties it before the leak check
int built_count;

ReliefMesh* keep(ReliefMesh* mesh)
{
    if (built_count < 64) {
        built_meshes[built_count++] = mesh;
    }
    return mesh;
}

// Object (x, height y, z) to the window: x * 5 and z * 3.75 in pixels, depth 0.5 + y / 256.
// Kept in the projection so the modelview, and with it the normals, stay untouched.
void load_mesh_projection()
{
    glViewport(0, 0, 640, 480);
    const float projection[16] = {
        1.0f / 64.0f, 0.0f, 0.0f, 0.0f,   // column 0: x
        0.0f, 0.0f, 1.0f / 128.0f, 0.0f,  // column 1: y (height) to depth
        0.0f, 1.0f / 64.0f, 0.0f, 0.0f,   // column 2: z to window y
        -1.0f, -1.0f, 0.0f, 1.0f,
    };
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
}

// Calls the list in feedback mode; false if the record holds anything but triangles.
bool feedback_triangles(GLuint list, int max_triangles, std::vector<FeedTriangle>* out)
{
    std::vector<GLfloat> buffer(static_cast<size_t>(max_triangles + 1) * 35 + 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(list);
    GLint used = glRenderMode(GL_RENDER);
    out->clear();
    if (used < 0) {
        return false; // overflow
    }
    for (GLint i = 0; i < used;) {
        if (static_cast<GLenum>(buffer[i]) != GL_POLYGON_TOKEN || buffer[i + 1] != 3.0f) {
            return false;
        }
        i += 2;
        FeedTriangle t;
        for (FeedVertex& v : t) {
            v.x = buffer[i];
            v.y = buffer[i + 1];
            v.z = buffer[i + 2];
            for (int c = 0; c < 4; ++c) {
                v.color[c] = buffer[i + 3 + c];
                v.tex[c] = buffer[i + 7 + c];
            }
            i += 11;
        }
        out->push_back(t);
    }
    return true;
}

// Texture coordinates (s, t, r) become the eye-space normal: with an identity modelview,
// the normal the list gave each corner.
void enable_normal_readback()
{
    for (GLenum coord : {GL_S, GL_T, GL_R}) {
        glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
    }
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    // Mesa generates coordinates only for a unit with a texture enabled
    static GLuint texture = 0;
    if (texture == 0) {
        const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
}

// The vertex normals as the build must make them, worked out here in double precision.
std::vector<std::array<double, 3>> expected_vertex_normals(const MeshTable& t)
{
    std::vector<std::array<double, 3>> sum(t.vertex_count, {0.0, 0.0, 0.0});
    for (int f = 0; f < t.face_count; ++f) {
        const Vec4f& p0 = t.vertices[t.faces[f][0]];
        const Vec4f& p1 = t.vertices[t.faces[f][1]];
        const Vec4f& p2 = t.vertices[t.faces[f][2]];
        double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
        // (p2 - p0) x (p1 - p0)
        double n[3] = {by * az - bz * ay, bz * ax - bx * az, bx * ay - by * ax};
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                sum[t.faces[f][c]][k] += n[k] / length;
            }
        }
    }
    for (std::array<double, 3>& n : sum) {
        double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& v : n) {
            v /= length;
        }
    }
    return sum;
}

double window_winding(const FeedTriangle& t)
{
    return (static_cast<double>(t[1].x) - t[0].x) * (static_cast<double>(t[2].y) - t[0].y) -
           (static_cast<double>(t[1].y) - t[0].y) * (static_cast<double>(t[2].x) - t[0].x);
}

// The list's triangles, each corner's normal in its texture coordinates (as
// enable_normal_readback leaves them); false, with a failure, unless there are count.
bool feedback_normals(GLuint list, int count, std::vector<FeedTriangle>* tris)
{
    enable_normal_readback();
    if (!feedback_triangles(list, count, tris)) {
        ADD_FAILURE() << "no feedback of list " << list;
        return false;
    }
    EXPECT_EQ(static_cast<int>(tris->size()), count);
    return static_cast<int>(tris->size()) == count;
}

} // namespace

TEST(ReliefMeshGl, SixTablesReadBackCornerByCorner)
{
    for (const MeshTable& table : mesh_tables) {
        SCOPED_TRACE(table.tag);
        std::vector<Vec4f> uvs(table.vertex_count);
        make_planar_uvs(table.vertices, uvs.data(), Vec4f{0.0078125f, 0.0078125f, 0.0078125f, 0.0f},
                        table.vertex_count);
        ReliefMesh* mesh = keep(build_relief_mesh(table.faces, table.vertices, uvs.data(),
                                             table.vertex_count, table.face_count, 0, table.tag));
        uvs.assign(uvs.size(), Vec4f{-7.0f, -7.0f, -7.0f, -7.0f}); // the list keeps its own copy
        ASSERT_TRUE(glIsList(mesh->display_list));
        EXPECT_EQ(mesh->vertex_count, table.vertex_count);
        EXPECT_EQ(mesh->face_count, table.face_count);
        EXPECT_EQ(mesh->positions, table.vertices);
        EXPECT_EQ(mesh->draw_flags, 0u);

        load_mesh_projection();
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        std::vector<FeedTriangle> tris;
        ASSERT_TRUE(feedback_triangles(mesh->display_list, table.face_count, &tris));
        ASSERT_EQ(static_cast<int>(tris.size()), table.face_count);
        int wrong_corner = 0, wrong_uv = 0, wrong_winding = 0, wrong_color = 0;
        for (int f = 0; f < table.face_count; ++f) {
            if (window_winding(tris[f]) >= 0.0) {
                ++wrong_winding; // clockwise in the window, as x right and z up
            }
            for (int c = 0; c < 3; ++c) {
                const FeedVertex& v = tris[f][c];
                const Vec4f& p = table.vertices[table.faces[f][c]];
                if (std::fabs(v.x / 5.0 - p.x) > 1e-3 || std::fabs(v.y / 3.75 - p.z) > 1e-3 ||
                    std::fabs((v.z - 0.5) * 256.0 - p.y) > 1e-2) {
                    ++wrong_corner;
                }
                if (std::fabs(v.tex[0] - p.x / 128.0) > 1e-6 ||
                    std::fabs(v.tex[1] + p.z / 128.0) > 1e-6) {
                    ++wrong_uv;
                }
                if (v.color[0] != 0.25f || v.color[1] != 0.5f || v.color[2] != 0.75f) {
                    ++wrong_color; // no colour may enter the list
                }
            }
        }
        EXPECT_EQ(wrong_corner, 0);
        EXPECT_EQ(wrong_uv, 0);
        EXPECT_EQ(wrong_winding, 0);
        EXPECT_EQ(wrong_color, 0);

        std::vector<std::array<double, 3>> expected = expected_vertex_normals(table);
        ASSERT_TRUE(feedback_normals(mesh->display_list, table.face_count, &tris));
        int wrong_normal = 0, wrong_stored = 0, wrong_face = 0;
        for (int f = 0; f < table.face_count; ++f) {
            for (int c = 0; c < 3; ++c) {
                int32_t i = table.faces[f][c];
                for (int k = 0; k < 3; ++k) {
                    if (std::fabs(tris[f][c].tex[k] - expected[i][k]) > 2e-5) {
                        ++wrong_normal;
                    }
                }
            }
            const MeshFace& face = mesh->faces[f];
            if (face.i0 != table.faces[f][0] || face.i1 != table.faces[f][1] ||
                face.i2 != table.faces[f][2] || face.cleared[0] != 0.0f || face.cleared[1] != 0.0f ||
                face.cleared[2] != 0.0f || !(face.ny < 0.0f) ||
                std::fabs(face.nx * face.nx + face.ny * face.ny + face.nz * face.nz - 1.0f) > 1e-5f) {
                ++wrong_face;
            }
        }
        for (int i = 0; i < table.vertex_count; ++i) {
            const Vec4f& n = mesh->normals[i];
            if (std::fabs(n.x - expected[i][0]) > 1e-5 || std::fabs(n.y - expected[i][1]) > 1e-5 ||
                std::fabs(n.z - expected[i][2]) > 1e-5) {
                ++wrong_stored;
            }
        }
        EXPECT_EQ(wrong_normal, 0);
        EXPECT_EQ(wrong_stored, 0);
        EXPECT_EQ(wrong_face, 0);
        load_mesh_projection();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The tables' faces are front faces under the clockwise front-face setting and back faces
// under the default one.
TEST(ReliefMeshGl, WindingDecidesCulling)
{
    const MeshTable& table = mesh_tables[2];
    ReliefMesh* mesh = keep(build_relief_mesh(table.faces, table.vertices, nullptr, table.vertex_count,
                                         table.face_count, 0, table.tag));
    load_mesh_projection();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    std::vector<FeedTriangle> tris;
    glFrontFace(GL_CW);
    ASSERT_TRUE(feedback_triangles(mesh->display_list, table.face_count, &tris));
    EXPECT_EQ(static_cast<int>(tris.size()), table.face_count);
    glFrontFace(GL_CCW);
    ASSERT_TRUE(feedback_triangles(mesh->display_list, table.face_count, &tris));
    EXPECT_EQ(tris.size(), 0u);
    glCullFace(GL_FRONT);
    ASSERT_TRUE(feedback_triangles(mesh->display_list, table.face_count, &tris));
    EXPECT_EQ(static_cast<int>(tris.size()), table.face_count);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

// Two faces with unit normals (0, -1, 0) and (0.6, -0.8, 0) meet only at vertex 0.
TEST(ReliefMeshGl, SharedVertexGetsNormalisedSumOfUnitNormals)
{
    static const Vec4f positions[5] = {
        {10, 0, 10, 0},    // shared
        {10, 0, 11, 0},    // flat face
        {11, 0, 10, 0},
        {10, 0, 9, 0},     // face on the slope y = 0.75 (x - 10)
        {9, -0.75f, 10, 0},
    };
    static const int32_t faces[2][3] = {{0, 1, 2}, {0, 3, 4}};
    ReliefMesh* mesh = keep(build_relief_mesh(faces, positions, nullptr, 5, 2, 0, "pair"));
    EXPECT_NEAR(mesh->faces[0].nx, 0.0f, 1e-7);
    EXPECT_NEAR(mesh->faces[0].ny, -1.0f, 1e-7);
    EXPECT_NEAR(mesh->faces[1].nx, 0.6f, 1e-6);
    EXPECT_NEAR(mesh->faces[1].ny, -0.8f, 1e-6);
    EXPECT_NEAR(mesh->faces[1].nz, 0.0f, 1e-7);
    EXPECT_NEAR(mesh->normals[0].x, 0.316228f, 1e-6);
    EXPECT_NEAR(mesh->normals[0].y, -0.948683f, 1e-6);
    EXPECT_NEAR(mesh->normals[0].z, 0.0f, 1e-7);
    EXPECT_NEAR(mesh->normals[3].x, 0.6f, 1e-6); // used by one face only
    EXPECT_NEAR(mesh->normals[1].y, -1.0f, 1e-7);

    load_mesh_projection();
    std::vector<FeedTriangle> tris;
    ASSERT_TRUE(feedback_normals(mesh->display_list, 2, &tris));
    for (const FeedTriangle& t : tris) {
        EXPECT_NEAR(t[0].tex[0], 0.316228f, 1e-5); // corner i0 is the shared vertex
        EXPECT_NEAR(t[0].tex[1], -0.948683f, 1e-5);
    }
    EXPECT_NEAR(tris[1][2].tex[0], 0.6f, 1e-5);
    EXPECT_NEAR(tris[1][2].tex[1], -0.8f, 1e-5);
    load_mesh_projection();
}

TEST(ReliefMeshGl, FlatAreaNormalsAreExactlyDown)
{
    // a 3 x 3 patch of lattice points at height 0, cells split on the rising diagonal
    std::vector<Vec4f> positions;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            positions.push_back(Vec4f{static_cast<float>(2 + 2 * col), 0.0f,
                                      static_cast<float>(10 - 2 * row), 0.0f});
        }
    }
    std::vector<std::array<int32_t, 3>> faces;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            int32_t top_left = row * 3 + col, top_right = top_left + 1;
            int32_t low_left = top_left + 3, low_right = low_left + 1;
            faces.push_back({low_left, top_left, top_right});
            faces.push_back({low_left, top_right, low_right});
        }
    }
    ReliefMesh* mesh = keep(build_relief_mesh(reinterpret_cast<const int32_t(*)[3]>(faces.data()),
                                         positions.data(), nullptr, 9, 8, 0, "flat"));
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(mesh->faces[f].nx, 0.0f);
        EXPECT_EQ(mesh->faces[f].ny, -1.0f);
        EXPECT_EQ(mesh->faces[f].nz, 0.0f);
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(mesh->normals[i].x, 0.0f);
        EXPECT_EQ(mesh->normals[i].y, -1.0f);
        EXPECT_EQ(mesh->normals[i].z, 0.0f);
    }
    load_mesh_projection();
    std::vector<FeedTriangle> tris;
    ASSERT_TRUE(feedback_normals(mesh->display_list, 8, &tris));
    for (const FeedTriangle& t : tris) {
        for (const FeedVertex& v : t) {
            EXPECT_EQ(v.tex[1], -1.0f);
        }
    }
    load_mesh_projection();
}

TEST(ReliefMeshGl, PlanarUvCornersAtScaleOneOver128)
{
    std::vector<Vec4f> uvs(bump1_vertex_count, Vec4f{0.0f, 0.0f, 0.0f, 42.0f});
    Vec4f scale = {0.0078125f, 0.0078125f, 0.0078125f, 1e30f}; // w must not be read
    make_planar_uvs(bump1_vertices, uvs.data(), scale, bump1_vertex_count);
    EXPECT_EQ(uvs[0].x, 0.0078125f);
    EXPECT_EQ(uvs[0].y, -0.9921875f);
    EXPECT_EQ(uvs[bump1_vertex_count - 1].x, 0.984375f);
    EXPECT_EQ(uvs[bump1_vertex_count - 1].y, -0.015625f);
    for (int i = 0; i < bump1_vertex_count; ++i) {
        ASSERT_EQ(uvs[i].z, bump1_vertices[i].y * 0.0078125f);
        ASSERT_EQ(uvs[i].w, 42.0f);
    }
    // uneven scales land on their own axes: s from x, t from z, the third from the height
    const Vec4f point = {3.0f, -5.0f, 7.0f, 0.0f};
    Vec4f out = {0.0f, 0.0f, 0.0f, 0.0f};
    make_planar_uvs(&point, &out, Vec4f{2.0f, 10.0f, 100.0f, 0.0f}, 1);
    EXPECT_EQ(out.x, 6.0f);
    EXPECT_EQ(out.y, -70.0f);
    EXPECT_EQ(out.z, -500.0f);
}

TEST(ReliefMeshGl, NullTexcoordsLeaveTheCurrentCoordinate)
{
    const MeshTable& table = mesh_tables[5];
    ReliefMesh* mesh = keep(build_relief_mesh(table.faces, table.vertices, nullptr, table.vertex_count,
                                         table.face_count, 0, table.tag));
    EXPECT_EQ(mesh->texcoords, nullptr);
    load_mesh_projection();
    for (float s : {0.25f, 0.625f}) {
        glTexCoord2f(s, 0.75f);
        std::vector<FeedTriangle> tris;
        ASSERT_TRUE(feedback_triangles(mesh->display_list, table.face_count, &tris));
        ASSERT_EQ(static_cast<int>(tris.size()), table.face_count);
        int other = 0;
        for (const FeedTriangle& t : tris) {
            for (const FeedVertex& v : t) {
                other += v.tex[0] != s || v.tex[1] != 0.75f;
            }
        }
        EXPECT_EQ(other, 0);
    }
}

TEST(ReliefMeshGl, ListIsCompiledWithoutBeingExecuted)
{
    glNormal3f(0.5f, 0.25f, 0.125f);
    glTexCoord2f(0.375f, 0.875f);
    std::vector<Vec4f> uvs(quendem_vertex_count);
    make_planar_uvs(quendem_vertices, uvs.data(), Vec4f{0.0078125f, 0.0078125f, 0.0078125f, 0.0f},
                    quendem_vertex_count);
    ReliefMesh* mesh = keep(build_relief_mesh(quendem_faces, quendem_vertices, uvs.data(),
                                         quendem_vertex_count, quendem_face_count, 0x140, "quendem"));
    EXPECT_EQ(mesh->draw_flags, 0x140u);
    GLfloat normal[3], tex[4];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
    EXPECT_EQ(normal[0], 0.5f);
    EXPECT_EQ(normal[2], 0.125f);
    EXPECT_EQ(tex[0], 0.375f);
    EXPECT_EQ(tex[1], 0.875f);
    // calling it leaves the last corner's normal and coordinate current
    glCallList(mesh->display_list);
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
    int32_t last = quendem_faces[quendem_face_count - 1][2];
    EXPECT_NEAR(normal[1], mesh->normals[last].y, 1e-6);
    EXPECT_EQ(tex[0], uvs[last].x);
    EXPECT_EQ(tex[1], uvs[last].y);
}

TEST(ReliefMeshGl, ZeroFacesGiveAnEmptyList)
{
    static const Vec4f positions[1] = {{1, 0, 127, 0}};
    ReliefMesh* mesh = keep(build_relief_mesh(nullptr, positions, nullptr, 1, 0, 0, "empty"));
    ASSERT_TRUE(glIsList(mesh->display_list));
    EXPECT_EQ(mesh->face_count, 0);
    load_mesh_projection();
    std::vector<FeedTriangle> tris;
    ASSERT_TRUE(feedback_triangles(mesh->display_list, 0, &tris));
    EXPECT_TRUE(tris.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ReliefMeshGl, VectorHelpers)
{
    Vec4f a = {1.0f, 2.0f, 3.0f, 100.0f};
    Vec4f b = {4.0f, -5.0f, 6.0f, 100.0f};
    EXPECT_EQ(dot3(a, b), 12.0f); // w ignored
    Vec4f v = {3.0f, 0.0f, -4.0f, 9.0f};
    normalize3(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, -0.8f);
    EXPECT_EQ(v.w, 9.0f);
    // (p2 - p0) x (p1 - p0), not the other way round: a clockwise face points to -y
    Vec4f n = {0.0f, 0.0f, 0.0f, 5.0f};
    face_normal(Vec4f{0, 0, 0, 0}, Vec4f{0, 0, 1, 0}, Vec4f{1, 0, 0, 0}, n);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, -1.0f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_EQ(n.w, 5.0f);
    face_normal(Vec4f{0, 0, 0, 0}, Vec4f{0, 0, -1, 0}, Vec4f{-1, -0.75f, 0, 0}, n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, -0.8f);
}
