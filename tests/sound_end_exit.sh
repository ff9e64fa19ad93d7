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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/data"
cp "$data"/*.jpg "$work/data/" 2>/dev/null # missing pictures only bring stand-ins
"$make_ogg" "$work/data/wobunmix.ogg" 1.0 2 44100 || exit 1
export SDL_AUDIODRIVER=dummy

clean=0
i=1
while [ "$i" -le "$runs" ]; do
    (cd "$work" && exec timeout 60 "$tiva" >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    sh "$here/support/answer_question.sh" No 30 &
    answer=$!
    wait "$pid"
    status=$?
    kill "$answer" 2>/dev/null
    wait "$answer" 2>/dev/null
    if [ "$status" -ne 0 ]; then
        echo "run $i: exit status $status"
        cat "$work/err.txt"
    elif [ -s "$work/out.txt" ]; then
        echo "run $i: unexpected output:"
        cat "$work/out.txt"
    else
        clean=$((clean + 1))
    fi
    i=$((i + 1))
done
echo "$clean of $runs runs ended with status 0"

# Escape while the music plays ends the demo on the main thread: the layer's threads are
# stopped on the way out and the status stays 0.
"$make_ogg" "$work/data/wobunmix.ogg" 8.0 2 44100 || exit 1
escaped=0
i=1
while [ "$i" -le 5 ]; do
    (cd "$work" && exec timeout 60 "$tiva" >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    sh "$here/support/answer_question.sh" No 30
    sleep 2
    xdotool mousemove 320 240 key Escape
    wait "$pid"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "Escape $i: exit status $status"
        cat "$work/err.txt"
    elif [ -s "$work/out.txt" ]; then
        echo "Escape $i: unexpected output:"
        cat "$work/out.txt"
    else
        escaped=$((escaped + 1))
    fi
    i=$((i + 1))
done
echo "$escaped of 5 Escapes while playing ended with status 0"
[ "$clean" -eq "$runs" ] && [ "$escaped" -eq 5 ]
