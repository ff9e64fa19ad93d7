// The host's folders as the data root needs them, on a POSIX system (the Windows build has
// its own, win/host_folders.cpp).

#include <unistd.h>

#include <string>

#include "assets/assets.h"

std::string program_folder()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

std::string current_folder()
{
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
    return here == "/" ? "" : here;
}

std::string native_path(const std::string& path)
{
    return path;
}
