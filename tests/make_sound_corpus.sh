#!/bin/sh
# make_sound_corpus.sh OUT_DIR CRAFT
# Writes the crafted-file corpus into OUT_DIR (emptied first): music files made to break a
# player that trusts them, from short files encoded here (CRAFT is test_sound_craft_ogg),
# and paths that are no regular file. Deterministic; nothing is downloaded. What the demo
# must do with each file is in tests/test_sound_corpus.cpp.
set -eu
out=$1
craft=$2
rm -rf "$out"
mkdir -p "$out"

# chained files: links of one shape play; others are refused, a late one too (first links
# of more than one page: libvorbisfile skips a first link of a single page)
"$craft" "$out/chain_same_shape.ogg" chain 2:2:44100 1:2:44100
"$craft" "$out/chain_more_channels.ogg" chain 2:2:44100 0.5:6:44100
"$craft" "$out/chain_32_channels_late.ogg" chain 3:2:44100 0.3:32:44100
"$craft" "$out/chain_other_rate.ogg" chain 2:2:44100 1:2:48000
# positions: a last page claiming an absurd length, pages that claim none
"$craft" "$out/granule_2p62.ogg" granule 3:2:44100 4611686018427387904
"$craft" "$out/granule_int64_max.ogg" granule 3:2:44100 9223372036854775807
"$craft" "$out/granules_hidden.ogg" hide-granules 2:2:44100:noise
# rates no output resamples sanely
"$craft" "$out/rate_1hz.ogg" rate 1:2:44100 1
"$craft" "$out/rate_400khz.ogg" rate 1:2:44100 400000
# a setup header the decoder divides by zero on: the first bit whose flip does it
bit=$("$craft" /dev/null find-fpe 0.5:2:44100)
if [ "$bit" -lt 0 ]; then
    echo "no setup bit makes the decoder fail: the crash case is missing" >&2
    exit 1
fi
"$craft" "$out/setup_fpe.ogg" flip-setup 0.5:2:44100 "$bit"
# no regular file, or far too large (sparse: no disk used)
truncate -s 2147483647 "$out/huge.ogg"
mkfifo "$out/fifo.ogg" "$out/fifo.jpg"
ln -s /dev/zero "$out/device.ogg"
mkdir "$out/folder.ogg"
