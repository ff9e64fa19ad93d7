// measure_music [FILE.ogg]: the soundtrack's mix figures, on the decoded Ogg file or, without an
// argument, on the float mix before encoding. Integrated loudness and true peak come from
// ffmpeg's ebur128 filter (peak=true) when ffmpeg is on the PATH.
#include "tools/mix_analysis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Takes one stereo mix, decoded from a file or rendered afresh, and prints its figures as a
// Markdown table followed by plain text lines. main measures that mix or its K-weighted copy,
// cutting it into sections by block numbers that block_frame turns into frame positions. Only
// ebur128 works on the file itself, through ffmpeg, so its row appears only with a file argument
// and a successful run. decode copies a mono file's single channel to both sides.
bool decode(const char *path, Bus &out)
{
    OggVorbis_File vf;
    if (ov_fopen(path, &vf) != 0)
        return false;
    int channels = ov_info(&vf, -1)->channels;
    float **pcm;
    int section;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        out.left.insert(out.left.end(), pcm[0], pcm[0] + n);
        out.right.insert(out.right.end(), pcm[channels > 1 ? 1 : 0], pcm[channels > 1 ? 1 : 0] + n);
    }
    ov_clear(&vf);
    return !out.left.empty();
}

// "I: -13.7 LUFS" and "Peak: -1.3 dBFS" from ffmpeg's summary; false without ffmpeg
bool ebur128(const char *path, double &lufs, double &peak)
{
    std::string cmd = std::string("ffmpeg -hide_banner -nostats -i '") + path +
                      "' -af ebur128=peak=true -f null - 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    char line[512];
    bool got_i = false, got_peak = false;
    while (std::fgets(line, sizeof line, p)) {
        const char *s = line + std::strspn(line, " \t");
        // The sscanf stands left of the || so that it runs on every line; a later match then
        // replaces an earlier figure, and the flag stays set.
        got_i = (std::sscanf(s, "I: %lf LUFS", &lufs) == 1) || got_i;
        got_peak = (std::sscanf(s, "Peak: %lf dBFS", &peak) == 1) || got_peak;
    }
    // The loop above has read to the end of the output. When the shell can't find ffmpeg it exits
    // with a non-zero status, which makes this false and drops the row.
    return pclose(p) == 0 && got_i && got_peak;
}

// Each band starts where the one before it ends, so the shares leave no gap. BAND_NAME is indexed
// in step with this table.
const double BANDS[5][2] = {{0, 120}, {120, 1000}, {1000, 4000}, {4000, 8000}, {8000, 22050}};
const char *const BAND_NAME[5] = {"< 120 Hz", "120 Hz-1 kHz", "1-4 kHz", "4-8 kHz", "> 8 kHz"};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: measure_music [FILE.ogg]\n");
        return 2;
    }
    Bus mix;
    if (argc == 2 && !decode(argv[1], mix)) {
        std::fprintf(stderr, "measure_music: cannot decode %s\n", argv[1]);
        return 1;
    }
    if (argc == 1)
        mix = mix_soundtrack();
    std::printf("%s: %.2f s\n\n| measure | figure |\n|---|---|\n", argc == 2 ? argv[1] : "float mix",
                static_cast<double>(mix.left.size()) / SAMPLE_RATE);

    double lufs = 0.0, peak = 0.0;
    if (argc == 2 && ebur128(argv[1], lufs, peak))
        std::printf("| integrated loudness, true peak (ffmpeg ebur128) | %.1f LUFS, %.1f dBTP |\n", lufs, peak);

    // Kept as a fraction so that a partial last block is counted: a length of 18.5 blocks runs b
    // from 0 to 18.
    const double blocks = static_cast<double>(mix.left.size()) / BLOCK_FRAMES;
    double dc_all = -200.0, dc_drops = -200.0;
    for (int b = 0; b < blocks; b++) {
        double dc = dc_dbfs(mix, block_frame(b), block_frame(b + 1));
        dc_all = std::max(dc_all, dc);
        // Both ranges are half-open: the block where the breakdown or outro starts is not part of
        // a drop.
        if ((b >= DROP_BLOCK && b < BREAKDOWN_BLOCK) || (b >= DROP2_BLOCK && b < OUTRO_BLOCK))
            dc_drops = std::max(dc_drops, dc);
    }
    std::printf("| DC offset per block of 16 beats, worst | %.1f dBFS (in the drops %.1f dBFS) |\n", dc_all, dc_drops);

    // the drops: blocks 4-10 and 12-17
    const int drop_first[2] = {DROP_BLOCK, DROP2_BLOCK};
    const int drop_end[2] = {BREAKDOWN_BLOCK, OUTRO_BLOCK};
    // drops takes in both ranges for the overall figures, while drop[0] and drop[1] stay apart for
    // the comparisons further down.
    SpectrumSum drop[2], drops;
    for (int d = 0; d < 2; d++) {
        add_spectrum(drop[d], mix, block_frame(drop_first[d]), block_frame(drop_end[d]));
        add_spectrum(drops, mix, block_frame(drop_first[d]), block_frame(drop_end[d]));
    }
    std::printf("| 1-4 kHz share of power in the drops | %.1f dB |\n", band_share_db(drops, 1000, 4000));
    std::printf("| spectral centroid in the drops | %.0f Hz |\n", centroid_hz(drops));
    std::printf("| stereo correlation in the drops, 6-16 kHz / below 120 Hz | %.2f / %.3f |\n",
                band_correlation(drops, 6000, 16000), band_correlation(drops, 20, 120));

    // The whole mix is weighted once and sliced afterwards, so the filter does not start anew at
    // every bar or section.
    Bus weighted = k_weighted(mix);
    std::printf("| per-bar loudness spread (95th - 10th percentile), drop 1 / drop 2 |");
    for (int d = 0; d < 2; d++) {
        std::vector<double> bars;
        // Both edges are rounded from the bar number, not added up, so rounding errors don't
        // accumulate and each bar ends exactly where the next begins.
        for (int bar = drop_first[d] * BARS_PER_BLOCK; bar < drop_end[d] * BARS_PER_BLOCK; bar++)
            bars.push_back(loudness_lufs(weighted, static_cast<size_t>(std::llround(bar * BAR_FRAMES)),
                                         static_cast<size_t>(std::llround((bar + 1) * BAR_FRAMES))));
        // Percentiles instead of the extremes keep a single odd bar, such as a fill or a gap, from
        // setting the spread.
        std::printf("%s %.1f dB", d ? " /" : "", percentile(bars, 95) - percentile(bars, 10));
    }
    std::printf(" |\n");

    double widest = 0.0;
    int widest_band = 0;
    for (int b = 0; b < 5; b++) {
        // Shares are relative to each drop's own power, so a plain level difference cancels out. A
        // band at -12 dB in the second drop and -14.5 dB in the first gives +2.5 dB.
        double diff = band_share_db(drop[1], BANDS[b][0], BANDS[b][1]) - band_share_db(drop[0], BANDS[b][0], BANDS[b][1]);
        // Compares magnitudes but stores the signed value, so the printed figure still tells a
        // gain from a loss.
        if (std::fabs(diff) > std::fabs(widest)) {
            widest = diff;
            widest_band = b;
        }
    }
    std::printf("| second drop against the first, largest band-share change | %+.1f dB (%s) |\n", widest,
                BAND_NAME[widest_band]);

    std::printf("\nsection loudness (ungated, K-weighted), LUFS:");
    // Six edges bound five sections, section s running from edge[s] to edge[s + 1].
    const int edge[6] = {0, DROP_BLOCK, BREAKDOWN_BLOCK, DROP2_BLOCK, OUTRO_BLOCK, 19};
    const char *const name[5] = {"intro", "drop", "breakdown", "second drop", "outro"};
    for (int s = 0; s < 5; s++)
        std::printf(" %s %.1f%s", name[s], loudness_lufs(weighted, block_frame(edge[s]), block_frame(edge[s + 1])),
                    s < 4 ? "," : "\n");
    std::printf("the demo's bands per section, level against the first drop's / pulse with the beat, dB:\n");
    BeatBands drop1 = beat_bands(mix, block_frame(DROP_BLOCK), block_frame(BREAKDOWN_BLOCK));
    // Block positions, fractions allowed, written as plain numbers: they must be changed together
    // with the named block constants. While DROP_BLOCK is 4 and BREAKDOWN_BLOCK is 10, the "drop"
    // row measures the reference itself and its levels read 0.0 dB.
    const double part[7][2] = {{0, 1}, {1, 2}, {2, 4}, {4, 10}, {10, 12}, {12, 17}, {17, 18.5}};
    const char *const part_name[7] = {"intro 0-1", "intro 1-2", "intro 2-4", "drop", "breakdown", "second drop", "outro"};
    for (int s = 0; s < 7; s++) {
        BeatBands bb = beat_bands(mix, block_frame(part[s][0]), block_frame(part[s][1]));
        std::printf("  %-12s", part_name[s]);
        // The level is an amplitude ratio to the first drop, hence the factor 20: half the mean
        // prints as -6.0 dB.
        for (int b = 0; b < 4; b++)
            std::printf("  %s %6.1f / %4.1f", b == 0 ? "bass" : b == 1 ? "low" : b == 2 ? "mid" : "high",
                        20.0 * std::log10(bb.mean[b] / drop1.mean[b]), bb.pulse_db[b]);
        std::printf("\n");
    }
    std::printf("band shares, drop 1 / drop 2, dB:");
    for (int b = 0; b < 5; b++)
        std::printf(" %s %.1f / %.1f%s", BAND_NAME[b], band_share_db(drop[0], BANDS[b][0], BANDS[b][1]),
                    band_share_db(drop[1], BANDS[b][0], BANDS[b][1]), b < 4 ? "," : "\n");
    std::printf("kicks on the grid (power below 500 Hz folded on the bar, half-rise after the step):");
    // The step also picks the separator, a comma after step 0 and a newline after a non-zero one,
    // so the list relies on 0 coming first and on just one other step.
    for (int step : {0, 10}) {
        GridRise one = grid_rise(mix, DROP_BLOCK * BARS_PER_BLOCK, BREAKDOWN_BLOCK * BARS_PER_BLOCK, step);
        GridRise two = grid_rise(mix, DROP2_BLOCK * BARS_PER_BLOCK, OUTRO_BLOCK * BARS_PER_BLOCK, step);
        std::printf(" step %d: %+.2f ms (%.1f dB) / %+.2f ms (%.1f dB)%s", step, one.offset_ms, one.rise_db,
                    two.offset_ms, two.rise_db, step ? "\n" : ",");
    }
    return 0;
}
