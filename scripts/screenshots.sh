#!/usr/bin/env bash
# Makes the README's screenshots from the real program: builds it, fills a scratch base
# directory with a small French dictionary, starts Vocabrix under Xvfb, drives it with xdotool
# and photographs the main window during a test and the dictionary editor.
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]   (default: docs/screenshots)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --screenshots
out="$(cd "$top" && mkdir -p "${1:-docs/screenshots}" && cd "${1:-docs/screenshots}" && pwd)"

build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOCABRIX_TESTS=OFF -DVOCABRIX_BENCH=OFF >/dev/null
cmake --build "$build" -j"${VOCABRIX_JOBS:-$(nproc)}" --target vocabrix

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
source "$top/scripts/pulse.sh"
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  stop_private_pulse
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The dictionary: records of four short strings (a length byte and 255 bytes, Windows-1252) and
# an entrance number, with small drawn pictures.
python3 - "$work/base" <<'EOF'
import math, os, struct, sys
base = sys.argv[1]
folder = os.path.join(base, "French")
os.makedirs(folder)

def short(text):
    data = text.encode("cp1252")
    return bytes([len(data)]) + data.ljust(255, b"\0")

def picture(path, draw):
    w, h = 120, 90
    rows = []
    for y in range(h - 1, -1, -1):
        row = b"".join(bytes(draw(x, y, w, h)[::-1]) for x in range(w))
        rows.append(row + b"\0" * ((4 - len(row) % 4) % 4))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)

def house(x, y, w, h):
    sky, wall, roof, door = (170, 210, 255), (235, 200, 150), (170, 40, 40), (110, 70, 30)
    if y > 75:
        return (90, 170, 80)
    if 30 <= x <= 90 and 40 <= y <= 75:
        return door if 52 <= x <= 68 and y >= 55 else wall
    if 20 <= x <= 100 and 10 <= y < 40 and abs(x - 60) <= (y - 10) * 4 // 3:
        return roof
    return sky

def apple(x, y, w, h):
    if (x - 60) ** 2 + (y - 50) ** 2 <= 30 ** 2:
        return (200, 30, 40) if (x - 50) ** 2 + (y - 40) ** 2 > 64 else (250, 150, 150)
    if 58 <= x <= 62 and 12 <= y <= 22:
        return (90, 60, 20)
    return (250, 245, 230)

def tone(path):
    rate, samples = 11025, 5512
    data = bytes(128 + int(60 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(samples))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack("<I", 16)
                + fmt + b"data" + struct.pack("<I", len(data)) + data)

tone(os.path.join(folder, "1.wav"))
picture(os.path.join(folder, "1.bmp"), house)
picture(os.path.join(folder, "2.bmp"), apple)
entries = [
    ("la maison", "house", "", "1.bmp"),
    ("la pomme", "apple", "1.wav", "2.bmp"),
    ("le chien", "dog", "", ""),
    ("le livre", "book", "", ""),
    ("la fenêtre", "window", "", ""),
    ("l'école", "school", "", ""),
    ("le fromage", "cheese", "", ""),
]
with open(os.path.join(folder, "DicT.Dat"), "wb") as f:
    for number, (term, meaning, wav, bmp) in enumerate(entries, 1):
        f.write(short(term) + short(meaning) + short(wav) + short(bmp) + struct.pack("<i", number))
with open(os.path.join(base, "Dict.INI"), "w") as f:
    f.write("[Options]\nNumber Of Guesses=-1\nNumber Of Terms=5\nOrder Of Dictation=2\nGrade=1\n"
            "Case Sensitive=0\nUseWave=1\nNumber Of Seconds=2\nWave QUality=1\n")
EOF

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# A sound device, so that the test shows its Play button and no error box stands in the way.
start_private_pulse
[ -n "${PULSE_SERVER:-}" ] || start_private_pulse
env -u QT_QPA_PLATFORM "$build/app/vocabrix" --base-dir "$work/base" >/dev/null 2>&1 &
program_pid=$!

# The window named $1, once it is shown.
window() {
  local id
  id="$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1)" || true
  [ -n "$id" ] || { import -window root "$out/failed-screen.png"; echo "screenshots: no window \"$1\"" >&2; exit 1; }
  echo "$id"
}
# Clicks at x, y of window $1's client area.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
keys() {
  xdotool key --clearmodifiers "$@"
  sleep 0.4
}

# Presses OK on the message box that stands over the main window (it bears the program's name).
dismiss_box() {
  local box=""
  for _ in $(seq 50); do
    box="$(xdotool search --onlyvisible --name '^Vocabrix$' | grep -vx "$main" | head -n1)" || true
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { echo "screenshots: no message box" >&2; exit 1; }
  xdotool mousemove --window "$box" 20 20 windowfocus "$box"
  sleep 0.3
  keys Return
}

main="$(window Vocabrix)"
xdotool windowmove "$main" 40 40
# No window manager: the keyboard goes where the pointer is, so keep it over the window.
xdotool mousemove --window "$main" 300 20 windowfocus "$main"
sleep 1
# The form's places lie below the menu bar; the buttons are 33 pixels high, so its usual height
# is near enough.
menu=18

# File | Load, "French", Load This.
keys alt+f
keys l
load="$(window 'Choose Dictionary To Load...')"
click "$load" 60 26
click "$load" 260 252
sleep 0.5

# Quizzle, then half an answer typed in.
click "$main" 264 $((208 + menu))
xdotool type --delay 80 "la pom"
sleep 0.5
import -window "$main" "$out/vocabrix-test.png"

# Stop DicTating, close the score, and open the editor on an entry with a picture.
click "$main" 252 $((216 + menu))
dismiss_box
xdotool mousemove --window "$main" 300 20 windowfocus "$main"
sleep 0.4
# The Dict menu, opened with the mouse (its popup takes the keyboard), then Edit.
click "$main" 51 8
keys e
dismiss_box
editor="$(window 'Edit Dictionary')"
xdotool mousemove --window "$editor" 100 100 windowfocus "$editor"
click "$editor" 60 72
sleep 0.5
import -window "$editor" "$out/vocabrix-editor.png"
keys Escape

echo "screenshots: $out/vocabrix-test.png $out/vocabrix-editor.png"
