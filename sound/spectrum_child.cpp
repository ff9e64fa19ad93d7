// The stream scale measured in a child process.

#include "sound/child_process.h"
#include "sound/spectrum.h"

// ---------------------------------------------------------------------------------------
// Helpers

struct ScaleInput {
    const unsigned char* ogg;
    size_t size;
};

// Works through untyped pointers, so context must be a ScaleInput and result must have room for a
// SpectrumScale.
static void measure_in_child(const void* context, void* result)
{
    const ScaleInput* input = static_cast<const ScaleInput*>(context);
    *static_cast<SpectrumScale*>(result) = measure_spectrum_scale(input->ogg, input->size);
}

// ---------------------------------------------------------------------------------------
// Functions

bool measure_spectrum_scale_contained(const unsigned char* ogg, size_t size, SpectrumScale* scale)
{
    ScaleInput input = {ogg, size};
    SpectrumScale measured = SPECTRUM_FLAT_SCALE;
    // SpectrumScale is four plain floats without pointers, so its raw bytes hold the whole result.
    switch (run_in_child(measure_in_child, &input, &measured, sizeof measured,
                         SPECTRUM_SCALE_TIMEOUT_MS)) {
    case CHILD_DONE:
        *scale = measured;
        return true;
    case CHILD_TIMED_OUT:
        *scale = SPECTRUM_FLAT_SCALE;
        return true;
    // Measured in this process, the decoder has neither the timeout nor a child to contain a
    // crash.
    case CHILD_NO_FORK:
        *scale = measure_spectrum_scale(ogg, size);
        return true;
    // Leaves the switch for the only false return; *scale is still written, as on every path.
    case CHILD_FAILED:
        break;
    }
    *scale = SPECTRUM_FLAT_SCALE;
    return false;
}
