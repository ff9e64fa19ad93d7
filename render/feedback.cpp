// The feedback texture the screen effects copy the frame into, the noise it starts with,
// and the one pseudo-random sequence that the noise, the overlay and the scenes share.

#include <GL/gl.h>

#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Data

unsigned char noise_pixels[EFFECT_WIDTH * EFFECT_HEIGHT * 3]; // written once, at start-up
uint32_t feedback_texture;                                     // created at start-up, never deleted

static uint32_t rand15_state = 1; // nothing reseeds it

// ---------------------------------------------------------------------------------------
// Functions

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
