// Where the demo's lines go, on the desktop and in the page: the standard streams the
// program was started with, as they are.

#include "shell/shell.h"

void open_message_lines()
{
}
