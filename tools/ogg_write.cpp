// The Ogg Vorbis writer; see ogg_write.h.

#include "tools/ogg_write.h"

#include <vorbis/vorbisenc.h>

// ---------------------------------------------------------------------------------------
// Helpers

static void append_pages(ogg_stream_state* stream, bool flush, std::string* out)
{
    ogg_page page;
    // ogg_stream_pageout yields a page once enough packet data has gathered, while
    // ogg_stream_flush forces out whatever is waiting. Both return 0 when no page is left, which
    // ends the loop.
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        // The page points into the stream's own memory, so its bytes are copied before the next
        // call. Appending by length keeps the zero bytes of this binary data.
        out->append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
        out->append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
    }
}

// Encodes every block the analysis has ready and appends the pages it fills.
static void drain(vorbis_dsp_state* dsp, vorbis_block* block, ogg_stream_state* stream,
                  std::string* out)
{
    ogg_packet packet;
    while (vorbis_analysis_blockout(dsp, block) == 1) {
        vorbis_analysis(block, nullptr);
        vorbis_bitrate_addblock(block);
        // The packet goes into the stream first, then the pages completed so far are collected; a
        // partly filled page stays in the stream for a later call.
        while (vorbis_bitrate_flushpacket(dsp, &packet)) {
            ogg_stream_packetin(stream, &packet);
            append_pages(stream, false, out);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Functions

std::string encode_ogg(const std::vector<float>& samples, int channels, int rate,
                       const OggTags& tags, int serial)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // The channel test comes first and also protects the division by channels further down. At
    // this point info is the one thing set up, so it is the one thing cleared.
    if (channels <= 0 || vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0) {
        vorbis_info_clear(&info);
        return std::string();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const auto& tag : tags) vorbis_comment_add_tag(&comment, tag.first.c_str(), tag.second.c_str());
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    ogg_packet header, header_comment, header_code;
    // A Vorbis stream must open with these three packets in this order: identification, comments,
    // codec setup. A decoder needs them before any audio.
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    append_pages(&stream, true, &out); // the audio starts on a fresh page

    // Whole frames only: 7 samples in 2 channels give 3 frames and the last sample is dropped.
    long frames = static_cast<long>(samples.size()) / channels;
    const long chunk = 4096;
    for (long at = 0; at < frames; at += chunk) {
        // The last chunk is whatever remains: 10000 frames go in as 4096, 4096 and 1808.
        long n = frames - at < chunk ? frames - at : chunk;
        // The encoder wants one array per channel, so the loop below takes the interleaved samples
        // apart.
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (long i = 0; i < n; i++)
            for (int c = 0; c < channels; c++)
                buffer[c][i] = samples[static_cast<size_t>((at + i) * channels + c)];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        // Draining after each chunk keeps the analysis from buffering the whole song.
        drain(&dsp, &block, &stream, &out);
    }
    // Writing zero frames makes the encoder release its last blocks and mark the final packet, so
    // one more drain and a forced flush must follow.
    vorbis_analysis_wrote(&dsp, 0); // the end of the stream
    drain(&dsp, &block, &stream, &out);
    append_pages(&stream, true, &out);

    // Torn down in reverse order of setup: the block refers to dsp and dsp to info, so info goes
    // last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
