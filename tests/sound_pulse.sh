#!/bin/sh
# sound_pulse.sh TEST_SOUND_PULSE TIVA MAKE_OGG DATA_DIR [RUNS]
# The sound server's output, against a real PulseAudio: a private server with one null sink
# (its sound goes nowhere, its clock runs as a device's), on a socket of its own. Runs the
# clock's tests in TEST_SOUND_PULSE, then the real demo on a 1 s music, RUNS times (default
# 5): each run ends with status 0 at the end of the music, having played through the server.
set -u
test_program=$1
tiva=$2
make_ogg=$3
data=$4
runs=${5:-5}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/e2e.sh"
make_work_dir pulse
command -v pulseaudio >/dev/null || { echo "FAIL: pulseaudio not found (apt-get install pulseaudio)"; exit 1; }

# The server, in a session of its own, with its own home: it touches no one else's.
mkdir "$work/server"
server=""
trap '[ -z "$server" ] || kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
started=0
start_null_sink_server "$work/server" && started=1
[ "$started" = 1 ] || { echo "FAIL: the PulseAudio server did not start"; exit 1; }
PULSE_SERVER=unix:$work/server/native
SINK=nul
export PULSE_SERVER SINK
unset SDL_AUDIODRIVER PULSE_LATENCY_MSEC

(cd "$(dirname "$test_program")" && "$test_program") || fail "the clock's tests"

short_music_data "$data" "$make_ogg" 1.0 || exit 1
clean=0
i=1
while [ "$i" -le "$runs" ]; do
    before=$(grep -c 'Created input .*"TIVA"' "$work/server/log")
    start_demo "$tiva" "$work" 60 "$work/out.txt" "$work/err.txt" --window
    wait_end "$pid" 60
    after=$(grep -c 'Created input .*"TIVA"' "$work/server/log")
    if [ "$status" != 0 ]; then
        echo "run $i: exit status $status"
        cat "$work/err.txt"
    elif [ -s "$work/out.txt" ]; then
        echo "run $i: unexpected output:"
        cat "$work/out.txt"
    elif [ "$after" -le "$before" ]; then
        echo "run $i: the demo played no stream on the server"
    else
        clean=$((clean + 1))
    fi
    i=$((i + 1))
done
if [ "$clean" -eq "$runs" ]; then
    pass "$runs of $runs runs through the server ended with status 0 at the end of the music"
else
    fail "$clean of $runs runs through the server ended with status 0"
fi
[ "$failures" -eq 0 ]
