#!/bin/sh
# The installed demo: `cmake --install` into a temporary prefix, then the installed tiva run
# from a folder without data/, before and after the prefix is moved; data/ in the current
# folder still comes first; with neither, one line names both places. tiva-capture finds the
# installed data and writes its output in the current folder.
# usage: install_end_to_end.sh <build dir> <source dir> [cmake]; needs DISPLAY (the test Xvfb).
set -u
BUILD=$1
SRC=$2
CMAKE=${3:-cmake}
. "$SRC/tests/support/e2e.sh"

make_work_dir install
work=$(cd "$work" && pwd -P) # the demo names folders with links resolved
mkdir "$work/elsewhere"
PICTURES="overlay1 overlay2 overlay3 overlay4 overlay5 overlay6 overlay7 overlay8 logo face1
quenmap dakelmap vemsimap zubomap fylomap"

# --- The files of the installation
prefix=$work/prefix
if "$CMAKE" --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1; then
    pass "cmake --install"
else
    fail "cmake --install: $(cat "$work/install.log")"
fi
expected="bin/tiva share/tiva/data/wobunmix.ogg share/applications/io.github.tiva.Tiva.desktop
share/metainfo/io.github.tiva.Tiva.metainfo.xml
share/icons/hicolor/48x48/apps/tiva.png share/icons/hicolor/128x128/apps/tiva.png
share/man/man6/tiva.6 share/doc/tiva/README.md share/doc/tiva/LICENSE"
[ -f "$BUILD/tiva-capture" ] && expected="$expected bin/tiva-capture"
for p in $PICTURES; do expected="$expected share/tiva/data/$p.jpg"; done
missing=""
for f in $expected; do [ -s "$prefix/$f" ] || missing="$missing $f"; done
if [ -z "$missing" ]; then pass "installed: program, data, menu entry, metainfo, icons, man page, README, licence"; else fail "not installed:$missing"; fi

# The share of the 640x480 frame in file $1 in the stand-in's magenta (red and blue high, green
# low); sets lit.
magenta_share()
{
    lit=$(convert "$1" -crop 640x480+0+0 -fx "r > 0.3 && b > 0.3 && g < 0.1" \
        -format "%[fx:mean]" info: 2>/dev/null)
}

# Runs the installed demo from folder $2 with --window until its window shows, then Escape
# (with $3, pictures of the screen are first taken into that file, a second apart, until one
# is lit by the stand-ins, or for ten seconds: a sanitized build beside other tests may take
# seconds to draw its first frames). $1 = the prefix. Leaves its output in $work/out and
# sets status.
run_demo()
{
    start_demo "$1/bin/tiva" "$2" 60 "$work/out" "$work/out" --window
    tiva_geometry >/dev/null || fail "$1 from $2: no TIVA window"
    sleep 1
    if [ $# -ge 3 ]; then
        for _ in $(seq 10); do
            import -window root "$3" 2>/dev/null
            magenta_share "$3"
            awk -v f="${lit:-0}" 'BEGIN { exit !(f > 0.05) }' && break
            sleep 1
        done
    fi
    press Escape
    wait_end $pid 20
    [ "$status" = running ] && kill $pid
}

# What the demo printed besides the flashing warning, which --window always gives first.
printed()
{
    grep -v '^tiva: Warning: fast flashing lights' "$work/out"
}

# Passes when the demo ended by Escape with status 0 having printed only the warning.
check_clean_run()
{
    if [ "$status" = 0 ] && [ -z "$(printed)" ] && grep -q 'flashing' "$work/out"; then
        pass "$1: window, Escape, status 0, nothing printed but the flashing warning"
    else
        fail "$1: status $status, output: $(cat "$work/out")"
    fi
}

run_demo "$prefix" "$work/elsewhere"
check_clean_run "installed, run from another folder"

moved=$work/moved/somewhere/else
mkdir -p "$work/moved/somewhere"
mv "$prefix" "$moved"
run_demo "$moved" "$work/elsewhere"
check_clean_run "moved prefix"

# --- data/ in the current folder comes first, even when installed data exists: a copy
# without the logo says so for the logo alone
mkdir -p "$work/own/data"
cp "$moved/share/tiva/data/"* "$work/own/data/"
rm "$work/own/data/logo.jpg"
run_demo "$moved" "$work/own"
if [ "$status" = 0 ] && [ "$(printed)" = "Can't open data/logo.jpg" ]; then
    pass "data/ in the current folder first"
else
    fail "current folder's data: status $status, output: $(cat "$work/out")"
fi

# --- tiva-capture: installed data, output relative to the current folder
if [ -f "$moved/bin/tiva-capture" ]; then
    (cd "$work/elsewhere" && timeout 120 "$moved/bin/tiva-capture" --still 0 --out still.png \
        >"$work/out" 2>&1)
    status=$?
    if [ "$status" = 0 ] && [ -s "$work/elsewhere/still.png" ] &&
        ! grep -q "No data\|cannot decode" "$work/out"; then
        pass "tiva-capture: installed data, still.png in the current folder"
    else
        fail "tiva-capture: status $status, output: $(cat "$work/out")"
    fi
fi

# --- Neither place holds data: one line naming both, then the usual messages; the scene
# is lit, its stand-in pictures on screen (magenta), not left black
rm -rf "$moved/share/tiva/data"
run_demo "$moved" "$work/elsewhere" "$work/standin.png"
first=$(head -n 1 "$work/out")
want="No data found: neither $work/elsewhere/data (the current folder) nor $moved/share/tiva/data (installed with the program) exists; running with stand-in pictures, lit, and no music"
if [ "$first" = "$want" ]; then pass "no data: the line naming both places"; else fail "no data: first line '$first', want '$want'"; fi
said=$(grep -c "^Can't open data/" "$work/out")
if [ "$status" = 0 ] && [ "$said" = 15 ] && grep -qx "File Not Found" "$work/out" &&
    [ "$(grep -c "No data found" "$work/out")" = 1 ]; then
    pass "no data: fifteen Can't open, File Not Found, runs until Escape"
else
    fail "no data: status $status, output: $(cat "$work/out")"
fi
magenta_share "$work/standin.png"
if awk -v f="${lit:-0}" 'BEGIN { exit !(f > 0.05) }'; then
    pass "no data: stand-in pictures lit on $lit of the frame"
else
    fail "no data: the frame is not lit (magenta share '${lit:-no picture}')"
fi

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
