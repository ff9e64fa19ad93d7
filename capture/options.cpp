// Command-line options of tiva-capture.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "capture/capture.h"
#include "shell/shell.h"

// ---------------------------------------------------------------------------------------
// Helpers

static bool ends_with(const std::string& text, const char* suffix)
{
    // The suffix must be given in lower case, since capitals are folded in text alone: "CLIP.MP4"
    // matches ".mp4", but a suffix of ".MP4" would match nothing.
    size_t n = std::strlen(suffix);
    // Without this test the index below would wrap around for a text shorter than the suffix.
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; i++) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Accepts what strtod reads, so "2.5" and "1e1" (10 seconds) both pass, as long as nothing follows
// the number. *value is written on success alone, so a rejected text leaves the caller's setting
// as it was.
static bool parse_seconds(const char* text, double* value)
{
    // For an empty text strtod would return 0 with end at the terminator, which the test below
    // would take for a valid zero.
    if (!*text) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    double v = std::strtod(text, &end);
    // "5s" fails because end stops at the 's'; "inf" and "nan" parse completely and are turned
    // away by isfinite.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0) return false;
    *value = v;
    return true;
}

// Whole decimal numbers only: "59.94" stops at the point and is rejected. The range is checked
// while the value is still a long, so the narrowing to int cannot lose anything.
static bool parse_fps(const char* text, int* value)
{
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 1 || v > CAPTURE_MAX_FPS) return false;
    *value = static_cast<int>(v);
    return true;
}

// ---------------------------------------------------------------------------------------
// Functions

bool parse_capture_size(const char* text, int* width, int* height)
{
    // Names are matched exactly, in lower case, and return before the limit checks below, so a
    // size added here has to keep to the even numbers and limits itself.
    static const struct {
        const char* name;
        int width, height;
    } names[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}, {"1440p", 2560, 1440},
                 {"2160p", 3840, 2160}};
    for (const auto& n : names) {
        if (std::strcmp(text, n.name) == 0) {
            *width = n.width;
            *height = n.height;
            return true;
        }
    }
    char* end = nullptr;
    errno = 0;
    long w = std::strtol(text, &end, 10);
    // strtol would skip leading spaces and take a sign, so the first character must be a digit;
    // the same is asked of the height below. For "1280x720" the first call gives 1280 and leaves
    // end at the 'x'.
    if (errno != 0 || end == text || (*end != 'x' && *end != 'X') || text[0] < '0' || text[0] > '9')
        return false;
    const char* rest = end + 1;
    if (*rest < '0' || *rest > '9') return false;
    long h = std::strtol(rest, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    // Even sides are needed by rgb_to_yuv420, which takes pixels in 2x2 blocks and reads row y + 1
    // and column x + 1 without a bounds check.
    if (w < 16 || h < 16 || w > CAPTURE_MAX_SIZE_WIDTH || h > CAPTURE_MAX_SIZE_HEIGHT || w % 2 != 0 ||
        h % 2 != 0)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// The limits, size names and default file names stand here as plain text, so a change to the
// constants or to the parser has to be repeated by hand.
const char* capture_usage()
{
    return "usage: tiva-capture [--fps N] [--from S] [--to S] [--size WxH] [--out PATH]\n"
           "                    [GLUT options]\n"
           "       tiva-capture --still S [--fps N] [--size WxH] [--out FILE.png] [GLUT options]\n"
           "       tiva-capture --help | --version\n"
           "Renders the demo offline at N frames per second (default 60), 640x480, from\n"
           "S seconds of music (default 0) to S seconds (default: the end of the music).\n"
           "Needs an X display. Data: data/ in the current folder if there is one, else\n"
           "the data installed with the program; --out paths are relative to the current\n"
           "folder. Options beginning with a single '-' (-display :1) go to GLUT.\n"
           "  --size WxH       the size written (default 640x480), even numbers from 16x16\n"
           "                   to 7680x4320, or 720p, 1080p, 1440p, 2160p: the frame scaled\n"
           "                   with its 4:3 shape kept, black bars at the sides\n"
           "  --out NAME.mp4   H.264 + AAC video made by ffmpeg (default tiva.mp4)\n"
           "  --out NAME.mkv   lossless video (FFV1, RGB) + FLAC made by ffmpeg\n"
           "  --out NAME.y4m   Y4M video, and the music of the same range as NAME.wav\n"
           "  --out FOLDER     FOLDER/frame_NNNNNN.png (N = frame number from the start\n"
           "                   of the music) and FOLDER/music.wav\n"
           "  --still S        one PNG of the frame on screen at S seconds (default\n"
           "                   tiva.png)\n"
           "  --reduce-flashing  soften the flashes as tiva --reduce-flashing does; a range\n"
           "                   or a still then draws every frame before it in full\n";
}

// Reads the words from left to right, then checks combinations and picks the output kind once all
// are known, so the order of options does not matter there. A repeated option keeps its last
// value. On false *error holds the message, and *options may be partly filled.
bool parse_capture_options(int argc, char** argv, CaptureOptions* options, std::string* error)
{
    *options = CaptureOptions();
    // Tells a given --to from the default, which the checks after the loop need.
    bool have_to = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // Returns at once, so words after --help are not looked at, while a bad option before it
        // has already failed.
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        if (arg == "--version") {
            options->version = true;
            return true;
        }
        // The whole word is compared, so "--reduce-flashing=1" falls through and is reported as
        // unknown.
        if (arg == "--reduce-flashing") {
            options->reduce_flashing = true;
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) {
            // GLUT's: a value after -display or -geometry is passed on unread
            options->glut_args.push_back(arg);
            if (glut_option_with_value(arg.c_str()) && i + 1 < argc)
                options->glut_args.push_back(argv[++i]);
            continue;
        }
        std::string name = arg, value;
        bool inline_value = false;
        // Split at the first '=', so "--out=a=b.mp4" gives the path "a=b.mp4".
        size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        // Checked before a value is fetched, so an unknown last option is not reported as lacking
        // one. The final else of the chain below relies on this list: what reaches it is --out.
        if (name != "--fps" && name != "--from" && name != "--to" && name != "--out" &&
            name != "--still" && name != "--size") {
            *error = "unknown option '" + arg + "'";
            return false;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The next word is taken whatever it looks like, even if it begins with "--".
            value = argv[++i];
        }
        bool ok = true;
        if (name == "--fps") {
            ok = parse_fps(value.c_str(), &options->fps);
            if (!ok) {
                *error = "--fps wants a whole number from 1 to " + std::to_string(CAPTURE_MAX_FPS) +
                         ", not '" + value + "'";
                return false;
            }
        } else if (name == "--size") {
            if (!parse_capture_size(value.c_str(), &options->width, &options->height)) {
                *error = "--size wants WxH in even numbers from 16x16 to " +
                         std::to_string(CAPTURE_MAX_SIZE_WIDTH) + "x" +
                         std::to_string(CAPTURE_MAX_SIZE_HEIGHT) +
                         ", or 720p, 1080p, 1440p, 2160p, not '" + value + "'";
                return false;
            }
        } else if (name == "--from") {
            ok = parse_seconds(value.c_str(), &options->from_seconds);
        } else if (name == "--to") {
            ok = parse_seconds(value.c_str(), &options->to_seconds);
            have_to = true;
        } else if (name == "--still") {
            ok = parse_seconds(value.c_str(), &options->still_seconds);
        } else {
            ok = !value.empty();
            options->out = value;
        }
        // A bad --fps or --size has already returned with its own message, so this is reached by
        // the time options and by an empty --out.
        if (!ok) {
            *error = name + " wants a time in seconds, 0 or more, not '" + value + "'";
            if (name == "--out") *error = "--out wants a path";
            return false;
        }
    }

    // parse_seconds lets no negative number through, so --still 0 counts as a still too. The
    // suffix of --out plays no part in this branch.
    if (options->still_seconds >= 0.0) {
        if (options->from_seconds > 0.0 || have_to) {
            *error = "--still takes no --from or --to";
            return false;
        }
        if (options->out.empty()) options->out = "tiva.png";
        options->output = OUTPUT_STILL;
        return true;
    }
    // Equal times are refused as well, as the range would be empty.
    if (have_to && options->to_seconds <= options->from_seconds) {
        *error = "--to must come after --from";
        return false;
    }
    if (options->out.empty()) options->out = "tiva.mp4";
    // The suffix alone picks the format, in any case of letters. A name with another ending, such
    // as "clip.avi", is taken as a folder for PNG frames.
    if (ends_with(options->out, ".mp4"))
        options->output = OUTPUT_MP4;
    else if (ends_with(options->out, ".mkv"))
        options->output = OUTPUT_MKV;
    else if (ends_with(options->out, ".y4m"))
        options->output = OUTPUT_Y4M;
    else if (ends_with(options->out, ".png")) {
        *error = "a .png output is for --still; give a folder for PNG frames";
        return false;
    } else
        options->output = OUTPUT_PNG_FRAMES;
    return true;
}
