#!/bin/sh
# Installs the Debian packages a task needs:
#   setup.sh [demo]   building and running the demo (and installing it: cmake --install)
#   setup.sh test     that, plus the tests, tiva-capture and the Debian package (cpack)
#   setup.sh web      that, plus the browser build (emscripten) and its browser test
#   setup.sh win      the demo's, plus the Windows build (MinGW-w64, Debian's sources of the
#                     libraries) and its tests under Wine
# As root it runs apt-get; otherwise it prints the exact command and fails.
set -eu

# imagemagick: the menu icon is made from the logo picture at build time. libpulse-dev: the
# sound plays through the PulseAudio (or PipeWire) server where one runs, on its own clock.
DEMO_PACKAGES="cmake g++ pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri \
libjpeg62-turbo-dev libvorbis-dev libsdl2-dev libkissfft-dev imagemagick xfonts-base libpulse-dev"
# xfonts-base (above): the X11 question box needs core fonts, or it cannot be shown at all.
# xvfb, xauth, x11-utils, xdotool, procps (ps, pgrep): the end-to-end tests.
# libpng-dev, ffmpeg: tiva-capture. dpkg-dev (dpkg-shlibdeps, dpkg-buildflags), file:
# cpack -G DEB. lintian, appstream (appstreamcli), desktop-file-utils: the package's checks.
# libgles-dev, libegl-dev: the second build, drawn through the GL 1.1 layer on OpenGL ES 2.0.
# ninja-build: test.sh's three desktop builds (faster than make here).
TEST_PACKAGES="libgtest-dev xvfb xauth x11-utils xdotool procps libpng-dev ffmpeg dpkg-dev file \
lintian appstream desktop-file-utils libgles-dev libegl-dev ninja-build pulseaudio python3-numpy"
# pulseaudio: a private server with a null sink for the sound server's output's tests;
# python3-numpy: bench/sync_measure.py matches pictures and sound with it.
# emscripten: the compiler to WebAssembly (it brings nodejs); dpkg-dev (above): dpkg-source
# unpacks Debian's sources of the decoders and the FFT the page is built with
# (scripts/deps.sh web); the three browser engines the page is tested and
# measured in: chromium-headless-shell, firefox-esr, and WebKitGTK (webkit2gtk-driver's
# WebKitWebDriver, and libwebkit2gtk-4.1-0, whose MiniBrowser it drives); pulseaudio: a null
# sink for Firefox and WebKitGTK to play to; python3-websocket: the DevTools protocol and
# WebDriver BiDi (the frames are compared through ImageMagick, already in the demo's packages);
# chromium: the full browser, which draws on an X display (the headless shell draws nowhere X
# sees) and plays to PulseAudio, for the picture-against-sound measure.
WEB_PACKAGES="emscripten chromium-headless-shell chromium firefox-esr webkit2gtk-driver \
libwebkit2gtk-4.1-0 pulseaudio python3 python3-websocket"
# g++-mingw-w64-x86-64-posix: the cross compiler (posix threads, which SDL and std::thread
# need); dpkg-dev: dpkg-source unpacks and checks Debian's source packages; zip: the release;
# wine, wine64: running and testing tiva.exe; unzip, xvfb, xauth, x11-utils, xdotool: its tests;
# icoutils: wrestool, with which the tests read tiva.exe's icon, version record and manifest back.
WIN_PACKAGES="g++-mingw-w64-x86-64-posix dpkg-dev ninja-build zip unzip wine wine64 xvfb xauth \
x11-utils xdotool procps icoutils"

case ${1:-demo} in
    demo) PACKAGES=$DEMO_PACKAGES ;;
    test) PACKAGES="$DEMO_PACKAGES $TEST_PACKAGES" ;;
    web) PACKAGES="$DEMO_PACKAGES $TEST_PACKAGES $WEB_PACKAGES" ;;
    win) PACKAGES="$DEMO_PACKAGES $WIN_PACKAGES" ;;
    *) echo "usage: $0 [demo|test|web|win]" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
    exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends $missing
