# Sourced by test.sh: a private PulseAudio server with a null sink as the output and a remap of
# its monitor as the microphone, so that sound goes through the real PortAudio/ALSA path.
# Everything it writes lives in one temporary folder; nothing in $HOME is touched.
# After start_private_pulse, PULSE_SERVER is set only when the server answers, so the sound
# tests skip instead of failing when it cannot start.
start_private_pulse() {
  unset PULSE_SERVER PULSE_PID PULSE_KEEPER_PID
  PULSE_DIR="$(mktemp -d /tmp/vocabrix-pulse.XXXXXX)"
  local socket="$PULSE_DIR/native"
  local cfg="$PULSE_DIR/default.pa"
  cat >"$cfg" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$socket
load-module module-null-sink sink_name=vocabrix_out sink_properties=device.description=VocabrixOut
load-module module-remap-source source_name=vocabrix_mic master=vocabrix_out.monitor source_properties=device.description=VocabrixMic
set-default-sink vocabrix_out
set-default-source vocabrix_mic
PA
  # ALSA's default device is the pulse plugin whatever the machine's own ALSA files say, so
  # that PortAudio's default input and output are this server.
  if [ -f /usr/share/alsa/alsa.conf ]; then
    cat >"$PULSE_DIR/asound.conf" <<'ALSA'
</usr/share/alsa/alsa.conf>
pcm.!default { type pulse }
ctl.!default { type pulse }
ALSA
    export ALSA_CONFIG_PATH="$PULSE_DIR/asound.conf"
  fi
  # State, runtime files and the cookie go into our folder, not into $HOME.
  export PULSE_RUNTIME_PATH="$PULSE_DIR"
  export PULSE_STATE_PATH="$PULSE_DIR/state"
  export PULSE_COOKIE="$PULSE_DIR/cookie"
  export JACK_NO_START_SERVER=1
  mkdir -p "$PULSE_STATE_PATH"
  # Root in CI: pulseaudio only warns about it in per-user mode.
  XDG_RUNTIME_DIR="$PULSE_DIR" HOME="$PULSE_DIR" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --system=false \
      --use-pid-file=no --disable-shm=yes -F "$cfg" >"$PULSE_DIR/log" 2>&1 &
  PULSE_PID=$!
  local i up=""
  for i in $(seq 1 50); do
    kill -0 "$PULSE_PID" 2>/dev/null || break
    if PULSE_SERVER="unix:$socket" timeout 2 pactl info >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
  done
  if [ -z "$up" ]; then
    echo "warning: the private PulseAudio server did not start; sound tests will skip" >&2
    cat "$PULSE_DIR/log" >&2 || true
    stop_private_pulse
    return 0
  fi
  export PULSE_SERVER="unix:$socket"
  # A null sink left to itself renders in two-second blocks, so a new recording would hear
  # nothing for up to two seconds; a low-latency reader of its monitor keeps the blocks short.
  parec --raw --latency-msec=10 -d vocabrix_out.monitor >/dev/null 2>&1 &
  PULSE_KEEPER_PID=$!
  # It takes effect once the block under way has ended: wait until a new reader hears at once.
  for i in $(seq 1 20); do
    if [ "$(timeout 0.3 parec --raw --latency-msec=10 -d vocabrix_out.monitor 2>/dev/null \
            | head -c 1 | wc -c)" -gt 0 ]; then break; fi
    sleep 0.1
  done
  return 0
}

stop_private_pulse() {
  local pid
  for pid in ${PULSE_KEEPER_PID:-} ${PULSE_PID:-}; do
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  unset PULSE_PID PULSE_KEEPER_PID PULSE_SERVER
  # What pointed into the folder goes with it.
  if [ -n "${PULSE_DIR:-}" ]; then
    case "${ALSA_CONFIG_PATH:-}" in "$PULSE_DIR"/*) unset ALSA_CONFIG_PATH ;; esac
    unset PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_COOKIE
    rm -rf "$PULSE_DIR"
  fi
  unset PULSE_DIR
  return 0
}
