// The GLUT calls the program makes, on SDL2 with an OpenGL ES 2.0 context: the native
// window of the layer build (a browser has Emscripten's GLUT instead). One window.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/gl11/glut11.h"

// ---------------------------------------------------------------------------------------
// Data

struct Timer {
    uint64_t due_ms;
    void (*callback)(int);
    int value;
};

static const char* program_name = "tiva";
static unsigned int display_mode = GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH;
static int initial_width = 300, initial_height = 300; // freeglut's defaults
static int initial_x = 0, initial_y = 0;
static uint64_t start_ms = 0;
static SDL_Window* window = nullptr;
static SDL_GLContext context = nullptr;
static void (*display_callback)() = nullptr;
static void (*reshape_callback)(int, int) = nullptr;
static void (*keyboard_callback)(unsigned char, int, int) = nullptr;
static std::vector<Timer> timers;
static bool redisplay = false;

// ---------------------------------------------------------------------------------------
// Helpers

// Takes "-display NAME" (and GLUT's other X options, which mean nothing here) out of argv.
static void take_glut_options(int* argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        const char* a = argv[i];
        bool with_value = std::strcmp(a, "-display") == 0 || std::strcmp(a, "-geometry") == 0;
        bool alone = std::strcmp(a, "-sync") == 0 || std::strcmp(a, "-direct") == 0 ||
                     std::strcmp(a, "-indirect") == 0 || std::strcmp(a, "-iconic") == 0 ||
                     std::strcmp(a, "-gldebug") == 0;
        if (with_value && i + 1 < *argc) {
            if (std::strcmp(a, "-display") == 0) setenv("DISPLAY", argv[i + 1], 1);
            i++;
            continue;
        }
        if (alone) continue;
        argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
}

static void run_due_timers()
{
    uint64_t now = SDL_GetTicks64();
    // a callback may add timers: take the due ones out first
    std::vector<Timer> due;
    for (size_t i = 0; i < timers.size();) {
        if (timers[i].due_ms <= now) {
            due.push_back(timers[i]);
            timers.erase(timers.begin() + static_cast<long>(i));
        } else {
            i++;
        }
    }
    for (const Timer& t : due) t.callback(t.value);
}

// ---------------------------------------------------------------------------------------
// GLUT

void glutInit(int* argc, char** argv)
{
    if (argv && argv[0]) program_name = argv[0];
    take_glut_options(argc, argv);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: failed to open display '%s'\n", program_name,
                     display ? display : "");
        std::exit(1);
    }
    start_ms = SDL_GetTicks64();
}

void glutInitDisplayMode(unsigned int mode)
{
    display_mode = mode;
}

void glutInitWindowSize(int width, int height)
{
    initial_width = width;
    initial_height = height;
}

void glutInitWindowPosition(int x, int y)
{
    initial_x = x;
    initial_y = y;
}

int glutCreateWindow(const char* title)
{
    if (window != nullptr) return 1; // one window: the program never makes a second
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, (display_mode & GLUT_ALPHA) ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, (display_mode & GLUT_DEPTH) ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (display_mode & GLUT_DOUBLE) ? 1 : 0);
    window = SDL_CreateWindow(title, initial_x, initial_y, initial_width, initial_height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "%s: cannot open an OpenGL ES 2.0 window: %s\n", program_name,
                     SDL_GetError());
        std::exit(1);
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::fprintf(stderr, "%s: cannot make an OpenGL ES 2.0 context: %s\n", program_name,
                     SDL_GetError());
        std::exit(1);
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0); // as freeglut: no wait for the display's refresh
    redisplay = true;          // the first expose draws, as under freeglut
    return 1;
}

void glutDisplayFunc(void (*callback)())
{
    display_callback = callback;
}

void glutReshapeFunc(void (*callback)(int, int))
{
    reshape_callback = callback;
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    keyboard_callback = callback;
}

void glutTimerFunc(unsigned int ms, void (*callback)(int), int value)
{
    timers.push_back({SDL_GetTicks64() + ms, callback, value});
}

void glutPostRedisplay()
{
    redisplay = true;
}

// The back buffer keeps its pixels after the swap (Mesa copies it out under X11), which
// the scene that draws over the last frame relies on.
void glutSwapBuffers()
{
    if (window) SDL_GL_SwapWindow(window);
}

void glutMainLoopEvent()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) std::exit(0); // closing the window ends the program, as freeglut
        if (e.type == SDL_KEYDOWN && keyboard_callback) {
            SDL_Keycode key = e.key.keysym.sym;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            if (key == SDLK_KP_ENTER) key = SDLK_RETURN;
            if (key > 0 && key < 128) keyboard_callback(static_cast<unsigned char>(key), x, y);
        }
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && reshape_callback)
                reshape_callback(e.window.data1, e.window.data2);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) redisplay = true;
        }
    }
    run_due_timers();
    if (redisplay && display_callback && window) {
        redisplay = false;
        display_callback();
    }
}

void glutMainLoop()
{
    for (;;) {
        glutMainLoopEvent();
        if (!redisplay) SDL_Delay(1); // nothing to draw: wait for events and timers
    }
}

int glutGet(unsigned int query)
{
    int w = 0, h = 0;
    switch (query) {
    case GLUT_WINDOW_WIDTH:
    case GLUT_WINDOW_HEIGHT:
        if (window) SDL_GL_GetDrawableSize(window, &w, &h);
        return query == GLUT_WINDOW_WIDTH ? w : h;
    case GLUT_SCREEN_WIDTH:
    case GLUT_SCREEN_HEIGHT: {
        SDL_Rect r = {0, 0, 0, 0};
        SDL_GetDisplayBounds(0, &r);
        return query == GLUT_SCREEN_WIDTH ? r.w : r.h;
    }
    case GLUT_ELAPSED_TIME: return static_cast<int>(SDL_GetTicks64() - start_ms);
    default: return 0;
    }
}

void glutPositionWindow(int x, int y)
{
    if (window) SDL_SetWindowPosition(window, x, y);
}

void glutReshapeWindow(int width, int height)
{
    if (window) SDL_SetWindowSize(window, width, height);
}

void glutFullScreen()
{
    if (window) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void glutSetCursor(int cursor)
{
    SDL_ShowCursor(cursor == GLUT_CURSOR_NONE ? SDL_DISABLE : SDL_ENABLE);
}

void glutGameModeString(const char*)
{
}

// Never a video-mode change: the caller falls back to a window made full screen.
int glutEnterGameMode()
{
    return 0;
}

int glutGameModeGet(unsigned int)
{
    return 0;
}
