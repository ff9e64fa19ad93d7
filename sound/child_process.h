// Work run in a forked child process: a library that crashes or hangs on crafted input
// (a decoder on a damaged header, an audio backend on an odd server) then ends only the
// child, and the caller carries on with what it learnt.
#pragma once

#include <cstddef>

enum ChildOutcome {
    CHILD_DONE,      // the work ran to its end and its whole result came back
    CHILD_FAILED,    // the child died (a signal, a sanitizer report) or sent a short result
    CHILD_TIMED_OUT, // still running after timeout_ms: killed
    CHILD_NO_FORK,   // no child could be made; the caller may do the work itself
};

// Runs work(context, result) in a child, which hands back result_size bytes of result to
// the caller's result. The child shares nothing after the fork: whatever work changes in
// memory stays in the child, and it ends with _exit, running no exit handler of ours.
ChildOutcome run_in_child(void (*work)(const void* context, void* result), const void* context,
                          void* result, size_t result_size, int timeout_ms);
