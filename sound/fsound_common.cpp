// The calls both sound layers answer alike (fsound_layer.h): they check and store, and
// touch no output.
#include "sound/fsound_layer.h"
#include "sound/spectrum.h"

#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Data

float fsound_version_override = 0.0f;
const char* fsound_fallback_driver = "dummy";
const float* fsound_spectrum_override = nullptr;

// A refused call overwrites this, but the checks and setters here leave it alone when they
// succeed, so an old error can still be read after a good call.
int fsound_last_error = FSOUND_ERR_NONE;
bool fsound_initialised = false;
FSOUND_STREAM* fsound_playing = nullptr;
FSOUND_DSPUNIT fsound_fft_unit{{false}};

static bool exit_handler_registered = false;

// ---------------------------------------------------------------------------------------
// Helpers

static void close_at_exit()
{
    FSOUND_Close();
}

void fsound_init_done()
{
    fsound_initialised = true;
    fsound_last_error = FSOUND_ERR_NONE;
    // FSOUND_Close clears fsound_initialised, so the layer can be initialised again, while an
    // atexit handler stays registered; the flag keeps a second start from adding another.
    if (!exit_handler_registered) {
        std::atexit(close_at_exit);
        exit_handler_registered = true;
    }
}

bool fsound_open_arguments_valid(const char* data, unsigned int mode, int length)
{
    if (!fsound_initialised) {
        fsound_last_error = FSOUND_ERR_UNINITIALIZED;
        return false;
    }
    // A length of 0 passes, leaving empty data to be refused as a bad file format when the stream
    // is opened.
    if (!(mode & FSOUND_LOADMEMORY) || !data || length < 0) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return false;
    }
    return true;
}

bool fsound_play_arguments_valid(int channel, FSOUND_STREAM* stream)
{
    if (!fsound_initialised) {
        fsound_last_error = FSOUND_ERR_UNINITIALIZED;
        return false;
    }
    if (!stream || (channel != FSOUND_FREE && channel != 0)) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return false;
    }
    // The live layer keeps fsound_playing set after the last sample, so a finished stream holds
    // the channel until it is closed.
    if (fsound_playing) { // one channel: the layer plays one stream
        fsound_last_error = FSOUND_ERR_CHANNEL_ALLOC;
        return false;
    }
    return true;
}

bool fsound_pause_arguments_valid(int channel)
{
    // Unlike the open and play checks, an uninitialised layer gives the invalid parameter error
    // here, and FSOUND_FREE (-1) is refused.
    if (!fsound_initialised || channel != 0 || !fsound_playing) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return false;
    }
    return true;
}

bool fsound_spectrum_without_music(bool ended, float* spectrum)
{
    // Tested first, so the override works with nothing playing or the unit off.
    if (fsound_spectrum_override) {
        std::memcpy(spectrum, fsound_spectrum_override, sizeof(float) * SPECTRUM_SIZE);
        return true;
    }
    // A false result guarantees that fsound_playing is non-null, which FSOUND_DSP_GetSpectrum
    // relies on when it reads the stream's scale.
    if (!fsound_playing || !fsound_fft_unit.active.load() || ended) {
        std::memset(spectrum, 0, sizeof(float) * SPECTRUM_SIZE);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Functions

float FSOUND_GetVersion()
{
    return fsound_version_override > 0.0f ? fsound_version_override : FSOUND_LAYER_VERSION;
}

signed char FSOUND_SetOutput(int)
{
    return 1;
}

signed char FSOUND_SetDriver(int)
{
    return 1;
}

int FSOUND_GetError()
{
    return fsound_last_error;
}

signed char FSOUND_Stream_SetEndCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK callback,
                                         void* userdata)
{
    // The live layer's stream thread reads both fields without a lock, so they must be set before
    // FSOUND_Stream_PlayEx starts that thread.
    if (!stream || stream == fsound_playing) { // the layer reads these while it plays
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return 0;
    }
    StreamEnd* end = fsound_stream_end(stream);
    // Null is accepted and removes the callback; the live layer tests for it before calling.
    end->callback = callback;
    end->userdata = userdata;
    return 1;
}

signed char FSOUND_Stream_SetSynchCallback(FSOUND_STREAM* stream, FSOUND_STREAMCALLBACK, void*)
{
    if (!stream || stream == fsound_playing) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return 0;
    }
    return 1; // Ogg Vorbis streams carry no sync points: the callback would never be called
}

FSOUND_DSPUNIT* FSOUND_DSP_GetFFTUnit()
{
    return &fsound_fft_unit;
}

signed char FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, signed char active)
{
    // Compares addresses, so null is refused too.
    if (unit != &fsound_fft_unit) {
        fsound_last_error = FSOUND_ERR_INVALID_PARAM;
        return 0;
    }
    unit->active.store(active != 0);
    return 1;
}
