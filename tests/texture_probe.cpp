// Loads one picture, or with --assets the whole start-up asset table from ./data, in a real
// GLUT window as the demo does, and says what it got. The tests run it to watch a fatal
// decoding error end a whole process, and start-up in a folder of their choosing.

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"

// Keeps Mesa's driver loaded until LeakSanitizer has reported, so that its own leaks are
// named and suppressed (as the test main does).
static int pin_gl_driver(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (strstr(name, "_dri.so") || strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: texture_probe picture.jpg [alpha.jpg] | --assets\n");
        return 2;
    }
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("texture probe");
    dl_iterate_phdr(pin_gl_driver, nullptr);

    if (strcmp(argv[1], "--assets") == 0) {
        load_assets();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        printf("assets loaded, %s bound\n",
               bound == static_cast<GLint>(fylomap->name) ? "fylomap" : "another texture");
        return 0;
    }
    Vec4f scale = {1, 1, 1, 0};
    Texture* texture = load_texture(argv[1], argc > 2 ? argv[2] : nullptr, scale, 0);
    printf("loaded %dx%d\n", texture->width, texture->height);
    free(texture);
    return 0;
}
