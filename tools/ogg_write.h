// Ogg Vorbis files written with libvorbisenc: the soundtrack by make_music, the tones of the
// sound tests and the benchmarks. The same samples give the same bytes on every run.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Comment tags of the file, name and value.
using OggTags = std::vector<std::pair<std::string, std::string>>;

// A whole Ogg Vorbis file (VBR quality 0.6) of interleaved float samples, channels per frame,
// with the given tags and stream serial number; empty if the encoder cannot be set up for
// that channel count and rate.
std::string encode_ogg(const std::vector<float>& samples, int channels, int rate,
                       const OggTags& tags = {}, int serial = 1);
