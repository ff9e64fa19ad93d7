// Music playback: opens the music from memory, starts it, watches for its end, closes it.

#include "sound/sound.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/ogg_memory.h"

// ---------------------------------------------------------------------------------------
// Data

constexpr float REQUIRED_VERSION = 3.6f;
constexpr unsigned int MUSIC_STREAM_MODE = FSOUND_NORMAL | FSOUND_LOADMEMORY | FSOUND_MPEGACCURATE;

float music_bpm = 0.0f;
FSOUND_STREAM* music_stream = nullptr;
int32_t music_channel = -1;

static FSOUND_DSPUNIT* fft_unit = nullptr; // the library's FFT unit, activated by start_music
static char* music_data = nullptr; // the whole file, read by the stream while it plays
static std::atomic<bool> music_ended{false}; // set on the sound layer's thread

static const char* const error_texts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};
constexpr uint32_t ERROR_TEXT_COUNT = sizeof error_texts / sizeof error_texts[0];
constexpr int ERROR_LOADING_FILE = 11;

// ---------------------------------------------------------------------------------------
// Helpers

static void fail(const char* text)
{
    std::printf("Error!\n");
    std::printf("%s\n", text);
    std::fflush(stdout);
    FSOUND_Close();
}

// Exactly size bytes from fd into block: false on an error or a short file.
static bool read_whole(int fd, char* block, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, block + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Functions

void set_music_tempo(float bpm)
{
    music_bpm = bpm;
}

void start_music(const char* path, float bpm)
{
    set_music_tempo(bpm);
    music_ended.store(false);
    if (FSOUND_GetVersion() < REQUIRED_VERSION) {
        std::printf("Error : You are using the wrong DLL version!  You should be using FMOD %.02f\n",
                    static_cast<double>(REQUIRED_VERSION));
        std::fflush(stdout);
        return;
    }
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetDriver(0);
    if (!FSOUND_Init(44100, 32, 0)) {
        fail(sound_error_text(static_cast<uint32_t>(FSOUND_GetError())));
        return;
    }
    // Opened without waiting and judged before reading: a FIFO would block the start for
    // good, a device or a huge file would be read for ever or into gigabytes of memory.
    int64_t size = 0;
    const char* why = nullptr;
    int file = open_data_file(path, LARGEST_DATA_FILE, &size, &why);
    if (file < 0 && std::strcmp(why, "missing") == 0) {
        fail("File Not Found");
        return;
    }
    // A folder, a FIFO or a device, a file above the limit, a block that cannot be had or
    // a short read end like a file the library cannot load.
    char* block = nullptr;
    bool loaded = file >= 0 &&
                  (block = static_cast<char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1))) != nullptr &&
                  read_whole(file, block, static_cast<size_t>(size));
    if (file >= 0) close(file);
    if (!loaded) {
        std::free(block);
        fail(sound_error_text(ERROR_LOADING_FILE));
        return;
    }
    music_stream = FSOUND_Stream_OpenFile(block, MUSIC_STREAM_MODE, static_cast<int>(size));
    if (!music_stream) { // empty, truncated, not Ogg Vorbis, or refused by the decoder
        std::free(block);
        fail(sound_error_text(static_cast<uint32_t>(FSOUND_GetError())));
        return;
    }
    music_data = block;
    FSOUND_Stream_SetEndCallback(music_stream, on_stream_end, nullptr);
    FSOUND_Stream_SetSynchCallback(music_stream, on_stream_end, nullptr);
    fft_unit = FSOUND_DSP_GetFFTUnit();
    FSOUND_DSP_SetActive(fft_unit, 1);
    if (music_channel >= 0) return;
    music_channel = FSOUND_Stream_PlayEx(FSOUND_FREE, music_stream, nullptr, 1);
    FSOUND_SetPaused(music_channel, 0);
}

// Ending the process from the layer's thread while the main thread draws crashes: raise a
// flag instead, and the main thread ends the program between frames (display_frame, or
// watch_music_end while the window is hidden and no frame is drawn).
signed char on_stream_end(FSOUND_STREAM*, void* buff, int, void*)
{
    if (!buff) music_ended.store(true);
    return 1;
}

bool music_has_ended()
{
    return music_ended.load();
}

const char* sound_error_text(uint32_t code)
{
    return code < ERROR_TEXT_COUNT ? error_texts[code] : "Unknown error";
}

void stop_music()
{
    if (music_stream) FSOUND_Stream_Close(music_stream);
    FSOUND_Close();
    std::free(music_data); // nothing reads the bytes once the stream is closed
    music_data = nullptr;
    music_stream = nullptr;
    music_channel = -1;
}
