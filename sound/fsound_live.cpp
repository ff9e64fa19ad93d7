// The live sound layer, whatever the output (live_output.h). Three threads meet here,
// without locks in play:
//   the layer's stream thread decodes (libvorbisfile), converts to the output's format
//   (SDL_AudioStream) and fills a ring; it also waits for the last sample to be heard and
//   then calls the end callback;
//   the output's thread only takes from the ring (live_take), which keeps a history of what
//   was handed on for the spectrum, and stamps the position clock (live_publish);
//   the main thread reads the clock and the spectrum.
#include "sound/fsound_layer.h"
#include "sound/live_output.h"
#include "sound/ogg_memory.h"
#include "sound/spectrum.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Data

constexpr int DEVICE_CHANNELS = LIVE_CHANNELS;
// Decoded ahead of the output, about 740 ms at 44.1 kHz: a busy machine may leave the
// stream thread unscheduled for a good part of that without the output running dry.
constexpr int RING_FRAMES = 32768;
constexpr int DECODE_FRAMES = 2048;        // frames the stream thread moves per step
constexpr int MAX_FILE_CHANNELS = 8;
constexpr int HISTORY_FRAMES = 32768;      // mono samples handed to the output, for the spectrum
constexpr int STREAM_THREAD_SLEEP_MS = 10; // idle wait of the stream thread, ring full
// The frames' look-ahead (fsound_frame_shown) follows what they measure at a tenth of the
// time passing: the clock then runs at most 10 % fast or slow while it adjusts. A frame
// shown later than FRAME_AHEAD_MAX_MS after its reading (a machine far too slow for the
// demo) is not followed further.
constexpr double FRAME_AHEAD_RATE = 0.1;
constexpr double FRAME_AHEAD_MAX_MS = 400.0;

struct FSOUND_STREAM {
    OggMemoryReader reader;
    OggVorbis_File file;
    int channels; // of the file
    long rate;    // of the file
    SDL_AudioStream* converter; // file format -> device format, stream thread only
    bool input_over;            // the decoder has given its last frame
    StreamEnd end;
    SpectrumScale scale; // measured once when the stream is opened
};

// One published clock stamp, written by the audio callback under a sequence counter.
struct ClockStamp {
    std::atomic<int64_t> stamp_ns;     // monotonic time of the callback
    std::atomic<int64_t> heard_frames; // frames heard at stamp_ns
    std::atomic<int64_t> limit_frames; // the clock may run up to here before the next stamp
};

void (*fsound_probe_hook)() = nullptr;

static const LiveOutput* output = nullptr; // the output in use, once initialised
static int device_rate = 44100;

static SDL_Thread* stream_thread = nullptr;
static std::atomic<bool> stream_thread_stop{false};

// The ring: the stream thread writes at ring_write, the callback reads at ring_read.
static float ring[RING_FRAMES * DEVICE_CHANNELS];
static std::atomic<int64_t> ring_write{0}; // frames ever written
static std::atomic<int64_t> ring_read{0};  // frames ever read
static std::atomic<bool> decode_done{false};
static std::atomic<int64_t> total_frames{-1}; // device frames in the whole stream, once known

// Written by the output's thread only.
static std::atomic<float> history[HISTORY_FRAMES]; // mono mix, slot = frame % HISTORY_FRAMES
static std::atomic<int64_t> handed_frames{0};      // frames taken by the output (music + tail)
static std::atomic<uint32_t> clock_sequence{0};    // odd while a stamp is being written
static ClockStamp clock_stamp;

static std::atomic<int64_t> reported_frames{0}; // highest position reported, keeps it monotonic
static std::atomic<bool> stream_ended{false};   // end callback made: time holds, spectrum zeros
static double frame_ahead_ms = 0.0;             // main thread: fsound_frame_shown's figure
static int64_t frame_ahead_at_ns = 0;           // when it was last followed, 0 before

static float spectrum[SPECTRUM_SIZE];
static float spectrum_window[SPECTRUM_WINDOW];

// TIVA_CLOCK_LOG names a file that gets a line per position read, for the sync measure and
// the tests: the wall-clock time (ns since 1970), the sound heard then and the frames'
// look-ahead (both ms), and the position returned (ms). Main thread; null when not asked for.
static FILE* clock_log = nullptr;

// ---------------------------------------------------------------------------------------
// Helpers

static int64_t monotonic_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void publish_clock(int64_t stamp_ns, int64_t heard, int64_t limit)
{
    uint32_t s = clock_sequence.load(std::memory_order_relaxed);
    clock_sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    clock_stamp.stamp_ns.store(stamp_ns, std::memory_order_relaxed);
    clock_stamp.heard_frames.store(heard, std::memory_order_relaxed);
    clock_stamp.limit_frames.store(limit, std::memory_order_relaxed);
    clock_sequence.store(s + 2, std::memory_order_release);
}

// Frames heard now: the last stamp, moved on at the device rate, held at its limit.
static int64_t heard_frames_now()
{
    int64_t stamp, heard, limit;
    for (;;) {
        uint32_t before = clock_sequence.load(std::memory_order_acquire);
        stamp = clock_stamp.stamp_ns.load(std::memory_order_relaxed);
        heard = clock_stamp.heard_frames.load(std::memory_order_relaxed);
        limit = clock_stamp.limit_frames.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(before & 1) && clock_sequence.load(std::memory_order_relaxed) == before) break;
    }
    if (stamp == 0) return 0;
    int64_t elapsed = monotonic_ns() - stamp;
    if (elapsed < 0) elapsed = 0;
    int64_t now = heard + elapsed * device_rate / 1000000000;
    return now < limit ? now : limit;
}

// Frames of the music that will be heard when a frame drawn now shows, `heard` being heard
// now: it may be beyond what the output holds yet (the ring holds it decoded), and it holds
// when the sound does.
static int64_t shown_frames(int64_t heard)
{
    if (heard == 0) return 0; // not started
    return heard + static_cast<int64_t>(frame_ahead_ms * device_rate / 1000.0);
}

// Frames of the music (or, once it has all been taken, of the silent tail) moved from the
// ring to out, at most `wanted`; the history for the spectrum is written alongside.
static int take_frames(float* out, int wanted)
{
    int64_t read = ring_read.load(std::memory_order_relaxed);
    int64_t available = ring_write.load(std::memory_order_acquire) - read;
    int music = wanted < available ? wanted : static_cast<int>(available);
    for (int i = 0; i < music; i++) {
        const float* frame = &ring[((read + i) % RING_FRAMES) * DEVICE_CHANNELS];
        out[i * 2] = frame[0];
        out[i * 2 + 1] = frame[1];
    }
    ring_read.store(read + music, std::memory_order_release);

    int64_t handed = handed_frames.load(std::memory_order_relaxed);
    for (int i = 0; i < music; i++) {
        float mono;
        mix_to_mono(out + i * 2, DEVICE_CHANNELS, 1, &mono);
        history[(handed + i) % HISTORY_FRAMES].store(mono, std::memory_order_relaxed);
    }
    // An underrun mid-stream gives nothing; once decoding is done the silent tail counts,
    // so the clock runs on until the last music frame has left the output.
    int counted = music;
    if (decode_done.load(std::memory_order_acquire) &&
        read + music == ring_write.load(std::memory_order_acquire)) {
        counted = wanted;
        std::memset(out + music * 2, 0, sizeof(float) * DEVICE_CHANNELS * (wanted - music));
        for (int i = music; i < wanted; i++)
            history[(handed + i) % HISTORY_FRAMES].store(0.0f, std::memory_order_relaxed);
    }
    handed_frames.store(handed + counted, std::memory_order_release);
    return counted;
}

// Moves decoded, converted frames into the ring, as many as fit. False once the whole
// stream is in the ring.
static bool decode_step(FSOUND_STREAM* stream)
{
    static float decoded[DECODE_FRAMES * MAX_FILE_CHANNELS];
    static float converted[DECODE_FRAMES * DEVICE_CHANNELS];
    const int frame_bytes = static_cast<int>(sizeof(float) * DEVICE_CHANNELS);
    if (!stream->input_over &&
        SDL_AudioStreamAvailable(stream->converter) < DECODE_FRAMES * frame_bytes) {
        long frames = read_ogg_frames(&stream->file, decoded, DECODE_FRAMES);
        if (frames > 0) {
            SDL_AudioStreamPut(stream->converter, decoded,
                               static_cast<int>(frames * stream->channels * sizeof(float)));
        } else { // 0 at the end; negative when the data breaks, which ends the same way
            stream->input_over = true;
            SDL_AudioStreamFlush(stream->converter);
        }
    }
    int64_t write = ring_write.load(std::memory_order_relaxed);
    int64_t room = RING_FRAMES - (write - ring_read.load(std::memory_order_acquire));
    if (room > DECODE_FRAMES) room = DECODE_FRAMES;
    int got = room > 0 ? SDL_AudioStreamGet(stream->converter, converted,
                                            static_cast<int>(room) * frame_bytes)
                       : 0;
    int count = got > 0 ? got / frame_bytes : 0;
    for (int i = 0; i < count; i++) {
        float* frame = &ring[((write + i) % RING_FRAMES) * DEVICE_CHANNELS];
        frame[0] = converted[i * 2];
        frame[1] = converted[i * 2 + 1];
    }
    ring_write.store(write + count, std::memory_order_release);
    if (stream->input_over && SDL_AudioStreamAvailable(stream->converter) == 0) {
        total_frames.store(write + count, std::memory_order_release);
        decode_done.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

static int SDLCALL stream_thread_main(void* data)
{
    FSOUND_STREAM* stream = static_cast<FSOUND_STREAM*>(data);
    // ahead of the drawing on a busy machine, where the system allows it (SDL: nice -10
    // or its equivalent); it only decodes when the ring has room, about 1 % of a core
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    while (!stream_thread_stop.load(std::memory_order_acquire)) {
        if (!decode_done.load(std::memory_order_relaxed)) {
            bool more = decode_step(stream);
            int64_t queued = ring_write.load(std::memory_order_relaxed) -
                             ring_read.load(std::memory_order_acquire);
            if (more && queued > RING_FRAMES - DECODE_FRAMES)
                SDL_Delay(STREAM_THREAD_SLEEP_MS); // ring nearly full
            continue;
        }
        if (heard_frames_now() >= total_frames.load(std::memory_order_acquire)) {
            stream_ended.store(true, std::memory_order_release);
            if (stream->end.callback)
                stream->end.callback(stream, nullptr, 0, stream->end.userdata);
            return 0;
        }
        SDL_Delay(1);
    }
    return 0;
}

static void stop_stream_thread()
{
    if (!stream_thread) return;
    stream_thread_stop.store(true, std::memory_order_release);
    if (SDL_GetThreadID(stream_thread) == SDL_ThreadID())
        SDL_DetachThread(stream_thread); // exit called from the end callback itself
    else
        SDL_WaitThread(stream_thread, nullptr);
    stream_thread = nullptr;
    stream_thread_stop.store(false, std::memory_order_relaxed);
}

static void reset_playback_state()
{
    ring_write.store(0);
    ring_read.store(0);
    decode_done.store(false);
    total_frames.store(-1);
    handed_frames.store(0);
    publish_clock(0, 0, 0);
    reported_frames.store(0);
    stream_ended.store(false);
    frame_ahead_ms = 0.0;
    frame_ahead_at_ns = 0;
    for (int i = 0; i < HISTORY_FRAMES; i++) history[i].store(0.0f, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------
// Functions

signed char FSOUND_Init(int mix_rate, int, unsigned int)
{
    if (fsound_initialised) {
        fsound_last_error = FSOUND_ERR_BUSY;
        return 0;
    }
    output = nullptr;
    for (int i = 0; LIVE_OUTPUTS[i] && !output; i++) {
        int rate = mix_rate;
        if (LIVE_OUTPUTS[i]->open(&rate)) {
            output = LIVE_OUTPUTS[i];
            device_rate = rate;
        }
    }
    if (!output) {
        fsound_last_error = FSOUND_ERR_INIT;
        return 0;
    }
    const char* log_path = std::getenv("TIVA_CLOCK_LOG");
    if (log_path && *log_path && !clock_log) clock_log = std::fopen(log_path, "w");
    fsound_init_done();
    return 1;
}

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* data, unsigned int mode, int length)
{
    if (!fsound_open_arguments_valid(data, mode, length)) return nullptr;
    FSOUND_STREAM* stream = static_cast<FSOUND_STREAM*>(std::calloc(1, sizeof(FSOUND_STREAM)));
    if (!stream) {
        fsound_last_error = FSOUND_ERR_MEMORY;
        return nullptr;
    }
    stream->reader.data = reinterpret_cast<const unsigned char*>(data);
    stream->reader.size = static_cast<size_t>(length);
    if (open_ogg_memory(&stream->reader, &stream->file) != 0) {
        std::free(stream);
        fsound_last_error = FSOUND_ERR_FILE_FORMAT;
        return nullptr;
    }
    // links of another shape, rates no output resamples sanely, more channels than the
    // decode buffer holds
    vorbis_info* info = ov_info(&stream->file, 0);
    if (!ogg_links_playable(&stream->file) || info->channels > MAX_FILE_CHANNELS) {
        ov_clear(&stream->file);
        std::free(stream);
        fsound_last_error = FSOUND_ERR_FILE_FORMAT;
        return nullptr;
    }
    stream->channels = info->channels;
    stream->rate = info->rate;
    stream->converter = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(stream->channels),
                                           static_cast<int>(stream->rate), AUDIO_F32SYS,
                                           DEVICE_CHANNELS, device_rate);
    if (!stream->converter) { // a channel count or rate SDL cannot convert
        ov_clear(&stream->file);
        std::free(stream);
        fsound_last_error = FSOUND_ERR_FILE_FORMAT;
        return nullptr;
    }
    // measured in a child: a decoder that crashes on these bytes would crash playback too
    if (!measure_spectrum_scale_contained(stream->reader.data, stream->reader.size,
                                          &stream->scale)) {
        SDL_FreeAudioStream(stream->converter);
        ov_clear(&stream->file);
        std::free(stream);
        fsound_last_error = FSOUND_ERR_FILE_FORMAT;
        return nullptr;
    }
    fsound_last_error = FSOUND_ERR_NONE;
    return stream;
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT*, signed char paused)
{
    if (!fsound_play_arguments_valid(channel, stream)) return -1;
    output->set_paused(true);
    reset_playback_state();
    fsound_playing = stream;
    // a first ring-full before the device starts, so playback does not open on an underrun
    for (int i = 0; i < RING_FRAMES / DECODE_FRAMES && decode_step(stream); i++) {
    }
    stream_thread = SDL_CreateThread(stream_thread_main, "fsound stream", stream);
    if (!stream_thread) {
        fsound_playing = nullptr;
        fsound_last_error = FSOUND_ERR_PLAY;
        return -1;
    }
    if (!paused) output->set_paused(false);
    fsound_last_error = FSOUND_ERR_NONE;
    return 0;
}

signed char FSOUND_SetPaused(int channel, signed char paused)
{
    if (!fsound_pause_arguments_valid(channel)) return 0;
    output->set_paused(paused != 0);
    return 1;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream)
{
    if (!stream || stream != fsound_playing) return 0;
    int64_t heard = heard_frames_now();
    int64_t frames = shown_frames(heard);
    int64_t total = total_frames.load(std::memory_order_acquire);
    if (total >= 0 && frames > total) frames = total;
    int64_t reported = reported_frames.load(std::memory_order_relaxed);
    while (frames > reported &&
           !reported_frames.compare_exchange_weak(reported, frames, std::memory_order_relaxed)) {
    }
    if (frames < reported) frames = reported;
    int ms = static_cast<int>(frames * 1000 / device_rate);
    if (clock_log) {
        int64_t wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        std::fprintf(clock_log, "%lld %.3f %.3f %d\n", static_cast<long long>(wall_ns),
                     static_cast<double>(heard) * 1000.0 / device_rate, frame_ahead_ms, ms);
        std::fflush(clock_log); // the measure ends the program by a signal
    }
    return ms;
}

float* FSOUND_DSP_GetSpectrum()
{
    if (fsound_spectrum_without_music(stream_ended.load(), spectrum)) return spectrum;
    // the 1024 samples that end at the frame heard when this picture shows, as far as
    // they have been handed on
    int64_t end = shown_frames(heard_frames_now());
    int64_t handed = handed_frames.load(std::memory_order_acquire);
    if (end > handed) end = handed;
    for (int i = 0; i < SPECTRUM_WINDOW; i++) {
        int64_t frame = end - SPECTRUM_WINDOW + i;
        spectrum_window[i] =
            frame < 0 ? 0.0f : history[frame % HISTORY_FRAMES].load(std::memory_order_relaxed);
    }
    compute_spectrum(spectrum_window, fsound_playing->scale, spectrum);
    return spectrum;
}

void fsound_frame_shown(double ms)
{
    double target = ms < 0.0 ? 0.0 : ms > FRAME_AHEAD_MAX_MS ? FRAME_AHEAD_MAX_MS : ms;
    int64_t now = monotonic_ns();
    double step = frame_ahead_at_ns == 0
                      ? 0.0
                      : FRAME_AHEAD_RATE * static_cast<double>(now - frame_ahead_at_ns) / 1e6;
    frame_ahead_at_ns = now;
    double change = target - frame_ahead_ms;
    frame_ahead_ms += change > step ? step : change < -step ? -step : change;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    if (!stream) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return 0;
    }
    if (stream == fsound_playing) {
        stop_stream_thread();
        if (output) output->set_paused(true); // waits for a take in progress
        fsound_playing = nullptr;
        reset_playback_state();
    }
    SDL_FreeAudioStream(stream->converter);
    ov_clear(&stream->file);
    std::free(stream);
    return 1;
}

void FSOUND_Close()
{
    stop_stream_thread();
    if (fsound_playing) {
        if (output) output->set_paused(true);
        FSOUND_STREAM* stream = fsound_playing;
        fsound_playing = nullptr;
        FSOUND_Stream_Close(stream);
    }
    if (!fsound_initialised) return;
    output->close(); // joins the output's thread
    output = nullptr;
    if (clock_log) std::fclose(clock_log);
    clock_log = nullptr;
    fsound_initialised = false;
}

int fsound_handed_ms()
{
    if (!fsound_playing) return 0;
    return static_cast<int>(handed_frames.load(std::memory_order_acquire) * 1000 / device_rate);
}

const char* fsound_output_name()
{
    return output ? output->name : "";
}

// ---------------------------------------------------------------------------------------
// What the outputs call (live_output.h)

int live_take(float* out, int frames)
{
    return take_frames(out, frames);
}

int64_t live_taken()
{
    return handed_frames.load(std::memory_order_acquire);
}

void live_publish(int64_t stamp_ns, int64_t heard, int64_t limit)
{
    publish_clock(stamp_ns, heard < 0 ? 0 : heard, limit < 0 ? 0 : limit);
}

int64_t live_monotonic_ns()
{
    return monotonic_ns();
}

StreamEnd* fsound_stream_end(FSOUND_STREAM* stream)
{
    return &stream->end;
}
