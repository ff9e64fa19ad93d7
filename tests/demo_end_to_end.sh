#!/bin/sh
# The whole demo on the real binary and the real generated data: answer No, let it play,
# and it must end by itself with status 0 when the music ends, having printed nothing.
# usage: demo_end_to_end.sh <tiva> <source dir>; run from the folder that holds data/.
TIVA=$1
SRC=$2
[ -f data/wobunmix.ogg ] || { echo "no data/wobunmix.ogg here"; exit 1; }

start=$(date +%s)
timeout 180 "$TIVA" > demo.out 2>&1 &
pid=$!
sh "$SRC/tests/support/answer_question.sh" No || { kill $pid; exit 1; }
wait $pid
status=$?
elapsed=$(($(date +%s) - start))

echo "ended with status $status after ${elapsed}s"
failed=0
if [ $status -ne 0 ]; then echo "FAIL: status $status (124 is the 180 s limit)"; failed=1; fi
# the music lasts about 102 s: an earlier end is not the music's
if [ $elapsed -lt 95 ]; then echo "FAIL: ended after ${elapsed}s, before the music"; failed=1; fi
if [ -s demo.out ]; then echo "FAIL: it printed:"; cat demo.out; failed=1; fi
exit $failed
