#!/bin/sh
# The real demo binary on a data folder with one broken picture, and on a complete one.
# usage: textures_end_to_end.sh <tiva> <source dir> <data dir>
set -u
TIVA=$1
SRC=$2
DATA=$3
ANSWER="sh $SRC/tests/support/answer_question.sh"
. "$SRC/tests/support/e2e.sh"

# Answers the display-mode question with No if the box shows up; a machine where the box
# cannot be shown goes on without it.
answer_no() { $ANSWER No 10 >/dev/null 2>&1 & }

# run_in <folder> [escape]: runs the demo from $work/<folder>, answering No; with escape it
# must still run after 3 s, then gets Escape. Sets status and said (all it printed).
run_in()
{
    start_demo "$TIVA" "$work/$1" 60 "$work/$1/out" "$work/$1/out"
    answer_no
    if [ "${2:-}" = escape ]; then
        sleep 3
        if running $pid; then pass "$1 data: running"; else fail "$1 data: ended early"; fi
        press Escape
        wait_end $pid 10
    else
        wait_end $pid 30
    fi
    said=$(cat "$work/$1/out")
    [ "$status" = running ] && kill $pid
}

make_work_dir pictures
mkdir "$work/broken" "$work/whole"
cp -r "$DATA" "$work/broken/data"
cp -r "$DATA" "$work/whole/data"

# --- A picture that is not a JPEG: the library's message, status 1, during start-up
printf 'not a picture at all\n' > "$work/broken/data/overlay3.jpg"
run_in broken
if [ "$status" = 1 ]; then pass "not a JPEG: status 1"; else fail "not a JPEG: status $status"; fi
if echo "$said" | grep -qx "Not a JPEG file: starts with 0x6e 0x6f"; then
    pass "not a JPEG: the library's message"
else
    fail "not a JPEG: output '$said'"
fi

# --- All fifteen pictures: nothing said about them; the demo runs until Escape
run_in whole escape
if [ "$status" = 0 ]; then pass "whole data: Escape, status 0"; else fail "whole data: status $status"; fi
if echo "$said" | grep -qE "Can't|JPEG|Premature|Corrupt|alpha picture|Out of memory"; then
    fail "whole data: the picture loader spoke: $said"
else
    pass "whole data: start-up says nothing about the pictures"
fi

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
