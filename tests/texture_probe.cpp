// Loads one picture as the demo does, in a real GLUT window, and says what it got; used
// by the tests to watch a fatal decoding error end a whole process.

#include <GL/freeglut.h>

#include <cstdio>

#include "assets/assets.h"

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: texture_probe picture.jpg [alpha.jpg]\n");
        return 2;
    }
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("texture probe");
    Vec4f scale = {1, 1, 1, 0};
    Texture* texture = load_texture(argv[1], argc > 2 ? argv[2] : nullptr, scale, 0);
    printf("loaded %dx%d\n", texture->width, texture->height);
    return 0;
}
