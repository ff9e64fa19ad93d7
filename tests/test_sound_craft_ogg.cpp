// Writes one crafted Ogg Vorbis file of the crafted-file corpus (tests/make_sound_corpus.sh):
//   test_sound_craft_ogg OUT chain LINK...          links one after the other
//   test_sound_craft_ogg OUT granule LINK VALUE     the last page claims granule VALUE
//   test_sound_craft_ogg OUT hide-granules LINK [TIMES]  every audio page but the last
//                                                   claims granule -1 (the file's length
//                                                   is known, no place in it is); TIMES
//                                                   repeats the audio pages first
//   test_sound_craft_ogg OUT rate LINK HZ           the header claims a rate of HZ
//   test_sound_craft_ogg OUT flip-setup LINK BIT    bit BIT of the setup header flipped
//   test_sound_craft_ogg OUT find-fpe LINK          prints the first setup bit whose flip
//                                                   makes the decoder die of SIGFPE, or -1
// LINK is SECONDS:CHANNELS:RATE[:noise], a 861 Hz sine at half scale or white noise (which
// makes larger files). Pages are rewritten with their checksums set, so the decoder reads
// the crafted fields rather than skipping a corrupt page. Deterministic: the same
// arguments give the same bytes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_sound_ogg.h"

// ---------------------------------------------------------------------------------------
// Helpers

static std::string encode_link(const char* description, int serial)
{
    double seconds = 0.0;
    int channels = 0, rate = 0;
    char kind[16] = "";
    if (std::sscanf(description, "%lf:%d:%d:%15s", &seconds, &channels, &rate, kind) < 3) {
        std::fprintf(stderr, "bad link %s\n", description);
        std::exit(2);
    }
    std::vector<float> samples;
    if (std::strcmp(kind, "noise") == 0) {
        uint32_t state = 1;
        samples.resize(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels));
        for (float& s : samples) {
            state = state * 214013u + 2531011u;
            s = static_cast<float>((state >> 16) & 0x7fff) / 32768.0f - 0.5f;
        }
    } else {
        samples = make_tones({{bin_frequency(20), 0.5f, seconds}}, channels, rate);
    }
    return encode_ogg(samples, channels, rate, {}, serial);
}

// Byte offset of the setup header in the second page's body (after the comment header),
// and its length there.
static void setup_header_span(const OggPageBytes& page, size_t* start, size_t* length)
{
    const unsigned char* h = reinterpret_cast<const unsigned char*>(page.header.data());
    int segments = h[26];
    size_t packet = 0, offset = 0;
    int index = 0;
    for (int s = 0; s < segments; s++) {
        packet += h[27 + s];
        if (h[27 + s] < 255) { // a packet ends here
            if (index == 0) offset = packet;
            index++;
            if (index == 2) break;
            packet = offset;
        }
    }
    *start = offset;
    *length = packet - offset;
}

static std::string flip_setup(const std::string& bytes, long bit)
{
    std::vector<OggPageBytes> pages = split_ogg_pages(bytes);
    size_t start = 0, length = 0;
    setup_header_span(pages[1], &start, &length);
    if (bit < 0 || static_cast<size_t>(bit) >= length * 8) return "";
    pages[1].body[start + static_cast<size_t>(bit) / 8] ^= static_cast<char>(1 << (bit % 8));
    return join_ogg_pages(pages);
}

static size_t memory_read(void* out, size_t size, size_t count, void* source)
{
    std::string* s = static_cast<std::string*>(source);
    size_t n = std::min(count, s->size() / (size ? size : 1));
    std::memcpy(out, s->data(), n * size);
    s->erase(0, n * size);
    return n;
}

// True if decoding the whole of bytes kills the process with SIGFPE (run in a child).
static bool decode_dies_of_fpe(const std::string& bytes)
{
    pid_t child = fork();
    if (child == 0) {
        signal(SIGFPE, SIG_DFL); // a sanitizer's handler would turn the signal into an exit
        alarm(5);
        std::string data = bytes;
        OggVorbis_File file;
        ov_callbacks callbacks = {memory_read, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&data, &file, nullptr, 0, callbacks) != 0) _exit(0);
        float** pcm;
        int section;
        while (ov_read_float(&file, &pcm, 4096, &section) != 0) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGFPE;
}

// ---------------------------------------------------------------------------------------

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT chain|granule|hide-granules|rate|flip-setup|find-fpe LINK [ARG...]\n",
                     argv[0]);
        return 2;
    }
    std::string mode = argv[2];
    std::string bytes;
    if (mode == "chain") {
        for (int i = 3; i < argc; i++) bytes += encode_link(argv[i], i - 2);
    } else if (mode == "granule" && argc > 4) {
        std::vector<OggPageBytes> pages = split_ogg_pages(encode_link(argv[3], 1));
        set_page_granule(&pages.back(), std::strtoll(argv[4], nullptr, 0));
        bytes = join_ogg_pages(pages);
    } else if (mode == "hide-granules") {
        std::string plain = encode_link(argv[3], 1);
        if (argc > 4) plain = repeat_ogg_audio(plain, std::atoi(argv[4]));
        std::vector<OggPageBytes> pages = split_ogg_pages(plain);
        for (size_t i = 2; i + 1 < pages.size(); i++) set_page_granule(&pages[i], -1);
        bytes = join_ogg_pages(pages);
    } else if (mode == "rate" && argc > 4) {
        std::vector<OggPageBytes> pages = split_ogg_pages(encode_link(argv[3], 1));
        uint32_t rate = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));
        for (int i = 0; i < 4; i++) pages[0].body[12 + static_cast<size_t>(i)] = static_cast<char>(rate >> (8 * i));
        bytes = join_ogg_pages(pages);
    } else if (mode == "flip-setup" && argc > 4) {
        bytes = flip_setup(encode_link(argv[3], 1), std::atol(argv[4]));
        if (bytes.empty()) return 2;
    } else if (mode == "find-fpe") {
        std::string plain = encode_link(argv[3], 1);
        for (long bit = 0;; bit++) {
            std::string flipped = flip_setup(plain, bit);
            if (flipped.empty()) break;
            if (decode_dies_of_fpe(flipped)) {
                std::printf("%ld\n", bit);
                return 0;
            }
        }
        std::printf("-1\n");
        return 0;
    } else {
        std::fprintf(stderr, "unknown mode or missing argument: %s\n", mode.c_str());
        return 2;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
    return std::fclose(f) == 0 ? 0 : 1;
}
