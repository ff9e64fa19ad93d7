// The live layer's output on Windows' own audio (WASAPI, shared mode). The clock is the
// endpoint's: IAudioClock::GetPosition gives the frame being played now and the
// performance-counter time it was sampled at, so whatever the system buffers after the
// stream (the audio engine, a Bluetooth headset) the picture follows the sound that is
// heard. A thread of its own, woken by the engine's event and every 10 ms, tops the buffer
// up from the ring and stamps the clock. Only music (or its silent tail) is written: on an
// underrun nothing is, and the endpoint's position, which counts the stream's frames
// played, stops with it.
// Under Wine (8.0, its PulseAudio driver) the position is not the sound heard: it is the
// frames written less the padding, the padding going down a period at each tick of Wine's
// own timer whatever the server has played, and the server may already have played frames
// still counted as padding. Where the server runs short (its latency small, Wine's timer
// late) it settles with all the padding played, the clock behind by the padding less the
// server's buffer; so the buffer is kept small. (A large buffer, full at the start, lets a
// server that waits for a large prebuffer play at once, but where the server starts late,
// as PulseAudio's null sink may by up to 2 s, Wine's clock runs on through the wait: 0.7 s
// ahead in one run.)
#include "sound/live_output.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// ---------------------------------------------------------------------------------------
// Data

// 30 ms asked of the engine (it may give more: Wine gives three of its periods at least):
// three 10 ms periods of the engine between the thread's wakes and a dry endpoint
constexpr REFERENCE_TIME BUFFER_100NS = 300000;
constexpr DWORD WAKE_MS = 10;                    // the thread looks at least this often
constexpr int PERIODS_AHEAD = 3; // the clock runs on from a reading at most this many periods

static IMMDevice* device = nullptr;
static IAudioClient* client = nullptr;
static IAudioRenderClient* render = nullptr;
static IAudioClock* audio_clock = nullptr;
static HANDLE wake = nullptr;
static UINT32 buffer_frames = 0;
static UINT64 clock_frequency = 0; // GetPosition's units per second
static int stream_rate = 0;
static int64_t period_frames = 0;  // the engine's period: how often the position moves at least
static UINT64 stamped_position = 0; // under feeding: the position last published
static std::thread feeder;
static std::atomic<bool> feeder_stop{false};
static std::mutex feeding;        // held while frames are taken and written
static bool running = false;      // under feeding
static bool stream_used = false;  // under feeding: a new play needs the position reset

// GUIDs of the interfaces, spelled out: MinGW's libraries give the classes' only by
// __uuidof, which needs the headers' C++ declarations to carry them.
static const CLSID CLSID_ENUMERATOR = {0xbcde0395, 0xe52f, 0x467c,
                                       {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};
static const IID IID_ENUMERATOR = {0xa95664d2, 0x9614, 0x4f35,
                                   {0xa7, 0x46, 0xde, 0x8d, 0xb6, 0x36, 0x17, 0xe6}};
static const IID IID_CLIENT = {0x1cb9ad4c, 0xdbfa, 0x4c32,
                               {0xb1, 0x78, 0xc2, 0xf5, 0x68, 0xa7, 0x03, 0xb2}};
static const IID IID_RENDER = {0xf294acfc, 0x3146, 0x4483,
                               {0xa7, 0xbf, 0xad, 0xdc, 0xa7, 0xc2, 0x60, 0xe2}};
static const IID IID_CLOCK = {0xcd63314f, 0x3fba, 0x4a1b,
                              {0x81, 0x2c, 0xef, 0x96, 0x35, 0x87, 0x28, 0xe7}};
static const GUID SUBTYPE_FLOAT = {0x00000003, 0x0000, 0x0010,
                                   {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// ---------------------------------------------------------------------------------------
// Helpers

template <typename T>
static void release(T** object)
{
    if (*object) (*object)->Release();
    *object = nullptr;
}

// The performance counter now, in 100 ns units: GetPosition's time base.
static int64_t counter_100ns()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(static_cast<double>(now.QuadPart) * 1e7 /
                                static_cast<double>(frequency.QuadPart));
}

// The frame heard now from the endpoint, published when the position has moved, with the
// limit a few periods on (never beyond the frames taken). A position that moves in steps
// (Wine's moves a period at each tick of its timer) is stamped at the first reading that
// sees the step: read again later, the same position with a later time would pull the clock
// back by up to a period. A position that stops (an endpoint that stalls, or the end of what
// was written) lets the clock run on at most to the limit.
static void stamp_clock()
{
    UINT64 position = 0, sampled = 0;
    if (FAILED(audio_clock->GetPosition(&position, &sampled)) || clock_frequency == 0) return;
    if (position == stamped_position && position != 0) return; // 0: not started, no step yet
    stamped_position = position;
    int64_t heard = static_cast<int64_t>(static_cast<double>(position) * stream_rate /
                                         static_cast<double>(clock_frequency));
    int64_t age_ns = (counter_100ns() - static_cast<int64_t>(sampled)) * 100;
    if (age_ns < 0) age_ns = 0;
    int64_t limit = heard + PERIODS_AHEAD * period_frames;
    int64_t taken = live_taken();
    live_publish(live_monotonic_ns() - age_ns, heard, limit < taken ? limit : taken);
}

// Writes what the engine has room for, as far as the ring has it. Under feeding.
static void top_up()
{
    UINT32 padding = 0;
    if (FAILED(client->GetCurrentPadding(&padding))) return;
    UINT32 room = buffer_frames - padding;
    if (room > 0) {
        BYTE* data = nullptr;
        if (SUCCEEDED(render->GetBuffer(room, &data))) {
            int got = live_take(reinterpret_cast<float*>(data), static_cast<int>(room));
            // frames left unwritten are not played: the stream's length is what was written
            render->ReleaseBuffer(static_cast<UINT32>(got), 0);
            if (got > 0) stream_used = true;
        }
    }
    stamp_clock();
}

static void feeder_main()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    while (!feeder_stop.load(std::memory_order_acquire)) {
        WaitForSingleObject(wake, WAKE_MS);
        std::lock_guard<std::mutex> lock(feeding);
        if (running) top_up();
    }
}

static void wasapi_close()
{
    if (feeder.joinable()) {
        feeder_stop.store(true, std::memory_order_release);
        SetEvent(wake);
        feeder.join();
        feeder_stop.store(false, std::memory_order_relaxed);
    }
    if (client) client->Stop();
    release(&audio_clock);
    release(&render);
    release(&client);
    release(&device);
    if (wake) CloseHandle(wake);
    wake = nullptr;
    running = false;
}

// The default render endpoint, float stereo at the engine's rate (the layer converts to
// it). Not tried when SDL_AUDIODRIVER names an SDL driver: that output is wanted then.
static bool wasapi_open(int* rate)
{
    if (std::getenv("SDL_AUDIODRIVER")) return false;
    HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return false;
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ENUMERATOR, nullptr, CLSCTX_ALL, IID_ENUMERATOR,
                                reinterpret_cast<void**>(&enumerator))))
        return false;
    HRESULT found = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    enumerator->Release();
    if (FAILED(found) ||
        FAILED(device->Activate(IID_CLIENT, CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(&client)))) {
        wasapi_close();
        return false;
    }
    WAVEFORMATEX* mix = nullptr;
    if (FAILED(client->GetMixFormat(&mix))) {
        wasapi_close();
        return false;
    }
    stream_rate = static_cast<int>(mix->nSamplesPerSec);
    CoTaskMemFree(mix);
    WAVEFORMATEXTENSIBLE format;
    std::memset(&format, 0, sizeof format);
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = LIVE_CHANNELS;
    format.Format.nSamplesPerSec = static_cast<DWORD>(stream_rate);
    format.Format.wBitsPerSample = 32;
    format.Format.nBlockAlign = static_cast<WORD>(sizeof(float) * LIVE_CHANNELS);
    format.Format.nAvgBytesPerSec = format.Format.nSamplesPerSec * format.Format.nBlockAlign;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = 32;
    format.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    format.SubFormat = SUBTYPE_FLOAT;
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // the engine converts the channels to the endpoint's if it has more than two
    DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                  AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    if (!wake ||
        FAILED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, BUFFER_100NS, 0,
                                  reinterpret_cast<WAVEFORMATEX*>(&format), nullptr)) ||
        FAILED(client->SetEventHandle(wake)) || FAILED(client->GetBufferSize(&buffer_frames)) ||
        FAILED(client->GetService(IID_RENDER, reinterpret_cast<void**>(&render))) ||
        FAILED(client->GetService(IID_CLOCK, reinterpret_cast<void**>(&audio_clock))) ||
        FAILED(audio_clock->GetFrequency(&clock_frequency))) {
        wasapi_close();
        return false;
    }
    REFERENCE_TIME period = 0;
    if (FAILED(client->GetDevicePeriod(&period, nullptr)) || period <= 0)
        period = 100000; // 10 ms, shared mode's usual period
    period_frames = static_cast<int64_t>(period) * stream_rate / 10000000;
    stamped_position = 0;
    stream_used = false;
    feeder = std::thread(feeder_main);
    *rate = stream_rate;
    return true;
}

static void wasapi_set_paused(bool paused)
{
    std::lock_guard<std::mutex> lock(feeding);
    if (paused) {
        if (running) client->Stop();
        running = false;
        return;
    }
    if (stream_used && live_taken() == 0) {
        // a new play: the position starts again at its first frame
        client->Stop();
        client->Reset();
        stream_used = false;
        stamped_position = 0;
    }
    running = true;
    top_up(); // a buffer's worth before the engine starts
    client->Start();
}

// ---------------------------------------------------------------------------------------
// Data, continued

const LiveOutput LIVE_OUTPUT_WASAPI = {"WASAPI", wasapi_open, wasapi_set_paused, wasapi_close};
