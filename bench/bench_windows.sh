#!/bin/sh
# The Windows build's frame rate under Wine against the desktop build's, on one private Xvfb
# and the same Mesa llvmpipe, in one run: bench_frames (desktop) and bench_frames.exe (under
# Wine) draw the demo's whole frame held at each of a few music times, one program right
# after the other, in turns (which goes first alternates), ROUNDS times, so that both meet
# the same speed of a machine whose other work comes and goes. Prints both frame rates and
# the ratio Wine/desktop of every pair, then the median ratio and the ratio of the summed
# frame times.
# usage: bench/bench_windows.sh [DESKTOP_BUILD [WINDOWS_BUILD]]   (default build build-mingw)
# DESKTOP_BUILD needs bench_frames and data/ (cmake --build build --target bench_frames),
# WINDOWS_BUILD bench_frames.exe (./win.sh build).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
desktop=$ROOT/${1:-build}
windows=$ROOT/${2:-build-mingw}
SECONDS_EACH=2
MOMENTS="12500 30000 47500 66000 88000" # ms: the intro, three scenes, the end scene
ROUNDS=4

[ -x "$desktop/bench_frames" ] || { echo "no $desktop/bench_frames (cmake --build build --target bench_frames)"; exit 1; }
[ -f "$windows/bench_frames.exe" ] || { echo "no $windows/bench_frames.exe (./win.sh build)"; exit 1; }
[ -d "$desktop/data" ] || { echo "no $desktop/data"; exit 1; }

. ./scripts/xvfb.sh
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
start_xvfb 1024x768x24
wineboot -i >/dev/null 2>&1
wineserver -w
echo "Xvfb $DISPLAY, $(nproc) cores; $SECONDS_EACH s at each moment, $ROUNDS rounds in turns"

# one "MS FPS" line per moment into $work/<side>
side()
{
    if [ "$1" = desktop ]; then
        "$desktop/bench_frames" $SECONDS_EACH $MOMENTS
    else
        wine "$windows/bench_frames.exe" $SECONDS_EACH $MOMENTS 2>/dev/null | tr -d '\r'
    fi >"$work/$1"
}
cd "$desktop"
: >"$work/table"
for round in $(seq $ROUNDS); do
    if [ $((round % 2)) -eq 1 ]; then side desktop; side windows
    else side windows; side desktop; fi
    join "$work/desktop" "$work/windows" |
        awk -v r="$round" '{ printf "%-8s %-6s %12.1f %12.1f %8.3f\n", $1, r, $2, $3, $3 / $2 }' \
        >>"$work/table"
done

printf '%-8s %-6s %12s %12s %8s\n' "ms" round "desktop fps" "Wine fps" ratio
sort -n -k1,1 -k2,2 "$work/table"
median=$(awk '{ print $5 }' "$work/table" | sort -n |
    awk '{ r[NR] = $1 } END { print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
# the summed frame times: each moment weighs by its own cost
awk -v median="$median" '{ d += 1 / $3; w += 1 / $4; n++ } END {
    printf "over %d pairs: median ratio %.3f; summed frame times: desktop %.1f fps, Wine %.1f fps, ratio %.3f (goal 0.9)\n",
        n, median, n / d, n / w, d / w }' "$work/table"
