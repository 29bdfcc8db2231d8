#!/usr/bin/env bash
# Fuzzes the SoundFont, SFZ, NCW and DecentSampler readers and the mapping by
# file names with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for the given seconds each (default 60).
# A crash, a leak, an exception other than the format error, a hang or a
# process over 2 GiB fails the run. The SoundFont and SFZ readers take inputs
# up to 1 MiB, enough for the shapes that once asked for gigabytes or
# minutes, and each must end within 10 s.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos="${1:-60}"
build=build-fuzz
CC=clang CXX=clang++ cmake -S formatos/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
corpus="$build/corpus"
mkdir -p "$corpus/soundfont" "$corpus/sfz" "$corpus/ncw" "$corpus/dspreset" "$corpus/automap"
"$build/semente_sf2_sfz" "$corpus/soundfont" "$corpus/sfz"
"$build/semente_ncw" "$corpus/ncw"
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
fuzz() {
  local alvo=$1 limites
  case "$alvo" in
  soundfont | sfz) limites=(-max_len=1048576 -timeout=10) ;;
  *) limites=(-timeout=20) ;;
  esac
  echo "fuzzing the $alvo reader for ${segundos}s"
  ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_$alvo" -max_total_time="$segundos" "${limites[@]}" -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/$alvo-" "$corpus/$alvo" 2>"$build/fuzz_$alvo.log" ||
    { tail -60 "$build/fuzz_$alvo.log"; touch "$build/falhou"; }
}
# The targets run side by side, one per core, so the stage takes minutes on two cores.
rm -f "$build/falhou"
for alvo in soundfont sfz ncw dspreset automap; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz "$alvo" &
done
wait
[ ! -e "$build/falhou" ]
