// Emscripten's GLUT ships freeglut_std.h but no freeglut.h; the game-mode query the shell
// makes is declared here and answered by web/glut_web.cpp. freeglut's own guard, so a
// header that stands in for freeglut.h (the GL layer's) replaces this one too.
#ifndef __FREEGLUT_H__
#define __FREEGLUT_H__

#include <GL/freeglut_std.h>

extern "C" int glutGameModeGet(GLenum query);

#endif
