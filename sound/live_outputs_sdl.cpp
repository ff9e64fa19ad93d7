// The outputs of a build without libpulse: SDL 2 alone.
#include "sound/live_output.h"

const LiveOutput* const LIVE_OUTPUTS[] = {&LIVE_OUTPUT_SDL, nullptr};
