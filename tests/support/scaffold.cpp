// Scaffolding shared by the tests, the benchmarks and the probe programs.

#include "scaffold.h"

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Helpers

// Mesa unloads its driver at exit, before LeakSanitizer reports, and the driver's leaks then
// come from an unknown module that tests/lsan.supp cannot name.
static int pin_module(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (strstr(name, "_dri.so") || strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Functions

void open_gl_window(const char* title, int width, int height)
{
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(0, 0);
    glutCreateWindow(title);
    pin_gl_driver();
    glutDisplayFunc([] {}); // freeglut ends the process if a mapped window has no display callback
    // freeglut maps the window asynchronously; let it settle so pixel reads are defined
    for (int i = 0; i < 3; i++)
        glutMainLoopEvent();
}

void pin_gl_driver()
{
    dl_iterate_phdr(pin_module, nullptr);
}

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
