#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Each stage announces itself with a line starting "== ".
set -euo pipefail
cd "$(dirname "$0")/.."
etapa() { echo "== $* (at ${SECONDS} s)"; }
trap 'echo "== failed: $BASH_COMMAND"' ERR

etapa "installing what the build and tests need"
scripts/install-deps.sh
etapa "checking the format"
scripts/check-format.sh
etapa "building with AddressSanitizer and UndefinedBehaviorSanitizer"
# The benchmarks are built where they run (a Release build), not here. The
# screenshot tour and the self-test run are built: their tests run each once.
# A warning in our code fails the build.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVALIS_SANITIZE=ON -DORVALIS_BENCH=OFF \
  -DORVALIS_RETRATO=ON -DORVALIS_AUTOTESTE=ON -DORVALIS_WERROR=ON >/dev/null
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# install-deps.sh has run: a test missing what it installs fails instead of skipping.
export ORVALIS_EXIGIR_TUDO=1
etapa "running every test"
# No test may hang CI: any test without a limit of its own stops after 5 minutes.
ctest --test-dir build-test --output-on-failure --timeout 300 -j"$(nproc)"

# ThreadSanitizer: only the engine's thread stress test, in a build of its own.
etapa "engine thread stress under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVALIS_TSAN=ON -DORVALIS_BENCH=OFF \
  -DORVALIS_WERROR=ON >/dev/null
cmake --build build-tsan --target sampler_tsan_stress
TSAN_OPTIONS=halt_on_error=1 timeout 300 build-tsan/bin/sampler_tsan_stress

# Every reader of outside input and the engine's interface under libFuzzer,
# 60 s each, side by side; a crash fails the run.
etapa "fuzzing the readers and the engine"
scripts/fuzz.sh 60
etapa "all stages passed"
