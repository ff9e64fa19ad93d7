// The screen's scale on Windows. The manifest makes the program aware of each screen's
// scale, so Windows neither shrinks what it reports nor stretches the window: the window
// opens at the scale of the screen it opens on, the primary one, as large as fits there.

#include <windows.h>

#include <algorithm>

#include "render/render.h"
#include "shell/shell.h"

// ---------------------------------------------------------------------------------------
// Helpers

// GetDpiForMonitor's type (shcore.dll, Windows 8.1 on); looked up when the program runs, so
// that it still starts on Windows 7, which has one scale for every screen.
typedef HRESULT(WINAPI* GetDpiForMonitorFunction)(HMONITOR, int, UINT*, UINT*);
constexpr int MDT_EFFECTIVE_DPI_TYPE = 0;

// The primary screen's dots per inch, 96 at 100%.
static UINT primary_screen_dpi()
{
    UINT dpi_x = 0, dpi_y = 0;
    HMODULE shcore = LoadLibraryA("shcore.dll");
    if (shcore) {
        // through void (*)(), the one function type every other converts to without a warning
        auto get_dpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
        HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (!get_dpi || get_dpi(primary, MDT_EFFECTIVE_DPI_TYPE, &dpi_x, &dpi_y) != S_OK)
            dpi_y = 0;
        FreeLibrary(shcore);
    }
    if (dpi_y == 0) { // the system's one scale
        HDC screen = GetDC(nullptr);
        dpi_y = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    return dpi_y;
}

// ---------------------------------------------------------------------------------------
// Functions

double display_scale()
{
    double scale = primary_screen_dpi() / 96.0;
    // the window with its frame inside the primary screen's work area (the task bar left out)
    RECT work, frame = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) &&
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0)) {
        double frame_w = (frame.right - frame.left) - SCREEN_WIDTH;
        double frame_h = (frame.bottom - frame.top) - SCREEN_HEIGHT;
        scale = std::min({scale, (work.right - work.left - frame_w) / SCREEN_WIDTH,
                          (work.bottom - work.top - frame_h) / SCREEN_HEIGHT});
    }
    return std::max(scale, 1.0);
}
