#!/bin/sh
# The demo in a web browser.
#   ./web.sh build [DIR]   installs what is missing (scripts/setup.sh web), builds the
#                          decoders and the FFT from Debian's sources (scripts/deps.sh web,
#                          cached in TIVA_WEB_CACHE, default ~/.cache/tiva-web), makes the
#                          data with a desktop build, and writes the static folder DIR
#                          (default build-web/): index.html, tiva.js, tiva.wasm, tiva.data,
#                          and the music's decoder: decode_worker.js, tiva_decode.js/.wasm
#   ./web.sh [DIR]         builds it, then serves it on 127.0.0.1 and prints the address
# Any static web server can serve the folder: no threads, no special headers.
set -eu
cd "$(dirname "$0")"
ROOT=$(pwd)

serve=1
if [ "${1:-}" = build ]; then
    serve=0
    shift
fi
out=${1:-build-web}
case $out in /*) ;; *) out="$ROOT/$out" ;; esac

./scripts/setup.sh web

jobs=$(nproc 2>/dev/null || echo 2)
# The pictures and the music are made by the desktop's generators.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target data_pictures data_music

# Debian's emscripten 3.1.6 with this Node: without NODE_PATH, -O1 and up fail with
# "Cannot find module 'acorn'". Its wrappers run the Python they are told, else the first
# python3 on PATH, which may be a slow shim.
export NODE_PATH=/usr/share/nodejs
export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
prefix_file=$(mktemp)
./scripts/deps.sh web "$prefix_file"
prefix=$(cat "$prefix_file")
rm -f "$prefix_file"
# A new build folder gets Ninja (32.6 s here for the whole build against 35.0 s with make).
generator=""
if [ ! -f build-emscripten/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generator="-G Ninja"
fi
# shellcheck disable=SC2086 # $generator is empty or two words
emcmake cmake $generator -S . -B build-emscripten -DCMAKE_BUILD_TYPE=Release \
    -DTIVA_WEB_OUT="$out" -DTIVA_WEB_DATA="$ROOT/build/data" -DTIVA_WEB_DEPS="$prefix" >/dev/null
cmake --build build-emscripten -j"$jobs"
echo "The demo's web folder: $out ($(du -sk "$out" | cut -f1) kB)"

[ $serve -eq 1 ] || exit 0
port=${TIVA_WEB_PORT:-8640}
echo "Serving it at http://127.0.0.1:$port/ (Ctrl-C stops)"
cd "$out"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1
