#!/usr/bin/env bash
# Drop-outs beside a busy machine: the engine plays in device mode while
# 2 x cores busy loops run at normal priority for 60 s (or $1 s), and the
# engine's own probable-click count is printed before and after. Without a
# reachable PulseAudio server, one of our own with a null sink is started.
# Build first: cmake --build build-rel --target carga_vizinha_motor
# Goal: 0 clicks in 60 s when the audio thread runs real-time.
set -euo pipefail

segundos=${1:-60}
raiz=$(cd "$(dirname "$0")/.." && pwd)
motor=${CARGA_MOTOR:-$raiz/build-rel/bin/carga_vizinha_motor}
[ -x "$motor" ] || { echo "missing $motor: cmake --build build-rel --target carga_vizinha_motor" >&2; exit 1; }

pasta=$(mktemp -d /tmp/carga-vizinha-XXXXXX)
servidor=
lacos=()
limpar() {
  for p in "${lacos[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$servidor" ] && kill "$servidor" 2>/dev/null || true
  rm -rf "$pasta"
}
trap limpar EXIT

if ! pactl info >/dev/null 2>&1; then
  # A desktop's sound server runs its threads real-time (RealtimeKit); so
  # does this stand-in where the system allows.
  rt=; chrt -r 20 true 2>/dev/null && rt="chrt -r 20"
  XDG_RUNTIME_DIR=$pasta HOME=$pasta $rt pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --use-pid-file=no --load=module-null-sink \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$pasta/native" >/dev/null 2>"$pasta/pulse.log" &
  servidor=$!
  export PULSE_SERVER=unix:$pasta/native
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi

nucleos=$(nproc)
echo "carga_vizinha: $((2 * nucleos)) busy loops beside the engine for ${segundos} s (load before: $(cut -d' ' -f1-3 /proc/loadavg))"
"$motor" "$segundos" >"$pasta/motor.out" 2>"$pasta/motor.err" &
motor_pid=$!
until grep -q '^antes' "$pasta/motor.out" 2>/dev/null; do
  kill -0 "$motor_pid" 2>/dev/null || { cat "$pasta/motor.err" >&2; exit 1; }
  sleep 0.1
done
for _ in $(seq $((2 * nucleos))); do
  sh -c 'while :; do :; done' &
  lacos+=($!)
done
wait "$motor_pid"
cat "$pasta/motor.out"
