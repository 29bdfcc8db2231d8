#!/usr/bin/env bash
# Builds Orvalis (only the program and what it loads at run time) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Configured once: from then on the build re-runs CMake itself when a
# CMakeLists.txt changes, and a build with nothing to do takes a moment.
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_BENCH=OFF \
  -DORVALIS_RETRATO=OFF -DORVALIS_AUTOTESTE=OFF >/dev/null
cmake --build build --target programa
exec build/bin/Orvalis "$@"
