// The start-up asset table on the generated pictures in ./data, and without them.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "assets/assets.h"
#include "assets/mesh_tables.h"
#include "render/render.h"
#include "test_support.h"

static const char* const PICTURES[15] = {
    "overlay1", "overlay2", "overlay3", "overlay4", "overlay5", "overlay6", "overlay7",
    "overlay8", "logo",     "face1",    "quenmap",  "dakelmap", "vemsimap", "zubomap",
    "fylomap",
};

static bool power_of_two(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Runs in the build tree, where the build has drawn the pictures into data/.
TEST(AssetTable, LoadsEveryPictureAndMeshSilently)
{
    begin_capture(1);
    begin_capture(2);
    load_assets();
    std::string err = end_capture(2);
    std::string out = end_capture(1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");

    Texture* textures[15];
    for (int i = 0; i < 8; i++)
        textures[i] = overlay_textures[i];
    Texture* named[7] = {logo, face1, quenmap, dakelmap, vemsimap, zubomap, fylomap};
    for (int i = 0; i < 7; i++)
        textures[8 + i] = named[i];

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ASSERT_NE(fylomap, nullptr);
    EXPECT_EQ(bound, static_cast<GLint>(fylomap->name)) << "the last picture stays bound";

    std::set<uint32_t> names;
    for (int i = 0; i < 15; i++) {
        SCOPED_TRACE(PICTURES[i]);
        const Texture* t = textures[i];
        ASSERT_NE(t, nullptr);
        names.insert(t->name);
        EXPECT_TRUE(glIsTexture(t->name));
        EXPECT_EQ(t->flags, 0u);
        EXPECT_EQ(t->scale.x, 1.0f);
        EXPECT_EQ(t->scale.y, 1.0f);
        EXPECT_EQ(t->scale.z, 1.0f);
        // a stand-in would be 2x2: these are the real pictures, of legal sizes
        EXPECT_GE(t->width, 64);
        EXPECT_TRUE(power_of_two(t->width)) << t->width;
        EXPECT_TRUE(power_of_two(t->height)) << t->height;
        glBindTexture(GL_TEXTURE_2D, t->name);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, t->width);
    }
    EXPECT_EQ(names.size(), 15u) << "every picture has a texture of its own";

    struct MeshCase {
        const char* tag;
        const ReliefMesh* mesh;
        int vertices, faces;
    } meshes[] = {
        {"bump1", bump1, 2750, 5442},       {"fylodem", fylodem, 2631, 5090},
        {"quendem", quendem, 1696, 3377},   {"dakeldem", dakeldem, 1986, 3954},
        {"vemsidem", vemsidem, 2566, 5110}, {"zubodem", zubodem, 1975, 3930},
    };
    for (const MeshCase& m : meshes) {
        SCOPED_TRACE(m.tag);
        ASSERT_NE(m.mesh, nullptr);
        EXPECT_EQ(m.mesh->vertex_count, m.vertices);
        EXPECT_EQ(m.mesh->face_count, m.faces);
        EXPECT_EQ(m.mesh->draw_flags, 0u);
        EXPECT_TRUE(glIsList(m.mesh->display_list));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The maps are laid with t = 1 - z/128 and s = x/128: the mesh's texture coordinates must
// land where the picture generator put the relief, or colour would not follow relief.
TEST(AssetTable, MapPicturesFollowTheirRelief)
{
    if (!quenmap)
        load_assets();
    // quenmap's palette runs from near white on the top to dark blue in the deepest pits:
    // the lowest vertex of quendem must sample a darker texel than its highest one
    const Vec4f* vertices = quendem_vertices;
    int lowest = 0, highest = 0;
    for (int i = 1; i < quendem_vertex_count; i++) {
        if (vertices[i].y < vertices[lowest].y)
            lowest = i;
        if (vertices[i].y > vertices[highest].y)
            highest = i;
    }
    int32_t width = 0, height = 0;
    unsigned char* rgb = read_jpeg_rgb("data/quenmap.jpg", &width, &height);
    ASSERT_NE(rgb, nullptr);
    auto brightness_at = [&](const Vec4f& p) {
        Vec4f uv;
        make_planar_uvs(&p, &uv, make_vec4f(0.0078125f, 0.0078125f, 0.0078125f), 1);
        double s = uv.x - std::floor(uv.x), t = uv.y - std::floor(uv.y);
        int px = static_cast<int>(s * width), py = static_cast<int>(t * height);
        const unsigned char* c = &rgb[(static_cast<size_t>(py) * width + px) * 3];
        return c[0] + c[1] + c[2];
    };
    EXPECT_LT(brightness_at(vertices[lowest]) + 150, brightness_at(vertices[highest]));
    free(rgb);
}

// Start-up in a folder without pictures: one message per picture, in load order, and
// every record still usable.
TEST(AssetTable, MissingPicturesAreReportedInLoadOrder)
{
    std::string dir = make_temp_dir("tiva_assets_");
    ASSERT_FALSE(dir.empty());
    std::string command = "cd '" + dir + "' && " + TEXTURE_PROBE + " --assets >out 2>err";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string expected;
    for (const char* picture : PICTURES)
        expected += std::string("Can't open data/") + picture + ".jpg\n";
    EXPECT_EQ(read_file(dir + "/err"), expected);
    EXPECT_EQ(read_file(dir + "/out"), "assets loaded, fylomap bound\n");
}
