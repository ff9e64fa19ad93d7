#!/bin/sh
# Sets up the machine, builds the demo, its data and its tests, and runs every test
# against a private Xvfb: first the Release build, then again under AddressSanitizer
# and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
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
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
end_stage "Release build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVA_SANITIZE=ON
cmake --build build-asan -j"$jobs"
end_stage "sanitizer build"
# The GL 1.1 layer on OpenGL ES 2.0: only what its tests run (its own logic, and tiva-capture
# for stills compared with the Release build's, whose data/ it reads).
cmake -S . -B build-gl11 -DCMAKE_BUILD_TYPE=Release -DTIVA_GL_LAYER=ON -DTIVA_REFERENCE_BUILD="$ROOT/build"
cmake --build build-gl11 -j"$jobs" --target test_gl11 test_gl11_equivalence
end_stage "GL layer build"

. ./scripts/xvfb.sh
trap stop_xvfb EXIT INT TERM
start_xvfb 640x480x24
echo "Testing on Xvfb display $DISPLAY"

# Tests play through SDL's dummy driver: a real-time clock with no sound card.
export SDL_AUDIODRIVER=dummy

# run_pass <log> <command...>: runs the command on an Xvfb of its own, so that two passes side
# by side cannot answer, cover or resize each other's windows; all it prints goes to <log>, and
# the seconds it took to <log>.seconds.
run_pass()
{
    log=$1
    shift
    (
        trap stop_xvfb EXIT
        start_xvfb 640x480x24 || exit 1
        echo "Testing on Xvfb display $DISPLAY"
        pass_start=$(date +%s)
        status=0
        "$@" || status=1
        echo $(($(date +%s) - pass_start)) >"$log.seconds"
        exit $status
    ) >"$log" 2>&1
}

release_pass()
{
    status=0
    ctest --test-dir build --output-on-failure --timeout 900 || status=1
    ctest --test-dir build-gl11 --output-on-failure --timeout 900 -R '^test_gl11' || status=1
    return $status
}

# Leaks inside the X, GL, audio and codec system libraries are theirs, not ours.
# intercept_tls_get_addr=0: this compiler's sanitizer runtime can take an ordinary dynamic TLS
# block (the GL driver's) for an old glibc header and read a bogus range from it; the leak
# checker's tracer then dies with "Tracer caught signal 11" at exit, about one run in two once
# the demo has played a few seconds. Without the interceptor, dynamic TLS is simply not scanned.
# Tests labelled not_sanitized check nothing the sanitizers could add to (the packaging, the
# one real-time play of the whole soundtrack): they run in the Release pass only.
sanitizer_pass()
{
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0" \
    LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir build-asan --output-on-failure --timeout 1800 -LE not_sanitized
}

# The two passes side by side: many tests wait on real-time music (the end of the music
# ending the binary, the clock's pace), so the other pass draws meanwhile. Each prints when
# both are done.
failed=0
logs=$(mktemp -d)
run_pass "$logs/release" release_pass &
release_pid=$!
run_pass "$logs/sanitizer" sanitizer_pass &
sanitizer_pid=$!
wait $release_pid || failed=1
wait $sanitizer_pid || failed=1
cat "$logs/release" "$logs/sanitizer"
end_stage "tests, both passes"
stage_times="$stage_times$(printf '  %-26s %4s s' "Release and GL layer pass" "$(cat "$logs/release.seconds" 2>/dev/null)")
$(printf '  %-26s %4s s' "sanitizer pass" "$(cat "$logs/sanitizer.seconds" 2>/dev/null)")
"
rm -rf "$logs"

# The browser build, and its page in headless Chromium against the desktop build's stills
# (web/test_page.py). TIVA_SKIP_WEB=1 leaves it out.
if [ "${TIVA_SKIP_WEB:-0}" != 1 ]; then
    ./web.sh build build-web || failed=1
    cmake --build build -j"$jobs" --target tiva-capture test_sound_make_ogg
    /usr/bin/python3 web/test_page.py build-web build/tiva-capture build/test_sound_make_ogg ||
        failed=1
    end_stage "browser build and page"
fi

echo
echo "Stage times:"
printf '%s' "$stage_times"
printf '%-28s %4d s\n' "whole run" $(($(date +%s) - run_start))

if [ $failed -ne 0 ]; then
    echo "Some tests failed."
    exit 1
fi
echo "All tests passed."
