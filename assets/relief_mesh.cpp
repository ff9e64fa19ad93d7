// Relief meshes: planar texture coordinates, face and vertex normals, and one display list
// per mesh, compiled once at start-up from the constant tables.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"

// Turns constant vertex and face tables into lit, textured display lists. The caller first fills
// planar texture coordinates from the positions, then the mesh build computes a unit normal per
// face, sums these at the shared corners and normalizes the sums into smooth vertex normals. The
// display list is recorded last, because it captures the finished normals.
float dot3(const Vec4f& a, const Vec4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Needs a non-zero length: for a zero vector the factor is infinite and the products become NaN. w
// is left alone.
void normalize3(Vec4f& v)
{
    float inverse = 1.0f / std::sqrt(dot3(v, v));
    v.x *= inverse;
    v.y *= inverse;
    v.z *= inverse;
}

// (p2 - p0) x (p1 - p0): with the tables' clockwise winding this points toward negative y.
void face_normal(const Vec4f& p0, const Vec4f& p1, const Vec4f& p2, Vec4f& out)
{
    // With p0 = (0,0,0), p1 = (0,0,1) and p2 = (1,0,0), y is 0*0 - 1*1 = -1 and the other two are
    // 0.
    out.x = (p2.y - p0.y) * (p1.z - p0.z) - (p1.y - p0.y) * (p2.z - p0.z);
    out.y = (p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z);
    out.z = (p2.x - p0.x) * (p1.y - p0.y) - (p2.y - p0.y) * (p1.x - p0.x);
    normalize3(out);
}

void make_planar_uvs(const Vec4f* positions, Vec4f* out, Vec4f scale, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i].x = scale.x * positions[i].x;
        // Depth becomes t, negated: at a scale of 0.0078125, z = 32 gives t = -0.25, which repeat
        // wrapping samples at 0.75.
        out[i].y = -(scale.y * positions[i].z);
        out[i].z = scale.z * positions[i].y;
    }
}

ReliefMesh* build_relief_mesh(const int32_t (*faces)[3], const Vec4f* positions,
                              const Vec4f* texture_coordinates, int vertex_count,
                              int face_count, uint32_t flags, const char* /*tag*/)
{
    ReliefMesh* mesh = static_cast<ReliefMesh*>(std::calloc(1, sizeof(ReliefMesh)));
    // one spare record each, so a mesh of 0 faces or vertices still owns a real array
    MeshFace* faces_out = static_cast<MeshFace*>(std::malloc(sizeof(MeshFace) * (face_count + 1u)));
    Vec4f* normals = static_cast<Vec4f*>(std::malloc(sizeof(Vec4f) * (vertex_count + 1u)));
    if (!mesh || !faces_out || !normals) {
        // every scene draws a mesh: there is no picture to go on with
        std::fprintf(stderr, "Out of memory for a relief mesh (%d vertices, %d faces)\n",
                     vertex_count, face_count);
        std::exit(1);
    }
    mesh->vertex_count = vertex_count;
    mesh->face_count = face_count;
    mesh->draw_flags = flags;
    mesh->faces = faces_out;
    mesh->normals = normals;
    mesh->positions = positions;
    // Only the pointer is kept; load_assets frees the array after the build, so it must not be
    // followed later.
    mesh->texcoords = texture_coordinates;

    // malloc leaves the memory unset, and the face loop below adds into these sums.
    for (int i = 0; i < vertex_count; ++i) {
        mesh->normals[i].x = 0.0f;
        mesh->normals[i].y = 0.0f;
        mesh->normals[i].z = 0.0f;
    }
    for (int j = 0; j < face_count; ++j) {
        MeshFace& face = mesh->faces[j];
        face.i0 = faces[j][0];
        face.i1 = faces[j][1];
        face.i2 = faces[j][2];
        face.cleared[0] = 0.0f;
        face.cleared[1] = 0.0f;
        face.cleared[2] = 0.0f;
        Vec4f n;
        face_normal(positions[face.i0], positions[face.i1], positions[face.i2], n);
        face.nx = n.x;
        face.ny = n.y;
        face.nz = n.z;
        const int32_t corners[3] = {face.i0, face.i1, face.i2};
        // Unit normals are added, so a large face weighs no more than a small one at a shared
        // vertex.
        for (int32_t c : corners) {
            mesh->normals[c].x += n.x;
            mesh->normals[c].y += n.y;
            mesh->normals[c].z += n.z;
        }
    }
    for (int i = 0; i < vertex_count; ++i) {
        normalize3(mesh->normals[i]);
    }

    mesh->display_list = glGenLists(1);
    glNewList(mesh->display_list, GL_COMPILE);
    for (int j = 0; j < face_count; ++j) {
        const MeshFace& face = mesh->faces[j];
        const int32_t corners[3] = {face.i0, face.i1, face.i2};
        glBegin(GL_TRIANGLES);
        for (int32_t c : corners) {
            // glVertex3f captures the current normal and texture coordinate, so both must be set
            // before it.
            glNormal3f(mesh->normals[c].x, mesh->normals[c].y, mesh->normals[c].z);
            if (texture_coordinates != nullptr) {
                glTexCoord2f(texture_coordinates[c].x, texture_coordinates[c].y);
            }
            glVertex3f(positions[c].x, positions[c].y, positions[c].z);
        }
        glEnd();
    }
    glEndList();
    return mesh;
}
