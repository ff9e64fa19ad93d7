// Preloaded (LD_PRELOAD) into the demo by the end-to-end scripts that wait on its music or
// its window: a buffer swap returns no sooner than a tenth of a second after the last
// one, as if the display swapped 10 times a second. Xvfb has no vertical blank, so the demo
// would draw frames nobody looks at as fast as the cores allow (its intro alone keeps both
// busy) and take them from the tests running beside it. Those scripts check how the demo
// starts and ends, its keys and its window, which no frame rate changes: its clock is the
// music's, and its frames are judged by the tests that draw them offline.
// With TIVA_SWAP_COUNT naming a file, the count of swaps so far is kept in it as text: a
// script tells a demo that goes on drawing from one that hangs by that count growing.

#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr long SWAP_PERIOD_NS = 1000000000L / 10;

using SwapFunc = void (*)(Display*, GLXDrawable);

timespec next_swap; // the earliest moment the next swap may return

void add_ns(timespec* t, long ns)
{
    t->tv_nsec += ns;
    while (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        t->tv_sec++;
    }
}

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Writes the count of swaps to the file TIVA_SWAP_COUNT names, if any; the file is opened
// on the first swap.
void count_swap()
{
    static int fd = -2;
    static unsigned long swaps = 0;
    if (fd == -2) {
        const char* path = std::getenv("TIVA_SWAP_COUNT");
        fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (fd < 0) return;
    swaps++;
    char text[32];
    int length = std::snprintf(text, sizeof text, "%lu\n", swaps);
    // the count only grows, so the new text is never shorter than the old
    if (length > 0 && pwrite(fd, text, static_cast<size_t>(length), 0) < 0) fd = -1;
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static SwapFunc real_swap = reinterpret_cast<SwapFunc>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real_swap) real_swap(display, drawable);
    count_swap();

    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (earlier(now, next_swap))
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_swap, nullptr);
    else
        next_swap = now; // a slow frame: the next period starts now, with no catching up
    add_ns(&next_swap, SWAP_PERIOD_NS);
}
