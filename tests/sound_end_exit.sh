#!/bin/sh
# sound_end_exit.sh TIVA MAKE_OGG DATA_DIR [RUNS]
# The end of a short music file ends the real demo with status 0, in every run, with
# nothing printed on standard output; so does Escape while the music plays.
set -u
tiva=$1
make_ogg=$2
data=$3
runs=${4:-30}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/e2e.sh"
make_work_dir end
short_music_data "$data" "$make_ogg" 1.0 || exit 1
export SDL_AUDIODRIVER=dummy

# Runs the demo once on the music in $work/data, answers No, and, when $1 is set, sleeps
# that long and presses Escape. Prints what went wrong and fails, or succeeds on a clean end.
run_once()
{
    start_demo "$tiva" "$work" 60 "$work/out.txt" "$work/err.txt"
    sh "$here/support/answer_question.sh" No 30 &
    answer=$!
    if [ -n "${1:-}" ]; then
        wait "$answer"
        sleep "$1"
        xdotool mousemove 320 240 key Escape
    fi
    wait "$pid"
    status=$?
    kill "$answer" 2>/dev/null
    wait "$answer" 2>/dev/null
    if [ "$status" -ne 0 ]; then
        echo "exit status $status"
        cat "$work/err.txt"
        return 1
    fi
    if [ -s "$work/out.txt" ]; then
        echo "unexpected output:"
        cat "$work/out.txt"
        return 1
    fi
}

clean=0
i=1
while [ "$i" -le "$runs" ]; do
    if run_once; then clean=$((clean + 1)); else echo "(run $i)"; fi
    i=$((i + 1))
done
echo "$clean of $runs runs ended with status 0"

# Escape while the music plays ends the demo on the main thread: the layer's threads are
# stopped on the way out and the status stays 0.
"$make_ogg" "$work/data/wobunmix.ogg" 8.0 2 44100 || exit 1
escaped=0
i=1
while [ "$i" -le 5 ]; do
    if run_once 2; then escaped=$((escaped + 1)); else echo "(Escape $i)"; fi
    i=$((i + 1))
done
echo "$escaped of 5 Escapes while playing ended with status 0"
[ "$clean" -eq "$runs" ] && [ "$escaped" -eq 5 ]
