// Work run in a forked child process, its result sent back through a pipe.

#include "sound/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>

// ---------------------------------------------------------------------------------------
// Helpers

static int64_t monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void child_main(void (*work)(const void*, void*), const void* context, size_t size,
                       int out)
{
    unsigned char* result = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    if (!result) _exit(1);
    work(context, result);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = write(out, result + sent, size - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(1);
        sent += static_cast<size_t>(n);
    }
    _exit(0); // no atexit handler: those close the parent's audio device
}

// ---------------------------------------------------------------------------------------
// Functions

ChildOutcome run_in_child(void (*work)(const void* context, void* result), const void* context,
                          void* result, size_t result_size, int timeout_ms)
{
    int ends[2];
    if (pipe(ends) != 0) return CHILD_NO_FORK;
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return CHILD_NO_FORK;
    }
    if (child == 0) {
        close(ends[0]);
        child_main(work, context, result_size, ends[1]);
    }
    close(ends[1]);

    unsigned char* into = static_cast<unsigned char*>(result);
    size_t got = 0;
    bool timed_out = false;
    int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        int64_t left = deadline - monotonic_ms();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd watch = {ends[0], POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // the deadline is checked above
        // the result goes to a scratch byte once full, so a long write cannot overrun it
        unsigned char spare;
        ssize_t n = got < result_size ? read(ends[0], into + got, result_size - got)
                                      : read(ends[0], &spare, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the child closed its end: it ended, one way or another
        got += static_cast<size_t>(n);
    }
    close(ends[0]);
    if (timed_out) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out) return CHILD_TIMED_OUT;
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return clean && got == result_size ? CHILD_DONE : CHILD_FAILED;
}
