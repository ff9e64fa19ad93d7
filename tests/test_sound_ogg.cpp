// Ogg Vorbis files made by the sound tests with libvorbisenc: tones of known frequency.

#include "test_sound_ogg.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

std::vector<float> make_tones(const std::vector<ToneSegment>& segments, int channels, int rate)
{
    std::vector<float> samples;
    double phase = 0.0;
    for (const ToneSegment& s : segments) {
        long frames = std::lround(s.seconds * rate);
        for (long i = 0; i < frames; i++) {
            float v = s.level * static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * s.frequency / rate;
            for (int c = 0; c < channels; c++) samples.push_back(v);
        }
    }
    return samples;
}

static void drain(vorbis_dsp_state* dsp, vorbis_block* block, ogg_stream_state* stream,
                  std::string* out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(dsp, block) == 1) {
        vorbis_analysis(block, nullptr);
        vorbis_bitrate_addblock(block);
        while (vorbis_bitrate_flushpacket(dsp, &packet)) {
            ogg_stream_packetin(stream, &packet);
            while (ogg_stream_pageout(stream, &page)) {
                out->append(reinterpret_cast<char*>(page.header), page.header_len);
                out->append(reinterpret_cast<char*>(page.body), page.body_len);
            }
        }
    }
}

std::string encode_ogg(const std::vector<float>& samples, int channels, int rate, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    }

    long frames = static_cast<long>(samples.size()) / channels;
    const long chunk = 4096;
    for (long at = 0; at < frames; at += chunk) {
        long n = frames - at < chunk ? frames - at : chunk;
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (long i = 0; i < n; i++)
            for (int c = 0; c < channels; c++) buffer[c][i] = samples[(at + i) * channels + c];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain(&dsp, &block, &stream, &out);
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain(&dsp, &block, &stream, &out);
    while (ogg_stream_flush(&stream, &page)) {
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

double bin_frequency(int bin)
{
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
        ogg_page_checksum_set(&page);
        out += p.header + p.body;
    }
    return out;
}

static void set_page_field(OggPageBytes* page, size_t at, int bytes, uint64_t value)
{
    for (int i = 0; i < bytes; i++)
        page->header[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void set_page_granule(OggPageBytes* page, int64_t granule)
{
    set_page_field(page, 6, 8, static_cast<uint64_t>(granule));
}

std::string repeat_ogg_audio(const std::string& bytes, int times)
{
    std::vector<OggPageBytes> pages = split_ogg_pages(bytes), out(pages.begin(), pages.begin() + 2);
    ogg_page last;
    last.header = reinterpret_cast<unsigned char*>(&pages.back().header[0]);
    int64_t length = ogg_page_granulepos(&last);
    uint32_t sequence = 2;
    for (int k = 0; k < times; k++)
        for (size_t i = 2; i < pages.size(); i++) {
            OggPageBytes p = pages[i];
            ogg_page view;
            view.header = reinterpret_cast<unsigned char*>(&p.header[0]);
            int64_t granule = ogg_page_granulepos(&view);
            if (granule >= 0) set_page_granule(&p, granule + k * length);
            set_page_field(&p, 18, 4, sequence++);
            if (k + 1 < times) p.header[5] = static_cast<char>(p.header[5] & ~4); // not the end yet
            out.push_back(p);
        }
    return join_ogg_pages(out);
}
