// Flash limiter: the finished frame is blended toward the frame shown before it just enough
// that neither its mean nor a large share of its pixels completes more than three flashes in
// any second, by the rule in flash_rule.h. Works on the picture, not on the scenes, and
// counts in music time, so it holds at whatever rate the frames come.
//
// The frame is judged on a grid of samples, one pixel in SAMPLE_STEP x SAMPLE_STEP, so a frame
// the limiter leaves alone costs a read-back of the sample rows and a pass over the samples;
// only a frame it holds back is blended whole and drawn again. The whole frame is read back
// only where the last second's transitions leave no room for another, where this frame or
// the next may be held (and a held frame blends the one before).

#include <GL/freeglut.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "render/flash_rule.h"
#include "render/render.h"

// ---------------------------------------------------------------------------------------
// Data

// Every 4th pixel of every 4th row: 19200 samples. On the demo's pictures the share of
// samples that turn stays within a point of the share of pixels (HOLD_AREA leaves two).
constexpr int SAMPLE_STEP = 4;
constexpr int SAMPLE_COLUMNS = SCREEN_WIDTH / SAMPLE_STEP;
constexpr int SAMPLE_ROWS = SCREEN_HEIGHT / SAMPLE_STEP;
constexpr size_t SAMPLES = static_cast<size_t>(SAMPLE_COLUMNS) * SAMPLE_ROWS;
constexpr size_t FRAME_BYTES = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 4; // RGBA

// A frame is held short of a transition by margins, so that the sampling cannot complete one
// the limiter did not count.
constexpr double HOLD_MARGIN = 0.01;  // of relative luminance
constexpr double HOLD_AREA = 0.23;    // share of the samples allowed to near a turn together
constexpr double COUNT_AREA = 0.23;   // share of the samples turning that counts as the area turning
constexpr int LIMIT_TRANSITIONS = 2 * FLASH_MAX; // per FLASH_WINDOW_MS

bool reduce_flashing = false;
int flash_limit_holds = 0;

static std::vector<unsigned char> drawn_rgba; // the frame the scene drew, bottom row first
static std::vector<unsigned char> shown_rgba; // the frame shown last, likewise, if shown_whole
static bool shown_whole = false;              // shown_rgba holds the last frame shown
static std::vector<unsigned char> row_rgba;   // one sample row as read back
static std::vector<unsigned char> blended_rgba; // the two blended, apart, so the loop vectorises
static std::vector<unsigned char> drawn_rgb;  // samples of drawn_rgba, packed RGB
static std::vector<unsigned char> shown_rgb;  // samples of shown_rgba
static FlashMeter shown_meter;                // the shown samples followed by the rule
static std::deque<int32_t> mean_turns, area_turns; // ms of the transitions of the last window
static Texture shown_texture;                 // holds a blended frame while it is drawn
static int32_t last_ms = -1;

// ---------------------------------------------------------------------------------------
// Helpers

// The samples of one RGBA row of the frame, packed RGB at out; returns the end of them.
static unsigned char* pack_row_samples(const unsigned char* row, unsigned char* out)
{
    const unsigned char* in = row + (SAMPLE_STEP / 2) * 4;
    for (int x = 0; x < SAMPLE_COLUMNS; x++, in += 4 * SAMPLE_STEP, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
    return out;
}

// The samples of a whole RGBA frame, packed RGB.
static void take_samples(const std::vector<unsigned char>& rgba, std::vector<unsigned char>* rgb)
{
    rgb->resize(SAMPLES * 3);
    unsigned char* out = rgb->data();
    for (int y = SAMPLE_STEP / 2; y < SCREEN_HEIGHT; y += SAMPLE_STEP)
        out = pack_row_samples(&rgba[static_cast<size_t>(y) * SCREEN_WIDTH * 4], out);
}

// The samples of the frame in the back buffer, packed RGB, reading back their rows alone
// (a quarter of the frame): measured on llvmpipe, 0.1 ms for the 120 rows against 0.3 ms for
// the whole frame.
static void read_samples(std::vector<unsigned char>* rgb)
{
    rgb->resize(SAMPLES * 3);
    row_rgba.resize(static_cast<size_t>(SCREEN_WIDTH) * 4);
    unsigned char* out = rgb->data();
    for (int y = SAMPLE_STEP / 2; y < SCREEN_HEIGHT; y += SAMPLE_STEP) {
        glReadPixels(0, y, SCREEN_WIDTH, 1, GL_RGBA, GL_UNSIGNED_BYTE, row_rgba.data());
        out = pack_row_samples(row_rgba.data(), out);
    }
}

static void read_frame(std::vector<unsigned char>* rgba)
{
    rgba->resize(FRAME_BYTES);
    // rows of 640 RGBA pixels are aligned for any pack alignment
    glReadPixels(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
}

static int turns_in_window(std::deque<int32_t>* turns, int32_t ms)
{
    while (!turns->empty() && turns->front() <= ms - FLASH_WINDOW_MS) turns->pop_front();
    return static_cast<int>(turns->size());
}

// +1 or -1 when y comes within HOLD_MARGIN of completing a transition from state s.
static int nears_turn(const FlashState& s, double y)
{
    if (s.direction >= 0 && std::max<double>(s.high, y) - y >= FLASH_STEP - HOLD_MARGIN &&
        y < FLASH_DARK + HOLD_MARGIN)
        return -1;
    if (s.direction <= 0 && y - std::min<double>(s.low, y) >= FLASH_STEP - HOLD_MARGIN &&
        s.low < FLASH_DARK + HOLD_MARGIN)
        return 1;
    return 0;
}

// Weight keep/255 of s and the rest of d, rounded to nearest: (t + t / 256) / 256 with
// t = x + 128 is x / 255 rounded for x up to 255 * 255. Every step fits 16 bits (at most
// 65407), which lets a compiler blend eight or sixteen bytes at once: over a frame, a
// fifth of the time 32-bit steps take.
static inline unsigned char blend_code(uint16_t s, uint16_t d, uint16_t keep)
{
    uint16_t t = static_cast<uint16_t>(s * keep + d * (255 - keep) + 128);
    return static_cast<unsigned char>((t + (t >> 8)) >> 8);
}

// `shown` weighted alpha/255 and `drawn` the rest, byte for byte, into `out` (apart from both).
static void blend_bytes(const unsigned char* shown, const unsigned char* drawn, size_t bytes, int alpha,
                        unsigned char* out)
{
    const uint16_t keep = static_cast<uint16_t>(alpha);
    for (size_t i = 0; i < bytes; i++) out[i] = blend_code(shown[i], drawn[i], keep);
}

// Samples that near a transition when the drawn frame is shown whole; only they can near one
// at a partial blend, which moves every channel less far the same way.
static std::vector<uint32_t> candidates;

// Whether showing the samples blended with weight alpha/255 of the shown ones would near a
// transition the last window has no room for: of the mean when mean_full, of HOLD_AREA of
// the samples when area_full. At alpha 0 it goes over every sample and notes the candidates;
// above, it judges the mean on every stride-th sample and the area on every stride-th
// candidate, the count taken stride times.
static bool blend_nears_turn(int alpha, bool mean_full, bool area_full, size_t stride)
{
    const float* linear = linear_light_table();
    const uint16_t keep = static_cast<uint16_t>(alpha);
    auto luminance = [&](size_t i) {
        const unsigned char* s = &shown_rgb[3 * i];
        const unsigned char* d = &drawn_rgb[3 * i];
        unsigned char rgb[3] = {blend_code(s[0], d[0], keep), blend_code(s[1], d[1], keep),
                                blend_code(s[2], d[2], keep)};
        return relative_luminance(linear, rgb);
    };
    double sum = 0.0;
    size_t counted = 0, rises = 0, falls = 0;
    if (alpha == 0) {
        candidates.clear();
        for (size_t i = 0; i < SAMPLES; i++) {
            float y = luminance(i);
            sum += static_cast<double>(y);
            int turn = area_full ? nears_turn(shown_meter.pixels[i], y) : 0;
            rises += turn > 0;
            falls += turn < 0;
            if (turn != 0) candidates.push_back(static_cast<uint32_t>(i));
        }
        counted = SAMPLES;
    } else {
        if (mean_full) {
            for (size_t i = 0; i < SAMPLES; i += stride, counted++)
                sum += static_cast<double>(luminance(i));
        }
        for (size_t k = 0; k < candidates.size(); k += stride) {
            uint32_t i = candidates[k];
            int turn = nears_turn(shown_meter.pixels[i], luminance(i));
            rises += turn > 0 ? stride : 0;
            falls += turn < 0 ? stride : 0;
        }
    }
    if (mean_full && nears_turn(shown_meter.mean, sum / static_cast<double>(counted)) != 0) return true;
    double allowed = HOLD_AREA * SAMPLES;
    return static_cast<double>(rises) >= allowed || static_cast<double>(falls) >= allowed;
}

// The least weight of the shown frame (alpha, 0..255) at which the blend nears no
// transition the window lacks room for; 0 leaves the drawn frame as it is. The search
// judges a quarter of the samples, then makes its weight good on all of them, going up
// where the quarter judged short.
static int hold_alpha(bool mean_full, bool area_full)
{
    if (!mean_full && !area_full) return 0;
    if (!blend_nears_turn(0, mean_full, area_full, 1)) return 0;
    int fails = 0, holds = 255; // the shown frame itself completes nothing new
    while (holds - fails > 1) {
        int alpha = (fails + holds) / 2;
        (blend_nears_turn(alpha, mean_full, area_full, 4) ? fails : holds) = alpha;
    }
    while (holds < 255 && blend_nears_turn(holds, mean_full, area_full, 1))
        holds = std::min(255, holds + 4);
    return holds;
}

// Draws shown_rgba over the whole window, texel for pixel.
static void draw_shown_frame()
{
    glPushAttrib(ATTRIB_ALL_GL11);
    if (shown_texture.name == 0) {
        glGenTextures(1, &shown_texture.name);
        shown_texture.scale = Vec4f{1.0f, 1.0f, 1.0f, 0.0f};
        shown_texture.width = SCREEN_WIDTH;
        shown_texture.height = SCREEN_HEIGHT;
        shown_texture.flags = TEX_NEAREST | TEX_CLAMP;
    }
    bind_texture(&shown_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); // the texels as they are, and cheaper
    // rows of 640 RGBA pixels are aligned for any unpack alignment
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SCREEN_WIDTH, SCREEN_HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 shown_rgba.data());
    set_ortho_view(VIEW_FULL); // y = -1 at the top; the texture's row 0 is the bottom row
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------
// Functions

void reset_flash_limit()
{
    shown_rgb.clear();
    shown_whole = false;
    shown_meter = FlashMeter();
    mean_turns.clear();
    area_turns.clear();
    last_ms = -1;
}

void limit_flashes(int32_t ms)
{
    if (!reduce_flashing) return;
    if (ms < last_ms) reset_flash_limit(); // a new run
    last_ms = ms;

    // only a window already full can hold this frame back, and a held frame blends the one
    // shown before it, whole
    int mean_count = turns_in_window(&mean_turns, ms);
    int area_count = turns_in_window(&area_turns, ms);
    bool may_hold = std::max(mean_count, area_count) >= LIMIT_TRANSITIONS;

    glReadBuffer(GL_BACK); // the front buffer reads black under llvmpipe
    if (may_hold) {
        read_frame(&drawn_rgba);
        take_samples(drawn_rgba, &drawn_rgb);
    } else {
        read_samples(&drawn_rgb);
    }

    int alpha = 0;
    if (!shown_rgb.empty() && shown_whole)
        alpha = hold_alpha(mean_count >= LIMIT_TRANSITIONS, area_count >= LIMIT_TRANSITIONS);
    if (alpha == 0) {
        shown_rgba.swap(drawn_rgba);
        shown_rgb.swap(drawn_rgb);
        shown_whole = may_hold;
    } else {
        flash_limit_holds++;
        blended_rgba.resize(FRAME_BYTES);
        blend_bytes(shown_rgba.data(), drawn_rgba.data(), FRAME_BYTES, alpha, blended_rgba.data());
        shown_rgba.swap(blended_rgba);
        take_samples(shown_rgba, &shown_rgb);
        draw_shown_frame();
    }

    // follow the samples as shown by the rule itself; a turn of the area is counted a little
    // early, so that one the samples just miss is not missed on the whole screen
    FlashTurns turns = measure_flash_step(&shown_meter, shown_rgb.data(), SAMPLE_COLUMNS, SAMPLE_ROWS);
    if (turns.mean_turn) mean_turns.push_back(ms);
    if (std::max(turns.rise_share, turns.fall_share) >= COUNT_AREA) area_turns.push_back(ms);

    // the next frame can be held only if the window is full now (it can only lose turns by
    // then), and then it blends this one: read it whole while it is still in the back buffer
    size_t full = static_cast<size_t>(LIMIT_TRANSITIONS);
    if (!shown_whole && std::max(mean_turns.size(), area_turns.size()) >= full) {
        read_frame(&shown_rgba);
        shown_whole = true;
    }
}
