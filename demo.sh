#!/bin/sh
# Sets up the machine, builds the demo and its data (pictures, music) if needed, and
# starts it from the folder that holds data/. Extra arguments go to the demo (--window,
# --fullscreen; the rest to glutInit).
set -eu
cd "$(dirname "$0")"

./scripts/setup.sh demo

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# only what the demo needs: the program and its data
cmake --build build -j"$jobs" --target tiva data_pictures data_music

cd build
exec ./tiva "$@"
