// Emscripten's GLUT ships freeglut_std.h but no freeglut.h; the game-mode query the shell
// makes is declared here and answered by web/glut_web.cpp.
#pragma once

#include <GL/freeglut_std.h>

int glutGameModeGet(GLenum query);
