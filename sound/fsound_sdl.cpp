// The live layer's output on SDL 2 audio: any system SDL plays on, and its dummy driver, a
// silent output at real-time pace, where no device opens. SDL's callback takes a period
// from the ring and stamps the clock: the period starts to be heard once what the device
// already buffers has played.
#include "sound/fsound.h"
#include "sound/child_process.h"
#include "sound/live_output.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Data

constexpr int DEVICE_PERIOD = 1024; // frames per audio callback
// A backend that answers in none of this is taken for a broken one: PulseAudio connects
// in tens of ms.
constexpr int DRIVER_PROBE_TIMEOUT_MS = 3000;

static SDL_AudioDeviceID device = 0;
static int64_t device_latency_frames = 0; // buffered after the callback, before the speaker

// ---------------------------------------------------------------------------------------
// Helpers

// SDL's callback: the frames the ring has, silence for the rest, and the clock's stamp.
// Never waits.
static void SDLCALL audio_callback(void*, Uint8* bytes, int length)
{
    int64_t stamp = live_monotonic_ns();
    float* out = reinterpret_cast<float*>(bytes);
    int wanted = length / static_cast<int>(sizeof(float) * LIVE_CHANNELS);
    int64_t handed = live_taken();
    int counted = live_take(out, wanted);
    std::memset(out + counted * LIVE_CHANNELS, 0,
                sizeof(float) * LIVE_CHANNELS * static_cast<size_t>(wanted - counted));
    if (counted == 0) return; // an underrun holds the clock
    // This period starts playing after what the device already buffers.
    live_publish(stamp, handed - device_latency_frames, handed + counted - device_latency_frames);
}

static SDL_AudioDeviceID open_device(int rate, SDL_AudioSpec* obtained)
{
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = LIVE_CHANNELS;
    wanted.samples = DEVICE_PERIOD;
    wanted.callback = audio_callback;
    // no allowed changes: SDL converts to whatever the hardware takes
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, obtained, 0);
}

// In a child: does the default driver open a device? Some backends crash on an odd server
// (PulseAudio with no sink at all dereferences a null default sink), which must not end
// the demo.
static void probe_default_driver(const void* rate, void* result)
{
    if (fsound_probe_hook) fsound_probe_hook();
    SDL_AudioSpec obtained;
    bool opened = false;
    if (SDL_AudioInit(nullptr) == 0) {
        SDL_AudioDeviceID id = open_device(*static_cast<const int*>(rate), &obtained);
        opened = id != 0;
        if (opened) SDL_CloseAudioDevice(id);
        SDL_AudioQuit();
    }
    *static_cast<unsigned char*>(result) = opened ? 1 : 0;
}

// True if the default driver opened a device in a child that then ended cleanly, or if no
// child could be made to ask (the driver is then tried here, as it always was).
static bool default_driver_opens(int rate)
{
    unsigned char opened = 0;
    ChildOutcome outcome = run_in_child(probe_default_driver, &rate, &opened, sizeof opened,
                                        DRIVER_PROBE_TIMEOUT_MS);
    return outcome == CHILD_NO_FORK || (outcome == CHILD_DONE && opened);
}

// Opens the default device; with none, or a driver that crashes or hangs in the probe,
// the fallback driver (dummy), saying so in one line.
static bool sdl_open(int* rate)
{
    SDL_AudioSpec obtained;
    SDL_AudioDeviceID id = 0;
    if (default_driver_opens(*rate) && SDL_AudioInit(nullptr) == 0) {
        id = open_device(*rate, &obtained);
        if (id == 0) SDL_AudioQuit();
    }
    if (id == 0) {
        if (SDL_AudioInit(fsound_fallback_driver) == 0) {
            id = open_device(*rate, &obtained);
            if (id == 0) SDL_AudioQuit();
        }
        if (id == 0) return false;
        std::printf("No sound device: the music plays silently\n");
        std::fflush(stdout);
    }
    device = id;
    *rate = obtained.freq;
    // SDL's dummy and disk outputs play the period during the wait after the callback;
    // a real device holds about one more period after the one being written.
    const char* driver = SDL_GetCurrentAudioDriver();
    bool direct = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    device_latency_frames = direct ? 0 : obtained.samples;
    return true;
}

static void sdl_set_paused(bool paused)
{
    SDL_PauseAudioDevice(device, paused ? 1 : 0); // pausing waits for a callback in progress
}

static void sdl_close()
{
    SDL_CloseAudioDevice(device); // joins SDL's audio thread
    SDL_AudioQuit();
    device = 0;
}

// ---------------------------------------------------------------------------------------
// Data, continued

const LiveOutput LIVE_OUTPUT_SDL = {"SDL", sdl_open, sdl_set_paused, sdl_close};
