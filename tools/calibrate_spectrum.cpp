// calibrate_spectrum <music.ogg> [fps]: prints, for each scene, how its brightness factor
// and the overlay grey are distributed over the frames it draws, at the current gain.

#include <cstdio>
#include <cstdlib>

#include "tools/calibration.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <music.ogg> [fps]\n", argv[0]);
        return 2;
    }
    double fps = argc > 2 ? atof(argv[2]) : 60.0;
    DecodedMusic music;
    if (!decode_music_file(argv[1], &music)) {
        fprintf(stderr, "cannot decode %s\n", argv[1]);
        return 1;
    }
    CalibrationTable table = measure_calibration(music, fps);
    printf("Spectrum gain %.6g, %.1f s of music at %.0f frames per second\n\n",
           static_cast<double>(SPECTRUM_GAIN), table.seconds, fps);
    fputs(format_calibration(table).c_str(), stdout);
    return 0;
}
