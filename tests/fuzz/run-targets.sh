#!/usr/bin/env bash
# Runs every fuzz target of a KESTRINO_FUZZ build for a fixed time each, from a copy of its seed
# corpus (the committed corpus is never written to), and prints one line per target with the
# executions libFuzzer reached. Fails when any target crashes, breaks an invariant, hangs or runs
# out of memory; the failing input is kept under <build>/tests/fuzz/artifacts/.
#
# Usage: run-targets.sh BUILD_DIR SECONDS_PER_TARGET PARALLEL_JOBS
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR SECONDS_PER_TARGET PARALLEL_JOBS" >&2
    exit 2
fi
build="$1"
seconds="$2"
jobs="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$build/tests/fuzz/targets.txt"
artifacts="$build/tests/fuzz/artifacts"

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ && "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "seconds and jobs must be positive whole numbers" >&2
    exit 2
fi
if [ ! -f "$list" ]; then
    echo "$list is missing: configure $build with -DKESTRINO_FUZZ=ON first" >&2
    exit 2
fi
mapfile -t targets < <(grep -v '^$' "$list")
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $list" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrino-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# Sanitizer reports with stacks; a leak or any undefined behaviour is a failure like a crash.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
    local target="$1"
    local dir="$work/$target"
    mkdir -p "$dir/corpus"
    if [ -d "$here/corpus/$target" ]; then
        cp -- "$here/corpus/$target"/* "$dir/corpus/"
    fi
    local status=0
    # -timeout: one input that takes this long is a hang, and fails the run.
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1 || status=$?
    echo "$status" >"$dir/status"
}

for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run_one "$target" &
done
wait

failed=0
total=0
for target in "${targets[@]}"; do
    dir="$work/$target"
    status="$(cat "$dir/status" 2>/dev/null || echo missing)"
    done_line="$(grep -E '^Done [0-9]+ runs' "$dir/log" | tail -n 1 || true)"
    if [ "$status" = 0 ] && [ -n "$done_line" ]; then
        runs="$(echo "$done_line" | awk '{print $2}')"
        total=$((total + runs))
        printf 'fuzz %-32s ok     %s\n' "$target" "$done_line"
    else
        failed=$((failed + 1))
        printf 'fuzz %-32s FAILED (exit %s)\n' "$target" "$status"
        tail -n 60 "$dir/log" | sed "s/^/    $target: /"
        for input in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
            if [ -f "$input" ]; then
                cp -- "$input" "$artifacts/$target-$(basename "$input")"
                echo "    $target: input kept as $artifacts/$target-$(basename "$input")"
            fi
        done
    fi
done
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $total executions in all"
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
