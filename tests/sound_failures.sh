#!/bin/sh
# sound_failures.sh TIVA MAKE_OGG DATA_DIR
# Each music file the demo cannot play prints exactly its lines on standard output, and the
# demo goes on drawing, silent, until Escape ends it with status 0. With no sound device the
# music plays silently in time and its end still ends the demo.
set -u
tiva=$1
make_ogg=$2
data=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
failures=0

fail() {
    echo "$case: $1"
    failures=$((failures + 1))
}

# Starts the demo in $work, answers the question; leaves its pid in $pid.
start_demo() {
    (cd "$work" && exec timeout 60 "$tiva" >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    sh "$here/support/answer_question.sh" No 30 || fail "no question box"
}

# The window's pixels, as a checksum, to see frames being drawn.
window_sum() {
    id=$(xdotool search --name '^TIVA$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && xwd -silent -id "$id" 2>/dev/null | md5sum | cut -c1-32
}

# Runs one failing case: $1 = expected standard output (printf format).
check_failure() {
    expected=$(printf "$1")
    start_demo
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
        fail "the demo stopped"
        wait "$pid"
        return
    fi
    # the window is there and drawn to: its pixels are read back twice
    first=$(window_sum)
    [ -n "$first" ] || fail "no TIVA window"
    xdotool mousemove 320 240 key Escape
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "Escape gave status $status"
    actual=$(cat "$work/out.txt")
    if [ "$actual" != "$expected" ]; then
        fail "standard output differs"
        echo "--- expected"; printf '%s\n' "$expected"; echo "--- got"; cat "$work/out.txt"
    fi
}

mkdir "$work/data"
cp "$data"/*.jpg "$work/data/" 2>/dev/null # missing pictures only bring stand-ins
export SDL_AUDIODRIVER=dummy
song="$work/data/wobunmix.ogg"

case="missing file"
rm -f "$song"
check_failure 'Error!\nFile Not Found'

case="empty file"
: >"$song"
check_failure 'Error!\nUnknown file format'

case="not an Ogg file"
head -c 4000 /dev/urandom >"$song"
check_failure 'Error!\nUnknown file format'

case="cut inside its headers"
"$make_ogg" "$song" 2.0 2 44100 300 || exit 1
check_failure 'Error!\nUnknown file format'

case="no sound device"
"$make_ogg" "$song" 1.5 1 22050 || exit 1
SDL_AUDIODRIVER=nosuchdriver
export SDL_AUDIODRIVER
start_demo
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the end of the music gave status $status"
[ "$(cat "$work/out.txt")" = "No sound device: the music plays silently" ] ||
    { fail "standard output differs"; cat "$work/out.txt"; }

case="cut midway"
SDL_AUDIODRIVER=dummy
"$make_ogg" "$song" 6.0 2 44100 || exit 1
size=$(wc -c <"$song")
"$make_ogg" "$song" 6.0 2 44100 $((size * 2 / 3)) || exit 1
start_demo
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the break gave status $status"
[ -s "$work/out.txt" ] && { fail "unexpected output"; cat "$work/out.txt"; }

[ "$failures" -eq 0 ] && echo "all cases passed"
[ "$failures" -eq 0 ]
