// The demo's display and frame code run offline: start-up without the question box or the
// sound device, and frames drawn at chosen music times and read back from the back buffer.

#include <GL/freeglut.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "capture/offline.h"
#include "render/render.h"
#include "shell/leak_check.h"
#include "shell/shell.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Data

static std::vector<unsigned char> read_rows; // glReadPixels, bottom row first
static std::vector<unsigned char> frame_rgb; // top row first

// ---------------------------------------------------------------------------------------
// Helpers

static void open_window(const std::vector<std::string>& glut_args)
{
    std::vector<char*> argv;
    char name[] = "tiva-capture";
    argv.push_back(name);
    for (const std::string& arg : glut_args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    glutInit(&argc, argv.data());
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(CAPTURE_WIDTH, CAPTURE_HEIGHT);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("TIVA capture");
    glutDisplayFunc([] {}); // freeglut ends the process if a mapped window has none
    check_leaks_at_exit();
    for (int i = 0; i < 3; i++) glutMainLoopEvent(); // the window is mapped asynchronously
}

// ---------------------------------------------------------------------------------------
// Functions

void open_offline_display(const std::vector<std::string>& glut_args)
{
    open_window(glut_args);
    start_offline_frames();
}

void start_offline_frames()
{
    // the noise first, as the demo's start-up draws it, so the random sequence is at the
    // same place when the first frame draws
    fill_noise_pixels();
    create_feedback_texture();
    load_assets();
    set_music_tempo(MUSIC_BPM);
    read_rows.resize(static_cast<size_t>(CAPTURE_WIDTH) * CAPTURE_HEIGHT * 3);
    frame_rgb.resize(read_rows.size());
}

void draw_offline_frame(const DecodedMusic& music, int32_t ms, float* spectrum)
{
    hear_offline(music, ms, spectrum);
    render_frame(blocks_at_ms(ms));
}

const unsigned char* read_offline_frame()
{
    glReadBuffer(GL_BACK); // the front buffer reads black under llvmpipe
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, CAPTURE_WIDTH, CAPTURE_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, read_rows.data());
    size_t row = static_cast<size_t>(CAPTURE_WIDTH) * 3;
    for (int y = 0; y < CAPTURE_HEIGHT; y++)
        std::memcpy(&frame_rgb[static_cast<size_t>(y) * row],
                    &read_rows[static_cast<size_t>(CAPTURE_HEIGHT - 1 - y) * row], row);
    return frame_rgb.data();
}

void finish_offline_frame()
{
    glutSwapBuffers();
    glutMainLoopEvent(); // keep the window's events flowing
}
