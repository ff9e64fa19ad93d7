// Writes a test Ogg Vorbis file for the shell tests of the demo binary:
//   test_sound_make_ogg OUT SECONDS CHANNELS RATE [KEEP_BYTES]
// a 861 Hz sine at half scale; KEEP_BYTES cuts the file after that many bytes.
#include "test_sound_ogg.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUT SECONDS CHANNELS RATE [KEEP_BYTES]\n", argv[0]);
        return 2;
    }
    int channels = std::atoi(argv[3]);
    int rate = std::atoi(argv[4]);
    std::string bytes =
        encode_ogg(make_tones({{bin_frequency(20), 0.5f, std::atof(argv[2])}}, channels, rate),
                   channels, rate);
    if (argc > 5) bytes.resize(static_cast<size_t>(std::atol(argv[5])));
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
    return std::fclose(f) == 0 ? 0 : 1;
}
