// Demo shell: start-up, the display-mode question, the main-loop callbacks and the frame
// director. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------
// Command line (command_line.cpp)

enum CommandAction {
    COMMAND_RUN,        // start the demo
    COMMAND_HELP,       // --help or -h: print demo_usage, exit 0
    COMMAND_VERSION,    // --version: print the version, exit 0
    COMMAND_BAD_OPTION, // a '--' option that is not ours: exit 2
};

struct CommandLine {
    CommandAction action = COMMAND_RUN;
    int display_answer = 0;  // ANSWER_YES (--fullscreen), ANSWER_NO (--window), 0: ask
    bool reduce_flashing = false; // --reduce-flashing
    const char* bad_option = nullptr;
};

// Takes the demo's options out of argv, leaving every other argument, in order, for
// glutInit (argc updated, argv[argc] null) when the action is COMMAND_RUN. The first of
// --help, --version or an unknown '--' option decides the action; the last of --window
// and --fullscreen the answer. "--" ends the options: it is dropped and every argument
// after it is GLUT's, whatever it looks like.
CommandLine read_command_line(int* argc, char** argv);
// The text of tiva --help, without its last line, demo_data_line.
const char* demo_usage();
// The data folder the demo would read from the current folder, resolved, or the places
// it looked when neither has data; one line, ending in a newline.
std::string demo_data_line();
// True for the GLUT options that take a value (-display, -geometry): tiva and tiva-capture
// pass that value on unread, whatever it looks like.
bool glut_option_with_value(const char* arg);

// ---------------------------------------------------------------------------------------
// The platform's side of start-up (one file each: shell/ for the desktop and the page, win/
// for Windows)

// Sends the demo's lines where the viewer will see them (message_lines.cpp). A no-op where
// the program always has its standard streams; Windows gives a windowed program none unless
// its starter does. Called first thing in main.
void open_message_lines();
// The screen's scale, 1.0 at 100% (display_scale.cpp): the 640x480 window opens this many
// times larger, and present_frame stretches the frame over it, 4:3 kept. Never below 1.
double display_scale();

// ---------------------------------------------------------------------------------------
// Start-up and main loop (startup.cpp)

// Answer given ahead to the "Fullscreen?" question (ANSWER_YES or ANSWER_NO); 0 asks it.
// Written only by main, from the command line, before init_display.
extern int display_answer_ahead;

// The line under the "Fullscreen?" question, also printed on standard error when the
// question is answered ahead: the demo flashes, and how to soften it (or that it is).
const char* flash_warning();
// Noise, the "Fullscreen?" question (unless display_answer_ahead holds the answer), the
// 640x480 display and feedback_texture.
void init_display();
// Escape ends the program with status 0; every other key is ignored.
void on_key(unsigned char key, int x, int y);
// Does nothing: the viewport is set only by the render presets and the screen effects.
void on_reshape(int width, int height);

// ---------------------------------------------------------------------------------------
// Frame director (director.cpp)

// One frame up to the swap at music time t in blocks: scene choice, band levels, scene,
// flash limiter, stretch, error report. The live loop passes beat_time(), offline frames
// blocks_at_ms(ms).
void render_frame(double t);
// The display callback: clock, band levels, one scene, error report, swap, redisplay.
void display_frame();
// Timer callback, re-armed every MUSIC_END_WATCH_MS: ends the program with status 0 once
// the music has ended, even while no frame is drawn because the window is hidden.
constexpr unsigned int MUSIC_END_WATCH_MS = 50;
void watch_music_end(int);
// Prints the name of one pending GL error, if any, on standard output.
void report_gl_error();
