#include "sound/spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <kiss_fftr.h>
#include <vorbis/vorbisfile.h>

#include "sound/ogg_memory.h"

// ---------------------------------------------------------------------------------------
// Data

static bool hann_ready = false;
static float hann_window[SPECTRUM_WINDOW];
static float windowed[SPECTRUM_WINDOW];
static kiss_fftr_cfg fft_config = nullptr; // allocated on first use, kept for the process
static kiss_fft_cpx fft_out[SPECTRUM_WINDOW / 2 + 1];

// ---------------------------------------------------------------------------------------
// Helpers

// |X_k| of the Hann-windowed samples, before any gain.
static void raw_magnitudes(const float* mono, float* magnitudes)
{
    if (!hann_ready) {
        for (int i = 0; i < SPECTRUM_WINDOW; i++)
            hann_window[i] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * M_PI * i / SPECTRUM_WINDOW));
        hann_ready = true;
    }
    for (int i = 0; i < SPECTRUM_WINDOW; i++) windowed[i] = mono[i] * hann_window[i];
    if (!fft_config) fft_config = kiss_fftr_alloc(SPECTRUM_WINDOW, 0, nullptr, nullptr);
    kiss_fftr(fft_config, windowed, fft_out);
    for (int k = 0; k < SPECTRUM_SIZE; k++)
        magnitudes[k] = std::sqrt(fft_out[k].r * fft_out[k].r + fft_out[k].i * fft_out[k].i);
}

// The mono mix of the SPECTRUM_WINDOW frames that end at `end`, decoded after a seek into
// frames (SPECTRUM_WINDOW interleaved frames of the file's channels).
static bool read_window(OggVorbis_File* file, int channels, int64_t end, float* frames, float* mono)
{
    if (ov_pcm_seek(file, end - SPECTRUM_WINDOW) != 0) return false;
    int got = 0;
    while (got < SPECTRUM_WINDOW) {
        long n = read_ogg_frames(file, frames + static_cast<size_t>(got) * channels,
                                 SPECTRUM_WINDOW - got);
        if (n <= 0) return false;
        got += static_cast<int>(n);
    }
    mix_to_mono(frames, channels, SPECTRUM_WINDOW, mono);
    return true;
}

// Windows are visited coarse to fine (bit-reversed order over the next power of two), so
// the windows measured before the read budget runs out still spread over the whole file.
constexpr int SCALE_ORDER_BITS = 8;
constexpr int SCALE_ORDER_SIZE = 1 << SCALE_ORDER_BITS;
static_assert(SPECTRUM_SCALE_WINDOWS <= SCALE_ORDER_SIZE, "order covers every window");

static int bit_reversed(int i)
{
    int r = 0;
    for (int b = 0; b < SCALE_ORDER_BITS; b++) r |= ((i >> b) & 1) << (SCALE_ORDER_BITS - 1 - b);
    return r;
}

// For a file whose seeks are slow: windows taken on a linear pass from the start, one every
// stride frames, as far as SPECTRUM_SCALE_LINEAR_BUDGET bytes of the file reach. Their raw
// magnitudes go to raw; returns how many.
static size_t linear_windows(const unsigned char* ogg, size_t size, std::vector<float>& raw)
{
    OggMemoryReader reader;
    reader.data = ogg;
    reader.size = size;
    OggVorbis_File file;
    if (open_ogg_memory(&reader, &file) != 0) return 0;
    reader.budget = SPECTRUM_SCALE_LINEAR_BUDGET;
    int channels = ov_info(&file, 0)->channels;
    int64_t total = ov_pcm_total(&file, -1);
    // the frames the budget reaches, at the file's mean bytes per frame
    double share = size > SPECTRUM_SCALE_LINEAR_BUDGET
                       ? static_cast<double>(SPECTRUM_SCALE_LINEAR_BUDGET) / static_cast<double>(size)
                       : 1.0;
    int64_t reach = total > 0 ? static_cast<int64_t>(static_cast<double>(total) * share) : 0;
    int64_t stride = std::max<int64_t>(SPECTRUM_WINDOW, reach / SPECTRUM_SCALE_WINDOWS);
    const int chunk = 4096;
    std::vector<float> frames(static_cast<size_t>(chunk) * static_cast<size_t>(channels));
    std::vector<float> mono(chunk), recent(SPECTRUM_WINDOW), window(SPECTRUM_WINDOW);
    raw.resize(static_cast<size_t>(SPECTRUM_SCALE_WINDOWS) * SPECTRUM_SIZE);
    int64_t seen = 0, next = stride;
    size_t windows = 0;
    long n;
    while (windows < SPECTRUM_SCALE_WINDOWS && (n = read_ogg_frames(&file, frames.data(), chunk)) > 0) {
        mix_to_mono(frames.data(), channels, static_cast<size_t>(n), mono.data());
        for (long i = 0; i < n && windows < SPECTRUM_SCALE_WINDOWS; i++) {
            recent[static_cast<size_t>(seen % SPECTRUM_WINDOW)] = mono[static_cast<size_t>(i)];
            if (++seen < next) continue;
            for (int k = 0; k < SPECTRUM_WINDOW; k++) // oldest first
                window[static_cast<size_t>(k)] = recent[static_cast<size_t>((seen + k) % SPECTRUM_WINDOW)];
            raw_magnitudes(window.data(), &raw[windows * SPECTRUM_SIZE]);
            windows++;
            next += stride;
        }
    }
    ov_clear(&file);
    return windows;
}

// One band's level at a given gain (bins clamped to 1), at the band's SPECTRUM_TARGET_QUANTILE
// of the windows from the quietest; levels is scratch space of one float per window.
static float level_at_quantile(const std::vector<float>& raw, size_t windows, int band, float gain,
                               std::vector<float>& levels)
{
    levels.resize(windows);
    for (size_t w = 0; w < windows; w++) {
        const float* m = &raw[w * SPECTRUM_SIZE];
        float sum = 0.0f;
        for (int k = SPECTRUM_BAND_FIRST_BIN[band]; k < SPECTRUM_BAND_FIRST_BIN[band + 1]; k++)
            sum += std::min(m[k] * gain, 1.0f);
        levels[w] = sum;
    }
    size_t at = static_cast<size_t>(SPECTRUM_TARGET_QUANTILE[band] * static_cast<float>(windows - 1) + 0.5f);
    std::nth_element(levels.begin(), levels.begin() + static_cast<long>(at), levels.end());
    return levels[at];
}

// End (exclusive) of scale window w of a stream of total frames: WINDOW + span * (2w + 1) /
// (2 * WINDOWS), in two parts so that no product overflows, whatever granule position the
// last page claims.
static int64_t scale_window_end(int64_t total, int w)
{
    const int64_t halves = 2 * SPECTRUM_SCALE_WINDOWS;
    int64_t span = total - SPECTRUM_WINDOW;
    int64_t step = span / halves, rest = span % halves;
    return SPECTRUM_WINDOW + step * (2 * w + 1) + rest * (2 * w + 1) / halves;
}

// The gains from the raw magnitudes of `windows` windows (SPECTRUM_FLAT_SCALE for none); the
// level only grows with the gain, so each band bisects on its logarithm.
static SpectrumScale scale_from_windows(const std::vector<float>& raw, size_t windows)
{
    if (windows == 0) return SPECTRUM_FLAT_SCALE;
    std::vector<float> levels;
    SpectrumScale scale;
    for (int band = 0; band < SPECTRUM_BANDS; band++) {
        float target = SPECTRUM_TARGET_LEVEL[band];
        double low = std::log(SPECTRUM_MIN_GAIN), high = std::log(SPECTRUM_MAX_GAIN);
        if (level_at_quantile(raw, windows, band, SPECTRUM_MAX_GAIN, levels) <= target) low = high;
        else if (level_at_quantile(raw, windows, band, SPECTRUM_MIN_GAIN, levels) >= target) high = low;
        for (int i = 0; i < 40 && high - low > 1e-4; i++) {
            double mid = 0.5 * (low + high);
            if (level_at_quantile(raw, windows, band, static_cast<float>(std::exp(mid)), levels) < target)
                low = mid;
            else
                high = mid;
        }
        scale.band_gain[band] = static_cast<float>(std::exp(0.5 * (low + high)));
    }
    return scale;
}

// ---------------------------------------------------------------------------------------
// Functions

void mix_to_mono(const float* frames, int channels, size_t frame_count, float* mono)
{
    float scale = 1.0f / static_cast<float>(channels);
    for (size_t i = 0; i < frame_count; i++) {
        float sum = 0.0f;
        for (int c = 0; c < channels; c++) sum += frames[i * channels + c];
        mono[i] = sum * scale;
    }
}

void compute_spectrum(const float* mono, const SpectrumScale& scale, float* magnitudes)
{
    raw_magnitudes(mono, magnitudes);
    for (int band = 0; band < SPECTRUM_BANDS; band++)
        for (int k = SPECTRUM_BAND_FIRST_BIN[band]; k < SPECTRUM_BAND_FIRST_BIN[band + 1]; k++) {
            float m = magnitudes[k] * scale.band_gain[band];
            magnitudes[k] = m > 1.0f ? 1.0f : m;
        }
}

SpectrumScale measure_spectrum_scale(const unsigned char* ogg, size_t size)
{
    OggMemoryReader reader;
    reader.data = ogg;
    reader.size = size;
    OggVorbis_File file;
    if (open_ogg_memory(&reader, &file) != 0) return SPECTRUM_FLAT_SCALE;
    if (!ogg_links_playable(&file)) {
        ov_clear(&file);
        return SPECTRUM_FLAT_SCALE;
    }
    reader.budget = SPECTRUM_SCALE_READ_BUDGET;
    int channels = ov_info(&file, 0)->channels;
    int64_t total = ov_pcm_total(&file, -1);
    std::vector<float> raw;
    std::vector<float> frames(static_cast<size_t>(SPECTRUM_WINDOW) * (channels > 0 ? channels : 1));
    std::vector<float> mono(SPECTRUM_WINDOW);
    size_t windows = 0;
    if (channels > 0 && total >= SPECTRUM_WINDOW) {
        raw.resize(static_cast<size_t>(SPECTRUM_SCALE_WINDOWS) * SPECTRUM_SIZE);
        for (int i = 0; i < SCALE_ORDER_SIZE && reader.budget > 0; i++) {
            int w = bit_reversed(i);
            if (w >= SPECTRUM_SCALE_WINDOWS) continue;
            if (!read_window(&file, channels, scale_window_end(total, w), frames.data(), mono.data()))
                continue;
            raw_magnitudes(mono.data(), &raw[windows * SPECTRUM_SIZE]);
            windows++;
        }
    }
    bool seeks_ran_out = reader.budget == 0;
    ov_clear(&file);
    // seeks that scan (pages that hide their positions) spent the budget on few windows
    if (seeks_ran_out && windows < SPECTRUM_SCALE_WINDOWS / 2) {
        std::vector<float> linear;
        size_t found = linear_windows(ogg, size, linear);
        if (found > windows) {
            raw.swap(linear);
            windows = found;
        }
    }
    return scale_from_windows(raw, windows); // flat when no window was read
}
