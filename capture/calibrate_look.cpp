// calibrate_look [--fps N] [--music FILE] [--chart PNG] [--sheet PNG] [--csv FILE] [--flashes]
// [--flash-chart PNG] [--reduce-flashing]: draws the whole demo offline through its own frame
// code and prints, for the whole demo and each of its parts, how bright its frames are and,
// with --flashes, how often they flash (on an X display; the data is found as the demo finds it).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/assets.h"
#include "capture/capture.h"
#include "render/render.h"
#include "sound/sound.h"
#include "capture/look.h"

// Turns the command line into one offline rendering of the demo and reports on the frames it
// yields. The music is decoded first, then render_look draws against it at the chosen rate, and
// the resulting list of frames feeds the printed tables, both charts and the CSV, so the demo is
// drawn once however many outputs are asked for. Bad arguments end with status 2, and a failed
// decode or write with 1. Outputs are written one after another, so a failure leaves the earlier
// ones in place and skips the rest.
int main(int argc, char** argv)
{
    int fps = 0; // 10 for the look, FLASH_FPS when flashes are asked for
    bool flashes = false;
    std::string music_path, chart_path, sheet_path, csv_path, flash_chart_path;
    for (int i = 1; i < argc; i++) {
        // An option that needs a value but stands last matches no branch and ends in the usage
        // message, so argv[++i] stays inside the arguments.
        bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--fps") && has_value) fps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--flashes")) flashes = true;
        else if (!std::strcmp(argv[i], "--flash-chart") && has_value) flash_chart_path = argv[++i], flashes = true;
        else if (!std::strcmp(argv[i], "--reduce-flashing")) reduce_flashing = true;
        else if (!std::strcmp(argv[i], "--music") && has_value) music_path = argv[++i];
        else if (!std::strcmp(argv[i], "--chart") && has_value) chart_path = argv[++i];
        else if (!std::strcmp(argv[i], "--sheet") && has_value) sheet_path = argv[++i];
        else if (!std::strcmp(argv[i], "--csv") && has_value) csv_path = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--fps N] [--music FILE] [--chart PNG] [--sheet PNG] [--csv FILE]\n"
                                 "       [--flashes] [--flash-chart PNG] [--reduce-flashing]\n",
                         argv[0]);
            return 2;
        }
    }
    // Waits until all arguments are read, so the order of --fps and --flashes doesn't matter.
    // --flash-chart sets flashes too and so also picks FLASH_FPS. Since atoi gives 0 for text
    // without a number, "--fps x" gets the default rather than the range error.
    if (fps == 0) fps = flashes ? FLASH_FPS : 10;
    if (fps < 1 || fps > CAPTURE_MAX_FPS) {
        std::fprintf(stderr, "calibrate_look: --fps must be 1 to %d\n", CAPTURE_MAX_FPS);
        return 2;
    }
    find_data_root();
    if (music_path.empty()) music_path = data_path(MUSIC_PATH);
    DecodedMusic music;
    // Decoding comes before the display is opened, so unreadable music ends the run without one.
    if (!decode_music_file(music_path.c_str(), &music)) {
        std::fprintf(stderr, "calibrate_look: cannot decode %s\n", music_path.c_str());
        return 1;
    }
    open_offline_display({});
    std::vector<unsigned char> sheet;
    // Without --sheet the null pointer tells render_look that no sheet is wanted.
    std::vector<LookFrame> frames = render_look(music, fps, sheet_path.empty() ? nullptr : &sheet);
    std::printf("%s: %.1f s at %d frames per second; spectrum gains per band %.4g %.4g %.4g %.4g\n\n",
                music_path.c_str(), music_seconds(music), fps,
                static_cast<double>(music.scale.band_gain[0]), static_cast<double>(music.scale.band_gain[1]),
                static_cast<double>(music.scale.band_gain[2]), static_cast<double>(music.scale.band_gain[3]));
    std::fputs(format_look(summarise_look(frames)).c_str(), stdout);
    if (flashes) {
        std::printf("\nFlashes in one-second windows%s:\n\n", reduce_flashing ? ", flashing reduced" : "");
        std::fputs(format_flashes(summarise_flashes(frames)).c_str(), stdout);
    }
    if (!flash_chart_path.empty() &&
        !write_png_file(flash_chart_path.c_str(), draw_flash_chart(frames).data(), LOOK_CHART_WIDTH,
                        LOOK_CHART_HEIGHT)) {
        std::fprintf(stderr, "calibrate_look: cannot write %s\n", flash_chart_path.c_str());
        return 1;
    }
    if (!csv_path.empty()) {
        FILE* csv = std::fopen(csv_path.c_str(), "w");
        // fclose is checked as well because buffered text may reach the disk only there, so a full
        // disk can show up this late.
        if (!csv || std::fputs(format_look_frames(frames).c_str(), csv) < 0 || std::fclose(csv) != 0) {
            std::fprintf(stderr, "calibrate_look: cannot write %s\n", csv_path.c_str());
            return 1;
        }
    }
    if (!chart_path.empty() &&
        !write_png_file(chart_path.c_str(), draw_look_chart(frames).data(), LOOK_CHART_WIDTH,
                        LOOK_CHART_HEIGHT)) {
        std::fprintf(stderr, "calibrate_look: cannot write %s\n", chart_path.c_str());
        return 1;
    }
    if (!sheet_path.empty() &&
        !write_png_file(sheet_path.c_str(), sheet.data(), CAPTURE_WIDTH / 4 * LOOK_SHEET_COLUMNS,
                        CAPTURE_HEIGHT / 4 * LOOK_PARTS)) {
        std::fprintf(stderr, "calibrate_look: cannot write %s\n", sheet_path.c_str());
        return 1;
    }
    return 0;
}
