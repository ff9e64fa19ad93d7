// The demo's own command-line options; every other argument is GLUT's.

#include <cstring>

#include "assets/assets.h"
#include "shell/question_box.h"
#include "shell/shell.h"

// ---------------------------------------------------------------------------------------
// Functions

bool glut_option_with_value(const char* arg)
{
    // Whole-string matches only: "-display=:0" is not recognised here and counts as a single
    // argument without a separate value.
    return std::strcmp(arg, "-display") == 0 || std::strcmp(arg, "-geometry") == 0;
}

const char* demo_usage()
{
    // One string literal with static storage, so callers never free it. The options are listed by
    // hand: a branch added to read_command_line needs its line here too.
    return "usage: tiva [--window | --fullscreen] [GLUT options such as -display :0]\n"
           "       tiva --help | --version\n"
           "A real-time audiovisual demo: 640x480 OpenGL, full screen or a window, in time\n"
           "with its music. Escape ends it.\n"
           "Warning: fast flashing lights, which can harm photosensitive viewers;\n"
           "--reduce-flashing softens them.\n"
           "  --window       open a 640x480 window without asking \"Fullscreen?\"\n"
           "  --fullscreen   run full screen without asking\n"
           "  --reduce-flashing\n"
           "                 soften the flashing: at most three flashes in any second\n"
           "  -h, --help     print this text and exit\n"
           "  --version      print the version and exit\n"
           "  --             end of the options: every argument after it goes to GLUT\n"
           "Other options beginning with a single '-' go to GLUT unchanged; an unknown\n"
           "'--' option is an error.\n"
           "Exit status: 0 at Escape, at the end of the music and after --help or\n"
           "--version; 1 when the display cannot be opened or a picture is a damaged\n"
           "JPEG file; 2 for an unknown option.\n"
           "Data: data/ in the current folder if there is one, else the data installed\n"
           "with the program.\n";
}

std::string demo_data_line()
{
    std::string folder = data_folder_in_use();
    if (folder.empty())
        return "From here it would read: no data. " + no_data_text() + ".\n";
    return "From here it reads: " + folder + "\n";
}

// Compacts argv in place. With "tiva --window -display :0", --window is consumed at i = 1, then
// "-display" and ":0" move down to slots 1 and 2, leaving kept at 3. Since kept never passes i, no
// unread argument is overwritten.
CommandLine read_command_line(int* argc, char** argv)
{
    CommandLine line;
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        const char* arg = argv[i];
        // Tested before our own options, so in "-display --help" the second word is taken as the
        // value and no help is printed.
        if (glut_option_with_value(arg)) {
            argv[kept++] = argv[i];
            // A value option in last place has nothing after it and is passed on alone.
            if (i + 1 < *argc) argv[kept++] = argv[++i];
        } else if (std::strcmp(arg, "--") == 0) {
            while (++i < *argc) argv[kept++] = argv[i];
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            line.action = COMMAND_HELP;
            break;
        } else if (std::strcmp(arg, "--version") == 0) {
            line.action = COMMAND_VERSION;
            break;
        } else if (std::strcmp(arg, "--window") == 0) {
            line.display_answer = ANSWER_NO;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            line.display_answer = ANSWER_YES;
        } else if (std::strcmp(arg, "--reduce-flashing") == 0) {
            line.reduce_flashing = true;
        } else if (std::strncmp(arg, "--", 2) == 0) {
            line.action = COMMAND_BAD_OPTION;
            // Points at the caller's argv string, not a copy.
            line.bad_option = arg;
            break;
        } else {
            argv[kept++] = argv[i];
        }
    }
    // For the other actions argc stays as it was while argv may already be partly shifted, so the
    // caller must not hand them to glutInit.
    if (line.action == COMMAND_RUN) {
        *argc = kept;
        argv[kept] = nullptr;
    }
    return line;
}
