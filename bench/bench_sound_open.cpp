// bench_sound_open [MB]: what opening the music safely costs at start-up. Prints wall
// milliseconds and CPU milliseconds of this process and its children (median of 5 runs;
// the CPU figure holds when other work shares the machine), each next to a baseline
// measured in the same run:
//   the stream scale measured in a child process, against measuring it in this process
//   (the demo's music, data/wobunmix.ogg, when the working folder has it; else 100 s of
//   generated music);
//   FSOUND_Init, whose default driver is first tried in a child, against opening that SDL
//   driver directly;
//   opening a stream of MB megabytes (10) whose pages carry no position (granule -1), the
//   file that made every seek of the scale scan, against the same file with its positions.
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "sound/fsound.h"
#include "sound/ogg_memory.h"
#include "sound/spectrum.h"
#include "test_sound_ogg.h"

static double now_ms()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CPU time of this process and of its children that have ended.
static double cpu_ms()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    rusage children;
    getrusage(RUSAGE_CHILDREN, &children);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6 +
           static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) * 1e-3;
}

struct Cost {
    double wall, cpu; // ms, medians
};

static Cost median_ms(const std::function<void()>& work)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < 5; i++) {
        double start = now_ms(), cpu = cpu_ms();
        work();
        walls.push_back(now_ms() - start);
        cpus.push_back(cpu_ms() - cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[2], cpus[2]};
}

// "wall W ms, CPU C ms", and against a baseline "(+D ms, Rx CPU)".
static void print_cost(const char* label, Cost c, const Cost* base)
{
    std::printf("  %-40s: wall %8.1f ms, CPU %8.1f ms", label, c.wall, c.cpu);
    if (base)
        std::printf("  (CPU %+.1f ms, %.2fx; wall %+.1f ms)", c.cpu - base->cpu, c.cpu / base->cpu,
                    c.wall - base->wall);
    std::printf("\n");
}

// Chords and a little noise, as in bench_sound: keeps the decoder as busy as music.
static std::vector<float> music_like(double seconds)
{
    const int rate = 44100;
    long frames = std::lround(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    unsigned noise = 1;
    for (long i = 0; i < frames; i++) {
        double t = static_cast<double>(i) / rate;
        double root = 110.0 * std::pow(2.0, (static_cast<int>(t * 2.0) % 4) * 5 / 12.0);
        double v = 0.2 * std::sin(2 * M_PI * root * t) + 0.15 * std::sin(2 * M_PI * root * 1.5 * t);
        noise = noise * 1664525u + 1013904223u;
        double n = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.3;
        samples[static_cast<size_t>(i) * 2] = static_cast<float>(v + n);
        samples[static_cast<size_t>(i) * 2 + 1] = static_cast<float>(v - n);
    }
    return samples;
}

static const unsigned char* bytes_of(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Opens and closes a stream of the bytes; false if the layer refused them.
static bool open_stream(const std::string& ogg)
{
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(ogg.data(), FSOUND_LOADMEMORY,
                                                   static_cast<int>(ogg.size()));
    if (stream) FSOUND_Stream_Close(stream);
    return stream != nullptr;
}

int main(int argc, char** argv)
{
    double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::string music;
    std::vector<unsigned char> file;
    const char* name = "data/wobunmix.ogg";
    if (read_file_bytes(name, &file)) {
        music.assign(file.begin(), file.end());
    } else {
        name = "100 s of generated music";
        music = encode_ogg(music_like(100.0), 2, 44100);
    }
    std::printf("Stream scale of %s (%zu bytes):\n", name, music.size());
    Cost inside = median_ms([&] { measure_spectrum_scale(bytes_of(music), music.size()); });
    Cost child = median_ms([&] {
        SpectrumScale s;
        measure_spectrum_scale_contained(bytes_of(music), music.size(), &s);
    });
    print_cost("in this process (baseline)", inside, nullptr);
    print_cost("in a child process", child, &inside);

    const char* driver = getenv("SDL_AUDIODRIVER");
    std::printf("\nAudio output start-up, driver %s:\n", driver ? driver : "(SDL's choice)");
    Cost direct = median_ms([] {
        SDL_AudioInit(nullptr);
        SDL_AudioSpec want, got;
        SDL_zero(want);
        want.freq = 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = [](void*, Uint8* out, int n) { SDL_memset(out, 0, static_cast<size_t>(n)); };
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (id) SDL_CloseAudioDevice(id);
        SDL_AudioQuit();
    });
    Cost probed = median_ms([] {
        FSOUND_Init(44100, 32, 0);
        FSOUND_Close();
    });
    print_cost("SDL driver opened directly (baseline)", direct, nullptr);
    print_cost("FSOUND_Init + Close, probe in a child", probed, &direct);

    // A long file from 30 s of music, its audio pages repeated; then the same with every
    // audio page's position hidden.
    std::string piece = encode_ogg(music_like(30.0), 2, 44100);
    int times = std::max(1, static_cast<int>(std::lround(megabytes * 1048576.0 / static_cast<double>(piece.size()))));
    std::string plain = repeat_ogg_audio(piece, times);
    std::vector<OggPageBytes> pages = split_ogg_pages(plain);
    for (size_t i = 2; i + 1 < pages.size(); i++) set_page_granule(&pages[i], -1);
    std::string hidden = join_ogg_pages(pages);
    std::printf("\nOpening a stream of %.1f MB (%d x 30 s of music), scale measured in a child:\n",
                static_cast<double>(plain.size()) / 1048576.0, times);
    if (!FSOUND_Init(44100, 32, 0)) return 1;
    bool plain_opens = true, hidden_opens = true;
    Cost plain_open = median_ms([&] { plain_opens = open_stream(plain) && plain_opens; });
    Cost hidden_open = median_ms([&] { hidden_opens = open_stream(hidden) && hidden_opens; });
    Cost plain_scale = median_ms([&] { measure_spectrum_scale(bytes_of(plain), plain.size()); });
    Cost hidden_scale = median_ms([&] { measure_spectrum_scale(bytes_of(hidden), hidden.size()); });
    FSOUND_Close();
    print_cost("open, positions on every page (baseline)", plain_open, nullptr);
    print_cost("open, no position but the last page's", hidden_open, &plain_open);
    print_cost("scale alone, positions (baseline)", plain_scale, nullptr);
    print_cost("scale alone, no positions", hidden_scale, &plain_scale);
    if (!plain_opens || !hidden_opens) std::printf("  (a stream was refused)\n");
    std::printf("  scale read budget %zu bytes, child killed after %d ms\n",
                SPECTRUM_SCALE_READ_BUDGET, SPECTRUM_SCALE_TIMEOUT_MS);
    return 0;
}
