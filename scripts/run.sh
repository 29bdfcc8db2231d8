#!/usr/bin/env bash
# Builds Orvalis and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_BENCH=OFF >/dev/null
cmake --build build
exec build/bin/Orvalis "$@"
