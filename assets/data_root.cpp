// Where the pictures and the music are read from: data/ in the current folder, as the demo
// always did, or else the data installed with the program, found from its own location.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "assets/assets.h"

// ---------------------------------------------------------------------------------------
// Data

std::string data_root; // written once by find_data_root; empty: the current folder

// ---------------------------------------------------------------------------------------
// Helpers

static bool is_folder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// folder + "/" + relative, with each leading "../" taking one folder off, so the message
// names /opt/tiva/share/tiva rather than /opt/tiva/bin/../share/tiva.
static std::string join_folder(std::string folder, std::string relative)
{
    while (relative.compare(0, 3, "../") == 0 || relative == "..") {
        size_t slash = folder.rfind('/');
        folder = slash == std::string::npos || slash == 0 ? "" : folder.substr(0, slash);
        relative = relative.size() > 3 ? relative.substr(3) : "";
    }
    return relative.empty() ? folder : folder + "/" + relative;
}

// The installed data's parent folder, ending in '/'; empty if the executable's path cannot
// be read. TIVA_BIN_TO_DATA comes from the build's install folders ("../share/tiva").
static std::string installed_data_root()
{
    std::string folder = program_folder();
    if (folder.empty()) return "";
    return join_folder(folder, TIVA_BIN_TO_DATA) + "/";
}

// ---------------------------------------------------------------------------------------
// Functions

bool find_data_root(const char* consequence)
{
    data_root.clear();
    if (is_folder("data")) return true;
    std::string installed = installed_data_root();
    if (!installed.empty() && is_folder(installed + "data")) {
        data_root = installed;
        return true;
    }
    std::fprintf(stderr, "%s%s%s\n", no_data_text().c_str(), consequence ? "; " : "",
                 consequence ? consequence : "");
    return false;
}

std::string data_folder_in_use()
{
    if (is_folder("data")) return native_path(current_folder() + "/data");
    std::string installed = installed_data_root();
    if (!installed.empty() && is_folder(installed + "data")) return native_path(installed + "data");
    return "";
}

std::string no_data_text()
{
    std::string installed = installed_data_root();
    return "No data found: neither " + native_path(current_folder() + "/data") +
           " (the current folder) nor " +
           native_path((installed.empty() ? "<program folder unknown>/" : installed) + "data") +
           " (installed with the program) exists";
}

std::string data_path(const char* relative)
{
    return native_path(data_root + relative);
}
