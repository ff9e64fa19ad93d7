#!/bin/sh
# The libraries a cross-built target lacks, built static from Debian's own source packages,
# pinned by version, one recipe for every target:
#   scripts/deps.sh win PREFIX_FILE   x86-64 Windows with MinGW-w64: all the libraries below;
#                                     cached in TIVA_WIN_CACHE, default ~/.cache/tiva-win
#   scripts/deps.sh web PREFIX_FILE   WebAssembly with emscripten: the decoders and the FFT
#                                     (libogg, libvorbis, libjpeg-turbo, kissfft); cached in
#                                     TIVA_WEB_CACHE, default ~/.cache/tiva-web
# Builds into the target's cache folder, outside the source tree, and writes the prefix to
# pass as CMAKE_PREFIX_PATH into PREFIX_FILE. A library whose version, recipe and compiler
# are unchanged is not built again.
#
# The sources come through apt-get alone, from a private apt state in the cache with only
# deb-src lines: the system's apt sources and lists are not touched. apt checks the Release
# files' signatures against Debian's keyring and each .dsc's checksum against the signed
# Sources index; dpkg-source then checks every file the .dsc names and applies Debian's
# patches.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 win|web PREFIX_FILE" >&2; exit 2; }
target=$1
prefix_file=$2
jobs=$(nproc 2>/dev/null || echo 2)
caches=${XDG_CACHE_HOME:-$HOME/.cache}
target_options="" # configure options of every library for this target
case $target in
win)
    cache=${TIVA_WIN_CACHE:-$caches/tiva-win}
    toolchain=$root/win/toolchain-mingw64.cmake
    platform=Windows
    compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || true)
    [ -n "$compiler" ] || { echo "$0: x86_64-w64-mingw32-g++-posix is missing" >&2; exit 1; }
    ;;
web)
    cache=${TIVA_WEB_CACHE:-$caches/tiva-web}
    toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
    platform=WebAssembly
    # emscripten 3.1.6's optimising link steps need Node to find Debian's acorn; its
    # wrappers run "python3" from PATH unless told, which may be a slow shim (pyenv's:
    # 10 s a call on a loaded machine, and CMake's checks make hundreds)
    export NODE_PATH=/usr/share/nodejs
    export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
    # emscripten's own CheckTypeSize runs a test program and takes its exit status: under
    # Node, which needs --no-experimental-fetch here (as emcmake would pass, without it).
    # Its toolchain file finds libraries and headers only under its sysroot: the prefix is
    # made a root too, so a library finds the ones built before it, and never the host's.
    target_options="-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch
        -DCMAKE_FIND_ROOT_PATH=$cache/prefix"
    compiler=$(emcc -dumpversion 2>/dev/null || true)
    if [ -z "$compiler" ] || [ ! -f "$toolchain" ]; then
        echo "$0: emscripten is missing" >&2
        exit 1
    fi
    ;;
*) echo "usage: $0 win|web PREFIX_FILE" >&2; exit 2 ;;
esac

# A library is built again when its version, its recipe below, the toolchain file or the
# compiler changes, and so is every library after it in this list (they may build on it).
# source package=version: what Debian 12 (bookworm and its security updates) carries.
PINS="libogg=1.3.5-3 libvorbis=1.3.7-1 libjpeg-turbo=1:2.1.5-2 freeglut=3.4.0-1
libsdl2=2.26.5+dfsg-1 kissfft=131.1.0-4.1~deb12u1 zlib=1:1.2.13.dfsg-1
libpng1.6=1.6.39-2+deb12u5"
# The page draws through the browser's GL and plays through Web Audio: it needs only the
# decoders and the FFT.
if [ "$target" = web ]; then
    PINS=$(for pin in $PINS; do
        case ${pin%%=*} in libogg | libvorbis | libjpeg-turbo | kissfft) echo "$pin" ;; esac
    done)
fi

prefix=$cache/prefix
mkdir -p "$cache/src" "$cache/build" "$prefix/stamps"

# --- sources --------------------------------------------------------------------------
apt_state=$cache/apt
apt_private()
{
    apt-get -q -o Dir::Etc::SourceList="$apt_state/sources.list" \
        -o Dir::Etc::SourceParts="$apt_state/sources" \
        -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" \
        -o APT::Sandbox::User=root "$@"
}
# Once a run: unpack runs in a subshell, so the mark is a file named by this run's process.
fetch_sources()
{
    [ ! -f "$apt_state/updated.$$" ] || return 0
    rm -f "$apt_state"/updated.*
    mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
    : >"$apt_state/sources.list"
    for suite in "debian bookworm bookworm-updates" "debian-security bookworm-security"; do
        set -- $suite
        archive=$1
        shift
        printf 'Types: deb-src\nURIs: http://deb.debian.org/%s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n' \
            "$archive" "$*"
    done >"$apt_state/sources/debian-src.sources"
    apt_private update >/dev/null
    : >"$apt_state/updated.$$"
}

# unpack <package> <version>: prints the unpacked source folder, fetching it if needed.
unpack()
{
    package=$1
    version=$2
    upstream=${version#*:}
    dsc=$cache/src/${package}_${upstream}.dsc
    if [ ! -f "$dsc" ]; then
        fetch_sources
        if ! (cd "$cache/src" && apt_private source --download-only "$package=$version" >&2); then
            echo "$0: $package $version is not in Debian's archive any more;" \
                "update its pin in scripts/deps.sh" >&2
            exit 1
        fi
    fi
    folder=$cache/build/$package-$upstream
    rm -rf "$folder"
    # dpkg-source checks the sizes and checksums the .dsc lists before it unpacks; the .dsc
    # itself was checked by apt against the signed index
    dpkg-source --no-copy -x "$dsc" "$folder" >"$cache/build/$package.unpack.log" 2>&1 ||
        { cat "$cache/build/$package.unpack.log" >&2; exit 1; }
    echo "$folder"
}

# cmake_build <source folder> <option...>: configure, build and install into the prefix.
cmake_build()
{
    source=$1
    shift
    rm -rf "$source/_build"
    # shellcheck disable=SC2086 # $target_options is empty or whole words
    cmake -S "$source" -B "$source/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF $target_options "$@" \
        >"$source/_build.log" 2>&1 ||
        { tail -30 "$source/_build.log" >&2; exit 1; }
    if [ -n "${TIVA_TARGET:-}" ]; then # one target, which the recipe installs itself
        nice cmake --build "$source/_build" -j"$jobs" --target "$TIVA_TARGET" \
            >>"$source/_build.log" 2>&1 || { tail -30 "$source/_build.log" >&2; exit 1; }
        return
    fi
    nice cmake --build "$source/_build" -j"$jobs" >>"$source/_build.log" 2>&1 &&
        cmake --install "$source/_build" >>"$source/_build.log" 2>&1 ||
        { tail -30 "$source/_build.log" >&2; exit 1; }
}

build_one()
{
    package=$1
    source=$2
    case $package in
    libogg) cmake_build "$source" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF ;;
    libvorbis) cmake_build "$source" -DBUILD_TESTING=OFF ;;
    # without nasm: the C decoder, fast enough for fifteen pictures at start-up
    libjpeg-turbo) cmake_build "$source" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF ;;
    # kissfft takes its install folders from GNUInstallDirs on UNIX only, else the root's
    kissfft) cmake_build "$source" -DCMAKE_INSTALL_INCLUDEDIR=include -DCMAKE_INSTALL_LIBDIR=lib \
        -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON \
        -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_PKGCONFIG=OFF ;;
    freeglut) cmake_build "$source" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF ;;
    # SDL is the sound layer's only: audio, threads and timers. Its video stays in: without
    # it 2.26's dynamic-API table still names five Windows video functions, unresolved.
    libsdl2) cmake_build "$source" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
        -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL2_DISABLE_SDL2MAIN=ON ;;
    # zlib and libpng: for tiva-capture.exe, which the tests run; the zip has no use for them.
    # zlib always builds its DLL too, whose resource file Debian's source leaves out: only
    # the static library is built, and installed by hand as libz.a.
    zlib) TIVA_TARGET=zlibstatic cmake_build "$source" &&
        cp "$source/_build/libzlibstatic.a" "$prefix/lib/libz.a" &&
        cp "$source/zlib.h" "$source/_build/zconf.h" "$prefix/include/" ;;
    libpng1.6) cmake_build "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" ;;
    *) echo "$0: no recipe for $package" >&2; exit 1 ;;
    esac
}

# The lines of build_one's case for a package, from its name to its ";;".
recipe_text()
{
    awk -v start="    $1) " 'index($0, start) == 1 { on = 1 } on { print } on && /;;/ { exit }' "$0"
}

built=""
for pin in $PINS; do
    package=${pin%%=*}
    version=${pin#*=}
    stamp=$prefix/stamps/$package
    recipe=$({ recipe_text "$package"; cat "$toolchain"; [ -z "$target_options" ] ||
        echo "$target_options"; } | sha256sum | cut -c1-12)
    want="$version $compiler $recipe"
    if [ -z "$built" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] &&
        [ -f "$prefix/licenses/$package.txt" ]; then
        continue
    fi
    echo "Building $package $version for $platform" >&2
    source=$(unpack "$package" "$version")
    build_one "$package" "$source"
    # the licence travels with the program the library is built into
    mkdir -p "$prefix/licenses"
    cp "$source/debian/copyright" "$prefix/licenses/$package.txt"
    echo "$want" >"$stamp"
    rm -rf "$source"
    built="$built $package"
done
[ -z "$built" ] && echo "$platform libraries up to date in $prefix" >&2
echo "$prefix" >"$prefix_file"
