#!/bin/sh
# sound_failures.sh TIVA MAKE_OGG DATA_DIR CRAFT_OGG
# Each music file the demo cannot play prints exactly its lines on standard output, and the
# demo goes on drawing (its window stays and its frames go on being swapped), silent, until
# Escape ends it with status 0. With no sound device the music plays silently in time and its
# end still ends the demo.
set -u
tiva=$1
make_ogg=$2
data=$3
craft_ogg=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/e2e.sh"
# The pacing library counts the demo's swaps: a demo that goes on drawing swaps about 10 times
# a second, one that hangs or waits does not.
if [ -z "${TIVA_SWAP_PACE:-}" ]; then
    echo "TIVA_SWAP_PACE must name the swap pacing library (ctest sets it)"
    exit 1
fi
make_work_dir failures
export TIVA_SWAP_COUNT="$work/swaps"

# Starts the demo in $work, answers the question; leaves its pid in $pid.
start_answered() {
    rm -f "$TIVA_SWAP_COUNT"
    start_demo "$tiva" "$work" 60 "$work/out.txt" "$work/err.txt"
    sh "$here/support/answer_question.sh" No 30 || fail "$case: no question box"
}

# Swaps the demo has made so far.
swaps() {
    n=$(cat "$TIVA_SWAP_COUNT" 2>/dev/null)
    echo "${n:-0}"
}

# Runs one failing case: $1 = expected standard output (printf format).
check_failure() {
    expected=$(printf "$1")
    start_answered
    sleep 2
    demo=$(pgrep -P "$pid" | head -n 1) # timeout's child
    if [ -z "$demo" ] || ! kill -0 "$demo" 2>/dev/null; then
        fail "$case: the demo stopped"
        wait "$pid"
        return
    fi
    [ -n "$(xdotool search --name '^TIVA$' 2>/dev/null)" ] || fail "$case: no TIVA window"
    # a slow start (the sanitized build beside other tests) may swap its first frame late
    for _ in $(seq 200); do
        [ -s "$TIVA_SWAP_COUNT" ] && break
        sleep 0.1
    done
    # five more swaps within 5 s: a hung demo makes none, a busy machine (the other lanes, a
    # Wine lane drawing unpaced) may hold a paced one to a few a second
    before=$(swaps)
    for _ in $(seq 50); do
        sleep 0.1
        [ $(($(swaps) - before)) -ge 5 ] && break
    done
    after=$(swaps)
    [ $((after - before)) -ge 5 ] || fail "$case: not drawing: $((after - before)) swaps in 5 s"
    xdotool mousemove 320 240 key Escape
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "$case: Escape gave status $status"
    actual=$(cat "$work/out.txt")
    if [ "$actual" != "$expected" ]; then
        fail "$case: standard output differs"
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

case="a FIFO"
rm -f "$song"
mkfifo "$song"
check_failure 'Error!\nError loading file'
rm -f "$song"

case="a picture that is a FIFO"
rm -f "$work/data/logo.jpg" # a missing picture only brings its stand-in to later cases
mkfifo "$work/data/logo.jpg"
"$make_ogg" "$song" 60 1 22050 || exit 1
check_failure ''
grep -qx "Can't use data/logo.jpg: not a regular file" "$work/err.txt" ||
    { fail "$case: no message on standard error"; cat "$work/err.txt"; }
rm -f "$work/data/logo.jpg"

case="chained links of other channel counts"
"$craft_ogg" "$song" chain 2:2:44100 0.5:6:44100 || exit 1
check_failure 'Error!\nUnknown file format'

case="no sound device"
"$make_ogg" "$song" 1.5 1 22050 || exit 1
SDL_AUDIODRIVER=nosuchdriver
export SDL_AUDIODRIVER
start_answered
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "$case: the end of the music gave status $status"
[ "$(cat "$work/out.txt")" = "No sound device: the music plays silently" ] ||
    { fail "$case: standard output differs"; cat "$work/out.txt"; }

case="cut midway"
SDL_AUDIODRIVER=dummy
"$make_ogg" "$song" 6.0 2 44100 || exit 1
size=$(wc -c <"$song")
"$make_ogg" "$song" 6.0 2 44100 $((size * 2 / 3)) || exit 1
start_answered
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "$case: the break gave status $status"
[ -s "$work/out.txt" ] && { fail "$case: unexpected output"; cat "$work/out.txt"; }

[ "$failures" -eq 0 ] && echo "all cases passed"
[ "$failures" -eq 0 ]
