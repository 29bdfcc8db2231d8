#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests
# need. Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  librtaudio-dev libsndfile1-dev libvorbis-dev libogg-dev libdbus-1-dev
  qt6-base-dev qt6-connectivity-dev qt6-translations-l10n
  nlohmann-json3-dev libpugixml-dev libzip-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  pulseaudio sox libsox-fmt-all dbus
  fonts-inter fonts-jetbrains-mono
  fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont-small libfluidsynth-dev
  clang libclang-rt-14-dev clang-format
  locales
  # the icon's bitmaps, drawn while building; the test of the menu entry
  librsvg2-bin desktop-file-utils
)

# One query for the whole list: scripts/run.sh starts with this on every run.
declare -A installed
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The core tests read and write numbers under a Portuguese locale.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  $sudo sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi
