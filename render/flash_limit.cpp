// Flash limiter: the finished frame is blended toward the frame shown before it, in linear
// light, just enough that neither its mean nor a large share of its pixels completes more
// than three flashes in any second. Works on the picture, not on the scenes, and counts in
// music time, so it holds at whatever rate the frames come.

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Data

// The rule for photosensitive viewers counts a transition when relative luminance moves 0.1
// from its last extreme with the darker state below 0.8, for the frame's mean or for a
// quarter of the screen, and allows three flashes (six transitions) per second. The limiter
// counts the frames it shows by exactly that rule, and holds a frame short of a transition
// by margins, so 8-bit rounding of the blend cannot complete one.
constexpr float LIMIT_STEP = 0.1f;
constexpr float LIMIT_DARK = 0.8f;
constexpr double LIMIT_AREA = 0.25;       // share of the pixels
constexpr float HOLD_MARGIN = 0.01f;      // of relative luminance, when holding short
constexpr double HOLD_AREA = 0.23;        // share of the pixels allowed to turn when holding
constexpr int LIMIT_TRANSITIONS = 6;      // per LIMIT_WINDOW_MS
constexpr int32_t LIMIT_WINDOW_MS = 1000;
constexpr float LIMIT_BACK_OFF = 0.98f;   // of the blend at which a transition would complete

constexpr size_t LIMIT_PIXELS = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
constexpr int LINEAR_STEPS = 65535; // resolution of the linear-light to sRGB code table

bool reduce_flashing = false;

// One luminance followed from extreme to extreme, as the measure follows it.
struct FlashFollow {
    float low = 2.0f, high = -1.0f;
    int direction = 0; // +1 after a rise, -1 after a fall, 0 before the first
};

static std::vector<unsigned char> shown_rgb; // the frame shown last, bottom row first
static std::vector<unsigned char> drawn_rgb; // the frame the scene just drew
static std::vector<unsigned char> shown_top_first; // shown_rgb, top row first, for upload
static Texture shown_texture;                // holds the blended frame while it is drawn
static std::vector<float> shown_y, drawn_y;  // relative luminance per pixel
static std::vector<FlashFollow> pixel_follow;
static FlashFollow mean_follow;
static std::deque<int32_t> mean_turns, area_turns; // ms of the transitions of the last second
static std::vector<float> rise_at, fall_at;         // blend at which a pixel would turn
static int32_t last_ms = -1;
static float linear_of[256];
static unsigned char code_of[LINEAR_STEPS + 1];

// ---------------------------------------------------------------------------------------
// Helpers

static void make_tables()
{
    for (int c = 0; c < 256; c++) {
        double v = c / 255.0;
        linear_of[c] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= LINEAR_STEPS; i++) {
        double l = static_cast<double>(i) / LINEAR_STEPS;
        double v = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
        code_of[i] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
}

static float relative_luminance(const unsigned char* p)
{
    return 0.2126f * linear_of[p[0]] + 0.7152f * linear_of[p[1]] + 0.0722f * linear_of[p[2]];
}

// +1 or -1 when y completes a transition, 0 otherwise; updates the extremes.
static int follow(FlashFollow* s, float y)
{
    if (s->direction >= 0 && y > s->high) s->high = y;
    if (s->direction <= 0 && y < s->low) s->low = y;
    if (s->direction >= 0 && s->high - y >= LIMIT_STEP && y < LIMIT_DARK) {
        s->direction = -1;
        s->low = y;
        return -1;
    }
    if (s->direction <= 0 && y - s->low >= LIMIT_STEP && s->low < LIMIT_DARK) {
        s->direction = 1;
        s->high = y;
        return 1;
    }
    return 0;
}

// The blend (0..1 from `from` toward `to`) at which follow would come within HOLD_MARGIN
// of a transition, or 2 when it would not within the step; *rising tells which way.
static float turn_blend(const FlashFollow& s, float from, float to, bool* rising)
{
    *rising = to > from;
    if (to < from && s.direction >= 0) {
        float bound = std::min(std::max(s.high, from) - LIMIT_STEP, LIMIT_DARK) + HOLD_MARGIN;
        if (to <= bound) return from <= bound ? 0.0f : (from - bound) / (from - to);
    }
    if (to > from && s.direction <= 0 && std::min(s.low, from) < LIMIT_DARK + HOLD_MARGIN) {
        float bound = std::min(s.low, from) + LIMIT_STEP - HOLD_MARGIN;
        if (to >= bound) return from >= bound ? 0.0f : (bound - from) / (to - from);
    }
    return 2.0f;
}

static int turns_in_window(std::deque<int32_t>* turns, int32_t ms)
{
    while (!turns->empty() && turns->front() <= ms - LIMIT_WINDOW_MS) turns->pop_front();
    return static_cast<int>(turns->size());
}

// The highest blend at which fewer than LIMIT_AREA of the pixels turn the same way.
static float area_blend_limit(std::vector<float>* at)
{
    size_t allowed = static_cast<size_t>(HOLD_AREA * LIMIT_PIXELS);
    if (at->size() <= allowed) return 1.0f;
    std::nth_element(at->begin(), at->begin() + static_cast<long>(allowed), at->end());
    return (*at)[allowed] * LIMIT_BACK_OFF;
}

// The blended frame goes back on screen as a texture drawn over the whole window, nearest
// texels one to one, so its bytes stay as computed; this draws through the same calls as
// every other picture (glDrawPixels is not among them).
static void draw_shown_frame()
{
    if (shown_texture.name == 0) {
        glGenTextures(1, &shown_texture.name);
        shown_texture.scale = Vec4f{1.0f, 1.0f, 1.0f, 0.0f};
        shown_texture.width = SCREEN_WIDTH;
        shown_texture.height = SCREEN_HEIGHT;
        shown_texture.flags = TEX_NEAREST | TEX_CLAMP;
    }
    // the quad draws texture row 0 at the top; the frame was read bottom row first
    const size_t row = static_cast<size_t>(SCREEN_WIDTH) * 3;
    shown_top_first.resize(shown_rgb.size());
    for (size_t y = 0; y < static_cast<size_t>(SCREEN_HEIGHT); y++)
        std::copy_n(&shown_rgb[(SCREEN_HEIGHT - 1 - y) * row], row, &shown_top_first[y * row]);
    bind_texture(&shown_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, SCREEN_WIDTH, SCREEN_HEIGHT, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, shown_top_first.data());
    draw_fullscreen_quad(&shown_texture, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, VIEW_FULL);
}

// ---------------------------------------------------------------------------------------
// Functions

void reset_flash_limit()
{
    shown_rgb.clear();
    pixel_follow.assign(LIMIT_PIXELS, FlashFollow());
    mean_follow = FlashFollow();
    mean_turns.clear();
    area_turns.clear();
    last_ms = -1;
}

void limit_flashes(int32_t ms)
{
    if (!reduce_flashing) return;
    if (linear_of[255] == 0.0f) make_tables();
    if (ms < last_ms || pixel_follow.size() != LIMIT_PIXELS) reset_flash_limit(); // a new run
    last_ms = ms;

    drawn_rgb.resize(LIMIT_PIXELS * 3);
    // the frame's rows are read and written packed; the caller's alignments are put back
    GLint pack_alignment = 4, unpack_alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK); // the front buffer reads black under llvmpipe
    glReadPixels(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, drawn_rgb.data());

    drawn_y.resize(LIMIT_PIXELS);
    double drawn_mean = 0.0;
    for (size_t i = 0; i < LIMIT_PIXELS; i++) {
        drawn_y[i] = relative_luminance(&drawn_rgb[3 * i]);
        drawn_mean += drawn_y[i];
    }
    drawn_mean /= static_cast<double>(LIMIT_PIXELS);
    bool first = shown_rgb.empty();
    if (first) shown_y = drawn_y;
    double shown_mean = 0.0;
    for (float y : shown_y) shown_mean += y;
    shown_mean /= static_cast<double>(LIMIT_PIXELS);

    // how far toward the drawn frame the shown one may go: all the way while the last
    // second still has room for a transition, else short of the next one
    float blend = 1.0f;
    bool rising = false;
    if (!first && turns_in_window(&mean_turns, ms) >= LIMIT_TRANSITIONS) {
        float at = turn_blend(mean_follow, static_cast<float>(shown_mean), static_cast<float>(drawn_mean), &rising);
        if (at <= 1.0f) blend = std::min(blend, at * LIMIT_BACK_OFF);
    }
    if (!first && turns_in_window(&area_turns, ms) >= LIMIT_TRANSITIONS) {
        rise_at.clear();
        fall_at.clear();
        for (size_t i = 0; i < LIMIT_PIXELS; i++) {
            float at = turn_blend(pixel_follow[i], shown_y[i], drawn_y[i], &rising);
            if (at <= 1.0f) (rising ? rise_at : fall_at).push_back(at);
        }
        blend = std::min({blend, area_blend_limit(&rise_at), area_blend_limit(&fall_at)});
    }

    if (blend >= 1.0f) {
        shown_rgb.swap(drawn_rgb);
        shown_y.swap(drawn_y);
    } else {
        for (size_t i = 0; i < LIMIT_PIXELS * 3; i++) {
            float from = linear_of[shown_rgb[i]];
            float l = from + blend * (linear_of[drawn_rgb[i]] - from);
            shown_rgb[i] = code_of[static_cast<int>(l * LINEAR_STEPS + 0.5f)];
        }
        for (size_t i = 0; i < LIMIT_PIXELS; i++) shown_y[i] = relative_luminance(&shown_rgb[3 * i]);
        draw_shown_frame();
    }

    // follow the frame as shown, rounded to its bytes, by the rule itself
    size_t rises = 0, falls = 0;
    double mean = 0.0;
    for (size_t i = 0; i < LIMIT_PIXELS; i++) {
        mean += shown_y[i];
        int turn = follow(&pixel_follow[i], shown_y[i]);
        rises += turn > 0;
        falls += turn < 0;
    }
    mean /= static_cast<double>(LIMIT_PIXELS);
    if (follow(&mean_follow, static_cast<float>(mean)) != 0) mean_turns.push_back(ms);
    double area = LIMIT_AREA * LIMIT_PIXELS;
    if (static_cast<double>(rises) >= area || static_cast<double>(falls) >= area) area_turns.push_back(ms);
    glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
}
