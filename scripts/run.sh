#!/usr/bin/env bash
# Builds Vocabrix and starts it in its data folder (default: ./data, or $VOCABRIX_DATA).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"

build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOCABRIX_TESTS=OFF -DVOCABRIX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vocabrix

data="${VOCABRIX_DATA:-$top/data}"
mkdir -p "$data"
# Uninstalled, the program finds its help page only in its base directory. The copy put there
# before is brought up to date; a page of the user's own (another title) stays.
if [ ! -f "$data/index.Html" ] || grep -q '<title>Vocabrix Help</title>' "$data/index.Html"; then
  cp "$top/app/index.Html" "$data/index.Html" 2>/dev/null || true
fi
cd "$data"
exec "$build/app/vocabrix" --base-dir "$data" "$@"
