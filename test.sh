#!/bin/sh
# Sets up the machine, builds the demo, its data and its tests, and runs every test on
# private Xvfb displays: of the Release build, again under AddressSanitizer and
# UndefinedBehaviorSanitizer, of the GL layer's build, the browser build's page, and the
# Windows build under Wine.
# Exits non-zero on any failure; prints each stage's and each lane's time at the end.
set -eu
cd "$(dirname "$0")"
ROOT=$(pwd)

# Each stage's wall time, printed at the end: "name seconds" lines.
stage_times=""
stage_start=$(date +%s)
end_stage()
{
    now=$(date +%s)
    stage_times="$stage_times$(printf '%-28s %4d s' "$1" $((now - stage_start)))
"
    stage_start=$now
}
run_start=$stage_start

./scripts/setup.sh test
end_stage "packages"

jobs=$(nproc 2>/dev/null || echo 2)
# configure <build folder> <option...>: a new build folder gets Ninja, with which the three
# desktop builds took 246 s here against 293 s with make; one made earlier keeps the generator
# it has.
configure()
{
    dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        set -- -G Ninja "$@"
    fi
    cmake -S . -B "$dir" "$@"
}
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
end_stage "Release build"
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVA_SANITIZE=ON -DTIVA_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$jobs"
end_stage "sanitizer build"
# The GL 1.1 layer on OpenGL ES 2.0: only what its tests run (its own logic, and tiva-capture
# for stills compared with the Release build's, whose data/ it reads).
configure build-gl11 -DCMAKE_BUILD_TYPE=Release -DTIVA_GL_LAYER=ON -DTIVA_REFERENCE_BUILD="$ROOT/build"
cmake --build build-gl11 -j"$jobs" --target test_gl11 test_gl11_equivalence
end_stage "GL layer build"
# The browser build. TIVA_SKIP_WEB=1 leaves it and its page out.
failed=0
web_built=0
if [ "${TIVA_SKIP_WEB:-0}" != 1 ]; then
    if ./web.sh build build-web; then
        web_built=1
    else
        echo "The browser build failed."
        failed=1
    fi
    end_stage "browser build"
fi
# The Windows build (its libraries from Debian's sources, cached outside the tree; the first
# build of them takes minutes) and tiva-capture.exe for its tests. TIVA_SKIP_WIN=1 leaves it
# and its lane out.
win_built=0
if [ "${TIVA_SKIP_WIN:-0}" != 1 ]; then
    if ./win.sh build build-win; then
        win_built=1
    else
        echo "The Windows build failed."
        failed=1
    fi
    end_stage "Windows build"
fi

. ./scripts/xvfb.sh

# Tests play through SDL's dummy driver: a real-time clock with no sound card.
export SDL_AUDIODRIVER=dummy

# Once everything is built, the tests run in lanes side by side: for each desktop build, the
# tests that draw (they keep the cores busy) and the tests labelled real_time (they mostly
# wait on music or windows, and their demo is paced, see tests/support/e2e.sh); and the GL
# layer's tests. Each lane has an Xvfb of its own, so that no lane can answer, cover or resize
# another's windows. The real-time lanes measure their clocks against the wall clock: the
# drawing lanes run at a lower priority than theirs.
# All a lane prints goes to its log, printed when every lane is done; its wall time and the
# processor time of all it ran go to <log>.seconds.
logs=$(mktemp -d)
lane_pids=""
# lane <log> <niceness> <command...>; its Xvfb's screen is $lane_screen.
lane_screen=640x480x24
lane()
{
    log=$1
    niceness=$2
    shift 2
    (
        trap stop_xvfb EXIT
        start_xvfb "$lane_screen" || exit 1
        echo "Testing on Xvfb display $DISPLAY"
        lane_start=$(date +%s)
        status=0
        nice -n "$niceness" "$@" || status=1
        # the second line of times: user and system time of this shell's children (not in a
        # command substitution, whose own shell has none)
        times >"$log.times"
        cpu=$(sed -n 2p "$log.times" |
            awk '{ split($1, u, "m"); split($2, s, "m"); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
        echo "$(($(date +%s) - lane_start)) s, processor $cpu s" >"$log.seconds"
        exit $status
    ) >"$log" 2>&1 &
    lane_pids="$lane_pids $!"
}

# A lane runs its tests one after the other, on one core: the longest test of the tests that
# draw, test_capture, has a lane of its own in each build, so that both cores stay busy to
# the end. The Release build's real-time tests take 270 s of waiting one after the other,
# longer than the lanes that draw: they are split in two lanes, the one full play of the
# soundtrack (102 s) and the failing music files in the one, the rest in the other.
ctest_release="ctest --test-dir build --output-on-failure --timeout 900"
lane "$logs/1-release-drawing" 5 $ctest_release -LE real_time -E '^test_capture$'
lane "$logs/2-release-capture" 5 $ctest_release -R '^test_capture$'
release_long="^(demo_end_to_end|sound_failures|test_sound)$"
lane "$logs/3-release-real-time" 0 $ctest_release -L real_time -R "$release_long"
lane "$logs/4-release-real-time" 0 $ctest_release -L real_time -E "$release_long"

# Leaks inside the X, GL, audio and codec system libraries are theirs, not ours.
# intercept_tls_get_addr=0: this compiler's sanitizer runtime can take an ordinary dynamic TLS
# block (the GL driver's) for an old glibc header and read a bogus range from it; the leak
# checker's tracer then dies with "Tracer caught signal 11" at exit, about one run in two once
# the demo has played a few seconds. Without the interceptor, dynamic TLS is simply not scanned.
# Tests labelled not_sanitized check nothing the sanitizers could add to (the packaging, the
# one real-time play of the whole soundtrack, the generated music's figures): they run in the
# Release lanes only.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest_sanitized="ctest --test-dir build-asan --output-on-failure --timeout 1800"
lane "$logs/5-sanitized-drawing" 5 $ctest_sanitized -LE "not_sanitized|real_time" -E '^test_capture$'
lane "$logs/6-sanitized-capture" 5 $ctest_sanitized -R '^test_capture$'
lane "$logs/7-sanitized-real-time" 0 $ctest_sanitized -L real_time -LE not_sanitized
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

lane "$logs/8-gl-layer" 5 ctest --test-dir build-gl11 --output-on-failure --timeout 900 -R '^test_gl11'

# tiva.exe and tiva-capture.exe under Wine, against the Release build's stills.
if [ $win_built -eq 1 ]; then
    lane "$logs/10-windows" 0 sh tests/win_end_to_end.sh build-win build-mingw/tiva-capture.exe \
        build/tiva-capture build/test_sound_make_ogg "$ROOT"
fi

for pid in $lane_pids; do
    wait "$pid" || failed=1
done
end_stage "tests, in lanes"

# The page in the three browser engines against the desktop build's stills
# (web/test_page.py), once every other lane is done: the overlay flash and two scenes draw
# from a sequence that moves once a frame, so the picture at a given moment depends on the
# frame rate the page reaches, which the other lanes would lower. Firefox and WebKitGTK draw
# on the lane's Xvfb, in windows of 800x640: its screen is larger than the others'.
if [ $web_built -eq 1 ]; then
    lane_pids=""
    lane_screen=1024x768x24
    # two lanes side by side, of about the same length: Chromium (its WebGL on SwiftShader
    # is the slowest) with the checks made once (loading, bad input, a lost sound), and
    # WebKitGTK, Firefox and the run with no sound server
    page_test="/usr/bin/python3 web/test_page.py build-web build/tiva-capture build/test_sound_make_ogg"
    lane "$logs/9a-browser-chromium" 0 $page_test chromium --once chromium
    lane "$logs/9b-browser-webkit-firefox" 0 $page_test webkit firefox silent --once none
    for pid in $lane_pids; do
        wait "$pid" || failed=1
    done
    end_stage "browser page"
fi

lane_times=""
for log in "$logs"/*; do
    case $log in *.seconds | *.times) continue ;; esac
    echo
    echo "=== ${log##*/}"
    cat "$log"
    lane_times="$lane_times$(printf '  lane %-21s %s' "${log##*/}" "$(cat "$log.seconds" 2>/dev/null)")
"
done
rm -rf "$logs"
stage_times="$stage_times$lane_times"

echo
echo "Stage times:"
printf '%s' "$stage_times"
printf '%-28s %4d s\n' "whole run" $(($(date +%s) - run_start))

if [ $failed -ne 0 ]; then
    echo "Some tests failed."
    exit 1
fi
echo "All tests passed."
