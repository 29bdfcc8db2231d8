#!/bin/bash
# The peak memory of each case of orcamento_bench in a process of its own
# (the resident peak is the process's), with the machine's load beside it.
#   bench/orcamento_bench.sh [build folder, default build-rel]
set -euo pipefail
pasta_build=${1:-build-rel}
programa="$pasta_build/bin/orcamento_bench"
[ -x "$programa" ] || { echo "build it first: cmake --build $pasta_build --target orcamento_bench" >&2; exit 1; }
for caso in BM_ZipDeTresFlacs BM_Wav1GB; do
  echo "uptime: $(uptime)"
  "$programa" --benchmark_filter="^$caso/" 2>/dev/null | grep -E "^BM_"
done
