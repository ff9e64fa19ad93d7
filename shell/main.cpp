// The demo's entry: GLUT, the display, every asset, the callbacks, the music, the loop.

#include <GL/freeglut.h>

#include "assets/assets.h"
#include "shell/leak_check.h"
#include "shell/shell.h"
#include "sound/sound.h"

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    init_display();
    check_leaks_at_exit();
    load_assets(); // needs the context; done before the music so the clock starts near 0

    glutDisplayFunc(display_frame);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_key);
    glutTimerFunc(MUSIC_END_WATCH_MS, watch_music_end, 0);

    start_music(MUSIC_PATH, MUSIC_BPM); // the demo runs on, silent, if this fails

    glutMainLoop();
    stop_music();
    return 0;
}
