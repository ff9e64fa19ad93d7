#!/bin/sh
# The Debian package as `cpack -G DEB` makes it from this build: its files (programs in
# /usr/games, data, menu entry, metainfo, icon, gzipped man pages, copyright, changelog),
# its section and relations, and the runtime libraries its Depends names, computed from the
# binaries by dpkg-shlibdeps; lintian finds no error and no warning; the menu entry and the
# AppStream metainfo validate; the unpacked program runs and finds its data.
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
expected="./usr/games/tiva ./usr/share/applications/io.github.tiva.Tiva.desktop
./usr/share/metainfo/io.github.tiva.Tiva.metainfo.xml
./usr/share/icons/hicolor/48x48/apps/tiva.png ./usr/share/icons/hicolor/128x128/apps/tiva.png
./usr/share/man/man6/tiva.6.gz ./usr/share/tiva/data/wobunmix.ogg
./usr/share/doc/tiva/copyright ./usr/share/doc/tiva/changelog.gz ./usr/share/doc/tiva/README.md"
[ -f "$BUILD/tiva-capture" ] &&
    expected="$expected ./usr/games/tiva-capture ./usr/share/man/man6/tiva-capture.6.gz"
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
echo "$files" | grep -q "^\./usr/bin/" && fail "programs in /usr/bin: $(echo "$files" | grep "^\./usr/bin/")"

# A font package may not be depended on (policy 11.8.5); ffmpeg serves MP4 output alone.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
suggests=$(dpkg-deb -f "$deb" Suggests)
if [ "$recommends" = xfonts-base ] && [ "$suggests" = ffmpeg ] &&
    ! echo "$depends" | grep -q "xfonts-base\|ffmpeg"; then
    pass "xfonts-base recommended, ffmpeg suggested, neither depended on"
else
    fail "Depends: $depends; Recommends: $recommends; Suggests: $suggests"
fi
# lintian: no error, no warning (informational tags are printed, not failed)
lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1
lintian_status=$?
grep -v "running with root privileges" "$work/lintian.out"
if [ $lintian_status -eq 0 ]; then pass "lintian: no error, no warning"; else fail "lintian (status $lintian_status)"; fi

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
entry="$work/root/usr/share/applications/io.github.tiva.Tiva.desktop"
if grep -qx "Exec=tiva" "$entry" && grep -qx "Icon=tiva" "$entry" &&
    grep -qx "Type=Application" "$entry" && grep -q "^Categories=Game;" "$entry"; then
    pass "menu entry: Exec=tiva, Icon=tiva, a game"
else
    fail "menu entry: $(cat "$entry")"
fi
if desktop-file-validate "$entry" >"$work/validate.out" 2>&1 && [ ! -s "$work/validate.out" ]; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate: $(cat "$work/validate.out")"
fi
metainfo="$work/root/usr/share/metainfo/io.github.tiva.Tiva.metainfo.xml"
if appstreamcli validate --no-net "$metainfo" >"$work/validate.out" 2>&1; then
    pass "appstreamcli validate --no-net"
else
    fail "appstreamcli validate: $(cat "$work/validate.out")"
fi
for want in '<project_license>MIT</project_license>' 'io.github.tiva.Tiva.desktop</launchable>' \
    '<content_rating type="oars-1.1"' 'tiva-still.png</image>' 'Warning: the demo has fast flashing lights.'; do
    grep -qF "$want" "$metainfo" || fail "metainfo lacks $want"
done

# The manual pages: gzip -9n (no name, no time stamp), tiva-capture's page a link to tiva's
man6="$work/root/usr/share/man/man6"
header=$(od -An -tx1 -N8 "$man6/tiva.6.gz" | tr -d ' ')
[ "$header" = 1f8b080000000000 ] && pass "tiva.6.gz: no name, no time stamp" || fail "tiva.6.gz header $header"
if [ -f "$BUILD/tiva-capture" ]; then
    link=$(readlink "$man6/tiva-capture.6.gz")
    [ "$link" = tiva.6.gz ] && pass "tiva-capture.6.gz -> tiva.6.gz" || fail "tiva-capture.6.gz -> '$link'"
fi
zcat "$work/root/usr/share/doc/tiva/changelog.gz" | head -n 1 | grep -q "^tiva ($VERSION) " &&
    pass "changelog.gz names $VERSION" || fail "changelog.gz: $(zcat "$work/root/usr/share/doc/tiva/changelog.gz" | head -n 1)"
grep -qx "License: Expat" "$work/root/usr/share/doc/tiva/copyright" &&
    pass "copyright: Expat (MIT)" || fail "copyright: no License: Expat"

out=$("$work/root/usr/games/tiva" --version 2>&1)
[ "$out" = "tiva $VERSION" ] && pass "unpacked tiva --version" || fail "unpacked tiva --version: '$out'"
# from /usr/games the data is found in /usr/share/tiva/data, as installed
mkdir "$work/elsewhere"
root=$(cd "$work/root" && pwd -P)
out=$(cd "$work/elsewhere" && "$work/root/usr/games/tiva" --help 2>&1 | tail -n 1)
[ "$out" = "From here it reads: $root/usr/share/tiva/data" ] && pass "unpacked tiva finds /usr/share/tiva/data" ||
    fail "unpacked tiva --help: '$out'"

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
