#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/ and runs them at once, each over its corpus in tests/fuzz/corpus for a bounded
# time: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 seconds, every target)
# A finding is written to build-fuzz/runs/TARGET/ (crash-*, leak-*, timeout-*, oom-*) and
# fails the run; new inputs that reach new code are kept in build-fuzz/runs/TARGET/new/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(chartfile reporttemplate layoutfile inifile updatearchive
                                      accessfile)
source scripts/sanitizer-env.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCLINIC_SANITIZE=ON -DCLINIC_LIBFUZZER=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

pids=()
for t in "${targets[@]}"; do
    run="build-fuzz/runs/$t"
    rm -rf "$run"
    mkdir -p "$run/new"
    # An input may take 20 s or 1 GB at most: beyond that it is a hang or a hostile allocation.
    "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$run/" \
        "$run/new" "tests/fuzz/corpus/$t" >"$run/log" 2>&1 &
    pids+=($!)
done

passed=0
failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    run="build-fuzz/runs/$t"
    if wait "${pids[$i]}"; then
        passed=$((passed + 1))
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log")
        echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s (${rate:-?}/s), no finding"
    else
        failed=$((failed + 1))
        echo "fuzz_$t FAILED; its log is $run/log, the input that failed is in $run/:"
        grep -v '^#\|^INFO:\|^MERGE\|^\s*NEW_FUNC' "$run/log" | tail -n 40
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
