#!/bin/sh
# Frame time of every bench_scenes case through the GL 1.1 layer on OpenGL ES 2.0 next to
# the system's GL 1.1, measured in the same run: the two builds' bench_scenes run in turn,
# ROUNDS times each, and each case keeps its best (least) time per build, so that other
# work on the machine weighs on neither side more than the other.
#   bench/bench_gl_layer.sh [BUILD [LAYER_BUILD [ROUNDS [SECONDS]]]]
# Run under the X server to be measured (DISPLAY), from anywhere; data/ is BUILD's.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
layer=$(cd "${2:-$root/build-gl11}" && pwd)
rounds=${3:-5}
seconds=${4:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
# the machine's load beside the figures: other work weighs on both sides, but not evenly
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
i=0
while [ "$i" -lt "$rounds" ]; do
    "$build/bench_scenes" "$seconds" | grep -E '^\| (fill|scene)' >> "$out/gl11_reference.txt"
    "$layer/bench_scenes" "$seconds" | grep -E '^\| (fill|scene)' >> "$out/gl11_layer.txt"
    i=$((i + 1))
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# rows: | name | frames/s | ms/frame | ... ; the best ms/frame of each name per build
awk -F'|' -v rounds="$rounds" -v load="$load_before, then $load_after" '
    function trim(s) { gsub(/^ +| +$/, "", s); return s }
    FNR == 1 { side = (FILENAME ~ /layer/) ? "layer" : "reference" }
    {
        name = trim($2); ms = trim($4) + 0
        if (!(name in order)) { order[name] = ++count; names[count] = name }
        key = side SUBSEP name
        if (!(key in best) || ms < best[key]) best[key] = ms
    }
    END {
        printf("best of %d rounds, ms per frame; load average (1, 5, 15 min) %s\n\n", rounds, load)
        printf("| frame | system GL 1.1 | GL 1.1 layer on ES 2.0 | layer / system |\n|---|---|---|---|\n")
        for (i = 1; i <= count; i++) {
            n = names[i]; r = best["reference", n]; l = best["layer", n]
            printf("| %s | %.2f | %.2f | %.2f |\n", n, r, l, l / r)
        }
    }' "$out/gl11_reference.txt" "$out/gl11_layer.txt"
