#!/bin/sh
# The whole demo on the real binary and the real generated data: answer No, let it play,
# and it must end by itself with status 0 when the music ends, having printed nothing.
# usage: demo_end_to_end.sh <tiva> <source dir>; run from the folder that holds data/.
TIVA=$1
SRC=$2
. "$SRC/tests/support/e2e.sh"
[ -f data/wobunmix.ogg ] || { echo "no data/wobunmix.ogg here"; exit 1; }
make_work_dir demo

start=$(date +%s)
start_demo "$TIVA" . 180 "$work/demo.out" "$work/demo.out"
sh "$SRC/tests/support/answer_question.sh" No || { kill $pid; exit 1; }
wait $pid
status=$?
elapsed=$(($(date +%s) - start))

echo "ended with status $status after ${elapsed}s"
[ $status -eq 0 ] || fail "status $status (124 is the 180 s limit)"
# the music lasts about 102 s: an earlier end is not the music's
[ $elapsed -ge 95 ] || fail "ended after ${elapsed}s, before the music"
[ -s "$work/demo.out" ] && fail "it printed: $(cat "$work/demo.out")"
[ $failures -eq 0 ]
