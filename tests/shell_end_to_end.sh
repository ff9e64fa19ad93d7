#!/bin/sh
# The real demo binary under the test Xvfb: the question, the window it opens, the keys
# that end it or not, the full-screen fallback, and a machine with no display at all.
# usage: shell_end_to_end.sh <tiva> <source dir>; run from the folder that holds data/.
set -u
TIVA=$1
SRC=$2
ANSWER="sh $SRC/tests/support/answer_question.sh"
. "$SRC/scripts/xvfb.sh"
. "$SRC/tests/support/e2e.sh"
make_work_dir shell

# --- No display at all: GLUT's own message and status, no crash before it
out=$(env -u DISPLAY "$TIVA" 2>&1)
status=$?
if [ $status -eq 1 ] && echo "$out" | grep -q "failed to open display"; then
    pass "no display: GLUT's message, status 1"
else
    fail "no display: status $status, output: $out"
fi

# --- Answer No: a 640x480 window titled TIVA at (0, 0); keys other than Escape do nothing
start_demo "$TIVA" . 120 "$work/no.out" "$work/no.out"
$ANSWER No || fail "no question box"
geometry=$(tiva_geometry)
if [ "$geometry" = "0 0 640 480" ]; then pass "No: window $geometry"; else fail "No: window '$geometry'"; fi
for key in a space Return q ctrl+c alt+F4 F1 Left; do press "$key"; done
sleep 1
if running $pid; then pass "other keys leave it running"; else fail "ended by a key that is not Escape"; fi
press Escape
wait_end $pid 10
if [ "$status" = 0 ]; then pass "Escape ends with status 0"; else fail "Escape: status $status, output: $(cat "$work/no.out")"; fi
if grep -q "GL_" "$work/no.out"; then fail "GL error printed: $(cat "$work/no.out")"; fi

# --- Answer Yes: game mode cannot be entered under Xvfb; the fallback window fills the screen
run_yes()
{
    screen=$1
    start_demo "$TIVA" . 120 "$work/yes.out" "$work/yes.out"
    $ANSWER Yes || fail "no question box ($screen)"
    expected="0 0 $(echo "$screen" | cut -dx -f1) $(echo "$screen" | cut -dx -f2)"
    # the window is made full screen once the main loop runs: give it a moment
    for _ in $(seq 50); do
        geometry=$(tiva_geometry)
        [ "$geometry" = "$expected" ] && break
        sleep 0.1
    done
    if [ "$geometry" = "$expected" ]; then pass "Yes on $screen: window $geometry"; else fail "Yes on $screen: window '$geometry', want '$expected'"; fi
}
run_yes 640x480
press Escape
wait_end $pid 10
[ "$status" = 0 ] || fail "Yes 640x480: Escape status $status, output: $(cat "$work/yes.out")"

stop_xvfb_outer=$DISPLAY
start_xvfb 1024x768x24 || fail "second Xvfb"
run_yes 1024x768
# The frame fills the screen, not its lower-left 640x480: once the intro lights up (a few
# seconds in), the screen's top band, outside that corner, is as lit as the corner.
filled=""
for _ in $(seq 40); do
    sleep 0.5
    import -window root "$work/big.png" 2>/dev/null || continue
    corner=$(convert "$work/big.png" -crop 640x480+0+288 -format "%[fx:mean*255]" info:)
    top=$(convert "$work/big.png" -crop 1024x288+0+0 -format "%[fx:mean*255]" info:)
    if awk -v c="$corner" 'BEGIN { exit !(c > 4) }'; then
        filled=$(awk -v c="$corner" -v t="$top" 'BEGIN { print (t > 0.3 * c) ? "yes" : "no" }')
        echo "screenshot: corner mean $corner, top band mean $top"
        break
    fi
done
case $filled in
    yes) pass "the frame fills the 1024x768 screen" ;;
    no) fail "the frame stays in the corner" ;;
    *) fail "no lit frame within 20 s" ;;
esac
press Escape
wait_end $pid 10
[ "$status" = 0 ] || fail "Yes 1024x768: Escape status $status, output: $(cat "$work/yes.out")"
stop_xvfb
DISPLAY=$stop_xvfb_outer

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
exit 0
