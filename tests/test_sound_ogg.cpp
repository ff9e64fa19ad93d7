// Tones of known frequency for the sound tests, written as Ogg Vorbis by tools/ogg_write.h.

#include "test_sound_ogg.h"

#include <ogg/ogg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

std::vector<float> make_tones(const std::vector<ToneSegment>& segments, int channels, int rate)
{
    std::vector<float> samples;
    // The phase runs on across segments, so a change of frequency makes no jump in the wave, which
    // would add energy at other frequencies.
    double phase = 0.0;
    for (const ToneSegment& s : segments) {
        // Each segment is rounded to whole frames by itself: 0.5 s at 44100 Hz gives 22050.
        long frames = std::lround(s.seconds * rate);
        for (long i = 0; i < frames; i++) {
            float v = s.level * static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * s.frequency / rate;
            for (int c = 0; c < channels; c++) samples.push_back(v);
        }
    }
    return samples;
}

double bin_frequency(int bin)
{
    // Bin 20 gives about 861.3 Hz.
    return bin * 44100.0 / 1024.0;
}

std::vector<OggPageBytes> split_ogg_pages(const std::string& bytes)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<OggPageBytes> pages;
    ogg_page page;
    // Stops at the first result other than a whole page, so bytes that are out of step or fail
    // their checksum end the list early. The page points into sync's buffer, hence the copies made
    // before the clear.
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages.push_back({std::string(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len)),
                         std::string(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len))});
    ogg_sync_clear(&sync);
    return pages;
}

std::string join_ogg_pages(std::vector<OggPageBytes>& pages)
{
    std::string out;
    for (OggPageBytes& p : pages) {
        ogg_page page;
        page.header = reinterpret_cast<unsigned char*>(&p.header[0]);
        page.header_len = static_cast<long>(p.header.size());
        page.body = reinterpret_cast<unsigned char*>(&p.body[0]);
        page.body_len = static_cast<long>(p.body.size());
        // Writes into p.header, so the caller's pages change too; edits to a page must come before
        // this.
        ogg_page_checksum_set(&page);
        out += p.header + p.body;
    }
    return out;
}

static void set_page_field(OggPageBytes* page, size_t at, int bytes, uint64_t value)
{
    // Lowest byte first, as Ogg stores its numbers: 258 in 4 bytes becomes 2, 1, 0, 0. The
    // checksum is stale until join_ogg_pages.
    for (int i = 0; i < bytes; i++)
        page->header[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void set_page_granule(OggPageBytes* page, int64_t granule)
{
    set_page_field(page, 6, 8, static_cast<uint64_t>(granule));
}

std::string repeat_ogg_audio(const std::string& bytes, int times)
{
    // The first two pages hold the three Vorbis headers and are kept once; fewer than two pages
    // would run past the end here.
    std::vector<OggPageBytes> pages = split_ogg_pages(bytes), out(pages.begin(), pages.begin() + 2);
    ogg_page last;
    last.header = reinterpret_cast<unsigned char*>(&pages.back().header[0]);
    // Only the header is read for this, so the body stays unset. The last position is the length
    // of one copy.
    int64_t length = ogg_page_granulepos(&last);
    uint32_t sequence = 2;
    for (int k = 0; k < times; k++)
        for (size_t i = 2; i < pages.size(); i++) {
            OggPageBytes p = pages[i];
            ogg_page view;
            view.header = reinterpret_cast<unsigned char*>(&p.header[0]);
            int64_t granule = ogg_page_granulepos(&view);
            // With a length of 88200, a page at 44100 becomes 132300 in the second copy. A
            // position of -1 means no packet ends on the page and must stay.
            if (granule >= 0) set_page_granule(&p, granule + k * length);
            // Numbering carries on from header pages 0 and 1; a gap would read as lost pages.
            set_page_field(&p, 18, 4, sequence++);
            if (k + 1 < times) p.header[5] = static_cast<char>(p.header[5] & ~4); // not the end yet
            out.push_back(p);
        }
    return join_ogg_pages(out);
}
