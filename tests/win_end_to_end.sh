#!/bin/sh
# tiva.exe from the Windows zip, run under Wine on private Xvfb displays: the question box,
# the window and the full screen it opens, its frames, how it ends, the messages of broken
# data; and tiva-capture.exe's stills against the desktop build's.
# usage: win_end_to_end.sh <folder with the zip> <tiva-capture.exe> <desktop tiva-capture>
#        <desktop test_sound_make_ogg> <source dir>
# Every figure it judges by is printed, so the log shows how close each case came.
set -u
ZIPS=$1
CAPTURE_EXE=$2
CAPTURE=$3
MAKE_OGG=$4
SRC=$5
case $ZIPS in /*) ;; *) ZIPS="$(pwd)/$ZIPS" ;; esac
case $CAPTURE_EXE in /*) ;; *) CAPTURE_EXE="$(pwd)/$CAPTURE_EXE" ;; esac
case $CAPTURE in /*) ;; *) CAPTURE="$(pwd)/$CAPTURE" ;; esac
case $MAKE_OGG in /*) ;; *) MAKE_OGG="$(pwd)/$MAKE_OGG" ;; esac
. "$SRC/scripts/xvfb.sh"
. "$SRC/tests/support/e2e.sh"
make_work_dir win
trap 'WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT

zip=$(ls "$ZIPS"/tiva-*-win64.zip | head -n 1)
[ -f "$zip" ] || { echo "no tiva-*-win64.zip in $ZIPS"; exit 1; }
unzip -q "$zip" -d "$work"
app=$(ls -d "$work"/tiva-*-win64)
echo "testing $zip"

# One private Wine prefix for every case; no Mono or Gecko installer is offered.
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The window of the No answer keeps its frame on Windows: on a larger screen it fits whole.
start_xvfb 800x600x24 || exit 1
wineboot -i >/dev/null 2>&1
wineserver -w

# new_screen <WxH>: a fresh Xvfb of that size, and a fresh Wine session on it (the last one's
# desktop process would keep the old display).
new_screen()
{
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    stop_xvfb
    start_xvfb "$1x24" || exit 1
}

# Wine has no sound device here: where a case needs a clock, SDL's dummy output is asked for.
# tiva.exe runs under start /wait /b, whose status is the exit code Windows reports for the
# program (a crash shows as its exception code); wine's own status is the Unix status of its
# process, which once came back 137 (killed) instead of 1 in the damaged picture's case, in
# two runs of these tests on this busy machine. /b keeps the program's console streams.
WINE_START="wine start /wait /b"
# wine_demo <folder> <seconds> <out file> [argument...]: tiva.exe from folder, both streams in
# the out file; sets pid.
wine_demo()
{
    folder=$1
    limit=$2
    out=$3
    shift 3
    (cd "$folder" && exec timeout "$limit" $WINE_START tiva.exe "$@" >"$out" 2>&1) &
    pid=$!
}

# "x y width height" of window $1.
geometry_of()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

# Mean of the screen (0-255) within geometry $2 of screenshot $1.
mean_of() { convert "$1" -crop "$2" +repage -format "%[fx:mean*255]" info:; }

# --- The question: Wine's MessageBoxA. Its caption is the box window's name, its text as the
# box received it is in Wine's trace of the box, its question icon is blue at its left.
WINEDEBUG=trace+msgbox wine_demo "$app" 120 "$work/box.out"
if box=$(window_named 60 Displaymode); then
    box_geometry=$(geometry_of "$box")
    pass "the box is up, captioned Displaymode: $box_geometry"
    sleep 1
    import -window root "$work/box.png"
    set -- $box_geometry
    icon_blue=$(convert "$work/box.png" -crop "40x40+$(($1 + 8))+$(($2 + 4))" +repage \
        -format "%[fx:(mean.b-mean.r)*255]" info:)
    if awk -v b="$icon_blue" 'BEGIN { exit !(b > 20) }'; then
        pass "the question icon: blue over red by $icon_blue levels at the box's left"
    else
        fail "no question icon: blue over red by $icon_blue levels at the box's left"
    fi
else
    fail "no Displaymode box within 60 s"
fi
text=$(grep -o 'MSGBOX_OnInit L".*"' "$work/box.out" | head -n 1)
case $text in
'MSGBOX_OnInit L"Fullscreen?\n\nWarning: fast flashing lights.'*)
    pass "its text: $(printf '%s' "${text#MSGBOX_OnInit }" | sed 's/\\n/ | /g')" ;;
*) fail "its text: '$(printf '%s' "$text" | sed 's/\\/\\\\/g')'" ;;
esac

# answer <key>: sends the key to the Displaymode box until it is gone (n: No, Return: Yes).
answer()
{
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        id=$(xdotool search --name '^Displaymode$' 2>/dev/null | head -n 1)
        [ -n "$id" ] || return 0
        xdotool windowfocus --sync "$id" 2>/dev/null
        xdotool key --window "$id" "$1" 2>/dev/null
        sleep 1
    done
    return 1
}

# The first window of tiva.exe on screen and its geometry: TIVA, or FREEGLUT for game mode.
demo_window()
{
    for _ in $(seq $(($1 * 10))); do
        for name in TIVA FREEGLUT; do
            id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1)
            if [ -n "$id" ]; then
                echo "$name $id $(geometry_of "$id")"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Escape to window $1; waits for the demo to end and checks status 0.
escape_ends()
{
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key --window "$1" Escape
    wait_end $pid 20
    if [ "$status" = 0 ]; then pass "$2: Escape ends it with status 0"
    else fail "$2: Escape gave status $status: $(tail -n 5 "$out")"; fi
}

# --- No: a 640x480 window titled TIVA; its frames lit and moving at two moments.
answer n || fail "No: the box did not take the key"
if found=$(demo_window 60); then
    set -- $found
    if [ "$1 $5 $6" = "TIVA 640 480" ]; then pass "No: window TIVA, 640x480 at ($3, $4)"
    else fail "No: window $found"; fi
    window=$2
    crop="640x480+$3+$4"
    # the intro lights up a few seconds in; two moments 3 s apart once it has (the music
    # starts after the pictures load, which a busy machine makes slow)
    sleep 12
    import -window root "$work/no_1.png"
    sleep 3
    import -window root "$work/no_2.png"
    m1=$(mean_of "$work/no_1.png" "$crop")
    m2=$(mean_of "$work/no_2.png" "$crop")
    moved=$(convert "$work/no_1.png" "$work/no_2.png" -crop "$crop" +repage -compose difference \
        -composite -format "%[fx:mean*255]" info: | tail -n 1)
    if awk -v a="$m1" -v b="$m2" 'BEGIN { exit !(a > 8 && b > 8) }'; then
        pass "frames lit: means $m1 and $m2 of 255, 3 s apart"
    else
        fail "frames dark: means $m1 and $m2 of 255"
    fi
    if awk -v d="$moved" 'BEGIN { exit !(d > 3) }'; then pass "frames moving: $moved levels apart"
    else fail "frames standing: $moved levels apart"; fi
    out="$work/box.out"
    escape_ends "$window" "No"
else
    fail "No: no window within 60 s"
    kill $pid 2>/dev/null
fi

# --- Yes: the game mode "640x480:32" where the screen can be 640x480 (the window covers it),
# and where it cannot switch, the full-screen window with the frame stretched over it.
for screen in 640x480 1024x768; do
    new_screen $screen
    out="$work/yes_$screen.out"
    wine_demo "$app" 120 "$out"
    window_named 60 Displaymode >/dev/null || fail "Yes on $screen: no box"
    answer Return || fail "Yes on $screen: the box did not take the key"
    w=${screen%x*}
    h=${screen#*x}
    geometry=""
    for _ in $(seq 100); do # made full screen once the main loop runs
        found=$(demo_window 60) || break
        set -- $found
        geometry="$3 $4 $5 $6"
        [ "$geometry" = "0 0 $w $h" ] && break
        sleep 0.1
    done
    if [ "$geometry" = "0 0 $w $h" ]; then pass "Yes on $screen: window $1 covers the screen"
    else fail "Yes on $screen: window '$found'"; fi
    window=$2
    # lit all over once the intro lights up: the top band as lit as the bottom-left 640x480
    sleep 12
    import -window root "$work/yes_$screen.png"
    corner=$(mean_of "$work/yes_$screen.png" "640x480+0+$((h - 480))")
    top=$(mean_of "$work/yes_$screen.png" "${w}x$((h / 4))+0+0")
    if awk -v c="$corner" -v t="$top" 'BEGIN { exit !(c > 8 && t > 0.3 * c) }'; then
        pass "Yes on $screen: the frame fills the screen (top band $top, corner $corner)"
    else
        fail "Yes on $screen: top band $top, corner $corner"
    fi
    escape_ends "$window" "Yes on $screen"
    [ -n "${TIVA_WIN_KEEP:-}" ] && cp "$work/yes_$screen.png" "$TIVA_WIN_KEEP/"
done

# --- The demo's frames at fixed music times: tiva-capture.exe's stills against the desktop's
# tiva-capture on the same X server and Mesa, moments spread over the intro, the scenes and
# the end. Both draw through the same llvmpipe, Wine's opengl32 passing the calls on: measured
# 0 to 0.0019 levels (0-255) apart on average at these six moments, 5 at most in any pixel.
# A wrong texture, mesh or effect moves the mean by whole levels.
STILL_TOLERANCE=0.05 # mean levels two stills of one moment may differ by
desktop_data=$(dirname "$CAPTURE")
for seconds in 12.5 30 47.5 66 88 96; do
    (cd "$app" && timeout 300 wine "$CAPTURE_EXE" --still $seconds --out "still_$seconds.png" \
        >"$work/still.out" 2>&1) || fail "tiva-capture.exe --still $seconds: $(tail -n 3 "$work/still.out")"
    (cd "$desktop_data" && timeout 300 "$CAPTURE" --still $seconds --out "$work/desktop_$seconds.png" \
        >"$work/still.out" 2>&1) || fail "tiva-capture --still $seconds: $(tail -n 3 "$work/still.out")"
    windows=$app/still_$seconds.png
    desktop=$work/desktop_$seconds.png
    [ -f "$windows" ] && [ -f "$desktop" ] || continue
    apart=$(convert "$windows" "$desktop" -compose difference -composite \
        -format "%[fx:mean*255] %[fx:maxima*255]" info:)
    lit=$(mean_of "$desktop" 640x480+0+0)
    set -- $apart
    if awk -v d="$1" -v t="$STILL_TOLERANCE" 'BEGIN { exit !(d <= t) }'; then
        pass "still at $seconds s: $1 levels apart on average, $2 at most (the desktop's mean $lit)"
    else
        fail "still at $seconds s: $1 levels apart on average, $2 at most (the desktop's mean $lit)"
        cp "$windows" "$desktop" "${TIVA_WIN_KEEP:-$work}/" 2>/dev/null
    fi
done

# --- Broken data, each in a copy of the folder; --window answers the question ahead.
# case_folder <name>: a fresh copy of the unpacked zip; sets folder.
case_folder()
{
    folder=$work/$1
    rm -rf "$folder"
    cp -r "$app" "$folder"
}
# run_case <name> <seconds> [argument...]: runs tiva.exe --window from the case's folder,
# standard output and standard error apart; sets pid, out and err. The Windows runtime ends
# lines with CR LF: lines() gives a file's lines without the CR.
run_case()
{
    out=$folder/out.txt
    err=$folder/err.txt
    limit=$2
    shift 2
    (cd "$folder" && exec timeout "$limit" $WINE_START tiva.exe --window "$@" >"$out" 2>"$err") &
    pid=$!
}
lines() { tr -d '\r' <"$1"; }
# goes_on <name>: still running with its window 5 s after the window showed; then Escape.
goes_on()
{
    if found=$(demo_window 60); then
        sleep 5
        if running $pid; then pass "$1: the demo goes on"; else fail "$1: the demo ended"; fi
        escape_ends "$(echo "$found" | cut -d' ' -f2)" "$1"
    else
        fail "$1: no window within 60 s"
    fi
}

export SDL_AUDIODRIVER=dummy

case_folder damaged
printf 'not a picture at all\n' >"$folder/data/overlay3.jpg"
run_case damaged 60
wait_end $pid 60
if [ "$status" = 1 ]; then pass "a damaged JPEG: status 1"; else fail "a damaged JPEG: status $status"; fi
if lines "$err" | grep -qx "Not a JPEG file: starts with 0x6e 0x6f"; then
    pass "a damaged JPEG: the library's message on standard error"
else
    fail "a damaged JPEG: standard error: $(cat "$err")"
fi

case_folder missing_picture
rm "$folder/data/logo.jpg"
run_case missing_picture 120
goes_on "a missing picture"
if lines "$err" | grep -qxF 'Can'"'"'t open data\logo.jpg'; then
    pass "a missing picture: its path as Windows writes it, data\\logo.jpg"
else
    fail "a missing picture: standard error: $(cat "$err")"
fi

case_folder no_music
rm "$folder/data/wobunmix.ogg"
run_case no_music 120
goes_on "no music"
said=$(lines "$out")
if [ "$said" = "$(printf 'Error!\nFile Not Found')" ]; then
    pass "no music: Error! and File Not Found on standard output"
else
    fail "no music: standard output: $said"
fi

# The end of a short music ends the demo with status 0, with SDL's dummy output; and with no
# output asked for, on this machine where Wine has no sound device, the same music plays
# silently to its end after the one line that says so.
case_folder short_music
"$MAKE_OGG" "$folder/data/wobunmix.ogg" 3.0 2 44100 || fail "no short music made"
run_case short_music 120
wait_end $pid 90
if [ "$status" = 0 ]; then pass "a 3 s music: its end ends the demo with status 0"
else fail "a 3 s music: status $status: $(tail -n 3 "$err")"; fi
unset SDL_AUDIODRIVER
run_case short_music 120
wait_end $pid 90
said=$(lines "$out")
if [ "$status" = 0 ] && [ "$said" = "No sound device: the music plays silently" ]; then
    pass "no sound device: '$said', and the music's end ends the demo with status 0"
else
    fail "no sound device: status $status, standard output: $said"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
