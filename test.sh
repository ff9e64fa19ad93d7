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

failed=0
ctest --test-dir build --output-on-failure --timeout 900 || failed=1
end_stage "Release tests"
ctest --test-dir build-gl11 --output-on-failure --timeout 900 -R '^test_gl11' || failed=1
end_stage "GL layer tests"

# Leaks inside the X, GL, audio and codec system libraries are theirs, not ours.
# intercept_tls_get_addr=0: this compiler's sanitizer runtime can take an ordinary dynamic TLS
# block (the GL driver's) for an old glibc header and read a bogus range from it; the leak
# checker's tracer then dies with "Tracer caught signal 11" at exit, about one run in two once
# the demo has played a few seconds. Without the interceptor, dynamic TLS is simply not scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tests labelled not_sanitized check nothing the sanitizers could add to (the packaging, the
# one real-time play of the whole soundtrack): they run in the Release pass only.
ctest --test-dir build-asan --output-on-failure --timeout 1800 -LE not_sanitized || failed=1
end_stage "sanitizer tests"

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
