// The few window-system calls the shell makes that a browser page does not have. The page
// itself asks the display question (its "Play" and "Full screen" buttons) and always starts
// the program with --window, so none of these is reached in a normal run; they keep the
// shell's code the same as the desktop's.

#include <GL/freeglut.h>

#include "shell/question_box.h"
#include "shell/shell.h"

// A page has no video modes to switch: game mode is never entered.
void glutGameModeString(const char*)
{
}

int glutEnterGameMode()
{
    return 0;
}

int glutGameModeGet(GLenum)
{
    return 0;
}

// The page has asked already; a window is the page's canvas.
int ask_yes_no(const char*, const char*)
{
    return ANSWER_NO;
}

// The page hands Escape to the program's own key handler through this: a key handler that
// GLUT calls from the browser's event would let the exit escape as an uncaught exception,
// while the page catches it here and shows its closing screen.
extern "C" void tiva_web_key(int key)
{
    on_key(static_cast<unsigned char>(key), 0, 0);
}
