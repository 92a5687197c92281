#!/usr/bin/env bash
# Keeps the tree clean: a Clang build with warnings as errors, the format check and clang-tidy.
# Usage: scripts/lint.sh [--fix]   (--fix rewrites the sources in the house format first)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --lint
cd "$top"

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
fi

build="${VOCABRIX_CLANG_BUILD:-$top/build-clang}"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVOCABRIX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "== clang-format"
clang-format --dry-run -Werror "${sources[@]}"

echo "== clang-tidy"
# The program's own sources; the generated form and moc files are checked through them.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$top/(core|media|dialogs|app)/[^/]*\.cpp$" \
  > "$build/clang-tidy.log" 2>&1 || { grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u; exit 1; }
echo "clang-format and clang-tidy: clean"
