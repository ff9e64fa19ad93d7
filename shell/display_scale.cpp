// The screen's scale, on the desktop and in the page: freeglut's X11 windows and the page's
// canvas are sized in the system's own units, which no one scales behind the program's back.

#include "shell/shell.h"

double display_scale()
{
    return 1.0;
}
