// Loads one picture, or with --assets the whole start-up asset table from ./data, in a real
// GLUT window as the demo does, and says what it got. The tests run it to watch a fatal
// decoding error end a whole process, and start-up in a folder of their choosing.

#include <GL/freeglut.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "scaffold.h"

// Lets the process map only megabytes more than it has now, so that large buffers fail;
// 0 lifts the limit again (only the soft limit moves, so it can).
static void limit_address_space(long megabytes)
{
    rlimit rl;
    getrlimit(RLIMIT_AS, &rl);
    if (megabytes == 0) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_AS, &rl);
        return;
    }
    FILE* status = fopen("/proc/self/status", "r");
    long size_kb = 0;
    char line[256];
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmSize: %ld kB", &size_kb) == 1)
            break;
    if (status)
        fclose(status);
    rl.rlim_cur = static_cast<rlim_t>(size_kb + megabytes * 1024) * 1024;
    setrlimit(RLIMIT_AS, &rl);
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: texture_probe [--headroom-mb N] picture.jpg [alpha.jpg] | --assets\n");
        return 2;
    }
    open_gl_window("texture probe", 64, 64);

    if (strcmp(argv[1], "--assets") == 0) {
        load_assets();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        printf("assets loaded, %s bound\n",
               bound == static_cast<GLint>(fylomap->name) ? "fylomap" : "another texture");
        return 0;
    }
    long headroom_mb = 0;
    if (strcmp(argv[1], "--headroom-mb") == 0 && argc > 3) {
        headroom_mb = atol(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (headroom_mb > 0)
        limit_address_space(headroom_mb);
    Vec4f scale = {1, 1, 1, 0};
    Texture* texture = load_texture(argv[1], argc > 2 ? argv[2] : nullptr, scale, 0);
    if (headroom_mb > 0)
        limit_address_space(0); // the leak checker needs room at exit
    printf("loaded %dx%d\n", texture->width, texture->height);
    free(texture);
    return 0;
}
