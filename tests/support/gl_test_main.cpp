// Test entry: opens a real 640x480 double-buffered GLUT window, as the demo does, so every
// test runs against the real OpenGL implementation with a current context.

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "shell/leak_check.h"
#include <link.h>

#include <cstring>

// Mesa unloads its driver at exit, before LeakSanitizer reports, and the driver's leaks then
// come from an unknown module that tests/lsan.supp cannot name: pin every loaded driver.
static int pin_gl_driver(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (strstr(name, "_dri.so") || strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("tiva tests");
    dl_iterate_phdr(pin_gl_driver, nullptr);
    glutDisplayFunc([] {}); // freeglut ends the process if a mapped window has no display callback
    // freeglut maps the window asynchronously; let it settle so pixel reads are defined
    for (int i = 0; i < 3; i++)
        glutMainLoopEvent();
    int result = RUN_ALL_TESTS();
    check_leaks_now();
    return result;
}
