// The six relief-mesh tables, constant data compiled into the program. The tables are
// written by tools/make_meshes (each table file names the command that rebuilds it).
#pragma once

#include <cstdint>

#include "assets/assets.h"

constexpr int bump1_vertex_count = 2750;
constexpr int bump1_face_count = 5442;
constexpr int fylodem_vertex_count = 2631;
constexpr int fylodem_face_count = 5090;
constexpr int quendem_vertex_count = 1696;
constexpr int quendem_face_count = 3377;
constexpr int dakeldem_vertex_count = 1986;
constexpr int dakeldem_face_count = 3954;
constexpr int vemsidem_vertex_count = 2566;
constexpr int vemsidem_face_count = 5110;
constexpr int zubodem_vertex_count = 1975;
constexpr int zubodem_face_count = 3930;

extern const Vec4f bump1_vertices[bump1_vertex_count];
extern const int32_t bump1_faces[bump1_face_count][3];
extern const Vec4f fylodem_vertices[fylodem_vertex_count];
extern const int32_t fylodem_faces[fylodem_face_count][3];
extern const Vec4f quendem_vertices[quendem_vertex_count];
extern const int32_t quendem_faces[quendem_face_count][3];
extern const Vec4f dakeldem_vertices[dakeldem_vertex_count];
extern const int32_t dakeldem_faces[dakeldem_face_count][3];
extern const Vec4f vemsidem_vertices[vemsidem_vertex_count];
extern const int32_t vemsidem_faces[vemsidem_face_count][3];
extern const Vec4f zubodem_vertices[zubodem_vertex_count];
extern const int32_t zubodem_faces[zubodem_face_count][3];

// One compiled-in table with its tag.
struct MeshTable {
    const char* tag;
    const Vec4f* vertices;
    const int32_t (*faces)[3];
    int vertex_count;
    int face_count;
};

// The six, in the order the start-up asset table builds them (bump1, fylodem, quendem,
// dakeldem, vemsidem, zubodem); defined in asset_table.cpp.
constexpr int MESH_TABLE_COUNT = 6;
extern const MeshTable mesh_tables[MESH_TABLE_COUNT];
