#!/bin/bash
# Start-up of the app on this machine, on the offscreen platform unless a
# display is asked for: the median of 10 starts from the window's first frame
# and to a playable piano (slot 0 loaded), each timed from the moment this
# script starts the process; then the resident memory at rest with no
# instrument in any slot, the median of 5 starts. Goals: window <= 400 ms,
# piano <= 1000 ms, memory <= 60 MB.
#   bench/inicio_bench.sh [build folder, default build-rel]
set -euo pipefail
pasta_build=${1:-build-rel}
programa="$pasta_build/bin/inicio_bench"
[ -x "$programa" ] || { echo "build it first: cmake --build $pasta_build --target inicio_bench" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
casa=$(mktemp -d /tmp/orvalis_inicio_XXXXXX)
trap 'rm -rf "$casa"' EXIT

# A home of its own, in the state a returning user's has.
usar_casa() {
  export HOME="$casa/$1" XDG_CONFIG_HOME="$casa/$1/config" XDG_DATA_HOME="$casa/$1/data" XDG_CACHE_HOME="$casa/$1/cache"
  mkdir -p "$HOME"
}
rodar() { ORVALIS_T0_NS=$(date +%s%N) "$programa" "$1" 2>/dev/null | grep -E "$2"; }
mediana() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

usar_casa piano
rodar tempo janela_ms >/dev/null  # the first start makes the library's folder
janelas=() pianos=()
for _ in $(seq 10); do
  linha=$(rodar tempo janela_ms)
  janelas+=("$(sed -E 's/.*janela_ms=([0-9.]+).*/\1/' <<<"$linha")")
  pianos+=("$(sed -E 's/.*piano_ms=([0-9.]+).*/\1/' <<<"$linha")")
done

usar_casa vazia
rodar esvaziar . >/dev/null || true
memorias=()
for _ in $(seq 5); do
  memorias+=("$(rodar memoria memoria_mb | sed -E 's/memoria_mb=//')")
done

echo "inicio janela_ms=$(printf '%s\n' "${janelas[@]}" | mediana) piano_ms=$(printf '%s\n' "${pianos[@]}" | mediana)" \
  "memoria_mb=$(printf '%s\n' "${memorias[@]}" | mediana) load=$(cut -d' ' -f1 /proc/loadavg)"
