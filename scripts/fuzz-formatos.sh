#!/usr/bin/env bash
# Fuzzes the SoundFont, SFZ, NCW and DecentSampler readers and the mapping by
# file names with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for the given seconds each (default 60).
# A crash, a leak or a hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos="${1:-60}"
build=build-fuzz
CC=clang CXX=clang++ cmake -S formatos/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
corpus="$build/corpus"
mkdir -p "$corpus/soundfont" "$corpus/sfz" "$corpus/ncw" "$corpus/dspreset" "$corpus/automap"
"$build/semente_sf2" "$corpus/soundfont/semente.sf2"
"$build/semente_ncw" "$corpus/ncw"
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
cat >"$corpus/dspreset/semente.dspreset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<DecentSampler title="Seed">
  <ui><keyboard/></ui>
  <groups volume="-6dB" attack="0.01" release="0.5" seqMode="round_robin">
    <group name="A" volume="0.5" tuning="-0.5" loopEnabled="true">
      <sample path="s/C4.wav" rootNote="C4" loNote="48" hiNote="65" loVel="0" hiVel="63" seqPosition="1"/>
      <sample path="s/C4b.wav" rootNote="60" loopStart="10" loopEnd="900" seqPosition="2" pan="-20"/>
    </group>
    <group trigger="release" seqMode="always"><sample path="../rel.wav" rootNote="c#4" start="5" end="100"/></group>
  </groups>
</DecentSampler>
XML
printf 'Piano_C4_v2_rr3.wav\nStr_A#3_pp.flac\nStr_Bb3_ff.flac\nKick 036.wav\nHarp_E2_E3.wav\nPiano-rel-C4.wav\nPrelude C4.wav\nhit.wav\t-13\nSub_C-2_vel100.wav\n' \
  >"$corpus/automap/semente.txt"
for alvo in soundfont sfz ncw dspreset automap; do
  echo "fuzzing the $alvo reader for ${segundos}s"
  ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_$alvo" -max_total_time="$segundos" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/" "$corpus/$alvo" 2>"$build/fuzz_$alvo.log" ||
    { tail -60 "$build/fuzz_$alvo.log"; exit 1; }
done
