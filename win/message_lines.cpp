// Where the demo's lines go on Windows. tiva.exe is a windowed program (no console window
// opens with it), so Windows hands it standard streams only when its starter gives some (a
// redirection, a pipe). Each stream it was not given goes to the console it was started
// from (cmd, PowerShell), or, started without one (from Explorer), to the log file
// %LOCALAPPDATA%\TIVA\tiva.log, written anew at each start. A line that ends the demo
// (exit status 1: a damaged picture, a display that cannot be opened) that went only to
// that file is also shown in a message box, with the same text.
// Only tiva.exe links this file, with -Wl,--wrap=exit (win/win.cmake): every exit, the
// program's, freeglut's and the JPEG library's, passes through __wrap_exit below.

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/shell.h"

// ---------------------------------------------------------------------------------------
// Data

static bool errors_to_log = false; // standard error goes to the log file, which no one watches
static std::string log_path;       // %LOCALAPPDATA%\TIVA\tiva.log, once opened

extern "C" [[noreturn]] void __real_exit(int status);

// ---------------------------------------------------------------------------------------
// Helpers

// True for a stream the starter handed over: a file, a pipe or a console.
static bool handed(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The folder for the log: the user's local application data (TEMP where that is not set).
static std::string log_folder()
{
    const char* base = std::getenv("LOCALAPPDATA");
    if (!base || !*base) base = std::getenv("TEMP");
    if (!base || !*base) return "";
    std::string folder = std::string(base) + "\\TIVA";
    CreateDirectoryA(folder.c_str(), nullptr); // fails harmlessly when it exists
    return folder;
}

// The last line of the log with text, without its line end.
static std::string last_logged_line()
{
    std::string text;
    if (FILE* file = std::fopen(log_path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

// Points stream (stdout or stderr, the runtime's descriptor number) at the open descriptor
// fd, unbuffered. A windowed program's runtime may mark such a stream as having no file at
// all, and freopen then refuses it (Wine's does): the stream gets its descriptor by hand.
static void point_stream(FILE* stream, int number, int fd)
{
    _dup2(fd, number);
    stream->_file = number;
    std::setvbuf(stream, nullptr, _IONBF, 0);
}

// ---------------------------------------------------------------------------------------
// Functions

void open_message_lines()
{
    bool out_handed = handed(STD_OUTPUT_HANDLE);
    bool err_handed = handed(STD_ERROR_HANDLE);
    if (out_handed && err_handed) return;
    int fd = -1;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        fd = _open("CONOUT$", _O_WRONLY | _O_TEXT);
    } else {
        std::string folder = log_folder();
        if (folder.empty()) return;
        log_path = folder + "\\tiva.log";
        // text mode: CR LF line ends, for Notepad
        fd = _open(log_path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT,
                   _S_IREAD | _S_IWRITE);
        errors_to_log = fd >= 0 && !err_handed;
    }
    if (fd < 0) return;
    // both streams through the one file position: their lines in the order written
    if (!out_handed) point_stream(stdout, 1, fd);
    if (!err_handed) point_stream(stderr, 2, fd);
    if (fd != 1 && fd != 2) _close(fd); // the runtime may give one of the two free numbers
}

// Every exit of tiva.exe: a fatal line only the log holds is shown before the program ends.
extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (status == 1 && errors_to_log) {
        std::string line = last_logged_line();
        if (!line.empty())
            MessageBoxA(nullptr, line.c_str(), "TIVA",
                        MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    }
    __real_exit(status);
}
