// Start-up and main loop: the random sequence, the display-mode question, the display,
// the feedback texture and the keyboard and reshape callbacks.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/render.h"
#include "shell/question_box.h"
#include "shell/shell.h"

// ---------------------------------------------------------------------------------------
// Data

unsigned char noise_pixels[512 * 256 * 3]; // written once by init_display
uint32_t feedback_texture;                 // created by init_display, never deleted
int display_answer_ahead = 0;              // set by main from --window / --fullscreen

static uint32_t rand15_state = 1; // nothing reseeds it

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

int rand15()
{
    rand15_state = rand15_state * 214013u + 2531011u;
    return static_cast<int>((rand15_state >> 16) & 0x7fff);
}

void fill_noise_pixels()
{
    for (unsigned char& byte : noise_pixels)
        byte = static_cast<unsigned char>(rand15() & 0xff);
}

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
        glutInitWindowSize(SCREEN_WIDTH, SCREEN_HEIGHT);
        glutInitWindowPosition(0, 0);
        glutCreateWindow("TIVA");
    } else {
        open_full_screen(); // Yes, or a box that could not be shown
    }

    create_feedback_texture();
}

// No texture parameter or environment is set here: the effects set their own at every use.
void create_feedback_texture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    feedback_texture = name;
    glBindTexture(GL_TEXTURE_2D, feedback_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows of 512 RGB pixels are packed anyway
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, EFFECT_WIDTH, EFFECT_HEIGHT, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, noise_pixels);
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
