// Start-up and main loop: the display-mode question, the display (with the noise and the
// feedback texture made as the first frame needs them) and the keyboard and reshape callbacks.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/render.h"
#include "shell/question_box.h"
#include "shell/shell.h"

// ---------------------------------------------------------------------------------------
// Data

int display_answer_ahead = 0; // set by main from --window / --fullscreen

// ---------------------------------------------------------------------------------------
// Helpers

// Game mode needs a video-mode extension that many X servers lack (Xvfb never has it);
// without a window the next GLUT call would end the program, so fall back to a 640x480
// window made full screen. present_frame scales the frame when the screen is larger.
static void open_full_screen()
{
    glutGameModeString("640x480:32");
    if (glutEnterGameMode() != 0 && glutGameModeGet(GLUT_GAME_MODE_ACTIVE)) {
        glutSetCursor(GLUT_CURSOR_NONE);
        return;
    }
    glutInitWindowSize(SCREEN_WIDTH, SCREEN_HEIGHT);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("TIVA");
    // a window manager makes it full screen; without one the explicit size does
    glutPositionWindow(0, 0);
    glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    glutFullScreen();
    glutSetCursor(GLUT_CURSOR_NONE);
}

// ---------------------------------------------------------------------------------------
// Start-up

const char* flash_warning()
{
    return reduce_flashing ? "Flashing lights, softened by --reduce-flashing."
                           : "Warning: fast flashing lights. tiva --reduce-flashing softens them.";
}

void init_display()
{
    fill_noise_pixels();

    // the viewer is warned before the first frame, where they are looking
    int answer = display_answer_ahead;
    if (answer != 0) {
        std::fprintf(stderr, "tiva: %s\n", flash_warning());
    } else {
        std::string question = std::string("Fullscreen?\n\n") + flash_warning();
        answer = ask_yes_no(question.c_str(), "Displaymode");
    }

    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    if (answer == ANSWER_NO) {
        // at the screen's scale (960x720 at 150%): present_frame stretches the frame over it
        double scale = display_scale();
        glutInitWindowSize(static_cast<int>(SCREEN_WIDTH * scale + 0.5),
                           static_cast<int>(SCREEN_HEIGHT * scale + 0.5));
        glutInitWindowPosition(0, 0);
        glutCreateWindow("TIVA");
    } else {
        open_full_screen(); // Yes, or a box that could not be shown
    }

    create_feedback_texture();
}

// ---------------------------------------------------------------------------------------
// Callbacks

void on_key(unsigned char key, int, int)
{
    if (key == 27)
        exit(0);
}

void on_reshape(int, int)
{
}
