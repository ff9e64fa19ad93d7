// make_music OUTPUT.ogg: renders the soundtrack (music_mix.cpp) and encodes it with the
// shared Ogg writer (ogg_write.h). Same bytes every run.
#include "tools/music_mix.h"
#include "tools/ogg_write.h"

#include <cstdio>
#include <string>
#include <vector>

// Renders the whole soundtrack, encodes it in memory and only then opens the output, so a failed
// encoder set-up leaves an existing file untouched. An empty string from encode_ogg is the sign of
// that failure.
constexpr int OGG_SERIAL = 0x74697661;  // fixed: same bytes every run

static bool write_ogg(const Bus &mix, const char *path)
{
    // Left and right alternate: frame 3 lands in samples 6 and 7. The right channel must be at
    // least as long as the left.
    std::vector<float> samples(mix.left.size() * 2);
    for (size_t i = 0; i < mix.left.size(); i++) {
        samples[2 * i] = mix.left[i];
        samples[2 * i + 1] = mix.right[i];
    }
    std::string bytes = encode_ogg(samples, 2, SAMPLE_RATE,
                                   {{"TITLE", "wobunmix"}, {"BPM", std::to_string(static_cast<int>(MUSIC_BPM))}},
                                   OGG_SERIAL);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_music: vorbis encoder set-up failed\n");
        return false;
    }
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "make_music: cannot write %s\n", path);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too.
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "make_music: write error on %s\n", path);
    return ok;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music OUTPUT.ogg\n");
        return 2;
    }
    Bus mix = mix_soundtrack();
    return write_ogg(mix, argv[1]) ? 0 : 1;
}
