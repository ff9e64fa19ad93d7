// The outputs of the Windows build: the audio endpoint's own clock (WASAPI), SDL 2 (its
// DirectSound and WinMM drivers, or its silent dummy) where the endpoint cannot be opened.
#include "sound/live_output.h"

const LiveOutput* const LIVE_OUTPUTS[] = {&LIVE_OUTPUT_WASAPI, &LIVE_OUTPUT_SDL, nullptr};
