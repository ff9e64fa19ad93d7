// The desktop side of bench_web_fill.py: milliseconds per frame of a plain fill on the
// system's GL (Mesa llvmpipe here), in the demo's window. Each frame clears, adds QUADS
// full-window quads of a 256x256 RGB texture (modulated by a grey, blended (GL_ONE, GL_ONE))
// and copies the 512x256 corner into an RGB texture COPIES times, as the blur does; then
// swaps and waits for the frame to be drawn.
//   DISPLAY=:N ./bench_fill SECONDS QUADS:COPIES...
// prints one line "QUADS COPIES MS_PER_FRAME" per case.

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scaffold.h"

static void draw_frame(int quads, int copies, GLuint picture, GLuint copy)
{
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < quads; i++) {
        glBindTexture(GL_TEXTURE_2D, picture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        if (i < copies) {
            glBindTexture(GL_TEXTURE_2D, copy);
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 512, 256, 0);
        }
    }
    glutSwapBuffers();
    glFinish();
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_fill SECONDS QUADS:COPIES...\n");
        return 2;
    }
    double seconds = std::atof(argv[1]);
    open_gl_window("bench_fill", 640, 480);
    std::vector<unsigned char> texels(256 * 256 * 3);
    unsigned seed = 1;
    for (unsigned char& t : texels) {
        seed = seed * 1103515245u + 12345u;
        t = static_cast<unsigned char>((seed >> 16) & 63);
    }
    GLuint textures[2];
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glViewport(0, 0, 640, 480);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.5f, 0.5f, 0.5f);
    for (int i = 2; i < argc; i++) {
        int quads = 0, copies = 0;
        if (std::sscanf(argv[i], "%d:%d", &quads, &copies) != 2) {
            std::fprintf(stderr, "not QUADS:COPIES: %s\n", argv[i]);
            return 2;
        }
        draw_frame(quads, copies, textures[0], textures[1]);
        int frames = 0;
        double start = wall_seconds();
        while (wall_seconds() - start < seconds) {
            draw_frame(quads, copies, textures[0], textures[1]);
            frames++;
        }
        std::printf("%d %d %.3f\n", quads, copies, (wall_seconds() - start) * 1000.0 / frames);
        std::fflush(stdout);
    }
    return 0;
}
