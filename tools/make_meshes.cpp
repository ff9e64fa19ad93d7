// make_meshes OUT_DIR [--preview DIR]: writes the six relief tables OUT_DIR/mesh_<tag>.cpp
// (run from the source root as `make_meshes assets`); with --preview also DIR/<tag>.pgm
// (the shaded height field) and DIR/<tag>_tin.pgm (with the mesh's edges).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/heightfield.h"
#include "tools/relief_tin.h"

// Builds a triangle mesh for each relief from its lattice heights and writes it as a C++ source
// table, with optional preview pictures. main takes one relief at a time through heights, mesh,
// count check and output, and stops at the first failure, so tables written before that stay on
// disk. write_pgm serves both previews, which differ only in the mesh passed to it.
static bool write_pgm(const std::string& path, int relief, const TinMesh& mesh)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_meshes: cannot write %s\n", path.c_str());
        return false;
    }
    write_preview_pgm(relief, mesh, 512, file);
    std::fclose(file);
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--preview") == 0)) {
        std::fprintf(stderr, "usage: make_meshes OUT_DIR [--preview DIR]\n");
        return 2;
    }
    std::string out_dir = argv[1];
    for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
        std::vector<int32_t> heights(LATTICE_SIZE * LATTICE_SIZE);
        relief_heights(relief, heights.data());
        const ReliefCounts& counts = relief_counts[relief];
        TinMesh mesh;
        // The builder is given only the vertex and boundary counts, so the face count is checked
        // afterwards. faces holds three entries per triangle: 300 entries are 100 faces.
        if (!build_greedy_tin(heights.data(), counts.vertices, counts.boundary, &mesh) ||
            static_cast<int>(mesh.faces.size() / 3) != counts.faces) {
            std::fprintf(stderr, "make_meshes: %s: counts not met (%d faces)\n", counts.tag,
                         static_cast<int>(mesh.faces.size() / 3));
            return 1;
        }
        std::string path = out_dir + "/mesh_" + counts.tag + ".cpp";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "make_meshes: cannot write %s\n", path.c_str());
            return 1;
        }
        write_table_source(relief, heights.data(), mesh, file);
        std::fclose(file);
        if (argc == 4) {
            std::string base = std::string(argv[3]) + "/" + counts.tag;
            // Stays empty, so the plain preview goes through the same writer with no edges to
            // draw.
            TinMesh no_edges;
            if (!write_pgm(base + ".pgm", relief, no_edges) ||
                !write_pgm(base + "_tin.pgm", relief, mesh)) {
                return 1;
            }
        }
    }
    return 0;
}
