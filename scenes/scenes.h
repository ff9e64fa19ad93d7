// Scenes: the overlay flash and the eight scene recipes. A scene keeps no state; t is the
// music time in 16-beat blocks, read once per frame by the frame director.
#pragma once

#include <cstdint>

// Lays one of the eight overlay pictures over the window; takes exactly one rand15 draw.
void overlay_flash(float t, uint32_t flags);

void scene_0(float t);
void scene_1(float t);
void scene_2(float t);
void scene_3(float t); // also the intro, before t = 4
void scene_4(float t);
void scene_5(float t);
void scene_6(float t);
void scene_end(float t); // from t = 17 on
