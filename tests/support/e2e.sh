# Sourced by the end-to-end scripts that drive the real demo binary: their verdicts, starting
# the demo, waiting for it to end, keys sent to its window, its window's place and size, and
# whether the question box is up. Failures are counted in failures from here on.

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# make_work_dir <name>: a fresh folder for the script's files, removed with all it holds when
# the script ends or is interrupted; sets work.
make_work_dir()
{
    work=$(mktemp -d "${TMPDIR:-/tmp}/tiva_$1_XXXXXX")
    trap 'rm -rf "$work"' EXIT
    trap 'exit 1' INT TERM
}

# short_music_data <pictures folder> <make_ogg> <seconds>: $work/data with the folder's
# pictures (a missing one only brings its stand-in) and a music of that many seconds.
short_music_data()
{
    mkdir "$work/data"
    cp "$1"/*.jpg "$work/data/" 2>/dev/null
    "$2" "$work/data/wobunmix.ogg" "$3" 2 44100
}

# start_null_sink_server <folder>: a private PulseAudio server with one null sink "nul" (its
# sound goes nowhere, its clock runs as a device's), the default, on the socket
# <folder>/native, logging verbosely to <folder>/log; its home is the folder, so it touches no
# one else's. Sets server to its pid; false if the socket did not appear in 20 s.
start_null_sink_server()
{
    cat >"$1/default.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$1/native
load-module module-null-sink sink_name=nul
set-default-sink nul
EOF
    HOME=$1 XDG_RUNTIME_DIR=$1 XDG_CONFIG_HOME=$1 \
        setsid pulseaudio --system=false -n -F "$1/default.pa" --exit-idle-time=-1 \
        --daemonize=no --disallow-exit -v --log-target="file:$1/log" &
    server=$!
    for _ in $(seq 200); do
        [ -S "$1/native" ] && return 0
        sleep 0.1
    done
    return 1
}

# start_demo <program> <folder> <seconds> <stdout file> <stderr file> [argument...]
# Starts the program in the background from folder, ended by timeout after that many seconds
# (status 124), its streams in the two files (one file when both name the same); sets pid.
# With TIVA_SWAP_PACE naming the pacing library, the program (not timeout) preloads it: it
# swaps at most 10 times a second. A sanitized program then does not have its sanitizer's
# runtime first among the libraries it loads, which is harmless here and only checked.
start_demo()
{
    program=$1
    folder=$2
    limit=$3
    out=$4
    err=$5
    shift 5
    if [ -n "${TIVA_SWAP_PACE:-}" ]; then
        set -- env LD_PRELOAD="$TIVA_SWAP_PACE" \
            ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$program" "$@"
    else
        set -- "$program" "$@"
    fi
    if [ "$out" = "$err" ]; then
        (cd "$folder" && exec timeout "$limit" "$@" >"$out" 2>&1) &
    else
        (cd "$folder" && exec timeout "$limit" "$@" >"$out" 2>"$err") &
    fi
    pid=$!
}

# A child that has ended but is not yet reaped still answers kill -0: look at its state.
running() { ps -o stat= -p "$1" 2>/dev/null | grep -qv Z; }

# Waits up to $2 seconds for pid $1 to end; sets status to its exit status, or "running".
# Not in a command substitution: only this shell can collect its child's status.
wait_end()
{
    for _ in $(seq $(($2 * 10))); do
        if ! running "$1"; then
            wait "$1"
            status=$?
            return
        fi
        sleep 0.1
    done
    status=running
}

# Keys go to the focused window; with no window manager that is the one under the pointer.
press()
{
    id=$(xdotool search --name '^TIVA$' 2>/dev/null | head -n 1)
    xdotool mousemove 320 240
    [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key "$1"
}

# Waits up to $1 seconds for a window named exactly $2 to be on screen; prints its id, or
# fails.
window_named()
{
    for _ in $(seq $(($1 * 10))); do
        id=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to $1 seconds for the demo's window, named exactly TIVA; prints its id, or fails.
tiva_window()
{
    window_named "$1" TIVA
}

# Prints "x y width height" of the first window named exactly TIVA, waiting for it.
tiva_geometry()
{
    for _ in $(seq 100); do
        id=$(xdotool search --name '^TIVA$' 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            info=$(xwininfo -id "$id")
            x=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
            y=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
            w=$(echo "$info" | awk '/Width:/ {print $2}')
            h=$(echo "$info" | awk '/Height:/ {print $2}')
            if [ "$(echo "$info" | awk '/Map State/ {print $3}')" = IsViewable ]; then
                echo "$x $y $w $h"
                return 0
            fi
        fi
        sleep 0.1
    done
    return 1
}

# True while the "Fullscreen?" box is on the screen (SDL names it only by its caption).
question_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Displaymode"'; }
