#!/usr/bin/env bash
# Keeps the tree clean: a Clang build with warnings as errors, the format check and clang-tidy.
# Usage: scripts/lint.sh [--fix]   (--fix rewrites the sources in the house format first)
set -euo pipefail
# The real path: the compile database names the sources by it, and the filter below must match.
top="$(cd "$(dirname "$0")/.." && pwd -P)"
"$top/scripts/deps.sh" --lint
cd "$top"

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
fi

build="${VOCABRIX_CLANG_BUILD:-$top/build-clang}"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVOCABRIX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

failed=0
echo "== clang-format"
clang-format --dry-run -Werror "${sources[@]}" || failed=1

echo "== clang-tidy"
# The program's own sources; the generated form and moc files are checked through them.
filter="^$top/(core|exchange|media|dialogs|app)/[^/]*\.cpp$"
mapfile -t program < <(git ls-files '*.cpp' | sed "s|^|$top/|" | grep -E "$filter")
[ "${#program[@]}" -gt 0 ] || { echo "no sources matched $filter" >&2; exit 1; }
# run-clang-tidy takes the sources from the compile database: one missing there, or spelt
# otherwise, would pass unseen.
for f in "${program[@]}"; do
  if ! grep -qF "\"file\": \"$f\"" "$build/compile_commands.json"; then
    echo "not in the build, so not checked: ${f#"$top/"}" >&2
    failed=1
  fi
done
log="$build/clang-tidy.log"
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$filter" >"$log" 2>&1; then
  # Whole findings with their notes: the analyzer's often point into a header first.
  sed 's/\x1b\[[0-9;]*m//g' "$log" \
    | grep -vE '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter' >&2 || true
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "clang-format and clang-tidy: clean (${#program[@]} sources)"
