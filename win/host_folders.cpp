// The host's folders as the data root needs them, on Windows: the program's folder from the
// module's own file name, and paths turned into the backslashed form.

#include <windows.h>

#include <direct.h>

#include <string>

#include "assets/assets.h"

// ---------------------------------------------------------------------------------------
// Helpers

static std::string with_slashes(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// ---------------------------------------------------------------------------------------
// Functions

std::string program_folder()
{
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return ""; // failed, or cut short
    std::string exe = with_slashes(std::string(path, n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

std::string current_folder()
{
    char cwd[MAX_PATH * 4];
    std::string here = _getcwd(cwd, sizeof cwd) ? with_slashes(cwd) : ".";
    // "C:/" would give "C://data"
    return !here.empty() && here.back() == '/' ? here.substr(0, here.size() - 1) : here;
}

std::string native_path(const std::string& path)
{
    std::string native = path;
    for (char& c : native)
        if (c == '/') c = '\\';
    return native;
}
