#!/bin/sh
# The command lines of tiva and tiva-capture: --help and --version print and exit 0 opening
# nothing (no display, no data), an unknown '--' option exits 2 naming it, GLUT's options
# reach glutInit, and so does all after '--'; --help names the data folder it would use;
# then --window and --fullscreen open their display without the question.
# usage: command_line_table.sh <tiva> <tiva-capture or -> <version> <source dir> <data dir>
set -u
TIVA=$1
CAPTURE=$2
VERSION=$3
SRC=$4
DATA=$5
. "$SRC/scripts/xvfb.sh"
. "$SRC/tests/support/e2e.sh"

make_work_dir options
work=$(cd "$work" && pwd -P) # --help names the data folder with links resolved
mkdir "$work/empty" "$work/with_data"
cp -r "$DATA" "$work/with_data/data"

# program; arguments; folder; exit status; stream with a line it must hold; that line. The
# other stream must stay empty. Run with no DISPLAY: printing help must not need one. Folder "empty" has no data/,
# so a data look-up would add its line to standard error.
cases="
tiva;--help;empty;0;out;usage: tiva [--window | --fullscreen] [GLUT options such as -display :0]
tiva;-h;empty;0;out;  --window       open a 640x480 window without asking \"Fullscreen?\"
tiva;--version;empty;0;out;tiva $VERSION
tiva;--help;empty;0;out;Exit status: 0 at Escape, at the end of the music and after --help or
tiva;--help;with_data;0;out;From here it reads: $work/with_data/data
tiva;--help;empty;0;out;From here it would read: no data. No data found: neither $work/empty/data (the current folder) nor $(cd "$(dirname "$TIVA")/.." && pwd -P)/share/tiva/data (installed with the program) exists.
tiva;--help --bogus;empty;0;out;usage: tiva [--window | --fullscreen] [GLUT options such as -display :0]
tiva;--version --window;empty;0;out;tiva $VERSION
tiva;--bogus;empty;2;err;tiva: unknown option '--bogus'
tiva;--window --fullscreen --bogus --help;empty;2;err;tiva: unknown option '--bogus'
tiva;--window=yes;empty;2;err;tiva: unknown option '--window=yes'
tiva;--window -display :nosuch;with_data;1;err;freeglut ($TIVA): failed to open display ':nosuch'
tiva;-display :nosuch -sync --fullscreen;with_data;1;err;freeglut ($TIVA): failed to open display ':nosuch'
tiva;--window -- --bogus -display :nosuch;with_data;1;err;freeglut ($TIVA): failed to open display ':nosuch'
tiva-capture;--help;empty;0;out;usage: tiva-capture [--fps N] [--from S] [--to S] [--size WxH] [--out PATH]
tiva-capture;--version;empty;0;out;tiva-capture $VERSION
tiva-capture;--bogus;empty;2;err;tiva-capture: unknown option '--bogus'
tiva-capture;--window;empty;2;err;tiva-capture: unknown option '--window'
tiva-capture;--still 1 -display :nosuch --out s.png;with_data;1;err;freeglut (tiva-capture): failed to open display ':nosuch'
"

echo "$cases" | while IFS=';' read -r program args folder want_status stream want_line; do
    [ -z "$program" ] && continue
    binary=$TIVA
    if [ "$program" = tiva-capture ]; then
        [ "$CAPTURE" = - ] && continue
        binary=$CAPTURE
    fi
    # shellcheck disable=SC2086
    (cd "$work/$folder" && env -u DISPLAY timeout 30 "$binary" $args >"$work/out" 2>"$work/err")
    status=$?
    other=err
    [ "$stream" = err ] && other=out
    verdict=ok
    [ "$status" = "$want_status" ] || verdict="status $status, want $want_status"
    grep -qxF -- "$want_line" "$work/$stream" || verdict="$verdict; no line '$want_line' on std$stream"
    if [ -s "$work/$other" ]; then
        verdict="$verdict; std$other not empty: $(cat "$work/$other")"
    fi
    if [ "$verdict" = ok ]; then
        printf 'ok:   %-14s %-40s -> %s\n' "$program" "$args" "$status"
    else
        printf 'FAIL: %-14s %-40s -> %s\n' "$program" "$args" "$verdict"
        echo fail >>"$work/failed"
    fi
done
[ -f "$work/failed" ] && failures=$(wc -l <"$work/failed")

# --- --window and --fullscreen answer the question ahead, on a screen larger than 640x480
export SDL_AUDIODRIVER=dummy
start_xvfb 800x600x24 || fail "Xvfb"
for option in --window --fullscreen; do
    want="0 0 640 480"
    [ "$option" = --fullscreen ] && want="0 0 800 600"
    (cd "$work/with_data" && exec timeout 60 "$TIVA" "$option" >"$work/run.out" 2>&1) &
    pid=$!
    geometry=""
    asked=no
    for _ in $(seq 50); do
        question_shown && asked=yes
        geometry=$(tiva_geometry)
        [ "$geometry" = "$want" ] && break
        sleep 0.1
    done
    question_shown && asked=yes
    if [ "$geometry" = "$want" ]; then pass "$option: window $geometry"; else fail "$option: window '$geometry', want '$want'"; fi
    if [ "$asked" = no ]; then pass "$option: no question"; else fail "$option: the question was asked"; fi
    press Escape
    wait_end $pid 10
    if [ "$status" = 0 ]; then pass "$option: Escape, status 0"; else fail "$option: status $status, output: $(cat "$work/run.out")"; fi
    [ "$status" = running ] && kill $pid
done
stop_xvfb

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
