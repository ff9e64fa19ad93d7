// The browser build's decoders (web/ogg_stb.cpp, web/jpeg_stb.cpp) on files made to break a
// player: the crafted-file corpus of tests/make_sound_corpus.sh, headers damaged bit by bit,
// and damaged, oversized and odd pictures. Each is refused for the reason the desktop
// refuses it, with the desktop's message where it has one, or decodes to what the desktop
// plays. Under the sanitizers a read or write out of bounds, an undefined shift or an
// absurd allocation in stb_vorbis or stb_image fails the run.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "sound/ogg_memory.h"
#include "test_sound_ogg.h"
#include "test_support.h"
#include "tools/jpeg_write.h"
#include "web/jpeg_stb.h"
#include "web/ogg_stb.h"

// ---------------------------------------------------------------------------------------
// Helpers

static std::string corpus(const char* name)
{
    return std::string(TIVA_SOUND_CORPUS) + "/" + name;
}

static std::vector<unsigned char> as_bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// The reason check_ogg_for_stb gives, or "" when the bytes pass.
static std::string refusal(const std::vector<unsigned char>& bytes)
{
    std::vector<size_t> starts;
    const char* why = check_ogg_for_stb(bytes.data(), bytes.size(), &starts);
    return why ? why : "";
}

// A short stereo sine, the kind of file the corpus is made from.
static std::string plain_ogg()
{
    return encode_ogg(make_tones({{bin_frequency(20), 0.5f, 0.5}}, 2, 44100), 2, 44100, {}, 1);
}

// ---------------------------------------------------------------------------------------
// Music

// Every file of the corpus as the page gets it: read within the desktop's file checks, then
// decoded. What plays on the desktop decodes to the same samples; what the desktop refuses
// ("Unknown file format" there and in the page) is refused before stb_vorbis reads it.
TEST(WebCorpus, CraftedMusicDecodesAsTheDesktopPlaysItOrIsRefused)
{
    struct Case {
        const char* file;
        const char* refused; // check_ogg_for_stb's reason; null when it plays
        double seconds;
    } cases[] = {
        {"chain_same_shape.ogg", nullptr, 3.0},
        {"chain_more_channels.ogg", "a link of another channel count or rate", 0},
        {"chain_32_channels_late.ogg", "more channels than the player decodes", 0},
        {"chain_other_rate.ogg", "a link of another channel count or rate", 0},
        {"granule_2p62.ogg", nullptr, 3.0},
        {"granule_int64_max.ogg", nullptr, 3.0},
        {"granules_hidden.ogg", nullptr, 2.0},
        {"rate_1hz.ogg", "a rate no output plays", 0},
        {"rate_400khz.ogg", "a rate no output plays", 0},
        {"setup_fpe.ogg", "a codebook's code lengths leave part of the code unused", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(read_file_bytes(corpus(c.file).c_str(), &bytes));
        EXPECT_EQ(refusal(bytes), c.refused ? c.refused : "");
        DecodedAudio stb;
        bool decoded = decode_ogg_stb(bytes.data(), bytes.size(), &stb);
        if (c.refused) {
            EXPECT_FALSE(decoded);
            EXPECT_TRUE(stb.samples.empty());
            continue; // libvorbis crashes on setup_fpe.ogg: the desktop decodes it in a child
        }
        ASSERT_TRUE(decoded);
        DecodedAudio vorbis;
        ASSERT_TRUE(decode_ogg_memory(bytes.data(), bytes.size(), &vorbis));
        EXPECT_EQ(stb.channels, vorbis.channels);
        EXPECT_EQ(stb.rate, vorbis.rate);
        size_t stb_frames = stb.samples.size() / static_cast<size_t>(stb.channels);
        size_t vorbis_frames = vorbis.samples.size() / static_cast<size_t>(vorbis.channels);
        std::printf("%-24s stb_vorbis %zu frames, libvorbis %zu\n", c.file, stb_frames,
                    vorbis_frames);
        // the desktop's corpus test allows the played length 0.1 s either way
        EXPECT_NEAR(static_cast<double>(stb_frames) / stb.rate, c.seconds, 0.1);
        size_t common = std::min(stb.samples.size(), vorbis.samples.size());
        double largest = 0.0;
        for (size_t i = 0; i < common; i++)
            largest = std::max(largest,
                               std::fabs(static_cast<double>(stb.samples[i] - vorbis.samples[i])));
        EXPECT_LT(largest, 1e-5) << "the same music, not noise from a misread link";
    }
    // what is no regular file, or far too large, the page's music start-up refuses unread
    std::vector<unsigned char> bytes;
    for (const char* name : {"fifo.ogg", "huge.ogg", "device.ogg", "folder.ogg"})
        EXPECT_FALSE(read_file_bytes(corpus(name).c_str(), &bytes)) << name;
}

static void set_u32(std::string* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        (*bytes)[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// Headers stb_vorbis trusted: lengths and counts far past the packet's end made it allocate
// gigabytes, read a packet's end marker as data, or crash in its clean-up; its tables are sized
// by the channel count and block sizes, and it takes any page for one of its stream's.
TEST(WebCorpus, MangledHeadersAreRefusedBeforeStbVorbisReadsThem)
{
    std::vector<OggPageBytes> plain = split_ogg_pages(plain_ogg());
    ASSERT_GE(plain.size(), 3u);
    // the comment header opens the second page: type, "vorbis", vendor length, vendor,
    // comment count, then each comment's length and text
    struct Case {
        const char* name;
        void (*edit)(std::vector<OggPageBytes>* pages, size_t vendor);
        const char* refused;
    } cases[] = {
        {"vendor length 2^31 - 1",
         [](std::vector<OggPageBytes>* p, size_t) { set_u32(&(*p)[1].body, 7, 0x7fffffff); },
         "a comment header cut short"},
        {"2^30 comments",
         [](std::vector<OggPageBytes>* p, size_t v) { set_u32(&(*p)[1].body, 11 + v, 0x40000000); },
         "a comment header cut short"},
        {"a comment longer than the packet",
         [](std::vector<OggPageBytes>* p, size_t v) {
             set_u32(&(*p)[1].body, 11 + v, 1);
             set_u32(&(*p)[1].body, 15 + v, 0xfffffff0);
         },
         "a comment header cut short"},
        {"16 channels", [](std::vector<OggPageBytes>* p, size_t) { (*p)[0].body[11] = 16; },
         "more channels than the player decodes"},
        {"no channels", [](std::vector<OggPageBytes>* p, size_t) { (*p)[0].body[11] = 0; },
         "no channels"},
        {"blocks of 2^15 samples",
         [](std::vector<OggPageBytes>* p, size_t) { (*p)[0].body[28] = static_cast<char>(0xf8); },
         "block sizes out of range"},
        {"the first page not beginning a stream",
         [](std::vector<OggPageBytes>* p, size_t) { (*p)[0].header[5] = 0; },
         "no page beginning a stream"},
        {"a page of another stream among the music",
         [](std::vector<OggPageBytes>* p, size_t) { (*p)[2].header[14] ^= 0x55; },
         "pages of two streams interleaved"},
    };
    size_t vendor = static_cast<unsigned char>(plain[1].body[7]); // below 256 here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OggPageBytes> pages = plain;
        c.edit(&pages, vendor);
        std::vector<unsigned char> bytes = as_bytes(join_ogg_pages(pages));
        EXPECT_EQ(refusal(bytes), c.refused);
        DecodedAudio audio;
        EXPECT_FALSE(decode_ogg_stb(bytes.data(), bytes.size(), &audio));
    }
}

// A setup header written bit by bit, least significant bit first.
struct SetupWriter {
    std::string bytes;
    size_t bit = 0;
    void put(uint32_t value, int count)
    {
        for (int i = 0; i < count; i++, bit++) {
            if (bit % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (1 << (bit % 8)));
        }
    }
};

// The smallest setup a decoder takes: one codebook of 2^length_bits entries, all of one
// length (a whole code), one floor, residue, mapping and mode.
static std::string one_book_setup(int length_bits)
{
    SetupWriter w;
    w.put(5, 8);
    for (char c : std::string("vorbis")) w.put(static_cast<uint32_t>(c), 8);
    w.put(0, 8); // one codebook
    uint32_t entries = 1u << length_bits;
    w.put(0x564342, 24);
    w.put(1, 16);
    w.put(entries, 24);
    w.put(1, 1); // ordered: one run of every entry at the same length
    w.put(static_cast<uint32_t>(length_bits - 1), 5);
    w.put(entries, length_bits + 1); // the run, in ilog(entries) bits
    w.put(0, 4);                     // no lookup table
    w.put(0, 6);                     // one time-domain transform, of type 0
    w.put(0, 16);
    w.put(0, 6);                     // one floor: type 1, no partitions, multiplier 2, 8 range bits
    w.put(1, 16);
    w.put(0, 5);
    w.put(1, 2);
    w.put(8, 4);
    w.put(0, 6);                     // one residue: type 0, empty, one class, class book 0
    w.put(0, 16);
    w.put(0, 24);
    w.put(0, 24);
    w.put(0, 24);
    w.put(0, 6);
    w.put(0, 8);
    w.put(0, 4);
    w.put(0, 6);                     // one mapping: one submap, no coupling
    w.put(0, 16);
    w.put(0, 1);
    w.put(0, 1);
    w.put(0, 2);
    w.put(0, 8);
    w.put(0, 8);
    w.put(0, 8);
    w.put(0, 6);                     // one mode: short blocks, mapping 0
    w.put(0, 1);
    w.put(0, 16);
    w.put(0, 16);
    w.put(0, 8);
    w.put(1, 1); // framing
    return w.bytes;
}

// The plain file with its setup header replaced (the comment header kept, the page relaced).
static std::vector<unsigned char> with_setup(const std::string& setup)
{
    std::vector<OggPageBytes> pages = split_ogg_pages(plain_ogg());
    OggPageBytes& page = pages[1];
    size_t comment = 0;
    size_t segments = static_cast<unsigned char>(page.header[26]);
    for (size_t i = 0; i < segments; i++) {
        unsigned char lace = static_cast<unsigned char>(page.header[27 + i]);
        comment += lace;
        if (lace < 255) break;
    }
    page.body = page.body.substr(0, comment) + setup;
    std::string lacing;
    for (size_t left : {comment, setup.size()}) {
        lacing.append(left / 255, static_cast<char>(255));
        lacing.push_back(static_cast<char>(left % 255));
    }
    page.header = page.header.substr(0, 26) + static_cast<char>(lacing.size()) + lacing;
    return as_bytes(join_ogg_pages(pages));
}

// A few bytes of setup header claiming 2^22 codebook entries: in a file like this one,
// stb_vorbis spent 13 s and 57 MB building the book, and libvorbis crashed. A book of 2^10
// entries, the same header otherwise, passes.
TEST(WebCorpus, SetupClaimingMillionsOfCodebookEntriesIsRefused)
{
    EXPECT_EQ(refusal(with_setup(one_book_setup(10))), "");
    std::vector<unsigned char> giant = with_setup(one_book_setup(22));
    EXPECT_EQ(refusal(giant), "codebooks of more entries than any encoder writes");
    DecodedAudio audio;
    EXPECT_FALSE(decode_ogg_stb(giant.data(), giant.size(), &audio));
}

// Every eleventh bit of the comment and setup headers flipped in turn (checksums set, so
// the bits are read): before the checks, such files made stb_vorbis shift negative values,
// allocate gigabytes, read through a null pointer, or read a gigabyte for 14 s. Each is now
// refused, or decodes at the file's own channel count and rate.
TEST(WebCorpus, HeaderBitFlipsAreRefusedOrDecoded)
{
    std::vector<OggPageBytes> plain = split_ogg_pages(plain_ogg());
    std::map<std::string, int> outcomes;
    size_t bits = plain[1].body.size() * 8;
    for (size_t bit = 0; bit < bits; bit += 11) {
        std::vector<OggPageBytes> pages = plain;
        pages[1].body[bit / 8] = static_cast<char>(pages[1].body[bit / 8] ^ (1 << (bit % 8)));
        std::vector<unsigned char> bytes = as_bytes(join_ogg_pages(pages));
        std::string why = refusal(bytes);
        DecodedAudio audio;
        bool decoded = decode_ogg_stb(bytes.data(), bytes.size(), &audio);
        if (!why.empty()) {
            EXPECT_FALSE(decoded) << "bit " << bit;
        } else if (decoded) {
            EXPECT_EQ(audio.channels, 2) << "bit " << bit;
            EXPECT_EQ(audio.rate, 44100) << "bit " << bit;
            why = "decoded";
        } else {
            why = "refused by stb_vorbis";
        }
        outcomes[why]++;
    }
    std::printf("%zu flips of %zu header bits:\n", (bits + 10) / 11, bits);
    for (const auto& o : outcomes) std::printf("%6d  %s\n", o.second, o.first.c_str());
    // the vendor string's bits change nothing: those flips decode
    EXPECT_GT(outcomes["decoded"], 0);
}

// ---------------------------------------------------------------------------------------
// Pictures

struct Said {
    unsigned char* pixels;
    int32_t width, height;
    std::string text;
};

static Said read_with(unsigned char* (*reader)(const char*, int32_t*, int32_t*),
                      const std::string& path)
{
    Said said = {nullptr, -7, -9, ""};
    begin_capture(2);
    said.pixels = reader(path.c_str(), &said.width, &said.height);
    said.text = end_capture(2);
    return said;
}

static std::string write_picture(const std::string& path, int width, int height, int components,
                                 J_COLOR_SPACE in_space, J_COLOR_SPACE file_space)
{
    std::vector<unsigned char> samples(static_cast<size_t>(width) * height * components);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = static_cast<unsigned char>((i * 73 + (i / 97) * 151) % 256);
    EXPECT_TRUE(write_jpeg(path.c_str(), width, height, components, in_space, file_space, 90,
                           samples.data()));
    return path;
}

// A 16x16 picture whose frame header claims width x height.
static std::string write_claiming(const std::string& path, int width, int height)
{
    return claim_jpeg_size(write_picture(path, 16, 16, 3, JCS_RGB, JCS_YCbCr), width, height);
}

// Where the desktop refuses a picture and goes on, the page's decoder refuses it with the
// same line: libjpeg's reader, in this same program, is the reference.
TEST(WebCorpus, PicturesTheDesktopRefusesGetItsMessage)
{
    std::string dir = make_temp_dir("tiva_web_corpus_");
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GE(largest, 64) << "a GL context is current";
    int past = largest + 1 > 20000 ? largest + 1 : 20000;
    std::string cases[] = {
        corpus("fifo.jpg"),   // opened for reading, it held the page's start for good
        corpus("device.ogg"), // /dev/zero
        corpus("folder.ogg"),
        corpus("huge.ogg"), // 2 GB
        dir + "/missing.jpg",
        write_claiming(dir + "/wide.jpg", largest + 1, 16),
        write_claiming(dir + "/tall.jpg", 16, largest + 1),
        write_claiming(dir + "/square.jpg", past, past), // 1.2 GB of pixels
        write_picture(dir + "/cmyk.jpg", 16, 16, 4, JCS_CMYK, JCS_CMYK),
        write_picture(dir + "/ycck.jpg", 16, 16, 4, JCS_CMYK, JCS_YCCK),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        Said desktop = read_with(read_jpeg_rgb, path);
        Said page = read_with(read_jpeg_rgb_stb, path);
        EXPECT_EQ(desktop.pixels, nullptr);
        EXPECT_EQ(page.pixels, nullptr);
        EXPECT_NE(desktop.text, "");
        EXPECT_EQ(page.text, desktop.text);
        EXPECT_EQ(page.width, -7);
        EXPECT_EQ(page.height, -9);
    }
}

// Where libjpeg ends the desktop program, the page goes on with a stand-in: one line naming
// the file and stb_image's reason.
TEST(WebCorpus, PicturesLibjpegCannotReadAreRefusedInOneLine)
{
    std::string dir = make_temp_dir("tiva_web_corpus_");
    std::string good = read_file(write_picture(dir + "/good.jpg", 32, 32, 3, JCS_RGB, JCS_YCbCr));
    std::string twelve_bit = good;
    twelve_bit[good.find("\xff\xc0") + 4] = 12; // precision
    // a Huffman table claiming 512 codes: libjpeg ends with "Bogus Huffman table
    // definition"; stb_image 2.27 wrote the codes past the end of its tables
    std::string huffman_512 = good;
    for (size_t i = 0; i < 16; i++) huffman_512[good.find("\xff\xc4") + 5 + i] = 0x20;
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.jpg", "hello, not a picture\n", "Image not of any known type, or corrupt"},
        {"empty.jpg", "", "Image not of any known type, or corrupt"},
        {"no_image.jpg", std::string("\xff\xd8\xff\xd9", 4), "Corrupt JPEG"},
        {"header_only.jpg", good.substr(0, good.find("\xff\xda")), "Corrupt JPEG"},
        {"12_bit.jpg", twelve_bit, "JPEG format not supported: 8-bit only"},
        {"huffman_512.jpg", huffman_512, "Corrupt JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir + "/" + c.file;
        ASSERT_TRUE(write_file(path, c.bytes));
        Said page = read_with(read_jpeg_rgb_stb, path);
        EXPECT_EQ(page.pixels, nullptr);
        EXPECT_EQ(page.text, "Can't use " + path + ": " + c.reason + "\n");
    }
}

// A file cut short: libjpeg warns and decodes the rest as flat; so does the page now, where
// stb_image refused the whole picture. The rows before the cut are the desktop's.
TEST(WebCorpus, TruncatedPictureWarnsAndDecodesAsTheDesktop)
{
    std::string dir = make_temp_dir("tiva_web_corpus_");
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        std::vector<unsigned char> rgb(64 * 64 * 3);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                int n = (x * 73 + y * 151 + x * y * 37) % 256;
                unsigned char* p = &rgb[(static_cast<size_t>(y) * 64 + x) * 3];
                p[0] = static_cast<unsigned char>(y < 16 ? 90 : n);
                p[1] = static_cast<unsigned char>(y < 16 ? 160 : 255 - n);
                p[2] = static_cast<unsigned char>(y < 16 ? 40 : (n * 7) % 256);
            }
        std::string whole_path = dir + "/whole.jpg";
        ASSERT_TRUE(write_jpeg(whole_path.c_str(), 64, 64, 3, JCS_RGB, JCS_YCbCr, 100, rgb.data()));
        std::string whole = read_file(whole_path);
        if (progressive) { // rewritten by the ImageMagick the tests already use
            std::string command =
                "convert '" + whole_path + "' -interlace JPEG '" + whole_path + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            whole = read_file(whole_path);
        }
        std::string path = dir + "/cut.jpg";
        ASSERT_TRUE(write_file(path, whole.substr(0, whole.size() * 3 / 4)));
        Said desktop = read_with(read_jpeg_rgb, path);
        Said page = read_with(read_jpeg_rgb_stb, path);
        ASSERT_NE(desktop.pixels, nullptr);
        ASSERT_NE(page.pixels, nullptr) << page.text;
        EXPECT_EQ(page.width, 64);
        EXPECT_EQ(page.height, 64);
        EXPECT_EQ(page.text, "Premature end of JPEG file\n");
        EXPECT_NE(desktop.text.find("Premature end of JPEG file"), std::string::npos);
        int worst_top = 0;
        for (size_t i = 0; i < 16 * 64 * 3; i++)
            worst_top = std::max(worst_top, std::abs(page.pixels[i] - desktop.pixels[i]));
        std::printf("%s: top rows within %d levels of libjpeg's\n",
                    progressive ? "progressive" : "baseline", worst_top);
        EXPECT_LE(worst_top, 6);
        std::free(desktop.pixels);
        std::free(page.pixels);
    }
}

// Every fifth byte of a small picture replaced in turn by each of four values (marker
// bytes, lengths, tables, data): refused in one line or decoded, and,
// under the sanitizers, never a fault.
TEST(WebCorpus, DamagedPictureBytesAreRefusedOrDecoded)
{
    std::string dir = make_temp_dir("tiva_web_corpus_");
    std::string good = read_file(write_picture(dir + "/good.jpg", 24, 40, 3, JCS_RGB, JCS_YCbCr));
    std::string path = dir + "/damaged.jpg";
    int refused = 0, decoded = 0;
    for (size_t at = 2; at < good.size(); at += 5) {
        for (int value : {0x00, 0x01, 0x7f, 0xff}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(value);
            ASSERT_TRUE(write_file(path, bytes));
            Said page = read_with(read_jpeg_rgb_stb, path);
            if (page.pixels) { // at the size its (maybe damaged) header gives
                decoded++;
                EXPECT_GT(page.width, 0) << "byte " << at;
                EXPECT_GT(page.height, 0) << "byte " << at;
            } else {
                refused++;
                EXPECT_EQ(page.text.rfind("Can't use " + path + ": ", 0), 0u) << page.text;
                EXPECT_EQ(std::count(page.text.begin(), page.text.end(), '\n'), 1) << page.text;
            }
            std::free(page.pixels);
        }
    }
    std::printf("%d damaged pictures decoded, %d refused\n", decoded, refused);
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}
