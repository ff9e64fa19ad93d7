// The start-up asset table: every picture and relief mesh the demo shows, loaded once.

#include <cstdlib>

#include "assets/assets.h"
#include "assets/mesh_tables.h"

// ---------------------------------------------------------------------------------------
// Globals, written once by load_assets

Texture* overlay_textures[8];
Texture* logo;
Texture* face1;
Texture* quenmap;
Texture* dakelmap;
Texture* vemsimap;
Texture* zubomap;
Texture* fylomap;
ReliefMesh* bump1;
ReliefMesh* fylodem;
ReliefMesh* quendem;
ReliefMesh* dakeldem;
ReliefMesh* vemsidem;
ReliefMesh* zubodem;

// ---------------------------------------------------------------------------------------
// Data

struct TextureEntry {
    const char* path;
    Texture** stored_in;
};

// Load order; a picture that cannot be opened is reported in this order.
static const TextureEntry texture_table[] = {
    {"data/overlay1.jpg", &overlay_textures[0]},
    {"data/overlay2.jpg", &overlay_textures[1]},
    {"data/overlay3.jpg", &overlay_textures[2]},
    {"data/overlay4.jpg", &overlay_textures[3]},
    {"data/overlay5.jpg", &overlay_textures[4]},
    {"data/overlay6.jpg", &overlay_textures[5]},
    {"data/overlay7.jpg", &overlay_textures[6]},
    {"data/overlay8.jpg", &overlay_textures[7]},
    {"data/logo.jpg", &logo},
    {"data/face1.jpg", &face1},
    {"data/quenmap.jpg", &quenmap},
    {"data/dakelmap.jpg", &dakelmap},
    {"data/vemsimap.jpg", &vemsimap},
    {"data/zubomap.jpg", &zubomap},
    {"data/fylomap.jpg", &fylomap},
};

const MeshTable mesh_tables[MESH_TABLE_COUNT] = {
    {"bump1", bump1_vertices, bump1_faces, bump1_vertex_count, bump1_face_count},
    {"fylodem", fylodem_vertices, fylodem_faces, fylodem_vertex_count, fylodem_face_count},
    {"quendem", quendem_vertices, quendem_faces, quendem_vertex_count, quendem_face_count},
    {"dakeldem", dakeldem_vertices, dakeldem_faces, dakeldem_vertex_count, dakeldem_face_count},
    {"vemsidem", vemsidem_vertices, vemsidem_faces, vemsidem_vertex_count, vemsidem_face_count},
    {"zubodem", zubodem_vertices, zubodem_faces, zubodem_vertex_count, zubodem_face_count},
};

// Where each mesh of mesh_tables is stored, in the same order.
static ReliefMesh** const mesh_globals[MESH_TABLE_COUNT] = {&bump1,    &fylodem,  &quendem,
                                                            &dakeldem, &vemsidem, &zubodem};

// ---------------------------------------------------------------------------------------
// Functions

Vec4f make_vec4f(float x, float y, float z)
{
    Vec4f v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v; // w left unset: nothing reads it
}

// All textures are loaded before the first mesh is built; the last one stays bound.
void load_assets()
{
    Vec4f* texcoords[MESH_TABLE_COUNT];
    for (int i = 0; i < MESH_TABLE_COUNT; i++)
        texcoords[i] = static_cast<Vec4f*>(malloc(sizeof(Vec4f) * mesh_tables[i].vertex_count));

    for (const TextureEntry& entry : texture_table)
        *entry.stored_in =
            load_texture(data_path(entry.path).c_str(), nullptr, make_vec4f(1, 1, 1), 0);

    // one texture repeat across the 128-unit square of every relief
    const float uv_scale = 0.0078125f;
    for (int i = 0; i < MESH_TABLE_COUNT; i++) {
        const MeshTable& mesh = mesh_tables[i];
        make_planar_uvs(mesh.vertices, texcoords[i], make_vec4f(uv_scale, uv_scale, uv_scale),
                        mesh.vertex_count);
        *mesh_globals[i] = build_relief_mesh(mesh.faces, mesh.vertices, texcoords[i],
                                            mesh.vertex_count, mesh.face_count, 0, mesh.tag);
    }

    // the display lists hold their own copies of the coordinates
    for (int i = 0; i < MESH_TABLE_COUNT; i++)
        free(texcoords[i]);
}
