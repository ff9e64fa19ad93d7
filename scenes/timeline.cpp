// Timeline: which scene draws the frame at music time t, and the call that runs it.

#include "scenes/scenes.h"

// ---------------------------------------------------------------------------------------
// Scene choice

int scene_for_time(float t)
{
    if (t < SLOTS_FROM_BLOCK)
        return SCENE_INTRO;
    if (t < END_FROM_BLOCK)
        return scene_slot(t);
    return SCENE_END;
}

int scene_slot(float t)
{
    int dividend = 17 * static_cast<int>(2.0 * t) - 5 * static_cast<int>(1.5 * t);
    return dividend % 7; // t >= 0 keeps the dividend non-negative
}

// ---------------------------------------------------------------------------------------
// Scene call

void draw_scene(int scene, float t)
{
    switch (scene) {
    case SCENE_INTRO: scene_3(t); break; // the intro is scene_3's picture
    case 0: scene_0(t); break;
    case 1: scene_1(t); break;
    case 2: scene_2(t); break;
    case 3: scene_3(t); break;
    case 4: scene_4(t); break;
    case 5: scene_5(t); break;
    case 6: scene_6(t); break;
    case SCENE_END: scene_end(t); break;
    default: break; // scene_for_time gives no other number
    }
}
