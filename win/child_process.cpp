// Windows has no fork: no work is ever contained in a child, and every caller does the work
// itself (CHILD_NO_FORK), as it would on a POSIX system out of processes.

#include "sound/child_process.h"

ChildOutcome run_in_child(void (*)(const void*, void*), const void*, void*, size_t, int)
{
    return CHILD_NO_FORK;
}
