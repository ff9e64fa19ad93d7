// The music file read from disk within its limits: plain POSIX, no decoder, so the browser
// build reads its (in-memory) file system through the same checks.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sound/ogg_memory.h"

int open_data_file(const char* path, int64_t largest, int64_t* size, const char** why)
{
    *size = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0) close(fd);
        *why = "missing";
        return -1;
    }
    *size = static_cast<int64_t>(info.st_size);
    if (!S_ISREG(info.st_mode)) *why = "not a regular file";
    else if (*size > largest) *why = "too large";
    else return fd;
    close(fd);
    return -1;
}

bool read_file_bytes(const char* path, std::vector<unsigned char>* bytes)
{
    int64_t size = 0;
    const char* why = nullptr;
    int fd = open_data_file(path, LARGEST_DATA_FILE, &size, &why);
    if (fd < 0) return false;
    bytes->clear();
    bytes->reserve(static_cast<size_t>(size));
    unsigned char buffer[65536];
    ssize_t got;
    // a file that grows while it is read stops at the limit
    while ((got = read(fd, buffer, sizeof buffer)) > 0 &&
           bytes->size() + static_cast<size_t>(got) <= static_cast<size_t>(LARGEST_DATA_FILE))
        bytes->insert(bytes->end(), buffer, buffer + got);
    close(fd);
    return got == 0;
}
