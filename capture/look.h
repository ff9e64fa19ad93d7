// The look of the whole demo measured on rendered frames: every frame drawn offline by the
// demo's own frame code at a fixed rate, its mean luminance, and how it is spread over the
// intro, the seven scenes and the end scene. The basis for the spectrum's scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/flash_rule.h"
#include "sound/offline_music.h"

// Parts of the demo: the intro (t < 4), scenes 0-6, the end scene (t >= 17).
constexpr int LOOK_PARTS = 9;
constexpr int LOOK_INTRO = 0;
constexpr int LOOK_END = 8;
constexpr double LOOK_SKIP_SECONDS = 1.0; // the first second is not counted
constexpr double LOOK_BLACK = 0.02;       // a frame below this mean luminance is near-black
constexpr double LOOK_WASHED = 0.85;      // a frame above this is washed out
constexpr int LOOK_SHEET_COLUMNS = 6;     // frames per part on the contact sheet

struct LookFrame {
    int32_t ms;       // music time the frame is drawn at
    int part;         // LOOK_INTRO, 1 + scene slot, or LOOK_END
    double luminance; // mean over the frame of 0.299 R + 0.587 G + 0.114 B, 0..1
    float levels[4];  // bass, low, mid and high level the frame was drawn with
    double relative = 0.0;  // mean relative luminance (linearised sRGB), 0..1
    bool mean_turn = false; // the frame's mean completed a flash transition at this frame
    bool area_turn = false; // FLASH_AREA of the screen or more did so the same way at this frame
};

struct LookPart {
    int frames;
    double median, p10, p90;
    double black_share;  // share of frames below LOOK_BLACK
    double washed_share; // share of frames above LOOK_WASHED
};

struct LookTable {
    LookPart whole;
    LookPart part[LOOK_PARTS];
};

// Flashes, after the rule in render/flash_rule.h, measured at FLASH_FPS frames a second.
constexpr int FLASH_FPS = 60; // the rate the flash table is measured at

struct FlashPart {
    int windows;            // one-second windows ending at the part's frames
    double worst_mean;      // most flashes of the frame mean in one of them
    double worst_area;      // most flashes of a quarter of the screen or more
    double over_mean_share; // share of the windows over FLASH_MAX flashes, frame mean
    double over_area_share; // likewise, area
};
struct FlashTable {
    FlashPart whole;
    FlashPart part[LOOK_PARTS];
};
// Flashes (half the transitions) in the second of music ending at frame i: frames drawn
// after ms - 1000 up to and including it. The first is for the mean, the second the area.
double flashes_in_second(const std::vector<LookFrame>& frames, size_t i, bool area);
// Every frame counted, the first second too: a flash there hurts as much.
FlashTable summarise_flashes(const std::vector<LookFrame>& frames);
std::string format_flashes(const FlashTable& table);
// Flashes in the second ending at every frame, the mean's and the area's, over time,
// with the FLASH_MAX line: packed RGB, LOOK_CHART_WIDTH x LOOK_CHART_HEIGHT.
std::vector<unsigned char> draw_flash_chart(const std::vector<LookFrame>& frames);

// Part of the demo a frame drawn at music time ms belongs to, at the tempo already set.
int look_part(int32_t ms);
// "intro", "scene_0" ... "scene_6", "scene_end".
const char* look_part_name(int part);

// Draws the whole demo at fps frames per second through the demo's frame code, in the
// current GL context after start_offline_frames, and measures every frame. With a
// non-null sheet, also keeps LOOK_SHEET_COLUMNS frames per part, evenly spaced over the
// part's frames, as 160x120 thumbnails: one row per part, packed RGB, top row first.
std::vector<LookFrame> render_look(const DecodedMusic& music, int fps,
                                   std::vector<unsigned char>* sheet);
// Per part and whole, frames of the first LOOK_SKIP_SECONDS not counted.
LookTable summarise_look(const std::vector<LookFrame>& frames);
// The table as Markdown rows.
std::string format_look(const LookTable& table);
// One line per frame: ms, part, luminance and the four levels, comma-separated.
std::string format_look_frames(const std::vector<LookFrame>& frames);
// The luminance of every frame over time, coloured by part, with the near-black and
// washed-out lines: packed RGB of LOOK_CHART_WIDTH x LOOK_CHART_HEIGHT, top row first.
constexpr int LOOK_CHART_WIDTH = 1040;
constexpr int LOOK_CHART_HEIGHT = 300;
std::vector<unsigned char> draw_look_chart(const std::vector<LookFrame>& frames);
