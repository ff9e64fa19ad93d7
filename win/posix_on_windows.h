// Force-included into every C++ source of the Windows build: the few POSIX names the demo's
// file code uses, as the Microsoft C runtime of MinGW-w64 provides them or close to it.
#pragma once

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// Every file the demo opens it reads as bytes; the runtime's default text mode would turn
// CR LF into LF and stop at the first 0x1A. O_CLOEXEC's nearest here is "not inherited".
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
// Opening never waits on Windows: it has no FIFOs in a folder to wait on.
#define O_NONBLOCK 0

// The runtime's read counts in unsigned int: one call reads at most INT_MAX bytes, a short
// read that every caller already loops on.
static inline ssize_t posix_read(int fd, void* buffer, size_t count)
{
    return _read(fd, buffer, count > INT_MAX ? INT_MAX : static_cast<unsigned int>(count));
}
#define read(fd, buffer, count) posix_read(fd, buffer, count)

// POSIX mkdir takes the new folder's permissions, which Windows has no use for.
#define mkdir(path, mode) _mkdir(path)

// mkstemps: the six X before the suffix_length-character suffix replaced until the name is
// new, the file created and opened for reading and writing.
static inline int mkstemps(char* path, int suffix_length)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    size_t length = std::strlen(path);
    if (suffix_length < 0 || length < static_cast<size_t>(suffix_length) + 6) {
        errno = EINVAL;
        return -1;
    }
    char* x = path + length - static_cast<size_t>(suffix_length) - 6;
    for (int attempt = 0; attempt < 1000; attempt++) {
        for (int i = 0; i < 6; i++) x[i] = letters[std::rand() % 36];
        int fd = _open(path, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// OpenGL 1.2's edge clamp: Windows' GL headers stop at 1.1, its drivers all take it.
#define GL_CLAMP_TO_EDGE 0x812F
