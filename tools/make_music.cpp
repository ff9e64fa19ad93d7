// make_music OUTPUT.ogg: renders the soundtrack (music_mix.cpp) and encodes it with
// libvorbisenc. Same bytes every run.
#include "tools/music_mix.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

constexpr int OGG_SERIAL = 0x74697661;  // fixed: same bytes every run

// ---- encoding -------------------------------------------------------------------------

static bool write_pages(ogg_stream_state &os, FILE *f, bool flush)
{
    ogg_page og;
    while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
        if (fwrite(og.header, 1, static_cast<size_t>(og.header_len), f) != static_cast<size_t>(og.header_len) ||
            fwrite(og.body, 1, static_cast<size_t>(og.body_len), f) != static_cast<size_t>(og.body_len))
            return false;
    }
    return true;
}

static bool encode_ogg(const Bus &mix, const char *path)
{
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "make_music: cannot write %s\n", path);
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, SAMPLE_RATE, 0.6f) != 0) {
        std::fprintf(stderr, "make_music: vorbis encoder set-up failed\n");
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "wobunmix");
    vorbis_comment_add_tag(&vc, "BPM", "174");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, OGG_SERIAL);

    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    bool ok = write_pages(os, f, true);  // audio starts on a fresh page

    const int chunk = 4096;
    size_t pos = 0;
    bool eos = false;
    while (!eos && ok) {
        int n = static_cast<int>(std::min(static_cast<size_t>(chunk), mix.left.size() - pos));
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buf = vorbis_analysis_buffer(&vd, n);
            std::memcpy(buf[0], &mix.left[pos], static_cast<size_t>(n) * sizeof(float));
            std::memcpy(buf[1], &mix.right[pos], static_cast<size_t>(n) * sizeof(float));
            vorbis_analysis_wrote(&vd, n);
            pos += static_cast<size_t>(n);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                ok = ok && write_pages(os, f, false);
                if (op.e_o_s)
                    eos = true;
            }
        }
    }
    ok = ok && write_pages(os, f, true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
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
    return encode_ogg(mix, argv[1]) ? 0 : 1;
}
