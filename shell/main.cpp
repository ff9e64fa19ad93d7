// The demo's entry: its own options, GLUT, the display, every asset, the callbacks, the
// music, the loop.

#include <GL/freeglut.h>

#include <cstdio>

#include "assets/assets.h"
#include "render/render.h"
#include "shell/leak_check.h"
#include "shell/shell.h"
#include "sound/sound.h"

int main(int argc, char** argv)
{
    open_message_lines();
    // --help and --version open nothing: no display, no sound, no data
    CommandLine line = read_command_line(&argc, argv);
    switch (line.action) {
    case COMMAND_HELP:
        std::fputs(demo_usage(), stdout);
        std::fputs(demo_data_line().c_str(), stdout);
        return 0;
    case COMMAND_VERSION:
        std::printf("tiva %s\n", TIVA_VERSION);
        return 0;
    case COMMAND_BAD_OPTION:
        std::fprintf(stderr, "tiva: unknown option '%s'\n%s", line.bad_option, demo_usage());
        return 2;
    case COMMAND_RUN:
        break;
    }
    display_answer_ahead = line.display_answer;
    reduce_flashing = line.reduce_flashing;
    if (!find_data_root("running with stand-in pictures, lit, and no music"))
        standin_light();

    glutInit(&argc, argv); // every argument that is not ours, unchanged
    init_display();
    check_leaks_at_exit();
    load_assets(); // needs the context; done before the music so the clock starts near 0

    glutDisplayFunc(display_frame);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_key);
    glutTimerFunc(MUSIC_END_WATCH_MS, watch_music_end, 0);

    start_music(data_path(MUSIC_PATH).c_str(), MUSIC_BPM); // the demo runs on, silent, if this fails

    glutMainLoop();
    stop_music();
    return 0;
}
