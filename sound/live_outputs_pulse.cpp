// The outputs of a build with libpulse: the sound server's own clock where a PulseAudio (or
// PipeWire) server answers, SDL 2 (ALSA, or its silent dummy) where none does.
#include "sound/live_output.h"

const LiveOutput* const LIVE_OUTPUTS[] = {&LIVE_OUTPUT_PULSE, &LIVE_OUTPUT_SDL, nullptr};
