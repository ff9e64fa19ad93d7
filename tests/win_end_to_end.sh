#!/bin/sh
# tiva.exe from the Windows zip, run under Wine on private Xvfb displays: the program as
# Windows sees it (subsystem, icon, version record, manifest), the question box, the window
# and the full screen it opens, its frames, how it ends, started as Explorer starts it (no
# console window, its lines in its log), the messages of broken data, a fatal one in a
# message box, the window at the screen's scale; and tiva-capture.exe's stills against the
# desktop build's.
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
server=""
trap 'WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null; stop_xvfb; [ -z "$server" ] || kill $server 2>/dev/null; rm -rf "$work"' EXIT

zip=$(ls "$ZIPS"/tiva-*-win64.zip | head -n 1)
[ -f "$zip" ] || { echo "no tiva-*-win64.zip in $ZIPS"; exit 1; }
unzip -q "$zip" -d "$work"
app=$(ls -d "$work"/tiva-*-win64)
echo "testing $zip"
version=${app##*/tiva-}
version=${version%-win64}

# --- The program as Windows sees it, read from the file: a windowed program (no console
# window opens with it); its icon drawn from the demo's face picture at the sizes Windows
# asks for; its version record; its manifest.
subsystem=$(x86_64-w64-mingw32-objdump -p "$app/tiva.exe" | awk '$1 == "Subsystem" { print $2, $3, $4 }')
case $subsystem in
"00000002 (Windows GUI)") pass "subsystem $subsystem" ;;
*) fail "subsystem $subsystem" ;;
esac
types=$(wrestool -l "$app/tiva.exe" | sed -n 's/.*--type=\([0-9]*\).*/\1/p' | sort -un | tr '\n' ' ')
case $types in
*"3 "*"14 "*"16 "*"24 "*) pass "resources of types $types(icons, icon group, version, manifest)" ;;
*) fail "resources of types '$types'" ;;
esac
mkdir "$work/icon"
wrestool -x --type=14 -o "$work/icon" "$app/tiva.exe" 2>/dev/null
icon=$(ls "$work"/icon/*.ico 2>/dev/null | head -n 1)
sizes=$(identify -format "%w " "$icon" 2>/dev/null | tr ' ' '\n' | sort -n | tr '\n' ' ')
if [ "$sizes" = "16 20 24 32 40 48 64 96 128 256 " ]; then pass "icon sizes $sizes"
else fail "icon sizes '$sizes'"; fi
# the same pixels as the icon drawn here from the desktop build's face picture, at 16 and 256
sh "$SRC/tools/make_icon.sh" "$(dirname "$CAPTURE")/data/face1.jpg" "$work/drawn.ico"
for size in 16 256; do
    index=$(identify -format "%w\n" "$icon" | grep -nx "$size" | cut -d: -f1)
    drawn=$(identify -format "%w\n" "$work/drawn.ico" | grep -nx "$size" | cut -d: -f1)
    differ=$(compare -metric AE "$icon[$((index - 1))]" "$work/drawn.ico[$((drawn - 1))]" null: 2>&1)
    alpha=$(convert "$icon[$((index - 1))]" -format "%[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]" info:)
    if [ "$differ" = 0 ] && [ "$alpha" = "0 1" ]; then
        pass "the ${size}x$size icon: the face drawn from face1.jpg, 0 pixels apart; alpha corner, centre: $alpha"
    else
        fail "the ${size}x$size icon: $differ pixels apart from the face drawn here; alpha corner, centre: $alpha"
    fi
done
# the version record's strings (UTF-16), each key followed by its value
wrestool -x --raw --type=16 "$app/tiva.exe" | strings -e l -n 1 >"$work/version.txt"
value_of() { awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' "$work/version.txt"; }
for expected in "ProductName=TIVA" "FileVersion=$version" "ProductVersion=$version" \
    "OriginalFilename=tiva.exe" "LegalCopyright=$(grep -m 1 '^Copyright' "$SRC/LICENSE")"; do
    key=${expected%%=*}
    got=$(value_of "$key")
    if [ "$key=$got" = "$expected" ]; then pass "version record: $key \"$got\""
    else fail "version record: $key \"$got\", not \"${expected#*=}\""; fi
done
description=$(value_of FileDescription)
licence=$(value_of Comments)
case "$description|$licence" in
TIVA*"|MIT License"*) pass "version record: FileDescription \"$description\", Comments \"$licence\"" ;;
*) fail "version record: FileDescription \"$description\", Comments \"$licence\"" ;;
esac
wrestool -x --raw --type=24 "$app/tiva.exe" >"$work/manifest.xml"
for part in '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor<' '<dpiAware [^>]*>true/pm<' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
    'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
    'supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"'; do
    if tr -s ' \n' ' ' <"$work/manifest.xml" | grep -q -- "$part"; then pass "manifest: $part"
    else fail "manifest: no $part"; fi
done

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
# Each tiva.exe run is ended by timeout after LIMIT seconds should it hang: a backstop only,
# far above what any case takes (a case ends it by Escape or by its music's end). 120 s was
# once reached, on a machine at load 27 to 32, by a case that had passed all but its end.
LIMIT=600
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

# lit_all_over <label> <png> <x> <y> <w> <h> <what>: the screen, taken now into png, shows a
# frame lit all over the w x h area at (x, y): its top quarter as lit as its lower-left
# 640x480, which a frame left at 640x480 leaves dark. Kept in TIVA_WIN_KEEP if set.
lit_all_over()
{
    import -window root "$2"
    corner=$(mean_of "$2" "640x480+$3+$(($4 + $6 - 480))")
    top=$(mean_of "$2" "${5}x$(($6 / 4))+$3+$4")
    if awk -v c="$corner" -v t="$top" 'BEGIN { exit !(c > 8 && t > 0.3 * c) }'; then
        pass "$1: the frame fills $7 (top band $top, corner $corner)"
    else
        fail "$1: top band $top, corner $corner"
    fi
    [ -n "${TIVA_WIN_KEEP:-}" ] && cp "$2" "$TIVA_WIN_KEEP/"
}

# --- The question: Wine's MessageBoxA. Its caption is the box window's name, its text as the
# box received it is in Wine's trace of the box, its question icon is blue at its left.
WINEDEBUG=trace+msgbox wine_demo "$app" $LIMIT "$work/box.out"
if box=$(window_named 180 Displaymode); then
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
    fail "no Displaymode box within 180 s"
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
    wait_end $pid 60
    if [ "$status" = 0 ]; then pass "$2: Escape ends it with status 0"
    else fail "$2: Escape gave status $status: $(tail -n 5 "$out")"; fi
}

# --- No: a 640x480 window titled TIVA; its frames lit and moving at two moments.
answer n || fail "No: the box did not take the key"
if found=$(demo_window 180); then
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
    fail "No: no window within 180 s"
    kill $pid 2>/dev/null
fi

# --- Started as Explorer starts a program (start /unix, no /b: no console and no streams
# handed over): no console window opens beside the demo (a console program gets one, a window
# of class conhost.exe), and the lines it goes on after are in its log file,
# %LOCALAPPDATA%\TIVA\tiva.log. start /wait still gives the status as Windows reports it.
log=$(winepath -u 'C:\users' 2>/dev/null)/$(whoami)/AppData/Local/TIVA/tiva.log
(cd "$work" && exec timeout $LIMIT wine start /wait /unix "$app/tiva.exe" --window \
    >"$work/explorer.out" 2>&1) &
pid=$!
if found=$(demo_window 180); then
    sleep 2
    xwininfo -root -tree >"$work/explorer_tree.txt"
    consoles=$(grep -c '"conhost.exe"' "$work/explorer_tree.txt")
    if [ "$consoles" = 0 ]; then
        pass "started the Explorer way: the demo's window, and no console window ($(grep -c '"tiva.exe"' "$work/explorer_tree.txt") X windows of tiva.exe, none of conhost.exe)"
    else
        fail "started the Explorer way: $consoles console windows: $(grep '"conhost.exe"' "$work/explorer_tree.txt")"
    fi
    # the flashing warning is written before the window opens; the sound's line comes only
    # once every picture is loaded, and was seen missing from the log in two runs here
    for _ in $(seq 30); do
        flash_line=$(tr -d '\r' <"$log" 2>/dev/null | grep -c '^tiva: Warning: fast flashing lights')
        [ "$flash_line" = 1 ] && break
        sleep 1
    done
    if [ "$flash_line" = 1 ]; then
        pass "its lines in $log: the flashing warning"
    else
        fail "its log $log: $(cat "$log" 2>&1)"
    fi
    out=$work/explorer.out
    escape_ends "$(echo "$found" | cut -d' ' -f2)" "started the Explorer way"
else
    fail "started the Explorer way: no window within 180 s: $(cat "$work/explorer.out")"
    kill $pid 2>/dev/null
fi

# --- Yes: the game mode "640x480:32" where the screen can be 640x480 (the window covers it),
# and where it cannot switch, the full-screen window with the frame stretched over it.
for screen in 640x480 1024x768; do
    new_screen $screen
    out="$work/yes_$screen.out"
    wine_demo "$app" $LIMIT "$out"
    window_named 180 Displaymode >/dev/null || fail "Yes on $screen: no box"
    answer Return || fail "Yes on $screen: the box did not take the key"
    w=${screen%x*}
    h=${screen#*x}
    geometry=""
    for _ in $(seq 100); do # made full screen once the main loop runs
        found=$(demo_window 180) || break
        set -- $found
        geometry="$3 $4 $5 $6"
        [ "$geometry" = "0 0 $w $h" ] && break
        sleep 0.1
    done
    if [ "$geometry" = "0 0 $w $h" ]; then pass "Yes on $screen: window $1 covers the screen"
    else fail "Yes on $screen: window '$found'"; fi
    window=$2
    sleep 12 # the intro lit up
    lit_all_over "Yes on $screen" "$work/yes_$screen.png" 0 0 $w $h "the screen"
    escape_ends "$window" "Yes on $screen"
done

# --- The demo's frames at fixed music times: tiva-capture.exe's stills against the desktop's
# tiva-capture on the same X server and Mesa, moments spread over the intro, the scenes and
# the end. Both draw through the same llvmpipe, Wine's opengl32 passing the calls on: measured
# 0 to 0.0019 levels (0-255) apart on average at these six moments, 5 at most in any pixel.
# A wrong texture, mesh or effect moves the mean by whole levels.
STILL_TOLERANCE=0.05 # mean levels two stills of one moment may differ by
desktop_data=$(dirname "$CAPTURE")
# beside tiva.exe: start names a program by its name in the current folder (with /unix, by
# its path, it would start it in its own folder, away from data\)
cp "$CAPTURE_EXE" "$app/"
# still_exe SECONDS: tiva-capture.exe's still of that moment, into $app. Wine's start.exe
# failed once in many runs with "ShellExecuteEx failed: Internal error" before the program
# ran at all; that, and only that, is tried once more.
still_exe()
{
    (cd "$app" && timeout 300 $WINE_START tiva-capture.exe --still "$1" \
        --out "still_$1.png" >"$work/still.out" 2>&1)
}
for seconds in 12.5 30 47.5 66 88 96; do
    still_exe $seconds || { grep -q 'ShellExecuteEx failed' "$work/still.out" && still_exe $seconds; } ||
        fail "tiva-capture.exe --still $seconds: status $?: $(tail -n 3 "$work/still.out")"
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
    if found=$(demo_window 180); then
        sleep 5
        if running $pid; then pass "$1: the demo goes on"; else fail "$1: the demo ended"; fi
        escape_ends "$(echo "$found" | cut -d' ' -f2)" "$1"
    else
        fail "$1: no window within 180 s"
    fi
}

export SDL_AUDIODRIVER=dummy

case_folder damaged
printf 'not a picture at all\n' >"$folder/data/overlay3.jpg"
run_case damaged $LIMIT
wait_end $pid 300
if [ "$status" = 1 ]; then pass "a damaged JPEG: status 1"; else fail "a damaged JPEG: status $status"; fi
if lines "$err" | grep -qx "Not a JPEG file: starts with 0x6e 0x6f"; then
    pass "a damaged JPEG: the library's message on standard error"
else
    fail "a damaged JPEG: standard error: $(cat "$err")"
fi

# The same, started the Explorer way: the fatal line in a message box captioned TIVA, with
# the text the log's last line holds (as Wine's trace of the box shows it received it).
case_folder damaged_unseen
printf 'not a picture at all\n' >"$folder/data/overlay3.jpg"
rm -f "$log"
(cd "$work" && WINEDEBUG=trace+msgbox exec timeout $LIMIT wine start /wait /unix \
    "$folder/tiva.exe" --window >"$folder/trace.txt" 2>&1) &
pid=$!
text=""
for _ in $(seq 1800); do
    text=$(grep -o 'MSGBOX_OnInit L".*"' "$folder/trace.txt" | head -n 1)
    [ -n "$text" ] && break
    sleep 0.1
done
if [ "$text" = 'MSGBOX_OnInit L"Not a JPEG file: starts with 0x6e 0x6f"' ]; then
    pass "a damaged JPEG, started the Explorer way: a message box says ${text#MSGBOX_OnInit }"
else
    fail "a damaged JPEG, started the Explorer way: no message box with the line ('$text')"
fi
last=$(tr -d '\r' <"$log" 2>/dev/null | tail -n 1)
if [ "$last" = "Not a JPEG file: starts with 0x6e 0x6f" ]; then pass "the same line last in the log"
else fail "the log's last line: '$last'"; fi
# OK ends it: Return to each window named TIVA (the demo's own ignores it)
for _ in 1 2 3 4 5 6 7 8 9 10; do
    running $pid || break
    for id in $(xdotool search --name '^TIVA$' 2>/dev/null); do
        xdotool windowfocus --sync "$id" 2>/dev/null
        xdotool key --window "$id" Return 2>/dev/null
    done
    sleep 1
done
wait_end $pid 60
if [ "$status" = 1 ]; then pass "its OK ends the demo with status 1"
else fail "after its OK: status $status"; kill $pid 2>/dev/null; fi

case_folder missing_picture
rm "$folder/data/logo.jpg"
run_case missing_picture $LIMIT
goes_on "a missing picture"
if lines "$err" | grep -qxF 'Can'"'"'t open data\logo.jpg'; then
    pass "a missing picture: its path as Windows writes it, data\\logo.jpg"
else
    fail "a missing picture: standard error: $(cat "$err")"
fi

case_folder no_music
rm "$folder/data/wobunmix.ogg"
run_case no_music $LIMIT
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
run_case short_music $LIMIT
wait_end $pid 300
if [ "$status" = 0 ]; then pass "a 3 s music: its end ends the demo with status 0"
else fail "a 3 s music: status $status: $(tail -n 3 "$err")"; fi
unset SDL_AUDIODRIVER
run_case short_music $LIMIT
wait_end $pid 300
said=$(lines "$out")
if [ "$status" = 0 ] && [ "$said" = "No sound device: the music plays silently" ]; then
    pass "no sound device: '$said', and the music's end ends the demo with status 0"
else
    fail "no sound device: status $status, standard output: $said"
fi

# The same music through Windows' own audio (WASAPI, which Wine plays through its PulseAudio
# driver) to a real PulseAudio server of this case's own, with a null sink: the server gets
# the demo's stream, the music's end ends the demo with status 0, and the position the demo
# read (its TIVA_CLOCK_LOG) never went back and came to the music's end.
mkdir "$work/pulse"
started=0
start_null_sink_server "$work/pulse" && started=1
if [ "$started" = 1 ]; then
    clock_log="$folder/clock.log"
    PULSE_SERVER=unix:$work/pulse/native TIVA_CLOCK_LOG="Z:$(echo "$clock_log" | tr / '\\')" \
        run_case short_music $LIMIT
    wait_end $pid 300
    said=$(lines "$out")
    if [ "$status" = 0 ] && [ -z "$said" ]; then
        pass "through WASAPI to PulseAudio: the music's end ends the demo with status 0"
    else
        fail "through WASAPI to PulseAudio: status $status, standard output: $said"
    fi
    # Wine names the stream "audio stream #N" and the program by its window's title
    if grep -q 'sink-input\.c: *application\.name = "TIVA"' "$work/pulse/log"; then
        pass "through WASAPI to PulseAudio: the server played the demo's stream"
    else
        fail "through WASAPI to PulseAudio: no stream of the demo's in the server's log"
    fi
    # a line a reading: wall-clock ns, the sound heard (ms), the frames' look-ahead (ms),
    # the position returned (ms)
    verdict=$(awk '{ ms = $4 + 0; if (NR > 1 && ms < last) back++; last = ms }
        END { printf "%d readings, %d backwards, the last at %.0f ms", NR, back, last }' \
        "$clock_log" 2>/dev/null)
    echo "through WASAPI to PulseAudio: $verdict"
    case $verdict in
    *" 0 backwards, the last at "*)
        last=${verdict##* at }
        last=${last% ms}
        # the last frame drawn may read its clock a frame before the end (a frame of a
        # quarter of a second on a loaded machine); past the end come only the silent tail
        # and the endpoint's buffer
        if [ "$last" -ge 2000 ] && [ "$last" -le 3500 ]; then
            pass "through WASAPI to PulseAudio: the position never went back and went on through the music"
        else
            fail "through WASAPI to PulseAudio: the position ended at $last ms of a 3000 ms music"
        fi
        ;;
    *) fail "through WASAPI to PulseAudio: $verdict" ;;
    esac
else
    fail "the PulseAudio server did not start"
fi
kill $server 2>/dev/null
wait $server 2>/dev/null
server=""

# --- At a screen scale other than 100% (Wine's LogPixels, in this run's own prefix): the
# window opens at that scale, its frame stretched over the whole of it. The screen is large
# enough for each window with its frame; a smaller one would get a window that fits it.
new_screen 1600x1200
for dpi in 144 192; do
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    w=$((640 * dpi / 96))
    h=$((480 * dpi / 96))
    out="$work/scale_$dpi.out"
    wine_demo "$app" $LIMIT "$out" --window
    if found=$(demo_window 180); then
        set -- $found
        if [ "$1 $5 $6" = "TIVA $w $h" ]; then pass "at $((dpi * 100 / 96))%: window TIVA ${w}x$h"
        else fail "at $((dpi * 100 / 96))%: window $found, not ${w}x$h"; fi
        window=$2
        crop="${w}x$h+$3+$4"
        sleep 12
        lit_all_over "at $((dpi * 100 / 96))%" "$work/scale_$dpi.png" $3 $4 $w $h "the window"
        escape_ends "$window" "at $((dpi * 100 / 96))%"
    else
        fail "at $((dpi * 100 / 96))%: no window within 180 s: $(tail -n 3 "$out")"
        kill $pid 2>/dev/null
    fi
done

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
