// Ogg Vorbis decoding with stb_vorbis: the browser build's music decoder (no libvorbis
// source is packaged for the WebAssembly compiler).
#pragma once

#include <cstddef>

#include "sound/ogg_memory.h"

// Decodes a whole Ogg Vorbis file held in memory into interleaved floats, as
// decode_ogg_memory does with libvorbis. False if stb_vorbis cannot open it.
bool decode_ogg_stb(const unsigned char* data, size_t size, DecodedAudio* out);
