/*
 * Plays the whole demo offline, measures each frame's brightness, flashes and sound levels, and
 * turns the numbers into tables, CSV text and RGB chart images. render_look is the only step that
 * draws the demo; the summaries and charts work from the LookFrame list it returns and rely on
 * that list being in time order. The summaries reduce the list to one entry for the whole demo and
 * one per part, which the format functions print as Markdown rows. The part number from look_part
 * ties everything together: it indexes the colours, glyphs, names, table entries and rows of the
 * thumbnail sheet, so their orders must agree.
 */
#include "capture/look.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "capture/offline.h"
#include "scenes/scenes.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr int THUMB_WIDTH = CAPTURE_WIDTH / 4;
// Both capture dimensions must divide by 4, since keep_thumbnail averages whole 4x4 blocks;
// 640x480 gives 160x120.
constexpr int THUMB_HEIGHT = CAPTURE_HEIGHT / 4;

// Part colours of the chart: the intro, scenes 0-6, the end.
static const unsigned char PART_COLOUR[LOOK_PARTS][3] = {
    {200, 200, 210}, {240, 80, 70}, {250, 160, 50}, {230, 220, 60}, {90, 210, 90},
    {70, 200, 220}, {90, 120, 250}, {210, 90, 230}, {160, 160, 160}};
// 3x5 glyphs of the part labels, a row per byte, bit 2 the left column.
static const unsigned char GLYPHS[LOOK_PARTS][5] = {
    {7, 2, 2, 2, 7}, // I
    {7, 5, 5, 5, 7}, // 0
    {2, 6, 2, 2, 7}, // 1
    {7, 1, 7, 4, 7}, // 2
    {7, 1, 3, 1, 7}, // 3
    {5, 5, 7, 1, 1}, // 4
    {7, 4, 7, 1, 7}, // 5
    {7, 4, 7, 5, 7}, // 6
    {7, 4, 6, 4, 7}, // E
};

// ---------------------------------------------------------------------------------------
// Helpers

static double frame_luminance(const unsigned char* rgb)
{
    // The three weights add up to 1, so the result runs from 0 for a black frame to 1 for a white
    // one. They are applied to the stored bytes as they are, with no gamma undone.
    double sum = 0.0;
    for (size_t i = 0; i < CAPTURE_FRAME_BYTES; i += 3)
        sum += 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    return sum / (255.0 * CAPTURE_WIDTH * CAPTURE_HEIGHT);
}

// A 4x4 box-filtered copy of the frame into the sheet at row `part`, column `column`.
static void keep_thumbnail(const unsigned char* rgb, int part, int column,
                           std::vector<unsigned char>* sheet)
{
    const int sheet_width = THUMB_WIDTH * LOOK_SHEET_COLUMNS;
    for (int y = 0; y < THUMB_HEIGHT; y++)
        for (int x = 0; x < THUMB_WIDTH; x++)
            for (int c = 0; c < 3; c++) {
                // Sixteen bytes add up to at most 4080, and the 8 added before dividing by 16
                // rounds to nearest: a sum of 24 (1.5) becomes 2.
                int sum = 0;
                for (int dy = 0; dy < 4; dy++)
                    for (int dx = 0; dx < 4; dx++)
                        sum += rgb[((y * 4 + dy) * CAPTURE_WIDTH + x * 4 + dx) * 3 + c];
                // Parts are stacked downwards and columns run across: part 2, column 3 starts at
                // sheet row 240, pixel 480. The cast comes before the multiplication by the sheet
                // width so that the product is computed as size_t.
                size_t at = (static_cast<size_t>(part * THUMB_HEIGHT + y) * sheet_width +
                             column * THUMB_WIDTH + x) * 3 + c;
                (*sheet)[at] = static_cast<unsigned char>((sum + 8) / 16);
            }
}

// Takes its list by value because it sorts it, leaving the caller's order alone. An empty list
// gives all zeros and never reaches the divisions or the indexing below.
static LookPart summarise(std::vector<double> values)
{
    LookPart p = {};
    p.frames = static_cast<int>(values.size());
    if (values.empty()) return p;
    std::sort(values.begin(), values.end());
    // Picks the nearest actual value, with no interpolation. Of 11 sorted values, 0.1, 0.5 and 0.9
    // pick indexes 1, 5 and 9; for an even count the median is the upper of the middle two, index
    // 5 of 10.
    auto at = [&](double q) {
        return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
    };
    p.median = at(0.5);
    p.p10 = at(0.1);
    p.p90 = at(0.9);
    // The shares are first plain counts, then divided into fractions of 1. A value exactly on a
    // threshold counts as neither black nor washed out.
    for (double v : values) {
        if (v < LOOK_BLACK) p.black_share += 1.0;
        if (v > LOOK_WASHED) p.washed_share += 1.0;
    }
    p.black_share /= static_cast<double>(values.size());
    p.washed_share /= static_cast<double>(values.size());
    return p;
}

// Pixels outside the chart are dropped, so the drawing code may run over an edge without checking.
static void put(std::vector<unsigned char>* image, int x, int y, const unsigned char* colour)
{
    if (x < 0 || y < 0 || x >= LOOK_CHART_WIDTH || y >= LOOK_CHART_HEIGHT) return;
    size_t at = (static_cast<size_t>(y) * LOOK_CHART_WIDTH + x) * 3;
    for (int c = 0; c < 3; c++) (*image)[at + c] = colour[c];
}

// The part strip along the top of a chart, with a label on each stretch wide enough.
static void draw_part_strip(std::vector<unsigned char>* image, const std::vector<LookFrame>& frames,
                            int left, int right, int top)
{
    const unsigned char strip_ground[3] = {30, 34, 42};
    // Needs at least one frame; both charts return before this when the list is empty. The extra
    // millisecond keeps the divisor above zero for a single frame at 0 ms and puts the last frame
    // left of the right edge. The charts use the same mapping, which is what lines the strip up
    // with their data.
    double last_ms = frames.back().ms + 1.0;
    auto x_of = [&](double ms) { return left + static_cast<int>(ms / last_ms * (right - left)); };
    for (size_t i = 0; i < frames.size(); i++) {
        int x0 = x_of(frames[i].ms);
        int x1 = i + 1 < frames.size() ? x_of(frames[i + 1].ms) : right;
        for (int x = x0; x < std::max(x1, x0 + 1); x++)
            for (int y = top - 14; y < top - 4; y++) put(image, x, y, PART_COLOUR[frames[i].part]);
    }
    // Walks runs of consecutive frames with the same part, so a part that comes back later is
    // labelled again.
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j < frames.size() && frames[j].part == frames[i].part) j++;
        int x0 = x_of(frames[i].ms), x1 = j < frames.size() ? x_of(frames[j].ms) : right;
        if (x1 - x0 >= 8) { // room for a 6 px wide label
            int lx = (x0 + x1) / 2 - 3;
            // 4 >> c tests the left column first, and d covers a 2x2 block for each set bit,
            // making a label 6 wide and 10 high. With top at 40 the label fills rows 10 to 19, the
            // thin band rows 24 and 25, and the colour strip rows 26 to 35.
            for (int r = 0; r < 5; r++)
                for (int c = 0; c < 3; c++)
                    if (GLYPHS[frames[i].part][r] & (4 >> c))
                        for (int d = 0; d < 4; d++)
                            put(image, lx + 2 * c + d % 2, top - 30 + 2 * r + d / 2, PART_COLOUR[frames[i].part]);
        }
        for (int y = top - 16; y < top - 14; y++)
            for (int x = x0; x < x1; x++) put(image, x, y, strip_ground);
        // j is at least i + 1, as a frame matches its own part, so the loop moves on each time.
        i = j;
    }
}

// The two lists run in parallel, with one entry per frame for the window ending at that frame.
// Only values strictly above FLASH_MAX count as over, so a window exactly on the limit passes.
static FlashPart summarise_flash_windows(const std::vector<double>& mean, const std::vector<double>& area)
{
    FlashPart p = {};
    p.windows = static_cast<int>(mean.size());
    if (mean.empty()) return p;
    for (size_t i = 0; i < mean.size(); i++) {
        p.worst_mean = std::max(p.worst_mean, mean[i]);
        p.worst_area = std::max(p.worst_area, area[i]);
        if (mean[i] > FLASH_MAX) p.over_mean_share += 1.0;
        if (area[i] > FLASH_MAX) p.over_area_share += 1.0;
    }
    p.over_mean_share /= static_cast<double>(mean.size());
    p.over_area_share /= static_cast<double>(mean.size());
    return p;
}

// ---------------------------------------------------------------------------------------
// Functions

int look_part(int32_t ms)
{
    // The intro and the end have scene values of their own and are handled first; the numbered
    // scenes shift up by one, so scene 0 is part 1 and scene 6 is part 7.
    int scene = scene_for_time(static_cast<float>(blocks_at_ms(ms)));
    if (scene == SCENE_INTRO) return LOOK_INTRO;
    if (scene == SCENE_END) return LOOK_END;
    return 1 + scene;
}

const char* look_part_name(int part)
{
    static const char* names[LOOK_PARTS] = {"intro",   "scene_0", "scene_1", "scene_2",  "scene_3",
                                            "scene_4", "scene_5", "scene_6", "scene_end"};
    return part >= 0 && part < LOOK_PARTS ? names[part] : "?";
}

// Runs from frame 0 with none skipped, because a frame can build on the picture left by the one
// before and the flash meter carries its state along. sheet may be null, in which case no
// thumbnails are kept.
std::vector<LookFrame> render_look(const DecodedMusic& music, int fps,
                                   std::vector<unsigned char>* sheet)
{
    int64_t count = frames_in_music(music, fps);
    std::vector<LookFrame> frames;
    frames.reserve(static_cast<size_t>(count));

    // which frames go on the sheet: evenly spaced over each part's counted frames
    std::vector<int> sheet_column(static_cast<size_t>(count), -1);
    if (sheet) {
        // Starts the sheet black, so a part without counted frames leaves its row black.
        sheet->assign(static_cast<size_t>(THUMB_WIDTH) * LOOK_SHEET_COLUMNS * THUMB_HEIGHT *
                          LOOK_PARTS * 3, 0);
        std::vector<int64_t> of_part[LOOK_PARTS];
        for (int64_t n = 0; n < count; n++) {
            int32_t ms = frame_ms(n, fps);
            if (ms >= LOOK_SKIP_SECONDS * 1000.0) of_part[look_part(ms)].push_back(n);
        }
        // Takes the middle frame of equal slices of the list: 100 frames in 4 columns would give
        // indexes 12, 37, 62 and 87. When a list is shorter than the number of columns, several
        // columns land on one frame; the last one keeps it and the others stay black.
        for (const std::vector<int64_t>& list : of_part)
            for (int c = 0; c < LOOK_SHEET_COLUMNS && !list.empty(); c++)
                sheet_column[static_cast<size_t>(
                    list[(2 * c + 1) * list.size() / (2 * LOOK_SHEET_COLUMNS)])] = c;
    }

    float spectrum[SPECTRUM_SIZE];
    // Lives outside the loop because a turn can only be seen against earlier frames.
    FlashMeter meter;
    for (int64_t n = 0; n < count; n++) {
        LookFrame f;
        f.ms = frame_ms(n, fps);
        f.part = look_part(f.ms);
        draw_offline_frame(music, f.ms, spectrum);
        // Read back before finish_offline_frame swaps the buffers, after which the back buffer
        // need not hold this frame.
        const unsigned char* rgb = read_offline_frame();
        f.luminance = frame_luminance(rgb);
        FlashTurns turns = measure_flash_step(&meter, rgb, CAPTURE_WIDTH, CAPTURE_HEIGHT);
        f.relative = turns.relative;
        f.mean_turn = turns.mean_turn;
        f.area_turn = turns.area_turn;
        // These levels are globals, read after the draw call so that they belong to the frame just
        // drawn.
        f.levels[0] = bass_level;
        f.levels[1] = low_level;
        f.levels[2] = mid_level;
        f.levels[3] = high_level;
        if (sheet && sheet_column[static_cast<size_t>(n)] >= 0)
            keep_thumbnail(rgb, f.part, sheet_column[static_cast<size_t>(n)], sheet);
        finish_offline_frame();
        frames.push_back(f);
    }
    hear_live();
    return frames;
}

LookTable summarise_look(const std::vector<LookFrame>& frames)
{
    std::vector<double> whole, part[LOOK_PARTS];
    for (const LookFrame& f : frames) {
        // The opening seconds are left out of both the whole and the parts, so the frame counts in
        // the table are lower than the number of frames drawn.
        if (f.ms < LOOK_SKIP_SECONDS * 1000.0) continue;
        whole.push_back(f.luminance);
        part[f.part].push_back(f.luminance);
    }
    LookTable table;
    table.whole = summarise(whole);
    for (int p = 0; p < LOOK_PARTS; p++) table.part[p] = summarise(part[p]);
    return table;
}

std::string format_look(const LookTable& table)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "| part | frames | median | p10 | p90 | p90 / p10 | below %.2f | above %.2f |\n"
                  "|---|---|---|---|---|---|---|---|\n",
                  LOOK_BLACK, LOOK_WASHED);
    std::string out = line;
    auto row = [&](const char* name, const LookPart& p) {
        // A tenth percentile of zero, as in an empty part, prints a ratio of 0.0 instead of
        // dividing by zero.
        double ratio = p.p10 > 0.0 ? p.p90 / p.p10 : 0.0;
        std::snprintf(line, sizeof line, "| %s | %d | %.3f | %.3f | %.3f | %.1f | %.0f%% | %.0f%% |\n",
                      name, p.frames, p.median, p.p10, p.p90, ratio, 100.0 * p.black_share,
                      100.0 * p.washed_share);
        out += line;
    };
    row("whole demo", table.whole);
    for (int p = 0; p < LOOK_PARTS; p++) row(look_part_name(p), table.part[p]);
    return out;
}

// Lists every frame, including the opening seconds that summarise_look leaves out.
std::string format_look_frames(const std::vector<LookFrame>& frames)
{
    std::string out = "ms,part,luminance,bass,low,mid,high\n";
    char line[160];
    for (const LookFrame& f : frames) {
        std::snprintf(line, sizeof line, "%d,%s,%.4f,%.3f,%.3f,%.3f,%.3f\n", f.ms,
                      look_part_name(f.part), f.luminance, static_cast<double>(f.levels[0]),
                      static_cast<double>(f.levels[1]), static_cast<double>(f.levels[2]),
                      static_cast<double>(f.levels[3]));
        out += line;
    }
    return out;
}

std::vector<unsigned char> draw_look_chart(const std::vector<LookFrame>& frames)
{
    const int left = 20, right = LOOK_CHART_WIDTH - 20, top = 40, bottom = LOOK_CHART_HEIGHT - 12;
    const unsigned char ground[3] = {16, 20, 26}, grid[3] = {48, 54, 64}, warn[3] = {170, 60, 60};
    std::vector<unsigned char> image(static_cast<size_t>(LOOK_CHART_WIDTH) * LOOK_CHART_HEIGHT * 3);
    for (int y = 0; y < LOOK_CHART_HEIGHT; y++)
        for (int x = 0; x < LOOK_CHART_WIDTH; x++) put(&image, x, y, ground);
    if (frames.empty()) return image;
    // Image rows count downwards, so 0 lands on bottom and 1 on top.
    auto y_of = [&](double v) {
        return bottom - static_cast<int>(std::lround(v * (bottom - top)));
    };
    for (double v : {0.25, 0.5, 0.75, 1.0})
        for (int x = left; x < right; x++) put(&image, x, y_of(v), grid);
    double last_ms = frames.back().ms + 1.0;
    auto x_of = [&](double ms) { return left + static_cast<int>(ms / last_ms * (right - left)); };

    // a bar per frame, and the part strip along the top with a label on each stretch
    for (size_t i = 0; i < frames.size(); i++) {
        const LookFrame& f = frames[i];
        int x0 = x_of(f.ms);
        int x1 = i + 1 < frames.size() ? x_of(frames[i + 1].ms) : right;
        // Brightness is capped at 1 so that a bar cannot rise into the strip, and the loop
        // includes bottom, so even a black frame shows one pixel. Each bar is at least one column
        // wide when frames are closer together than pixels.
        for (int x = x0; x < std::max(x1, x0 + 1); x++)
            for (int y = y_of(std::min(f.luminance, 1.0)); y <= bottom; y++) put(&image, x, y, PART_COLOUR[f.part]);
    }
    draw_part_strip(&image, frames, left, right, top);
    // the near-black and washed-out lines, dashed over the bars
    for (double v : {LOOK_BLACK, LOOK_WASHED})
        for (int x = left; x < right; x++)
            if ((x / 4) % 2 == 0) put(&image, x, y_of(v), warn);
    return image;
}

// Counts the flashes in the window of FLASH_WINDOW_MS that ends at frame i, from the area turns or
// the mean turns.
double flashes_in_second(const std::vector<LookFrame>& frames, size_t i, bool area)
{
    int transitions = 0;
    // Stepping down inside the condition makes i the first index visited and lets the loop end
    // after 0 without the unsigned index wrapping. A frame exactly FLASH_WINDOW_MS older than
    // frame i is already outside.
    for (size_t j = i + 1; j-- > 0 && frames[j].ms > frames[i].ms - FLASH_WINDOW_MS;)
        transitions += area ? frames[j].area_turn : frames[j].mean_turn;
    // A flash is a pair of opposite changes, so 7 turns make 3.5 flashes.
    return 0.5 * transitions;
}

FlashTable summarise_flashes(const std::vector<LookFrame>& frames)
{
    std::vector<double> mean, area, part_mean[LOOK_PARTS], part_area[LOOK_PARTS];
    for (size_t i = 0; i < frames.size(); i++) {
        // The window looks back over part borders: the first frames of a part also count turns
        // from the part before, and the result is booked to the part of the window's last frame.
        // Windows near the start of the demo simply hold fewer frames.
        double m = flashes_in_second(frames, i, false), a = flashes_in_second(frames, i, true);
        mean.push_back(m);
        area.push_back(a);
        part_mean[frames[i].part].push_back(m);
        part_area[frames[i].part].push_back(a);
    }
    FlashTable table;
    table.whole = summarise_flash_windows(mean, area);
    for (int p = 0; p < LOOK_PARTS; p++) table.part[p] = summarise_flash_windows(part_mean[p], part_area[p]);
    return table;
}

std::string format_flashes(const FlashTable& table)
{
    // The 3 in these headings is fixed text while the shares are counted against FLASH_MAX, so the
    // two must be changed together.
    std::string out = "| part | frames | frame mean: worst second | seconds over 3 | quarter of the screen: worst second | seconds over 3 |\n"
                      "|---|---|---|---|---|---|\n";
    char line[256];
    auto row = [&](const char* name, const FlashPart& p) {
        // %g keeps half flashes without padding whole ones: 3.5 and 3.
        std::snprintf(line, sizeof line, "| %s | %d | %g | %.0f%% | %g | %.0f%% |\n", name, p.windows,
                      p.worst_mean, 100.0 * p.over_mean_share, p.worst_area, 100.0 * p.over_area_share);
        out += line;
    };
    row("whole demo", table.whole);
    for (int p = 0; p < LOOK_PARTS; p++) row(look_part_name(p), table.part[p]);
    return out;
}

std::vector<unsigned char> draw_flash_chart(const std::vector<LookFrame>& frames)
{
    const int left = 20, right = LOOK_CHART_WIDTH - 20, top = 40, bottom = LOOK_CHART_HEIGHT - 12;
    const double most = 30.0; // flashes at the top of the chart; more are drawn there
    const unsigned char ground[3] = {16, 20, 26}, grid[3] = {48, 54, 64}, warn[3] = {230, 70, 60},
                        mean_colour[3] = {240, 200, 80}, area_colour[3] = {90, 170, 250};
    std::vector<unsigned char> image(static_cast<size_t>(LOOK_CHART_WIDTH) * LOOK_CHART_HEIGHT * 3);
    for (int y = 0; y < LOOK_CHART_HEIGHT; y++)
        for (int x = 0; x < LOOK_CHART_WIDTH; x++) put(&image, x, y, ground);
    if (frames.empty()) return image;
    auto y_of = [&](double v) {
        // Values are capped at the top of the scale: 15 flashes reach half the height, and 45 are
        // drawn like 30.
        return bottom - static_cast<int>(std::lround(std::min(v, most) / most * (bottom - top)));
    };
    // Steps of 5 are exact in a double, so the last line falls on 30 itself.
    for (double v = 5.0; v <= most; v += 5.0)
        for (int x = left; x < right; x++) put(&image, x, y_of(v), grid);
    double last_ms = frames.back().ms + 1.0;
    auto x_of = [&](double ms) { return left + static_cast<int>(ms / last_ms * (right - left)); };
    // the area's flashes as bars, the mean's as a line over them
    for (size_t i = 0; i < frames.size(); i++)
        for (int y = y_of(flashes_in_second(frames, i, true)); y <= bottom; y++)
            put(&image, x_of(frames[i].ms), y, area_colour);
    // -1 marks that there is no earlier point to join to.
    int last_x = -1, last_y = -1;
    for (size_t i = 0; i < frames.size(); i++) {
        int x = x_of(frames[i].ms);
        int ym = y_of(flashes_in_second(frames, i, false));
        // Fills the new column from the old height to the new one, so a jump shows as an unbroken
        // vertical stroke.
        if (last_x >= 0)
            for (int yy = std::min(ym, last_y); yy <= std::max(ym, last_y); yy++) put(&image, x, yy, mean_colour);
        put(&image, x, ym, mean_colour);
        put(&image, x, ym - 1, mean_colour);
        last_x = x;
        last_y = ym;
    }
    draw_part_strip(&image, frames, left, right, top);
    for (int x = left; x < right; x++)
        if ((x / 4) % 2 == 0) {
            // Drawn last and two pixels thick, so the dashed limit stays visible over bars and
            // line.
            put(&image, x, y_of(FLASH_MAX), warn);
            put(&image, x, y_of(FLASH_MAX) + 1, warn);
        }
    return image;
}
