// The soundtrack's float mix, before encoding: its grid, its sections and the function that
// renders it. make_music encodes the mix; the mix tests and measure_music measure it.
#pragma once

#include "scenes/scenes.h"
#include "sound/sound.h"
#include "tools/synth.h"

// The tempo (MUSIC_BPM) is the demo's own, from sound/sound.h.
constexpr double FRAMES_PER_STEP = SAMPLE_RATE * 60.0 / (MUSIC_BPM * 4.0);  // one 16th note
constexpr int STEPS_PER_BAR = 16;
constexpr int BARS_PER_BLOCK = 4;  // 16 beats
constexpr int SONG_BARS = 74;      // 18.5 blocks

// Section boundaries, in 16-beat blocks. The scenes are cut to the first drop and the outro:
// those two are the timeline's own (scenes/scenes.h).
constexpr int DROP_BLOCK = static_cast<int>(SLOTS_FROM_BLOCK);  // intro 0-4, then the first drop
constexpr int BREAKDOWN_BLOCK = 10;                             // breakdown 10-12
constexpr int DROP2_BLOCK = 12;                                 // second drop 12-17
constexpr int OUTRO_BLOCK = static_cast<int>(END_FROM_BLOCK);   // outro 17 to the end

// first frame of a sixteenth counted from the start of the song (frames are rounded once)
int frame_at(double step);

// The whole song, every call the same samples; takes a few seconds.
Bus mix_soundtrack();
