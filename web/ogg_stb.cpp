// Ogg Vorbis decoding with stb_vorbis, after a check of every page and header it will read.
// test_web_decoders compares its samples with libvorbis's on the demo's music, and
// test_web_corpus feeds it the crafted-file corpus under the sanitizers.
// The checks read the headers as the Vorbis I format lays them out, with bounds like
// those libvorbis's setup code enforces: a page has no fork to contain a decoder that
// faults, so stb_vorbis only ever sees headers whose every length, count and index lies
// within the packet and within its tables.

#include "web/ogg_stb.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// ---------------------------------------------------------------------------------------
// Data

constexpr int DECODE_CHUNK_FRAMES = 4096;
constexpr size_t OGG_PAGE_HEADER = 27; // bytes before the segment table
constexpr int OGG_BEGINS_STREAM = 2;   // header type flag of a link's first page
constexpr int MOST_CODEBOOKS = 256;    // 8-bit count; floors and residues name books by 8 bits
constexpr int MOST_FLOOR_POINTS = 65;  // libvorbis's VIF_POSIT + 2
// Codebook entries of all books together. libvorbis's encoder writes about 5000 (the
// largest total seen here, an older encoder's, 11693); a few bytes of setup header can claim
// 2^22 in one book, on which stb_vorbis spent 13 s and 57 MB (eight such books: 66 s and
// 437 MB, on a busy machine) and libvorbis crashes (SIGSEGV).
constexpr uint64_t MOST_CODEBOOK_ENTRIES = uint64_t{1} << 18;

// What the residue and floor checks need to know of each codebook.
struct CodebookShape {
    uint32_t dimensions = 0;
    uint32_t entries = 0;
    bool has_values = false; // a lookup table: residue books must have one
};

// The three header packets of a link, pointing into a buffer of their joined bytes.
struct VorbisHeaders {
    std::vector<unsigned char> bytes;
    size_t start[3] = {0, 0, 0};
    size_t length[3] = {0, 0, 0};
    int count = 0;
};

// A Vorbis packet read bit by bit, least significant bit first. Reading past the end
// sets overrun and yields zeros: every check reads on, then refuses once at the end.
struct VorbisBits {
    const unsigned char* data = nullptr;
    size_t size = 0; // bytes
    uint64_t bit = 0;
    bool overrun = false;
};

// ---------------------------------------------------------------------------------------
// Helpers: bits and pages

static uint32_t read_bits(VorbisBits* bits, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; i++) {
        if (bits->bit >= static_cast<uint64_t>(bits->size) * 8) {
            bits->overrun = true;
            return 0;
        }
        uint32_t bit = (bits->data[bits->bit >> 3] >> (bits->bit & 7)) & 1u;
        value |= bit << i;
        bits->bit++;
    }
    return value;
}

static void skip_bits(VorbisBits* bits, uint64_t count)
{
    uint64_t left = static_cast<uint64_t>(bits->size) * 8 - bits->bit;
    if (count > left) bits->overrun = true;
    else bits->bit += count;
}

// Bits needed to write value: 0 for 0, 1 for 1, 2 for 2 and 3, and so on.
static int ilog(uint32_t value)
{
    int n = 0;
    for (; value; value >>= 1) n++;
    return n;
}

static uint32_t little_endian_32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The page at offset: its total length, or 0 if it is no whole Ogg page of version 0.
static size_t page_length(const unsigned char* data, size_t size, size_t offset)
{
    if (size - offset < OGG_PAGE_HEADER || std::memcmp(data + offset, "OggS", 4) != 0 ||
        data[offset + 4] != 0)
        return 0;
    size_t segments = data[offset + 26];
    if (size - offset < OGG_PAGE_HEADER + segments) return 0;
    size_t body = 0;
    for (size_t i = 0; i < segments; i++) body += data[offset + OGG_PAGE_HEADER + i];
    size_t length = OGG_PAGE_HEADER + segments + body;
    return size - offset < length ? 0 : length;
}

// Joins the first three packets of the link whose pages start at offset (and carry its
// serial number) into headers. False if a page of another stream comes between them.
static bool gather_headers(const unsigned char* data, size_t offset, size_t end,
                           VorbisHeaders* headers)
{
    uint32_t serial = little_endian_32(data + offset + 14);
    bool packet_open = false;
    while (offset < end && headers->count < 3) {
        size_t length = page_length(data, end, offset);
        if (length == 0 || little_endian_32(data + offset + 14) != serial) return false;
        size_t segments = data[offset + 26];
        const unsigned char* lacing = data + offset + OGG_PAGE_HEADER;
        const unsigned char* body = lacing + segments;
        for (size_t i = 0; i < segments && headers->count < 3; i++) {
            if (!packet_open) {
                headers->start[headers->count] = headers->bytes.size();
                packet_open = true;
            }
            headers->bytes.insert(headers->bytes.end(), body, body + lacing[i]);
            body += lacing[i];
            if (lacing[i] < 255) {
                headers->length[headers->count] =
                    headers->bytes.size() - headers->start[headers->count];
                headers->count++;
                packet_open = false;
            }
        }
        offset += length;
    }
    return headers->count == 3;
}

// ---------------------------------------------------------------------------------------
// Helpers: the three headers

// r^dimensions, or entries + 1 once it passes entries.
static uint64_t power_up_to(uint64_t r, uint32_t dimensions, uint32_t entries)
{
    uint64_t power = 1;
    for (uint32_t d = 0; d < dimensions && power <= entries; d++) power *= r;
    return power > entries ? uint64_t{entries} + 1 : power;
}

// Largest r with r^dimensions <= entries (the Vorbis I lookup1_values), from the floating
// point root corrected either way.
static uint64_t lookup1_values(uint32_t entries, uint32_t dimensions)
{
    uint64_t r = static_cast<uint64_t>(std::pow(static_cast<double>(entries), 1.0 / dimensions));
    if (r < 1) r = 1;
    while (r > 1 && power_up_to(r, dimensions, entries) > entries) r--;
    while (power_up_to(r + 1, dimensions, entries) <= entries) r++;
    return r;
}

// One codebook: the code lengths must make a whole prefix code (libvorbis's encoder writes
// no other, and libvorbis divides by zero decoding through a code with a hole, the corpus's
// setup_fpe.ogg), the lookup table must fit the packet.
static const char* check_codebook(VorbisBits* bits, CodebookShape* shape)
{
    if (read_bits(bits, 24) != 0x564342) return "a codebook without its sync pattern";
    shape->dimensions = read_bits(bits, 16);
    shape->entries = read_bits(bits, 24);
    if (shape->dimensions == 0 || shape->entries == 0) return "an empty codebook";
    if (ilog(shape->dimensions) + ilog(shape->entries) > 24) return "a codebook too large";
    // Kraft sum of the used entries' code lengths, in units of 2^-32: a whole code sums to 1
    uint64_t kraft = 0;
    uint32_t used = 0;
    if (read_bits(bits, 1)) { // ordered: runs of entries of one length, growing
        uint32_t length = read_bits(bits, 5) + 1;
        uint32_t entry = 0;
        while (entry < shape->entries && !bits->overrun) {
            uint32_t run = read_bits(bits, ilog(shape->entries - entry));
            if (run > shape->entries - entry || (run > 0 && length > 32))
                return "a codebook's code lengths out of range";
            kraft += static_cast<uint64_t>(run) << (32 - (length > 32 ? 32 : length));
            used += run;
            entry += run;
            length++;
        }
    } else {
        bool sparse = read_bits(bits, 1) != 0;
        for (uint32_t entry = 0; entry < shape->entries && !bits->overrun; entry++) {
            if (sparse && !read_bits(bits, 1)) continue;
            uint32_t length = read_bits(bits, 5) + 1;
            kraft += uint64_t{1} << (32 - length);
            used++;
        }
    }
    if (kraft > (uint64_t{1} << 32)) return "a codebook's code lengths overfill the code";
    if (used > 1 && kraft < (uint64_t{1} << 32))
        return "a codebook's code lengths leave part of the code unused";
    uint32_t lookup = read_bits(bits, 4);
    if (lookup > 2) return "a codebook of an unknown lookup type";
    shape->has_values = lookup != 0;
    if (lookup != 0) {
        skip_bits(bits, 64); // minimum and delta
        uint32_t value_bits = read_bits(bits, 4) + 1;
        skip_bits(bits, 1); // sequence flag
        uint64_t values = lookup == 1 ? lookup1_values(shape->entries, shape->dimensions)
                                      : uint64_t{shape->entries} * shape->dimensions;
        skip_bits(bits, values * value_bits);
    }
    return bits->overrun ? "a codebook cut short" : nullptr;
}

static const char* check_floor(VorbisBits* bits, int books)
{
    if (read_bits(bits, 16) != 1) return "a floor of a type stb_vorbis does not decode";
    uint32_t partitions = read_bits(bits, 5);
    uint32_t partition_class[32];
    int largest_class = -1;
    for (uint32_t i = 0; i < partitions; i++) {
        partition_class[i] = read_bits(bits, 4);
        if (static_cast<int>(partition_class[i]) > largest_class)
            largest_class = static_cast<int>(partition_class[i]);
    }
    uint32_t class_dimensions[16] = {};
    for (int c = 0; c <= largest_class; c++) {
        class_dimensions[c] = read_bits(bits, 3) + 1;
        uint32_t subclasses = read_bits(bits, 2);
        if (subclasses && read_bits(bits, 8) >= static_cast<uint32_t>(books))
            return "a floor naming a codebook that is not there";
        for (uint32_t k = 0; k < (1u << subclasses); k++) {
            uint32_t book = read_bits(bits, 8); // the book's number plus one; 0 for none
            if (book > static_cast<uint32_t>(books))
                return "a floor naming a codebook that is not there";
        }
    }
    skip_bits(bits, 2); // multiplier
    int range_bits = static_cast<int>(read_bits(bits, 4));
    uint32_t x[MOST_FLOOR_POINTS] = {0, 1u << range_bits};
    int points = 2;
    for (uint32_t i = 0; i < partitions; i++) {
        for (uint32_t d = 0; d < class_dimensions[partition_class[i]]; d++) {
            if (points == MOST_FLOOR_POINTS) return "a floor of too many points";
            x[points++] = read_bits(bits, range_bits);
        }
    }
    for (int i = 0; i < points; i++)
        for (int j = i + 1; j < points; j++)
            if (x[i] == x[j]) return "a floor with a point given twice";
    return nullptr;
}

static const char* check_residue(VorbisBits* bits, const CodebookShape* books, int book_count)
{
    if (read_bits(bits, 16) > 2) return "a residue of an unknown type";
    uint32_t begin = read_bits(bits, 24);
    uint32_t end = read_bits(bits, 24);
    if (begin > end) return "a residue ending before it begins";
    skip_bits(bits, 24); // partition size less one
    uint32_t classifications = read_bits(bits, 6) + 1;
    uint32_t class_book = read_bits(bits, 8);
    if (class_book >= static_cast<uint32_t>(book_count))
        return "a residue naming a codebook that is not there";
    int stages = 0;
    for (uint32_t i = 0; i < classifications; i++) {
        uint32_t cascade = read_bits(bits, 3);
        if (read_bits(bits, 1)) cascade |= read_bits(bits, 5) << 3;
        for (; cascade; cascade &= cascade - 1) stages++;
    }
    for (int i = 0; i < stages; i++) {
        uint32_t book = read_bits(bits, 8);
        if (book >= static_cast<uint32_t>(book_count) || !books[book].has_values)
            return "a residue naming a codebook that is not there or has no values";
    }
    // every classification word the class book can decode must be one it can stand for
    uint64_t words = 1;
    for (uint32_t d = 0; d < books[class_book].dimensions; d++) {
        words *= classifications;
        if (words > books[class_book].entries) return "a residue's classes outgrow its class book";
    }
    return nullptr;
}

static const char* check_mapping(VorbisBits* bits, int channels, int floors, int residues)
{
    if (read_bits(bits, 16) != 0) return "a mapping of an unknown type";
    uint32_t submaps = read_bits(bits, 1) ? read_bits(bits, 4) + 1 : 1;
    if (read_bits(bits, 1)) {
        uint32_t steps = read_bits(bits, 8) + 1;
        int width = ilog(static_cast<uint32_t>(channels - 1));
        for (uint32_t i = 0; i < steps; i++) {
            uint32_t magnitude = read_bits(bits, width);
            uint32_t angle = read_bits(bits, width);
            if (magnitude == angle || magnitude >= static_cast<uint32_t>(channels) ||
                angle >= static_cast<uint32_t>(channels))
                return "a mapping coupling channels that are not there";
        }
    }
    if (read_bits(bits, 2) != 0) return "a mapping with its reserved bits set";
    if (submaps > 1)
        for (int c = 0; c < channels; c++)
            if (read_bits(bits, 4) >= submaps) return "a mapping naming a submap that is not there";
    for (uint32_t i = 0; i < submaps; i++) {
        skip_bits(bits, 8); // unused time configuration
        if (read_bits(bits, 8) >= static_cast<uint32_t>(floors) ||
            read_bits(bits, 8) >= static_cast<uint32_t>(residues))
            return "a mapping naming a floor or residue that is not there";
    }
    return nullptr;
}

static const char* check_setup(const unsigned char* packet, size_t size, int channels)
{
    if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0)
        return "no setup header";
    VorbisBits bits;
    bits.data = packet;
    bits.size = size;
    bits.bit = 56;
    const char* why = nullptr;
    CodebookShape books[MOST_CODEBOOKS];
    int book_count = static_cast<int>(read_bits(&bits, 8)) + 1;
    uint64_t entries = 0;
    for (int i = 0; i < book_count && !why; i++) {
        why = check_codebook(&bits, &books[i]);
        entries += books[i].entries;
    }
    if (why) return why;
    if (entries > MOST_CODEBOOK_ENTRIES) return "codebooks of more entries than any encoder writes";
    uint32_t times = read_bits(&bits, 6) + 1;
    for (uint32_t i = 0; i < times; i++)
        if (read_bits(&bits, 16) != 0) return "a time-domain transform of an unknown type";
    int floors = static_cast<int>(read_bits(&bits, 6)) + 1;
    for (int i = 0; i < floors && !why; i++) why = check_floor(&bits, book_count);
    int residues = why ? 0 : static_cast<int>(read_bits(&bits, 6)) + 1;
    for (int i = 0; i < residues && !why; i++) why = check_residue(&bits, books, book_count);
    int mappings = why ? 0 : static_cast<int>(read_bits(&bits, 6)) + 1;
    for (int i = 0; i < mappings && !why; i++)
        why = check_mapping(&bits, channels, floors, residues);
    if (why) return why;
    uint32_t modes = read_bits(&bits, 6) + 1;
    for (uint32_t i = 0; i < modes; i++) {
        skip_bits(&bits, 1); // block flag
        if (read_bits(&bits, 16) != 0 || read_bits(&bits, 16) != 0)
            return "a mode of an unknown window or transform";
        if (read_bits(&bits, 8) >= static_cast<uint32_t>(mappings))
            return "a mode naming a mapping that is not there";
    }
    if (read_bits(&bits, 1) != 1 || bits.overrun) return "a setup header cut short";
    return nullptr;
}

// The comment header: its vendor string and every comment must lie within the packet.
static const char* check_comments(const unsigned char* packet, size_t size)
{
    if (size < 7 || packet[0] != 3 || std::memcmp(packet + 1, "vorbis", 6) != 0)
        return "no comment header";
    size_t at = 7;
    if (size - at < 4) return "a comment header cut short";
    uint64_t vendor = little_endian_32(packet + at);
    at += 4;
    if (vendor > size - at) return "a comment header cut short";
    at += static_cast<size_t>(vendor);
    if (size - at < 4) return "a comment header cut short";
    uint32_t comments = little_endian_32(packet + at);
    at += 4;
    for (uint32_t i = 0; i < comments; i++) {
        if (size - at < 4) return "a comment header cut short";
        uint64_t length = little_endian_32(packet + at);
        at += 4;
        if (length > size - at) return "a comment header cut short";
        at += static_cast<size_t>(length);
    }
    if (at == size || !(packet[at] & 1)) return "a comment header cut short";
    return nullptr;
}

// The identification header, alone on the link's first page as stb_vorbis requires.
static const char* check_identification(const unsigned char* packet, size_t size,
                                        int* channels, uint32_t* rate)
{
    if (size != 30 || packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0 ||
        little_endian_32(packet + 7) != 0)
        return "no Vorbis identification header";
    *channels = packet[11];
    *rate = little_endian_32(packet + 12);
    int small = packet[28] & 15, large = packet[28] >> 4;
    if (*channels == 0) return "no channels";
    if (small < 6 || large > 13 || small > large || !(packet[29] & 1))
        return "block sizes out of range";
    if (*channels > MOST_MUSIC_CHANNELS) return "more channels than the player decodes";
    if (*rate < LOWEST_MUSIC_RATE || *rate > HIGHEST_MUSIC_RATE) return "a rate no output plays";
    return nullptr;
}

// Decodes one link (bytes holding only its pages) onto the end of out. 1 when it was
// decoded, 0 when stb_vorbis cannot open it, -1 when its samples would pass the bound.
static int decode_link(const unsigned char* data, size_t size, DecodedAudio* out)
{
    int error = 0;
    stb_vorbis* file = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
    if (!file) return 0;
    stb_vorbis_info info = stb_vorbis_get_info(file);
    out->channels = info.channels;
    out->rate = static_cast<int>(info.sample_rate);
    // the length the last page claims is only a hint: a crafted one claims billions
    size_t claimed = static_cast<size_t>(stb_vorbis_stream_length_in_samples(file)) *
                     static_cast<size_t>(info.channels);
    size_t room = LARGEST_DECODED_SAMPLES - out->samples.size();
    out->samples.reserve(out->samples.size() + (claimed < room ? claimed : room));
    static float chunk[DECODE_CHUNK_FRAMES * MOST_MUSIC_CHANNELS];
    const int capacity = DECODE_CHUNK_FRAMES * MOST_MUSIC_CHANNELS; // floats
    int result = 1;
    for (;;) {
        int frames = stb_vorbis_get_samples_float_interleaved(file, info.channels, chunk, capacity);
        if (frames <= 0) break;
        size_t count = static_cast<size_t>(frames) * static_cast<size_t>(info.channels);
        if (count > LARGEST_DECODED_SAMPLES - out->samples.size()) {
            result = -1;
            break;
        }
        out->samples.insert(out->samples.end(), chunk, chunk + count);
    }
    stb_vorbis_close(file);
    return result;
}

// ---------------------------------------------------------------------------------------
// Functions

const char* check_ogg_for_stb(const unsigned char* data, size_t size,
                              std::vector<size_t>* link_starts)
{
    link_starts->clear();
    if (size > INT_MAX) return "larger than stb_vorbis reads";
    // every page whole and in order: stb_vorbis stops at the first that is not
    size_t offset = 0;
    uint32_t serial = 0;
    while (offset < size) {
        size_t length = page_length(data, size, offset);
        if (length == 0) break;
        if (data[offset + 5] & OGG_BEGINS_STREAM) {
            link_starts->push_back(offset);
            serial = little_endian_32(data + offset + 14);
        } else if (link_starts->empty()) {
            return "no page beginning a stream";
        } else if (little_endian_32(data + offset + 14) != serial) {
            return "pages of two streams interleaved"; // stb_vorbis would take them for one
        }
        offset += length;
    }
    if (link_starts->empty()) return "not an Ogg stream";
    size_t links = link_starts->size();
    link_starts->push_back(offset); // what follows the last whole page is never read
    int first_channels = 0;
    uint32_t first_rate = 0;
    for (size_t i = 0; i < links; i++) {
        size_t start = (*link_starts)[i];
        size_t end = (*link_starts)[i + 1];
        VorbisHeaders headers;
        if (!gather_headers(data, start, end, &headers)) return "a link without its three headers";
        if (data[start + 26] != 1) return "a first page holding more than one header";
        int channels = 0;
        uint32_t rate = 0;
        const unsigned char* b = headers.bytes.data();
        const char* why =
            check_identification(b + headers.start[0], headers.length[0], &channels, &rate);
        if (!why) why = check_comments(b + headers.start[1], headers.length[1]);
        if (!why) why = check_setup(b + headers.start[2], headers.length[2], channels);
        if (why) return why;
        if (i == 0) {
            first_channels = channels;
            first_rate = rate;
        } else if (channels != first_channels || rate != first_rate) {
            return "a link of another channel count or rate";
        }
    }
    return nullptr;
}

bool decode_ogg_stb(const unsigned char* data, size_t size, DecodedAudio* out)
{
    std::vector<size_t> starts;
    out->samples.clear();
    out->channels = 0;
    out->rate = 0;
    if (check_ogg_for_stb(data, size, &starts)) return false;
    // stb_vorbis reads one link only, and takes the next link's headers for broken audio:
    // each link is decoded from its own pages
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        int decoded = decode_link(data + starts[i], starts[i + 1] - starts[i], out);
        if (decoded < 0 || (decoded == 0 && i == 0)) {
            out->samples.clear();
            out->samples.shrink_to_fit();
            return false;
        }
        if (decoded == 0) break; // a later link that cannot be opened ends the music there
    }
    // a last page claiming more than the music holds reserved room for nothing
    if (out->samples.capacity() > out->samples.size() + out->samples.size() / 8)
        out->samples.shrink_to_fit();
    return true;
}
