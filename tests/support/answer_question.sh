#!/bin/sh
# answer_question.sh Yes|No [seconds]
# Waits for the demo's "Fullscreen?" box on $DISPLAY and answers it: Return for Yes,
# Escape for No. SDL names the box in UTF-8 without a WM_CLASS, so it is found in the
# window tree by its caption; with no window manager focus follows the pointer.
answer=$1
limit=${2:-20}
case $answer in
    Yes) key=Return ;;
    No) key=Escape ;;
    *) echo "usage: $0 Yes|No [seconds]" >&2; exit 2 ;;
esac

tries=0
while :; do
    line=$(xwininfo -root -tree 2>/dev/null | grep '"Displaymode"' | head -n 1)
    [ -n "$line" ] && break
    tries=$((tries + 1))
    if [ $tries -gt $((limit * 10)) ]; then
        echo "answer_question: no question box within ${limit}s" >&2
        exit 1
    fi
    sleep 0.1
done

# e.g.  0x200003 "Displaymode": ()  200x100+220+190  +220+190
geometry=$(echo "$line" | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]*  *+[-0-9]*+[-0-9]*$')
size=${geometry%%+*}
w=${size%x*}
h=${size#*x}
absolute=${geometry##* }
ax=$(echo "$absolute" | cut -d+ -f2)
ay=$(echo "$absolute" | cut -d+ -f3)
# A key that arrives before the box is ready to take it is lost: press until it goes.
id=$(echo "$line" | awk '{print $1}')
for _ in 1 2 3 4 5 6 7 8; do
    sleep 0.3
    # enter the box afresh and give it the focus, so the key cannot go elsewhere
    xdotool mousemove 0 0
    xdotool mousemove $((ax + w / 2)) $((ay + h / 2))
    xdotool windowfocus "$id" 2>/dev/null
    xdotool key "$key"
    for _ in $(seq 20); do
        sleep 0.1
        xwininfo -root -tree 2>/dev/null | grep -q '"Displaymode"' || exit 0
    done
done
echo "answer_question: the box did not take the key" >&2
exit 1
