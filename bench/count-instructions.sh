#!/bin/bash
# Counts the instructions that whole tests execute per question at each size, under callgrind.
# Unlike times, the counts do not depend on the processor's caches or on the machine's other
# work, so their growth from size to size is the growth of the work itself.
# Usage: bench/count-instructions.sh [--hardest] BUILD_DIR [entries...]   (default 10000 100000)
# --hardest counts the starts of bench_hardest instead (the order worked out and the first
# question picked): at each size seven in Hardest first order and fourteen in list order.
set -euo pipefail
hardest=
if [ "${1:-}" = --hardest ]; then
    hardest=1
    shift
fi
build=${1:?usage: $0 [--hardest] BUILD_DIR [entries...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000)
command -v valgrind >/dev/null || { echo "needs valgrind: apt-get install valgrind" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
previous=
for n in "${sizes[@]}"; do
    # Everything done inside the test's own steps counts, the term list's picks included.
    if [ -n "$hardest" ]; then
        valgrind --tool=callgrind --callgrind-out-file="$out/$n" \
            --toggle-collect='TDictation::Start*' --toggle-collect='TDictation::AskNext*' \
            "$build/bench/bench_hardest" "$n" >/dev/null 2>"$out/$n.log"
    else
        valgrind --tool=callgrind --callgrind-out-file="$out/$n" \
            --toggle-collect='TDictation::*' --toggle-collect='ClearAskedFlags*' \
            "$build/bench/bench_dictation" --judged-once "$n" >/dev/null 2>"$out/$n.log"
    fi
    total=$(callgrind_annotate "$out/$n" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    if [ -n "$hardest" ]; then
        # Those in list order cost next to nothing: the count is the seven Hardest first ones'.
        per=$((total / (7 * n)))
        line=$(printf '%7d entries: %d instructions per entry and start (%d in all)' "$n" "$per" "$total")
    else
        # Three whole tests, one in each order.
        per=$((total / (3 * n)))
        line=$(printf '%7d entries: %d instructions per question (%d in all)' "$n" "$per" "$total")
    fi
    [ -n "$previous" ] && line+=$(awk -v a="$previous" -v b="$total" -v m="$n" -v p="$previous_n" \
        'BEGIN { printf ", growth from %d: %.2fx for %.0fx the entries", p, b / a, m / p }')
    echo "$line"
    previous=$total
    previous_n=$n
done
