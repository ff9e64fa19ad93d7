#!/bin/sh
# The demo for 64-bit Windows, cross-built here with MinGW-w64.
#   ./win.sh build [DIR]   installs what is missing (scripts/setup.sh win), builds the
#                          libraries Windows lacks from Debian's sources (win/deps.sh, cached
#                          in TIVA_WIN_CACHE, default ~/.cache/tiva-win), makes the data with a
#                          desktop build, builds tiva.exe and writes DIR/tiva-VERSION-win64.zip
#                          (default DIR: build-win/): tiva.exe, data\, README.txt, LICENSE.txt,
#                          THIRD-PARTY.txt (the licences of the libraries built in)
#   ./win.sh run [DIR]     builds it, then runs tiva.exe from DIR under Wine
set -eu
cd "$(dirname "$0")"
ROOT=$(pwd)

action=${1:-}
case $action in
build | run) shift ;;
*) echo "usage: $0 build [DIR] | run [DIR]" >&2; exit 2 ;;
esac
out=${1:-build-win}
case $out in /*) ;; *) out="$ROOT/$out" ;; esac

./scripts/setup.sh win

jobs=$(nproc 2>/dev/null || echo 2)
# The pictures and the music are made by the desktop's generators.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target data_pictures data_music

prefix_file=$(mktemp)
./win/deps.sh "$prefix_file"
prefix=$(cat "$prefix_file")
rm -f "$prefix_file"

generator=""
if [ ! -f build-mingw/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generator="-G Ninja"
fi
# shellcheck disable=SC2086 # $generator is empty or two words
cmake $generator -S . -B build-mingw -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/win/toolchain-mingw64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DTIVA_WIN_DATA="$ROOT/build/data" >/dev/null
nice cmake --build build-mingw -j"$jobs"

version=$(sed -n 's/^project(tiva VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tiva-$version-win64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/data"
cp build-mingw/tiva.exe "$stage/"
x86_64-w64-mingw32-strip "$stage/tiva.exe"
cp build/data/*.jpg build/data/wobunmix.ogg "$stage/data/"
# Windows' own line ends, so that Notepad shows lines
sed 's/$/\r/' win/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
# the copyright files of Debian's source packages built into tiva.exe (zlib and libpng are
# tiva-capture.exe's only)
for licence in "$prefix"/licenses/*.txt; do
    library=$(basename "$licence" .txt)
    case $library in zlib | libpng*) continue ;; esac
    printf '%s\n%s\n\n' "$library" "$(echo "$library" | sed 's/./=/g')"
    cat "$licence"
    printf '\n\n'
done | sed 's/$/\r/' >"$stage/THIRD-PARTY.txt"
# every file dated alike, so the same build gives the same zip
find "$stage" -exec touch -d @0 {} +
(cd "$out" && rm -f "$name.zip" && zip -q -X -r "$name.zip" "$name")
echo "The Windows zip: $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) kB)"

[ "$action" = run ] || exit 0
cd "$stage"
exec wine tiva.exe
