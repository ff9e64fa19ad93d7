// Test entry: opens a real 640x480 double-buffered GLUT window, as the demo does, so every
// test runs against the real OpenGL implementation with a current context.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "scaffold.h"
#include "shell/leak_check.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    glutInit(&argc, argv);
    open_gl_window("tiva tests", 640, 480);
    int result = RUN_ALL_TESTS();
    check_leaks_now();
    return result;
}
