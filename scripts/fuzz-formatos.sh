#!/usr/bin/env bash
# Fuzzes the SoundFont and SFZ readers with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer for the given seconds each (default 60).
# A crash, a leak or a hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos="${1:-60}"
build=build-fuzz
CC=clang CXX=clang++ cmake -S formatos/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
corpus="$build/corpus"
mkdir -p "$corpus/soundfont" "$corpus/sfz"
"$build/semente_sf2" "$corpus/soundfont/semente.sf2"
cat >"$corpus/sfz/semente.sfz" <<'SFZ'
// seed
<control> default_path=samples/ set_cc1=64 note_offset=1
#define $KEY c4
#include "b.sfz"
<global> global_label="x" ampeg_release=0.5 volume_oncc11=-6
<master> sw_default=c1 <group> lovel=1 hivel=64 locc1=10 hicc64=63 group_label=g
<region> sample=a b.wav key=$KEY amp_velcurve_64=0.5 tune_oncc1=10 xfin_locc2=0 xfin_hicc2=64
<region> sample="c.wav" lokey=d#2 hikey=60 sw_last=c1 on_locc20=64 lfo01_freq=3 lfo01_pitch=20
SFZ
for alvo in soundfont sfz; do
  echo "fuzzing the $alvo reader for ${segundos}s"
  ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_$alvo" -max_total_time="$segundos" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/" "$corpus/$alvo" 2>"$build/fuzz_$alvo.log" ||
    { tail -60 "$build/fuzz_$alvo.log"; exit 1; }
done
