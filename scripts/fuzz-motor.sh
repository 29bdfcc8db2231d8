#!/usr/bin/env bash
# Fuzzes the engine's interface with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for the given seconds (default 60). A crash, a
# sample that is not finite or beyond the output ceiling, a handle that
# cannot be freed, a leak or a hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos="${1:-60}"
build=build-fuzz-motor
CC=clang CXX=clang++ cmake -S engine/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
mkdir -p "$build/corpus"
"$build/semente_motor" "$build/corpus"
echo "fuzzing the engine's interface for ${segundos}s"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_motor" -max_total_time="$segundos" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" "$build/corpus" 2>"$build/fuzz_motor.log" ||
  { tail -60 "$build/fuzz_motor.log"; exit 1; }
grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz_motor.log" || true
