#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# with a private PulseAudio server (null sink, virtual microphone) for the sound tests.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --test

build="${VOCABRIX_TEST_BUILD:-$top/build-test}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVOCABRIX_SANITIZE=ON -DVOCABRIX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

source "$top/scripts/pulse.sh"
start_private_pulse
if [ -z "${PULSE_SERVER:-}" ]; then
  # One more try: a server that lost a race for its socket usually comes up the second time.
  start_private_pulse
fi
trap stop_private_pulse EXIT
if [ -z "${PULSE_SERVER:-}" ] && [ -n "${CI:-}" ]; then
  echo "error: no private PulseAudio server; CI must run the sound tests for real" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
