// Scaffolding shared by the tests, the benchmarks and the probe programs: the GL window
// and the wall clock.
#pragma once

// Opens a double-buffered RGBA window with alpha and depth at (0, 0), as the demo's, makes
// its context current, pins the GL driver and lets the window settle so pixel reads are
// defined. Needs glutInit first.
void open_gl_window(const char* title, int width, int height);
// Keeps every loaded Mesa driver in memory until exit, so LeakSanitizer can name its leaks.
void pin_gl_driver();
// Seconds of a steady clock with an arbitrary origin.
double wall_seconds();
