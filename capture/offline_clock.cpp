// Frame times of the offline capture: which music time each frame is drawn at.

#include <cmath>

#include "capture/offline.h"

// ---------------------------------------------------------------------------------------
// Functions

int32_t frame_ms(int64_t n, int fps)
{
    return static_cast<int32_t>(n * 1000 / fps);
}

int64_t frames_in_music(const DecodedMusic& music, int fps)
{
    return (music.frames * fps + music.audio.rate - 1) / music.audio.rate;
}

int64_t first_frame_at(double seconds, int fps)
{
    return static_cast<int64_t>(std::ceil(seconds * fps - 1e-6));
}

int64_t frame_on_screen(double seconds, int fps)
{
    return static_cast<int64_t>(std::floor(seconds * fps + 1e-6));
}
