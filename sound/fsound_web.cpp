// The sound layer in a web page, on Web Audio. No threads: the music is decoded whole while
// the page loads, by the desktop's libvorbis in a Web Worker (web/decode_worker.cpp, the
// page's child process), handed to the page's audio context as one buffer, and
// its play position is read from the context's clock. The spectrum is taken from the same
// decoded samples at the heard position, with the native layer's window, FFT size and
// per-stream scale. The page owns the AudioContext (Module.tivaAudioContext), created in the
// click that starts the demo, since browsers only let sound start after one.
#include "sound/fsound_layer.h"
#include "sound/sound.h"
#include "sound/spectrum.h"
#include "sound/ogg_memory.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdio>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------------------
// Data

constexpr double END_WATCH_MS = 10.0; // how often the end of the music is looked for

struct FSOUND_STREAM {
    DecodedAudio audio;      // interleaved; released once the page holds its copy
    std::vector<float> mono; // the mono mix the spectrum is taken from
    int64_t frames;          // sample frames in the music
    int rate;                // of the file
    StreamEnd end;
    SpectrumScale scale; // measured once when the stream is opened
};

static bool silent = false;   // no audio context: a wall clock stands in for the music
static double silent_start_ms = -1.0; // wall clock at the start of silent playback
static bool started = false;
static bool stream_ended = false;
static long end_watch = 0;       // interval id, 0 when none
static int64_t reported_frames = 0; // highest position reported, keeps it monotonic

static float spectrum[SPECTRUM_SIZE];
static float spectrum_window[SPECTRUM_WINDOW];

// The music file as the page's decoder worker left it (tiva_web_music_decoded): the stream
// opened on the same bytes takes it over. Null when the worker refused the bytes or died on
// them; predecoded_known is false until the page has handed anything over.
static FSOUND_STREAM* predecoded = nullptr;
static uint64_t predecoded_hash = 0;
static bool predecoded_known = false;
static FSOUND_STREAM* arriving = nullptr; // its samples being copied in by the page

// ---------------------------------------------------------------------------------------
// The page's side (JavaScript)

// 1 if an audio context is there (the page's, or a new one), 0 if the browser has none.
// a.latencyNow(): seconds from the context's time to the speaker, also kept in a.latency
// (web_audio_add_latency). a.aheadNow(): seconds from now until a frame drawn now is on the
// screen, as the page measures it, also kept in a.ahead (web_audio_add_presentation).
// a.playFrom(from): the music from second `from` of the file, heard from now on. The source
// starts at the context's time a.start, and its first sample reaches the speaker once the
// context's output latencies have passed; while the context is not running, its time
// stands still and the source waits for it.
EM_JS(int, web_audio_open, (), {
    var ctx = Module.tivaAudioContext;
    if (!ctx) {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return 0;
        try { ctx = new AC({ latencyHint: "playback" }); } catch (e) {
            try { ctx = new AC(); } catch (e2) { return 0; }
        }
        Module.tivaAudioContext = ctx;
    }
    var a = Module.tivaAudio = { ctx: ctx, buffer: null, source: null, started: false, latency: 0, ahead: 0 };
    a.playFrom = function (from) {
        if (a.source) { try { a.source.stop(); } catch (e) {} a.source.disconnect(); }
        var latency = a.latencyNow();
        var lead = ctx.state == "running" ? 0.02 : 0; // time to hand the start to the audio thread
        a.start = ctx.currentTime + lead;
        // the music second playing at context time a.start; the very start is heard from
        // the first sample on, later
        a.offset = from > 0 ? from + lead + latency : 0;
        a.smooth = -1;                    // the smoothed context clock starts afresh
        a.source = null;
        if (a.offset >= a.buffer.duration) return;
        var source = ctx.createBufferSource();
        source.buffer = a.buffer;
        source.connect(ctx.destination);
        source.start(a.start, a.offset);
        a.source = source;
    };
    return 1;
});

// a.latencyNow() for web_audio_open's context: its output latency, as far as each engine
// tells it truthfully (measured from outside with bench/bench_web_av.py: from the context
// rendering a tick to the tick leaving the sound server, against what the engine reports;
// and in the demo with bench/sync_web.py).
//  - Chromium: the context's time less the sample its getOutputTimestamp says is at the
//    speaker now (its contextTime, carried on by the time since its performanceTime). It
//    runs smoothly between the audio callbacks, where the context's time moves in steps of
//    a callback (23 ms with the "playback" buffer), and it came out 11 to 14 ms under
//    outputLatency + baseLatency, which with the smoothing's lag had the picture 16 to 23 ms
//    late on the sound; with it, the clock was within 2 ms of the sound heard (medians over
//    a run, the sound placed on the sink's own timeline) at every latency the server was
//    asked for, from 20 to 200 ms (docs/browser.md).
//    The extrapolation stops STAMP_AGE_MAX_S after the last timestamp, so a stalled audio
//    thread stops the clock. Before the first timestamp, outputLatency + baseLatency.
//  - Firefox ESR 153: reading outputLatency can block the page's main thread for good: the
//    main thread waits on the parent's audio server, whose RPC thread waits for
//    PulseAudio's mainloop lock while the mainloop thread, holding it in a stream's
//    callback, waits on the server (gdb's stacks of five hung plays,
//    bench/bench_web_latency_read.py --stacks). Plays that read it hung 13 times in 330,
//    never in 130 that did not. So it is not asked for (nor getOutputTimestamp, which
//    reads it) and taken as 0: the picture leads the sound by the latency (38 to 42 ms
//    measured on a PulseAudio null sink at the server's default, more when the server
//    holds more), less Firefox's own presentation delay, which it does not report.
//  - WebKitGTK 2.50 answers 0 (its outputLatency is implemented on Apple's platforms
//    only), baseLatency 2.9 ms, 79 ms measured; its getOutputTimestamp's performanceTime
//    runs at twice the page's clock. Nothing it reports tells the latency.
EM_JS(void, web_audio_add_latency, (), {
    var STAMP_AGE_MAX_S = 0.1;
    var a = Module.tivaAudio, ctx = a.ctx, agent = navigator.userAgent;
    var asks = agent.indexOf("Firefox/") < 0;
    var stamps = asks && agent.indexOf("Chrome/") >= 0 &&
                 typeof ctx.getOutputTimestamp == "function";
    a.latencyNow = function () {
        var stamp = stamps ? ctx.getOutputTimestamp() : null;
        if (stamp && stamp.performanceTime > 0) {
            var age = Math.min((performance.now() - stamp.performanceTime) / 1000,
                               STAMP_AGE_MAX_S);
            return a.latency = Math.max(0, ctx.currentTime - stamp.contextTime - age);
        }
        return a.latency = (asks ? ctx.outputLatency || 0 : 0) + (ctx.baseLatency || 0);
    };
});

// a.aheadNow(): seconds from now until a frame drawn now is on the screen, as the page
// measures it (Module.tivaPresentationDelayMs, see index.html), 0 where it cannot; kept in
// a.ahead. The clock gives each frame the music heard when it shows. The page's figure
// jumps from frame to frame; followed at a tenth of the time passing, the clock runs at
// most 10 % fast or slow while it adjusts, and never stands still or jumps. Beyond
// AHEAD_MAX_S (frames seconds late, a machine far too slow for the demo) it is not
// followed.
EM_JS(void, web_audio_add_presentation, (), {
    var AHEAD_MAX_S = 0.4, AHEAD_RATE = 0.1;
    var a = Module.tivaAudio, at = -1;
    a.aheadNow = function () {
        var ms = Module.tivaPresentationDelayMs ? Module.tivaPresentationDelayMs() : 0;
        var target = Math.min(Math.max(ms, 0) / 1000, AHEAD_MAX_S);
        var now = performance.now();
        var step = at < 0 ? 0 : AHEAD_RATE * (now - at) / 1000;
        at = now;
        a.ahead += Math.max(-step, Math.min(step, target - a.ahead));
        return a.ahead;
    };
});

// Copies the interleaved music into an AudioBuffer, from which each start makes a source.
EM_JS(void, web_audio_load, (const float* samples, int channels, int frames, int rate), {
    var a = Module.tivaAudio;
    var buffer = a.ctx.createBuffer(channels, frames, rate);
    var base = samples >> 2;
    for (var c = 0; c < channels; c++) {
        var out = buffer.getChannelData(c);
        for (var i = 0, j = base + c; i < frames; i++, j += channels) out[i] = HEAPF32[j];
    }
    a.buffer = buffer;
});

// The music starts: from its first second, on the context's clock while the context runs.
EM_JS(void, web_audio_start, (), {
    var a = Module.tivaAudio;
    if (a.ctx.state != "running") a.ctx.resume().catch(function () {});
    a.started = true;
    a.silent = false;
    a.heard = 0;
    a.stalledSince = -1;
    a.playFrom(0);
});

EM_JS(void, web_audio_set_paused, (int paused), {
    var a = Module.tivaAudio;
    if (paused) a.ctx.suspend(); else a.ctx.resume();
});

EM_JS(void, web_audio_stop, (), {
    var a = Module.tivaAudio;
    if (a && a.source) { try { a.source.stop(); } catch (e) {} a.source.disconnect(); a.source = null; }
});

// Seconds of the music heard now, or 0 before it starts; never less than the last answer.
// While the context runs, the clock is its time less its output latencies (the speaker's
// sample), plus the time until the frame being drawn is on the screen (a.aheadNow()).
// Where the latency is taken as a figure, the context's time moves in steps of one audio
// callback (10 to 40 ms), so the clock runs on the page's own clock between steps and
// never past the context's: a stalled audio thread stops it within one step (where it
// comes from a timestamp, the speaker's sample already runs smoothly). Once the context
// has not run for SILENT_AFTER_MS (no device, autoplay refused, the device lost), the
// page's clock alone goes on from where the music stood, and the page is told in one line;
// if the context runs later, the music is heard from where that clock stands, with no jump
// back.
EM_JS(double, web_audio_heard_seconds, (), {
    var SILENT_AFTER_MS = 1000;
    var a = Module.tivaAudio;
    if (!a || !a.started) return 0;
    var ctx = a.ctx, now = performance.now();
    if (a.silent) {
        var at = a.silentFrom + (now - a.silentSince) / 1000;
        if (ctx.state != "running") return a.heard = Math.max(a.heard, at);
        a.silent = false;
        a.stalledSince = -1;
        a.playFrom(at);
        Module.print("The sound has started: the music plays on from here");
        return a.heard = Math.max(a.heard, at);
    }
    if (ctx.state != "running") {
        if (a.stalledSince < 0) a.stalledSince = now;
        if (now - a.stalledSince >= SILENT_AFTER_MS) {
            a.silent = true;
            a.silentFrom = a.heard;
            a.silentSince = now;
            Module.print("No sound: the browser has not started it; the demo plays silently");
        }
        return a.heard;
    }
    a.stalledSince = -1;
    var limit = ctx.currentTime - a.latencyNow();
    // a little faster than the page's clock while behind, so that it meets the context's
    // time again after each step rather than trailing it for good
    var smooth = a.smooth < 0 ? limit : a.smooth + 1.05 * (now - a.smoothAt) / 1000;
    if (smooth > limit || limit - smooth > 0.1) smooth = limit; // ahead, or far behind
    a.smooth = smooth;
    a.smoothAt = now;
    return a.heard = Math.max(a.heard, a.offset + smooth - a.start + a.aheadNow());
});

// Seconds the clock's last answer looked ahead of the sound (a.ahead), 0 while silent.
EM_JS(double, web_audio_ahead_seconds, (), {
    var a = Module.tivaAudio;
    return a && a.started && !a.silent ? a.ahead : 0;
});

// ---------------------------------------------------------------------------------------
// Helpers

// FNV-1a of the file's bytes: tells the predecoded music from another file.
static uint64_t bytes_hash(const unsigned char* data, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash ^ size;
}

// The stream the page's samples came into, with its mono mix and the scale the worker
// measured (measure_spectrum_scale, as the desktop's layer does).
static FSOUND_STREAM* finish_arriving(int channels, int rate, const SpectrumScale& scale)
{
    FSOUND_STREAM* stream = arriving;
    arriving = nullptr;
    if (!stream || channels <= 0 || rate <= 0 || stream->audio.samples.empty() ||
        stream->audio.samples.size() % static_cast<size_t>(channels) != 0) {
        delete stream;
        return nullptr;
    }
    stream->audio.channels = channels;
    stream->audio.rate = rate;
    stream->rate = rate;
    stream->frames = static_cast<int64_t>(stream->audio.samples.size()) / channels;
    stream->mono.resize(static_cast<size_t>(stream->frames));
    mix_to_mono(stream->audio.samples.data(), channels, static_cast<size_t>(stream->frames),
                stream->mono.data());
    stream->scale = scale;
    return stream;
}

// The stream for the music file's bytes, if the page's decoder has handed it over; null
// when it refused them, died on them, or was never given them: the page decodes only in
// its worker, where a fault cannot stop the page.
static FSOUND_STREAM* take_predecoded(const unsigned char* bytes, size_t size)
{
    if (!predecoded_known || predecoded_hash != bytes_hash(bytes, size)) return nullptr;
    FSOUND_STREAM* stream = predecoded;
    predecoded = nullptr;
    predecoded_known = false;
    return stream;
}

// Seconds of the music the clock gives now: heard, and looked ahead by the time until a
// frame drawn now shows.
static double clock_seconds_now()
{
    return silent ? (emscripten_get_now() - silent_start_ms) / 1000.0
                  : web_audio_heard_seconds();
}

// Sample frames of the music the clock gives now, 0 .. frames.
static int64_t heard_frames_now()
{
    if (!fsound_playing || !started) return 0;
    int64_t frames = static_cast<int64_t>(clock_seconds_now() * fsound_playing->rate);
    if (frames < 0) frames = 0;
    if (frames > fsound_playing->frames) frames = fsound_playing->frames;
    return frames;
}

// The native layer's stream thread watches for the last sample to be heard; here a timer
// of the page does, and makes the end callback once. It goes by the sound alone: the
// picture's look-ahead would end the music before its last beat is heard.
static void watch_end(void*)
{
    if (!fsound_playing || stream_ended || !started) return;
    double heard = clock_seconds_now() - web_audio_ahead_seconds();
    if (heard * fsound_playing->rate < static_cast<double>(fsound_playing->frames)) return;
    stream_ended = true;
    emscripten_clear_interval(end_watch);
    end_watch = 0;
    const StreamEnd& end = fsound_playing->end;
    if (end.callback) end.callback(fsound_playing, nullptr, 0, end.userdata);
}

static void stop_playback()
{
    if (end_watch) emscripten_clear_interval(end_watch);
    end_watch = 0;
    if (!silent) web_audio_stop();
    fsound_playing = nullptr;
    started = false;
    stream_ended = false;
    reported_frames = 0;
}

// ---------------------------------------------------------------------------------------
// Functions

// The mix rate is the context's own; the music buffer keeps the file's rate and the
// context resamples it.
signed char FSOUND_Init(int, int, unsigned int)
{
    if (fsound_initialised) {
        fsound_last_error = FSOUND_ERR_BUSY;
        return 0;
    }
    silent = !web_audio_open();
    if (!silent) {
        web_audio_add_latency();
        web_audio_add_presentation();
    } else {
        std::printf("No sound device: the music plays silently\n");
        std::fflush(stdout);
    }
    fsound_init_done();
    return 1;
}

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* data, unsigned int mode, int length)
{
    if (!fsound_open_arguments_valid(data, mode, length)) return nullptr;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t size = static_cast<size_t>(length);
    FSOUND_STREAM* stream = take_predecoded(bytes, size);
    if (!stream) { // empty, truncated, not Ogg Vorbis, a decoder fault, or no memory for it
        fsound_last_error = FSOUND_ERR_FILE_FORMAT;
        return nullptr;
    }
    fsound_last_error = FSOUND_ERR_NONE;
    return stream;
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT*, signed char paused)
{
    if (!fsound_play_arguments_valid(channel, stream)) return -1;
    fsound_playing = stream;
    started = false;
    stream_ended = false;
    reported_frames = 0;
    if (!silent && !stream->audio.samples.empty()) {
        web_audio_load(stream->audio.samples.data(), stream->audio.channels,
                       static_cast<int>(stream->frames), stream->rate);
        std::vector<float>().swap(stream->audio.samples); // the page holds the music now
    }
    if (!paused) FSOUND_SetPaused(0, 0);
    end_watch = emscripten_set_interval(watch_end, END_WATCH_MS, nullptr);
    fsound_last_error = FSOUND_ERR_NONE;
    return 0;
}

signed char FSOUND_SetPaused(int channel, signed char paused)
{
    if (!fsound_pause_arguments_valid(channel)) return 0;
    if (!started && !paused) {
        started = true;
        if (silent) silent_start_ms = emscripten_get_now();
        else web_audio_start();
    } else if (started && !silent) {
        web_audio_set_paused(paused);
    }
    return 1;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream)
{
    if (!stream || stream != fsound_playing) return 0;
    int64_t frames = heard_frames_now();
    if (frames < reported_frames) frames = reported_frames;
    reported_frames = frames;
    return static_cast<int>(frames * 1000 / stream->rate);
}

float* FSOUND_DSP_GetSpectrum()
{
    if (fsound_spectrum_without_music(stream_ended, spectrum)) return spectrum;
    // the 1024 samples that end at the frame being heard now
    int64_t end = heard_frames_now();
    for (int i = 0; i < SPECTRUM_WINDOW; i++) {
        int64_t frame = end - SPECTRUM_WINDOW + i;
        spectrum_window[i] = frame < 0 ? 0.0f : fsound_playing->mono[static_cast<size_t>(frame)];
    }
    compute_spectrum(spectrum_window, fsound_playing->scale, spectrum);
    return spectrum;
}

// The page knows when its frames show (Element Timing, web_audio_add_presentation); when a
// swap returns tells nothing there.
void fsound_frame_shown(double)
{
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    if (!stream) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return 0;
    }
    if (stream == fsound_playing) stop_playback();
    delete stream;
    return 1;
}

void FSOUND_Close()
{
    if (fsound_playing) {
        FSOUND_STREAM* stream = fsound_playing;
        stop_playback();
        delete stream;
    }
    fsound_initialised = false;
}

int fsound_handed_ms()
{
    if (!fsound_playing || !started) return 0;
    return static_cast<int>(heard_frames_now() * 1000 / fsound_playing->rate);
}

const char* fsound_output_name()
{
    return "Web Audio";
}

// For the page, while it loads: room for the decoded music file the demo will open, as
// many interleaved samples as the worker decoded (at most LARGEST_DECODED_SAMPLES).
extern "C" float* tiva_web_music_buffer(int samples)
{
    delete arriving;
    arriving = new (std::nothrow) FSOUND_STREAM();
    if (!arriving || samples <= 0 || static_cast<size_t>(samples) > LARGEST_DECODED_SAMPLES)
        return nullptr;
    arriving->audio.samples.resize(static_cast<size_t>(samples));
    return arriving->audio.samples.data();
}

// For the page: the worker's outcome for the music file as it now stands. decoded 1 with
// the samples copied into tiva_web_music_buffer's room, the file's channels and rate and the
// four band gains; 0 if the worker refused the bytes or died on them.
extern "C" void tiva_web_music_decoded(int decoded, int channels, int rate, float bass_gain,
                                       float low_gain, float mid_gain, float high_gain)
{
    std::vector<unsigned char> bytes;
    bool read = read_file_bytes(MUSIC_PATH, &bytes);
    SpectrumScale scale = {{bass_gain, low_gain, mid_gain, high_gain}};
    delete predecoded;
    predecoded = decoded && read ? finish_arriving(channels, rate, scale) : nullptr;
    delete arriving;
    arriving = nullptr;
    predecoded_hash = bytes_hash(bytes.data(), bytes.size());
    predecoded_known = read;
}

// For the tests: the clock read now, as the next frame will read it.
extern "C" int tiva_web_music_ms()
{
    return FSOUND_Stream_GetTime(music_stream);
}

// For the page and its tests: the position the last FSOUND_Stream_GetTime reported, in ms,
// that is the music time of the frame drawn last (the director reads the clock once a frame).
extern "C" int tiva_web_frame_ms()
{
    return fsound_playing ? static_cast<int>(reported_frames * 1000 / fsound_playing->rate) : 0;
}

StreamEnd* fsound_stream_end(FSOUND_STREAM* stream)
{
    return &stream->end;
}
