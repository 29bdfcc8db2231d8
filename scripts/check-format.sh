#!/usr/bin/env bash
# Fails when a C++ file is not in the project's format (.clang-format).
# With no arguments it checks every tracked C and C++ file; otherwise the files named.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -eq 0 ]; then
  mapfile -t files < <(git -C "$root" ls-files '*.cpp' '*.h' '*.c' | sed "s|^|$root/|")
else
  files=("$@")
fi
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run -Werror --style="file:$root/.clang-format" "${files[@]}"; then
  echo "not formatted: run clang-format -i on the files above" >&2
  exit 1
fi
