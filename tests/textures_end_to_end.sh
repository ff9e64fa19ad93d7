#!/bin/sh
# The real demo binary on a data folder with one broken picture, and on a complete one.
# usage: textures_end_to_end.sh <tiva> <source dir> <data dir>
set -u
TIVA=$1
SRC=$2
DATA=$3
ANSWER="sh $SRC/tests/support/answer_question.sh"
. "$SRC/tests/support/e2e.sh"
failures=0

# Answers the display-mode question with No if the box shows up; a machine where the box
# cannot be shown goes on without it.
answer_no() { $ANSWER No 10 >/dev/null 2>&1 & }

work=$(mktemp -d "${TMPDIR:-/tmp}/tiva_pictures_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/broken" "$work/whole"
cp -r "$DATA" "$work/broken/data"
cp -r "$DATA" "$work/whole/data"

# --- A picture that is not a JPEG: the library's message, status 1, during start-up
printf 'not a picture at all\n' > "$work/broken/data/overlay3.jpg"
(cd "$work/broken" && exec timeout 60 "$TIVA" > out 2>&1) &
pid=$!
answer_no
wait_end $pid 30
said=$(cat "$work/broken/out")
if [ "$status" = 1 ]; then pass "not a JPEG: status 1"; else fail "not a JPEG: status $status"; fi
if echo "$said" | grep -qx "Not a JPEG file: starts with 0x6e 0x6f"; then
    pass "not a JPEG: the library's message"
else
    fail "not a JPEG: output '$said'"
fi
[ "$status" = running ] && kill $pid

# --- All fifteen pictures: nothing said about them; the demo runs until Escape
(cd "$work/whole" && exec timeout 60 "$TIVA" > out 2>&1) &
pid=$!
answer_no
sleep 3
if running $pid; then pass "whole data: running"; else fail "whole data: ended early"; fi
press Escape
wait_end $pid 10
said=$(cat "$work/whole/out")
if [ "$status" = 0 ]; then pass "whole data: Escape, status 0"; else fail "whole data: status $status"; fi
if echo "$said" | grep -qE "Can't|JPEG|Premature|Corrupt|alpha picture|Out of memory"; then
    fail "whole data: the picture loader spoke: $said"
else
    pass "whole data: start-up says nothing about the pictures"
fi
[ "$status" = running ] && kill $pid

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
