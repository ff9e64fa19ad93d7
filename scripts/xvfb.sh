# Sourced by test.sh: starts a private Xvfb on a free display and exports DISPLAY.
# start_xvfb <WxHxD>; stop_xvfb. Xvfb picks the free display number itself (-displayfd).

XVFB_PID=""

start_xvfb()
{
    # XVFB_DISPLAYS="60 61 ...": the first of these numbers free, for one who shares the
    # machine's display numbers by ranges
    for n in ${XVFB_DISPLAYS:-}; do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${1:-640x480x24}" -noreset -nolisten tcp 2>/dev/null &
        XVFB_PID=$!
        for _ in $(seq 50); do
            # ours only if it still runs: one that lost the number to another dies
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if xdpyinfo -display ":$n" >/dev/null 2>&1 && kill -0 "$XVFB_PID" 2>/dev/null; then
                DISPLAY=":$n"
                export DISPLAY
                return 0
            fi
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
    done
    [ -z "${XVFB_DISPLAYS:-}" ] || { echo "Xvfb: none of displays $XVFB_DISPLAYS free" >&2; return 1; }
    xvfb_fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1:-640x480x24}" -noreset -nolisten tcp 3>"$xvfb_fd_file" 2>/dev/null &
    XVFB_PID=$!
    tries=0
    while [ ! -s "$xvfb_fd_file" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            rm -f "$xvfb_fd_file"
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$xvfb_fd_file")"
    export DISPLAY
    rm -f "$xvfb_fd_file"
}

stop_xvfb()
{
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}
