#!/bin/sh
# The Debian package as `cpack -G DEB` makes it from this build: its files (programs, data,
# menu entry, icon, man page), its section, and the runtime libraries its Depends names,
# computed from the binaries by dpkg-shlibdeps; its menu entry; the unpacked program runs.
# usage: package_contents.sh <build dir> <version> <source dir> [cpack]
set -u
BUILD=$1
VERSION=$2
SRC=$3
CPACK=${4:-cpack}
. "$SRC/tests/support/e2e.sh"

make_work_dir package

if ! "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    echo "FAIL: cpack -G DEB:"
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/tiva_"$VERSION"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no tiva_${VERSION}_*.deb in $(ls "$work")"; exit 1; }
pass "cpack made $(basename "$deb")"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected="./usr/bin/tiva ./usr/share/applications/tiva.desktop
./usr/share/icons/hicolor/48x48/apps/tiva.png ./usr/share/icons/hicolor/128x128/apps/tiva.png
./usr/share/man/man6/tiva.6 ./usr/share/tiva/data/wobunmix.ogg"
[ -f "$BUILD/tiva-capture" ] && expected="$expected ./usr/bin/tiva-capture"
for p in overlay1 overlay2 overlay3 overlay4 overlay5 overlay6 overlay7 overlay8 logo face1 \
    quenmap dakelmap vemsimap zubomap fylomap; do
    expected="$expected ./usr/share/tiva/data/$p.jpg"
done
for f in $expected; do
    echo "$files" | grep -qxF "$f" || fail "the package lacks $f"
done
pass "checked $(echo "$expected" | wc -w) files in the package"

section=$(dpkg-deb -f "$deb" Section)
[ "$section" = games ] && pass "Section: games" || fail "Section: '$section'"

# runtime | the Depends entries that provide it (Debian 12 names first)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
while read -r runtime package; do
    [ -z "$runtime" ] && continue
    if echo "$depends" | tr ',|' '\n\n' | grep -qE "^ *($package)( |\$)"; then
        pass "Depends names $runtime ($package)"
    else
        fail "Depends does not name $runtime ($package)"
    fi
done <<TABLE
SDL2 libsdl2-2.0-0
Vorbis libvorbisfile3
JPEG libjpeg62-turbo|libjpeg62
GLUT libglut3.12|freeglut3
TABLE

# The menu entry starts the program on the PATH and names the icon the package installs.
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/tiva.desktop"
if grep -qx "Exec=tiva" "$entry" && grep -qx "Icon=tiva" "$entry" &&
    grep -qx "Type=Application" "$entry" && grep -q "^Categories=Game;" "$entry"; then
    pass "menu entry: Exec=tiva, Icon=tiva, a game"
else
    fail "menu entry: $(cat "$entry")"
fi
out=$("$work/root/usr/bin/tiva" --version 2>&1)
[ "$out" = "tiva $VERSION" ] && pass "unpacked tiva --version" || fail "unpacked tiva --version: '$out'"

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
