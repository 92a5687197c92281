#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, -Werror) and runs each for a few seconds from its corpus
# in tests/fuzz/corpus/<target>/: a crash or a broken check fails the run and keeps the input.
# Usage: scripts/fuzz.sh [seconds per target, 5 unless given] [seed, 1 unless given; 0 = random]
# The fixed seed keeps a CI run repeatable; a longer hunt passes more seconds and seed 0.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --fuzz
seconds="${1:-5}"
seed="${2:-1}"

build="${VOCABRIX_FUZZ_BUILD:-$top/build-fuzz}"
cmake -S "$top" -B "$build" -DVOCABRIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOCABRIX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# What the run finds goes to a scratch folder: the committed corpus only seeds it.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
for source in "$top"/tests/fuzz/fuzz_*.cpp; do
  name="$(basename "$source" .cpp)"
  corpus="$top/tests/fuzz/corpus/$name"
  if [ ! -d "$corpus" ]; then
    echo "$name: no corpus in tests/fuzz/corpus/$name" >&2
    failed=1
    continue
  fi
  # The committed fixtures of the same format seed the run too.
  seeds=()
  case "$name" in
    fuzz_record_codec | fuzz_options_text) seeds=("$top/tests/core/fixtures") ;;
    fuzz_word_list | fuzz_kvtml) seeds=("$top/tests/fixtures") ;;
  esac
  mkdir "$scratch/$name"
  log="$scratch/$name.log"
  if "$build/tests/fuzz/$name" -max_total_time="$seconds" -seed="$seed" -timeout=10 \
    -artifact_prefix="$build/$name-" "$scratch/$name" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "$name: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  else
    tail -n 40 "$log" >&2
    echo "$name failed; the input is kept as $build/$name-*" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
