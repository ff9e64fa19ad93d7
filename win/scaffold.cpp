// The tests' and benchmarks' GL window on Windows (tests/support/scaffold.cpp on the
// desktop): the same window; no driver to pin, as no leak checker runs here.

#include "scaffold.h"

#include <GL/freeglut.h>

#include <chrono>

void open_gl_window(const char* title, int width, int height)
{
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutInitWindowPosition(0, 0);
    glutCreateWindow(title);
    glutDisplayFunc([] {}); // freeglut ends the process if a mapped window has no display callback
    // freeglut maps the window asynchronously; let it settle so pixel reads are defined
    for (int i = 0; i < 3; i++)
        glutMainLoopEvent();
}

void pin_gl_driver()
{
}

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
