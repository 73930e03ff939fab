#!/usr/bin/env bash
# The shell's C++ laid out by the repo's .clang-format (Debian 12's
# clang-format): with no argument the files are rewritten in place; with
# --comprobar nothing is written and a file that differs fails, with its lines.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo 'Falta clang-format: sudo apt-get install clang-format (bash tools/dev.sh test lo instala).' >&2
  exit 1
fi
mapfile -t FUENTES < <(find shell -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.hpp.in' \) | sort)
if [ "${1:-}" = --comprobar ]; then
  exec clang-format --dry-run --Werror "${FUENTES[@]}"
fi
exec clang-format -i "${FUENTES[@]}"
