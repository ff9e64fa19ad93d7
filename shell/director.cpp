// Frame director: every frame reads the music clock once, refreshes the band levels,
// draws the one scene that the clock selects, reports a GL error, swaps, and tells the
// sound layer how long the frame took to show.

#include <GL/freeglut.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "render/render.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "sound/fsound.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Frame

void render_frame(double t)
{
    float blocks = static_cast<float>(t); // the scenes' own precision
    int scene = scene_for_time(blocks);
    update_band_levels();
    draw_scene(scene, blocks);
    limit_flashes(ms_at_blocks(t));
    present_frame();
#ifdef TIVA_WEB
    // In a page glGetError waits until the GPU process has drawn everything sent so far,
    // which keeps the page from preparing the next frame meanwhile: ask every 64 frames.
    static uint32_t frames_unchecked = 0;
    if (++frames_unchecked % 64 == 0)
        report_gl_error();
#else
    report_gl_error();
#endif
}

void display_frame()
{
    // The sound layer only raises a flag when the music has been heard to its end: ending
    // the process here, between frames, is clean where exit from its thread is not.
    if (music_has_ended())
        exit(0);

    // one clock reading serves the whole frame; the sound layer is told how long the frame
    // took from it to the screen, and reads the clock that far ahead for the frames to come
    using Clock = std::chrono::steady_clock;
    Clock::time_point read_at = Clock::now();
    render_frame(beat_time());
    glutSwapBuffers();
    fsound_frame_shown(std::chrono::duration<double, std::milli>(Clock::now() - read_at).count());
    glutPostRedisplay();
}

// GLUT calls no display callback for an unmapped (iconified, hidden) window, but its timers
// still run there, between frames like the display callback.
void watch_music_end(int)
{
    if (music_has_ended())
        exit(0);
    glutTimerFunc(MUSIC_END_WATCH_MS, watch_music_end, 0);
}

void report_gl_error()
{
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    const char* name = "UNKNOWN GL_ERROR";
    switch (code) {
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
    case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    default: break;
    }
    printf("\n%s\n", name);
}
