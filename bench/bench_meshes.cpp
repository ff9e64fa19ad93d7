// Cost of the relief meshes: the generator (height fields, greedy TIN) for all six against a
// plain Delaunay triangulation of the same points, and the start-up display-list build of all
// six against a list compiled from one glDrawElements call with no normals.
// Needs a display (it opens a GLUT window); best of several rounds, the machine being shared.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "assets/mesh_tables.h"
#include "scaffold.h"
#include "tools/heightfield.h"
#include "tools/relief_tin.h"
#include "tools/tin.h"

namespace {

// Reads the steady clock, which never steps backwards, so the difference of two readings is a true
// elapsed time. A single reading means nothing on its own.
double now_ms()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    open_gl_window("bench_meshes", 640, 480);
    const int rounds = 7;

    // the points of each greedy mesh, for the baseline to triangulate
    std::vector<TinMesh> greedy(RELIEF_COUNT);
    // The bests start at 1e30 so that the first round's times replace them; after that only a
    // shorter time does.
    double best_greedy = 1e30, best_plain = 1e30, best_fields = 1e30;
    int faces_made = 0;
    for (int round = 0; round < rounds; ++round) {
        // Allocated before the clock is read, so the generator's time leaves out setting up the
        // height arrays.
        std::vector<std::vector<int32_t>> heights(RELIEF_COUNT,
                                                  std::vector<int32_t>(LATTICE_SIZE * LATTICE_SIZE));
        double start = now_ms();
        for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
            relief_heights(relief, heights[relief].data());
        }
        double fields_done = now_ms();
        for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
            const ReliefCounts& counts = relief_counts[relief];
            // Must run before the baseline below, which triangulates the points this leaves in
            // greedy[relief].
            build_greedy_tin(heights[relief].data(), counts.vertices, counts.boundary,
                             &greedy[relief]);
        }
        double greedy_done = now_ms();
        // Reset each round, so the printed count is the faces of one set of meshes, not the sum
        // over the rounds.
        faces_made = 0;
        for (int relief = 0; relief < RELIEF_COUNT; ++relief) {
            TinMesh plain;
            build_plain_delaunay(greedy[relief].points, &plain);
            // Three indices make a face: 12 entries in faces count as 4.
            faces_made += static_cast<int>(plain.faces.size() / 3);
        }
        double plain_done = now_ms();
        if (fields_done - start < best_fields) best_fields = fields_done - start;
        // Measured from start, not from fields_done, so this time includes the height fields; the
        // report subtracts best_fields to show the greedy TIN by itself.
        if (greedy_done - start < best_greedy) best_greedy = greedy_done - start;
        if (plain_done - greedy_done < best_plain) best_plain = plain_done - greedy_done;
    }
    std::printf("bench_meshes: best of %d rounds (the machine is shared)\n", rounds);
    std::printf("generator, all six meshes     %8.2f ms (height fields %.2f ms, greedy TIN %.2f ms)\n",
                best_greedy, best_fields, best_greedy - best_fields);
    std::printf("baseline: plain Delaunay of the same points %8.2f ms (%d faces)\n", best_plain,
                faces_made);
    std::printf("ratio generator / baseline    %8.1f\n", best_greedy / best_plain);

    double best_build = 1e30, best_array = 1e30;
    for (int round = 0; round < rounds; ++round) {
        std::vector<GLuint> lists;
        // Waits for GL work still pending from before, such as the last round's deletions, so that
        // it is not charged to this build.
        glFinish();
        double start = now_ms();
        for (const MeshTable& t : mesh_tables) {
            std::vector<Vec4f> uvs(t.vertex_count);
            make_planar_uvs(t.vertices, uvs.data(), Vec4f{0.0078125f, 0.0078125f, 0.0078125f, 0.0f},
                            t.vertex_count);
            ReliefMesh* mesh = build_relief_mesh(t.faces, t.vertices, uvs.data(), t.vertex_count,
                                                 t.face_count, 0, "bench");
            // Keeps the list's name before the record holding it is freed; the list itself lives
            // on in GL until it is deleted below.
            lists.push_back(mesh->display_list);
            // the record's arrays live forever in the demo; here they are let go each round
            std::free(mesh->faces);
            std::free(mesh->normals);
            std::free(mesh);
        }
        // Makes the driver complete the builds before the clock is read, otherwise their cost
        // could spill into the baseline's time.
        glFinish();
        double built = now_ms();
        glEnableClientState(GL_VERTEX_ARRAY);
        for (const MeshTable& t : mesh_tables) {
            GLuint list = glGenLists(1);
            // The stride of a whole Vec4f with 3 components makes GL read x, y and z and step over
            // the fourth float.
            glVertexPointer(3, GL_FLOAT, sizeof(Vec4f), t.vertices);
            glNewList(list, GL_COMPILE);
            // The arrays are read while the list compiles, so the list keeps its own copy of the
            // positions.
            glDrawElements(GL_TRIANGLES, 3 * t.face_count, GL_UNSIGNED_INT, t.faces);
            glEndList();
            lists.push_back(list);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
        double arrayed = now_ms();
        // Both kinds of list go only after the last clock reading, so deleting them is in neither
        // time and they don't pile up over the rounds.
        for (GLuint list : lists) {
            glDeleteLists(list, 1);
        }
        if (built - start < best_build) best_build = built - start;
        if (arrayed - built < best_array) best_array = arrayed - built;
    }
    std::printf("display lists, all six meshes %8.2f ms (uvs, normals, one glBegin per face)\n",
                best_build);
    std::printf("baseline: one glDrawElements list each, positions only %8.2f ms\n", best_array);
    std::printf("ratio build / baseline        %8.1f\n", best_build / best_array);
    return 0;
}
