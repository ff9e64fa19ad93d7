// The GLUT calls the program makes, for the GL 1.1 layer's build (gl11.h includes this). Natively
// they are the layer's own, on SDL2 with an OpenGL ES 2.0 context (render/gl11/glut_sdl.cpp);
// in a browser they are Emscripten's GLUT. Either way <GL/freeglut.h> is replaced by this list,
// which names no GL type, so that glut_sdl.cpp, which calls ES 2.0 and must not see gl11.h's
// macros, takes its declarations and constants from here too.
// Kept natively: one double-buffered window whose back buffer keeps its pixels across
// swaps (the feedback scenes draw over the last frame), -display NAME from glutInit's
// arguments (other arguments are left in place), display, reshape, keyboard (ASCII keys)
// and timer callbacks, glutPostRedisplay, glutMainLoop and glutMainLoopEvent, window size
// and screen size queries, full screen as a window covering the screen. Game mode never
// starts (glutEnterGameMode returns 0), as on an X server without the video-mode extension.
#pragma once

#define __FREEGLUT_H__ 1
#define __FREEGLUT_STD_H__ 1
#define __FREEGLUT_EXT_H__ 1
#define __GLUT_H__ 1

#define GLUT_RGBA 0x0000
#define GLUT_DOUBLE 0x0002
#define GLUT_ALPHA 0x0008
#define GLUT_DEPTH 0x0010
#define GLUT_WINDOW_WIDTH 0x0066
#define GLUT_WINDOW_HEIGHT 0x0067
#define GLUT_SCREEN_WIDTH 0x00C8
#define GLUT_SCREEN_HEIGHT 0x00C9
#define GLUT_ELAPSED_TIME 0x02BC
#define GLUT_GAME_MODE_ACTIVE 0x0000
#define GLUT_CURSOR_NONE 0x0065
#define GLUT_CURSOR_INHERIT 0x0064

extern "C" {
void glutInit(int* argc, char** argv);
void glutInitDisplayMode(unsigned int mode);
void glutInitWindowSize(int width, int height);
void glutInitWindowPosition(int x, int y);
int glutCreateWindow(const char* title);
void glutDisplayFunc(void (*callback)());
void glutReshapeFunc(void (*callback)(int width, int height));
void glutKeyboardFunc(void (*callback)(unsigned char key, int x, int y));
void glutTimerFunc(unsigned int ms, void (*callback)(int value), int value);
void glutPostRedisplay();
void glutSwapBuffers();
void glutMainLoop();
void glutMainLoopEvent();
int glutGet(unsigned int query);
void glutPositionWindow(int x, int y);
void glutReshapeWindow(int width, int height);
void glutFullScreen();
void glutSetCursor(int cursor);
void glutGameModeString(const char* mode);
int glutEnterGameMode();
int glutGameModeGet(unsigned int query);
}
