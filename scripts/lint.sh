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
echo "== layers"
# What each folder may include (CONTRIBUTING.md, "Layers"): its own headers and those below it.
# The build has the same rule (each library's include root holds its own folder only); this
# check also names the file and line, and covers headers no source of the folder includes.
declare -A may=(
  [core]="core"
  [media]="core media"
  [exchange]="core exchange"
  [dialogs]="core media exchange dialogs"
  [app]="core media exchange dialogs app"
  [tests/core]="core tests/support"
  [tests/fuzz]="core media"
  [tests/support]="core media exchange dialogs app tests/support"
  [tests/gui]="core media exchange dialogs app tests/support"
  [bench]="core media exchange dialogs app bench tests/support"
)
for f in "${sources[@]}"; do
  folder="${f%/*}"
  allowed="${may[$folder]:-}"
  if [ -z "$allowed" ]; then
    echo "$f: a source in a folder with no layer rule (add it to scripts/lint.sh)" >&2
    failed=1
    continue
  fi
  while IFS=: read -r line header; do
    case "$header" in
      # A form's generated header, in the library that owns the form; Qt Test's generated moc.
      ui_*.h) form="${header#ui_}"; [ -f "$folder/${form%.h}.ui" ] && continue ;;
      *.moc) [[ "$folder" == tests/* ]] && continue ;;
      */*) [[ " $allowed " == *" ${header%/*} "* ]] && continue ;;
    esac
    echo "$f:$line: includes \"$header\"; $folder may include only ${allowed// /, }" >&2
    failed=1
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("|<(core|media|exchange|dialogs|app|bench|tests)/)' "$f" \
    | sed -E 's/^([0-9]+):[^"<]*["<]([^">]*)[">].*/\1:\2/')
done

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
echo "layers, clang-format and clang-tidy: clean (${#program[@]} sources)"
