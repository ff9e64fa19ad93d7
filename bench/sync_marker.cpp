// sync_marker MARKERS
// The sync measure's reference for when a sound plays in a PulseAudio sink. It plays, on the
// default sink, a faint marker every second (MARKER_FRAMES of a fixed pseudo-random sequence,
// -30 dBFS, silence between), and writes to the file MARKERS one line "K WALL" per marker: the
// wall clock (seconds) at which marker K's first sample played in the sink, by the sink's own
// timeline as every playback stream reads it (the stream's read index less what the sink still
// holds, at the server's time stamp of the snapshot, asked for every 20 ms). The measure finds
// the markers in what it recorded from the sink's monitor and so places that recording on the
// sink's timeline. The monitor's own timing cannot do that: it delivers what the sink plays
// held back by a part of the sink's buffer that its timing leaves out, and its stamps come out
// 10 to 40 ms late when the sink plays in large blocks.
// The stream asks for no latency of the sink, so the sink plays as the measured program asks.
// Marker K starts at frame K * MARKER_EVERY + PHASE of the stream (PHASE 0 unless given, in
// frames: a second sync_marker half a second apart is the measure's own check). Runs until
// SIGINT or SIGTERM.
//   sync_marker MARKERS [PHASE]
//   sync_marker --print   writes the marker's samples, one a line, and ends.
#include <pulse/pulseaudio.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Data

constexpr uint32_t RATE = 44100;
constexpr uint8_t CHANNELS = 2;
constexpr size_t FRAME_BYTES = sizeof(int16_t) * CHANNELS;
constexpr int64_t MARKER_EVERY = RATE; // frames from one marker to the next
constexpr int MARKER_FRAMES = 2048;
constexpr int16_t MARKER_LEVEL = 1000; // about -30 dBFS
constexpr pa_usec_t SNAPSHOT_EVERY_US = 20000;

static volatile std::sig_atomic_t stop_requested = 0;
static pa_mainloop* loop = nullptr;
static pa_context* context = nullptr;
static pa_stream* stream = nullptr;
static pa_sample_spec sample_format = {PA_SAMPLE_S16LE, RATE, CHANNELS};
static int16_t marker[MARKER_FRAMES];
static int64_t frames_written = 0;
static int64_t next_marker = 0; // the first marker not yet placed on the timeline
static int64_t phase = 0;       // frames before marker 0
static FILE* markers_file = nullptr;
static int exit_status = 0;

// ---------------------------------------------------------------------------------------
// Helpers

static void make_marker()
{
    uint32_t state = 0x1234567u;
    for (int i = 0; i < MARKER_FRAMES; i++) {
        state = state * 1664525u + 1013904223u;
        marker[i] = (state >> 31) ? MARKER_LEVEL : static_cast<int16_t>(-MARKER_LEVEL);
    }
}

static int16_t sample_at(int64_t frame)
{
    if (frame < phase) return 0;
    int64_t into = (frame - phase) % MARKER_EVERY;
    return into < MARKER_FRAMES ? marker[into] : 0;
}

static void on_signal(int)
{
    stop_requested = 1;
}

static void quit(int status)
{
    exit_status = status;
    pa_mainloop_quit(loop, status);
}

static void on_write(pa_stream* s, size_t, void*)
{
    size_t writable = pa_stream_writable_size(s);
    while (writable >= FRAME_BYTES) {
        void* data = nullptr;
        size_t bytes = writable;
        if (pa_stream_begin_write(s, &data, &bytes) < 0 || !data) return;
        size_t frames = bytes / FRAME_BYTES;
        int16_t* out = static_cast<int16_t*>(data);
        for (size_t i = 0; i < frames; i++)
            out[2 * i] = out[2 * i + 1] = sample_at(frames_written + static_cast<int64_t>(i));
        pa_stream_write(s, data, frames * FRAME_BYTES, nullptr, 0, PA_SEEK_RELATIVE);
        frames_written += static_cast<int64_t>(frames);
        writable -= frames * FRAME_BYTES;
    }
}

// One snapshot of the sink's timeline: the frame playing at the server's time stamp. Each
// marker is placed by the first snapshot at or after its start, counted back from there.
static void on_snapshot(pa_stream* s, int success, void*)
{
    if (!success) return;
    const pa_timing_info* info = pa_stream_get_timing_info(s);
    if (!info || !info->playing || info->read_index_corrupt) return;
    double playing = static_cast<double>(info->read_index) / FRAME_BYTES -
                     static_cast<double>(info->sink_usec) * RATE / 1e6;
    double wall = static_cast<double>(info->timestamp.tv_sec) +
                  static_cast<double>(info->timestamp.tv_usec) / 1e6;
    while (static_cast<double>(next_marker * MARKER_EVERY + phase) <= playing) {
        double start = static_cast<double>(next_marker * MARKER_EVERY + phase);
        if (playing - start < static_cast<double>(MARKER_EVERY) / 2) // placed by a near snapshot
            std::fprintf(markers_file, "%lld %.6f\n", static_cast<long long>(next_marker),
                         wall - (playing - start) / RATE);
        next_marker++;
    }
    std::fflush(markers_file);
}

static void on_snapshot_timer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void*)
{
    if (stop_requested) {
        quit(0);
        return;
    }
    if (stream && pa_stream_get_state(stream) == PA_STREAM_READY) {
        pa_operation* op = pa_stream_update_timing_info(stream, on_snapshot, nullptr);
        if (op) pa_operation_unref(op);
    }
    pa_context_rttime_restart(context, event, pa_rtclock_now() + SNAPSHOT_EVERY_US);
}

static void on_stream_state(pa_stream* s, void*)
{
    if (pa_stream_get_state(s) == PA_STREAM_FAILED) {
        std::fprintf(stderr, "sync_marker: %s\n", pa_strerror(pa_context_errno(context)));
        quit(1);
    }
}

static void on_context_state(pa_context* c, void*)
{
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        stream = pa_stream_new(c, "sync_marker", &sample_format, nullptr);
        pa_stream_set_state_callback(stream, on_stream_state, nullptr);
        pa_stream_set_write_callback(stream, on_write, nullptr);
        // the server's default buffer, and no latency asked of the sink
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                       nullptr) < 0) {
            std::fprintf(stderr, "sync_marker: %s\n", pa_strerror(pa_context_errno(c)));
            quit(1);
            return;
        }
        pa_context_rttime_new(c, pa_rtclock_now() + SNAPSHOT_EVERY_US, on_snapshot_timer, nullptr);
        break;
    case PA_CONTEXT_FAILED:
        std::fprintf(stderr, "sync_marker: %s\n", pa_strerror(pa_context_errno(c)));
        quit(1);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Program

int main(int argc, char** argv)
{
    make_marker();
    if (argc == 2 && std::strcmp(argv[1], "--print") == 0) {
        for (int16_t v : marker) std::printf("%d\n", v);
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: sync_marker MARKERS [PHASE] | --print\n");
        return 2;
    }
    if (argc == 3) {
        char* end = nullptr;
        phase = std::strtoll(argv[2], &end, 10);
        if (*end || phase < 0 || phase >= MARKER_EVERY) {
            std::fprintf(stderr, "sync_marker: PHASE is a frame count from 0 to %lld\n",
                         static_cast<long long>(MARKER_EVERY - 1));
            return 2;
        }
    }
    markers_file = std::fopen(argv[1], "w");
    if (!markers_file) {
        std::fprintf(stderr, "sync_marker: cannot write %s\n", argv[1]);
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    loop = pa_mainloop_new();
    context = pa_context_new(pa_mainloop_get_api(loop), "sync_marker");
    pa_context_set_state_callback(context, on_context_state, nullptr);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        std::fprintf(stderr, "sync_marker: %s\n", pa_strerror(pa_context_errno(context)));
        return 1;
    }
    int status = 0;
    pa_mainloop_run(loop, &status);
    if (stream) pa_stream_disconnect(stream);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    std::fclose(markers_file);
    return exit_status;
}
