#!/usr/bin/env bash
# The format check passes a formatted file and fails one indented by two spaces.
set -euo pipefail
check="$(dirname "$0")/../check-format.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'int f(int x) {\n    x += 2;\n    return x * x;\n}\n' >"$dir/bom.cpp"
printf 'int f(int x) {\n  x += 2;\n  return x * x;\n}\n' >"$dir/mau.cpp"
"$check" "$dir/bom.cpp" || { echo "a formatted file was refused"; exit 1; }
if "$check" "$dir/mau.cpp" 2>/dev/null; then echo "a file indented by two spaces passed"; exit 1; fi
echo "format check: ok"
