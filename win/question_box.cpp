// The question box on Windows: the system's own modal box, with the question icon.

#include <windows.h>

#include "shell/question_box.h"

int ask_yes_no(const char* text, const char* caption)
{
    // IDYES and IDNO are the numbers ANSWER_YES and ANSWER_NO already have; 0 if the box
    // could not be shown.
    int pressed = MessageBoxA(nullptr, text, caption, MB_YESNO | MB_ICONQUESTION);
    return pressed == IDYES || pressed == IDNO ? pressed : ANSWER_FAILED;
}
