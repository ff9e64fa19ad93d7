// The question box on SDL2's message box (the X11 box draws no icon; information is the
// nearest to a question).

#include "shell/question_box.h"

#include <SDL2/SDL_messagebox.h>

int ask_yes_no(const char* text, const char* caption)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ANSWER_NO, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ANSWER_YES, "Yes"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = 2;
    box.buttons = buttons;

    int pressed = ANSWER_FAILED;
    if (SDL_ShowMessageBox(&box, &pressed) < 0)
        return ANSWER_FAILED;
    // closing the box by its window frame reports -1: no explicit answer
    return pressed == ANSWER_YES || pressed == ANSWER_NO ? pressed : ANSWER_FAILED;
}
