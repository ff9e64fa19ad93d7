// Scenes: the timeline, the overlay flash and the eight scene recipes. A scene keeps no
// state; t is the music time in 16-beat blocks, read once per frame by the frame director.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------
// Timeline (timeline.cpp)

constexpr float SLOTS_FROM_BLOCK = 4.0f; // the intro before it, the seven slots from it
constexpr float END_FROM_BLOCK = 17.0f;  // the end scene from it on
constexpr int SCENE_INTRO = -1;          // drawn by scene_3
constexpr int SCENE_END = 7;             // drawn by scene_end

// Scene for music time t: SCENE_INTRO before SLOTS_FROM_BLOCK, scene_slot(t) (0-6) up to
// END_FROM_BLOCK, SCENE_END from there on.
int scene_for_time(float t);
// (17 trunc(2t) - 5 trunc(1.5t)) mod 7.
int scene_slot(float t);
// Runs the scene that scene_for_time chose; the frame stays in the back buffer.
void draw_scene(int scene, float t);

// ---------------------------------------------------------------------------------------
// Overlay flash (overlay.cpp)

// Lays one of the eight overlay pictures over the window; takes exactly one rand15 draw.
void overlay_flash(float t, uint32_t flags);

// ---------------------------------------------------------------------------------------
// Scene recipes (scenes.cpp)

void scene_0(float t);
void scene_1(float t);
void scene_2(float t);
void scene_3(float t); // also the intro, before SLOTS_FROM_BLOCK
void scene_4(float t);
void scene_5(float t);
void scene_6(float t);
void scene_end(float t); // from END_FROM_BLOCK on
