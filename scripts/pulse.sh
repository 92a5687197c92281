# Sourced by test.sh: a private PulseAudio server with a null sink as the output and a remap of
# its monitor as the microphone, so that sound goes through the real PortAudio/ALSA path.
start_private_pulse() {
  export PULSE_RUNTIME_PATH
  PULSE_RUNTIME_PATH="$(mktemp -d /tmp/vocabrix-pulse.XXXXXX)"
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  export XDG_RUNTIME_DIR="$PULSE_RUNTIME_PATH"
  local cfg="$PULSE_RUNTIME_PATH/default.pa"
  cat >"$cfg" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native
load-module module-null-sink sink_name=vocabrix_out sink_properties=device.description=VocabrixOut
load-module module-remap-source source_name=vocabrix_mic master=vocabrix_out.monitor source_properties=device.description=VocabrixMic
set-default-sink vocabrix_out
set-default-source vocabrix_mic
PA
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --system=false \
    --use-pid-file=no -F "$cfg" >"$PULSE_RUNTIME_PATH/log" 2>&1 &
  PULSE_PID=$!
  local i
  for i in $(seq 1 50); do
    if timeout 2 pactl info >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "warning: the private PulseAudio server did not start; sound tests will skip" >&2
  cat "$PULSE_RUNTIME_PATH/log" >&2 || true
}

stop_private_pulse() {
  if [ -n "${PULSE_PID:-}" ]; then
    kill "$PULSE_PID" 2>/dev/null || true
    for _ in $(seq 1 30); do kill -0 "$PULSE_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$PULSE_PID" 2>/dev/null || true
  fi
  [ -n "${PULSE_RUNTIME_PATH:-}" ] && rm -rf "$PULSE_RUNTIME_PATH"
}
