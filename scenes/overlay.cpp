// Overlay flash: one of the eight overlay pictures over the whole window, chosen by the
// music time, swung and zoomed by low_level, tinted by high_level, now and then tilted.

#include <cmath>

#include "assets/assets.h"
#include "render/render.h"
#include "scenes/scenes.h"
#include "sound/sound.h"

// Takes exactly one rand15 draw, whatever the inputs, so the shared sequence stays in step.
void overlay_flash(float t, uint32_t flags)
{
    double time = static_cast<double>(t); // never negative, so truncation is the floor
    int32_t a = 17 * static_cast<int32_t>(1.742 * time);
    int32_t b = 13 * static_cast<int32_t>(2.142 * time);

    double u = static_cast<double>(rand15()) / 32768.0;
    // 0..327 tilts one way (328 values), 32441..32767 the other (327 values)
    double tilt = 0.0;
    if (u < 0.01)
        tilt = 1.0;
    else if (u > 0.99)
        tilt = -1.0;

    // at low_level 3 the zoom is 1 and the swing 0; either side it swings by |zoom - 1|
    double zoom = (static_cast<double>(low_level) + 1.0) * 0.25;
    double swing = zoom - 1.0;
    double grey = std::pow(0.3 * static_cast<double>(high_level), 3.0);

    int32_t index = static_cast<int32_t>(static_cast<double>(b) + 2.5 * time) & 7;
    draw_fullscreen_quad(overlay_textures[index],
                         static_cast<float>(swing * std::sin(static_cast<double>(b) + 0.52 * time)),
                         static_cast<float>(swing * std::sin(static_cast<double>(a) + 0.97 * time)),
                         static_cast<float>(zoom), static_cast<float>(10.0 * tilt),
                         static_cast<float>(grey), flags);
}
