#!/bin/sh
# sound_end_hidden.sh TIVA MAKE_OGG SOURCE_DIR DATA_DIR [RUNS]
# The end of the music ends the demo with status 0 while its window is unmapped, as a window
# manager unmaps an iconified window or one on another workspace. GLUT draws no frame for an
# unmapped window, so the end must be noticed outside the display callback. The window is
# not shown again before the end.
set -u
TIVA=$1
MAKE_OGG=$2
SRC=$3
DATA=$4
RUNS=${5:-3}
MUSIC_SECONDS=4
. "$SRC/tests/support/e2e.sh"

make_work_dir hidden
short_music_data "$DATA" "$MAKE_OGG" "$MUSIC_SECONDS" || exit 1
export SDL_AUDIODRIVER=dummy

# One run: answer No, let it draw for a second, unmap its window, wait for the end.
run_hidden()
{
    start_demo "$TIVA" "$work" 60 "$work/out.txt" "$work/err.txt"
    if ! sh "$SRC/tests/support/answer_question.sh" No 30 || ! id=$(tiva_window 20); then
        fail "run $1: no question box or no window"
        kill "$pid" 2>/dev/null
        wait "$pid"
        return
    fi
    sleep 1 # a few frames first, as a user would see before iconifying it
    xdotool windowunmap --sync "$id"
    hidden=$(date +%s.%N)
    if ! running "$pid"; then
        fail "run $1: ended before its window could be hidden"
        wait "$pid"
        return
    fi
    state=$(xwininfo -id "$id" 2>/dev/null | awk '/Map State/ {print $3}')
    [ "$state" = IsUnMapped ] || fail "run $1: window state '$state' after unmapping it"

    wait_end "$pid" $((MUSIC_SECONDS + 5))
    took=$(echo "$(date +%s.%N) $hidden" | awk '{printf "%.1f", $1 - $2}')
    if [ "$status" = 0 ] && [ ! -s "$work/out.txt" ]; then
        pass "run $1: hidden, ended with status 0 ${took}s after hiding"
    elif [ "$status" = running ]; then
        fail "run $1: still running ${took}s after hiding a window whose music lasts ${MUSIC_SECONDS}s"
        kill "$pid" 2>/dev/null
        wait "$pid"
    else
        fail "run $1: status $status; output: $(cat "$work/out.txt" "$work/err.txt")"
    fi
}

i=1
while [ "$i" -le "$RUNS" ]; do
    run_hidden "$i"
    i=$((i + 1))
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
exit 0
