#!/bin/sh
# Installs the Debian packages the build, the data generators and the tests need.
# As root it runs apt-get; otherwise it prints the exact command and fails.
set -eu

# xfonts-base: the X11 question box needs core fonts, or it cannot be shown at all.
# procps (ps, pgrep) and xdotool, x11-utils, imagemagick: the end-to-end tests.
PACKAGES="cmake g++ pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri \
libjpeg62-turbo-dev libvorbis-dev libsdl2-dev libkissfft-dev xvfb xauth x11-utils xdotool imagemagick libgtest-dev xfonts-base libpng-dev ffmpeg procps"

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
apt-get install -y -q --no-install-recommends $missing
