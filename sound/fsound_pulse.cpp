// The live layer's output on a PulseAudio server (PipeWire serves the same protocol). The
// clock is what the server says is being heard: pa_stream_get_time, the stream's read
// index less the sink's latency, interpolated between the server's timing updates, as
// media players keep it. So whatever the server buffers (a Bluetooth headset, a busy
// PipeWire graph, PULSE_LATENCY_MSEC) the picture follows the sound that is heard.
// Everything runs on libpulse's threaded main loop: the server's write requests and a
// 10 ms timer top the stream up from the ring and stamp the clock. Frames are only ever
// written from the music (or its silent tail): on an underrun nothing is written, the
// server's read index stops, and so does the clock.
#include "sound/live_output.h"

#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

// ---------------------------------------------------------------------------------------
// Data

// The buffer asked of the server when PULSE_LATENCY_MSEC does not say (libpulse applies
// that variable itself): enough that a busy machine does not run it dry.
constexpr pa_usec_t TARGET_LATENCY_US = 100000;
constexpr pa_usec_t CONNECT_TIMEOUT_US = 2000000; // a server that takes longer is not used
constexpr pa_usec_t TOP_UP_US = 10000;            // the timer that tops up and stamps
constexpr int LOOP_THREAD_PRIORITY = 10;          // SCHED_RR, where the system allows it
constexpr int LOOP_THREAD_NICE = -10;             // otherwise this nice value, if allowed
constexpr size_t FRAME_BYTES = sizeof(float) * LIVE_CHANNELS;

static pa_threaded_mainloop* loop = nullptr;
static pa_context* context = nullptr;
static pa_stream* stream = nullptr;
static pa_time_event* top_up_timer = nullptr;
static pa_sample_spec sample_format; // float stereo at the rate asked
// Under the loop's lock:
static bool running = false;       // frames are taken and the stream is uncorked
static bool stream_used = false;   // the stream has had frames: a new play needs a new one
static bool timed_out = false;     // the connection's deadline passed
static bool priority_set = false;  // the loop thread's priority has been raised (or tried)

// ---------------------------------------------------------------------------------------
// Helpers

static void wake_waiter(void*)
{
    pa_threaded_mainloop_signal(loop, 0);
}

static void on_context_state(pa_context*, void* data)
{
    wake_waiter(data);
}

static void on_stream_state(pa_stream*, void* data)
{
    wake_waiter(data);
}

static void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*)
{
    timed_out = true;
    pa_threaded_mainloop_signal(loop, 0);
}

// The thread that feeds the server runs before the demo's drawing where the system lets it.
static void raise_loop_priority()
{
    if (priority_set) return;
    priority_set = true;
    sched_param param{};
    param.sched_priority = LOOP_THREAD_PRIORITY;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), LOOP_THREAD_NICE);
}

// The position heard now, from the server's timing, published with the frames taken as
// the limit. Loop thread, lock held.
static void stamp_clock()
{
    pa_usec_t usec = 0;
    if (pa_stream_get_time(stream, &usec) < 0) return; // no timing from the server yet
    int64_t heard = static_cast<int64_t>(usec * sample_format.rate / 1000000);
    live_publish(live_monotonic_ns(), heard, live_taken());
}

// Writes what the server asks for, as far as the ring has it. Lock held.
static void top_up()
{
    if (!running || !stream || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    size_t writable = pa_stream_writable_size(stream);
    while (writable >= FRAME_BYTES) {
        void* data = nullptr;
        size_t bytes = writable;
        if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data || bytes < FRAME_BYTES)
            break;
        int frames = static_cast<int>(bytes / FRAME_BYTES);
        int got = live_take(static_cast<float*>(data), frames);
        if (got == 0) {
            pa_stream_cancel_write(stream);
            break; // an underrun: the timer tries again
        }
        pa_stream_write(stream, data, static_cast<size_t>(got) * FRAME_BYTES, nullptr, 0,
                        PA_SEEK_RELATIVE);
        stream_used = true;
        writable -= static_cast<size_t>(got) * FRAME_BYTES;
        if (got < frames) break;
    }
    stamp_clock();
}

static void on_write(pa_stream*, size_t, void*)
{
    raise_loop_priority();
    top_up();
}

static void on_latency_update(pa_stream*, void*)
{
    if (running) stamp_clock();
}

static void on_top_up_timer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void*)
{
    top_up();
    pa_context_rttime_restart(context, event, pa_rtclock_now() + TOP_UP_US);
}

// Waits (lock held) until ready() or the deadline; false if it failed or timed out.
template <typename Ready, typename Failed>
static bool wait_until(Ready ready, Failed failed)
{
    timed_out = false;
    pa_time_event* deadline =
        pa_context_rttime_new(context, pa_rtclock_now() + CONNECT_TIMEOUT_US, on_deadline, nullptr);
    bool ok = false;
    for (;;) {
        if (ready()) {
            ok = true;
            break;
        }
        if (failed() || timed_out) break;
        pa_threaded_mainloop_wait(loop);
    }
    if (deadline) pa_threaded_mainloop_get_api(loop)->time_free(deadline);
    return ok;
}

// A new playback stream on the default sink, corked. Lock held.
static bool connect_stream()
{
    stream = pa_stream_new(context, "TIVA", &sample_format, nullptr);
    if (!stream) return false;
    pa_stream_set_state_callback(stream, on_stream_state, nullptr);
    pa_stream_set_write_callback(stream, on_write, nullptr);
    pa_stream_set_latency_update_callback(stream, on_latency_update, nullptr);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TARGET_LATENCY_US, &sample_format));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_stream_flags_t flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
        PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
        !wait_until([] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                    [] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); })) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        return false;
    }
    stream_used = false;
    return true;
}

static void drop_stream()
{
    if (!stream) return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

static void pulse_close()
{
    if (!loop) return;
    pa_threaded_mainloop_lock(loop);
    running = false;
    if (top_up_timer) pa_threaded_mainloop_get_api(loop)->time_free(top_up_timer);
    top_up_timer = nullptr;
    drop_stream();
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

// A server that answers and plays float stereo at the rate asked (it converts to its
// sink's). Not tried when SDL_AUDIODRIVER names an SDL driver: that output is wanted then.
static bool pulse_open(int* rate)
{
    if (std::getenv("SDL_AUDIODRIVER")) return false;
    loop = pa_threaded_mainloop_new();
    if (!loop) return false;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "TIVA");
    if (!context) {
        pulse_close();
        return false;
    }
    sample_format.format = PA_SAMPLE_FLOAT32NE;
    sample_format.rate = static_cast<uint32_t>(*rate);
    sample_format.channels = LIVE_CHANNELS;
    pa_context_set_state_callback(context, on_context_state, nullptr);
    pa_threaded_mainloop_lock(loop);
    bool ok = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
              pa_threaded_mainloop_start(loop) >= 0 &&
              wait_until([] { return pa_context_get_state(context) == PA_CONTEXT_READY; },
                         [] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); }) &&
              connect_stream();
    if (ok) top_up_timer = pa_context_rttime_new(context, pa_rtclock_now() + TOP_UP_US,
                                                 on_top_up_timer, nullptr);
    pa_threaded_mainloop_unlock(loop);
    if (!ok || !top_up_timer) {
        pulse_close();
        return false;
    }
    return true;
}

static void pulse_set_paused(bool paused)
{
    pa_threaded_mainloop_lock(loop);
    if (!paused && stream_used && live_taken() == 0) {
        // a new play: a fresh stream, whose position starts at its first frame
        drop_stream();
        if (!connect_stream()) {
            pa_threaded_mainloop_unlock(loop);
            return;
        }
    }
    running = !paused;
    if (stream) {
        pa_operation* op = pa_stream_cork(stream, paused ? 1 : 0, nullptr, nullptr);
        if (op) pa_operation_unref(op);
        if (!paused) {
            top_up();
            op = pa_stream_update_timing_info(stream, nullptr, nullptr);
            if (op) pa_operation_unref(op);
        }
    }
    pa_threaded_mainloop_unlock(loop);
}

// ---------------------------------------------------------------------------------------
// Data, continued

const LiveOutput LIVE_OUTPUT_PULSE = {"PulseAudio", pulse_open, pulse_set_paused, pulse_close};
