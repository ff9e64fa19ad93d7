#!/bin/sh
# Sets up the machine, builds the demo and its data (pictures, music) if needed, and
# starts it from the folder that holds data/. Extra arguments go to glutInit.
set -eu
cd "$(dirname "$0")"

./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"

cd build
exec ./tiva "$@"
