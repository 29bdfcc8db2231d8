#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer for the given seconds each (default 60):
# the format readers (SoundFont, SFZ, NCW, DecentSampler, the mapping by file
# names, the audio metadata and AIFF readers), the engine (its interface and
# its decoder of encoded audio files) and the core's readers (archives,
# stored programs and settings, the library's records, the code host's
# listings, the region lookup's answer). The targets run side by side, one
# per core. A crash, a leak, an exception other than the format error, an
# input over its time limit or a process over its memory limit fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos="${1:-60}"

construir() {
  CC=clang CXX=clang++ cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$2"
}
# The core's build holds the format readers' targets in its folder "formatos".
construir nucleo/fuzz build-fuzz-nucleo
construir engine/fuzz build-fuzz-motor
formatos=build-fuzz-nucleo/formatos

corpus=build-fuzz-nucleo/corpus
mkdir -p "$corpus"/{soundfont,sfz,ncw,dspreset,automap,audio_info,motor,decode}
"$formatos/semente_sf2_sfz" "$corpus/soundfont" "$corpus/sfz"
"$formatos/semente_ncw" "$corpus/ncw"
"$formatos/semente_audio" "$corpus/audio_info"
build-fuzz-motor/semente_motor "$corpus/motor"
build-fuzz-motor/semente_decode "$corpus/decode"
build-fuzz-nucleo/semente_nucleo "$corpus"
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

# The build holding each target and its limits. The SoundFont and SFZ readers
# take inputs up to 1 MiB, enough for the shapes that once asked for
# gigabytes or minutes; the decoder's inputs stay small enough that the most
# a file may decode to ends within the time limit.
fuzz() {
  local alvo=$1 build=$formatos limites=(-timeout=20 -rss_limit_mb=2048)
  case "$alvo" in
  soundfont | sfz) limites=(-max_len=1048576 -timeout=10 -rss_limit_mb=2048) ;;
  motor) build=build-fuzz-motor limites=(-max_len=16384 -timeout=10 -rss_limit_mb=2048) ;;
  decode) build=build-fuzz-motor limites=(-max_len=8192 -timeout=10 -rss_limit_mb=1024) ;;
  zip | salvo | biblioteca | listagem | regiao) build=build-fuzz-nucleo limites=(-timeout=10 -rss_limit_mb=1024) ;;
  esac
  echo "fuzzing $alvo for ${segundos}s"
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/scripts/fuzz-leaks.supp" "$build/fuzz_$alvo" -max_total_time="$segundos" "${limites[@]}" -print_final_stats=0 \
    -artifact_prefix="$build/$alvo-" "$corpus/$alvo" 2>"$build/fuzz_$alvo.log" ||
    { tail -60 "$build/fuzz_$alvo.log"; touch build-fuzz-nucleo/falhou; }
}
rm -f build-fuzz-nucleo/falhou
for alvo in soundfont sfz ncw dspreset automap audio_info motor decode zip salvo biblioteca listagem regiao; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz "$alvo" &
done
wait
[ ! -e build-fuzz-nucleo/falhou ]
