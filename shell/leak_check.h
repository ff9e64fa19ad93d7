// Under LeakSanitizer, checks for leaks while the GL driver is still loaded: the driver is
// unloaded on the way out, after which leaks inside it can no longer be traced to it and
// suppressed as the system's. Does nothing in a normal build.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#include <cstdlib>

inline void check_leaks_now()
{
    __lsan_do_leak_check();
}

// Registered after the GL context exists, so it runs before the driver's own clean-up.
inline void check_leaks_at_exit()
{
    atexit(check_leaks_now);
}
#else
inline void check_leaks_now() {}
inline void check_leaks_at_exit() {}
#endif
