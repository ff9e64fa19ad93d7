// Test entry: opens a real 640x480 double-buffered GLUT window, as the demo does, so every
// test runs against the real OpenGL implementation with a current context.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("tiva tests");
    glutDisplayFunc([] {}); // freeglut ends the process if a mapped window has no display callback
    // freeglut maps the window asynchronously; let it settle so pixel reads are defined
    for (int i = 0; i < 3; i++)
        glutMainLoopEvent();
    return RUN_ALL_TESTS();
}
