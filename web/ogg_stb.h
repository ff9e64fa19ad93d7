// Ogg Vorbis decoding with stb_vorbis: the browser build's music decoder (no libvorbis
// source is packaged for the WebAssembly compiler).
#pragma once

#include <cstddef>
#include <vector>

#include "sound/ogg_memory.h"

// Interleaved samples the page holds decoded, all links together: 2^27 floats (512 MB),
// about 25 minutes of 44.1 kHz stereo. The desktop streams and has no such bound; a page's
// memory ends at 2 GB, and running out there ends the whole program.
constexpr size_t LARGEST_DECODED_SAMPLES = size_t{1} << 27;
// The desktop's live layer decodes at most this many channels (its decode buffer).
constexpr int MOST_MUSIC_CHANNELS = 8;

// Checks the Ogg pages and the three Vorbis headers of every link before stb_vorbis reads
// them (stb_vorbis trusts them: crafted ones make it read or write out of bounds, divide
// wrongly, or loop for minutes). The reason the bytes are refused, or null when they pass;
// link_starts then gets the byte offset of each link's first page, in order, and last the
// offset where the last whole page ends.
const char* check_ogg_for_stb(const unsigned char* data, size_t size,
                              std::vector<size_t>* link_starts);
// Decodes a whole Ogg Vorbis file held in memory into interleaved floats, as
// decode_ogg_memory does with libvorbis: links of one shape one after the other. False if
// check_ogg_for_stb refuses the bytes, stb_vorbis cannot open a link, the rate lies outside
// LOWEST_MUSIC_RATE..HIGHEST_MUSIC_RATE, a link differs from the first in channels or rate,
// it has more than MOST_MUSIC_CHANNELS channels, or its samples would pass
// LARGEST_DECODED_SAMPLES. A link that breaks mid-way yields what was decoded before.
bool decode_ogg_stb(const unsigned char* data, size_t size, DecodedAudio* out);
