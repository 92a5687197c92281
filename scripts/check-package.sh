#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: installs it (with apt-get when
# run as root, else, or with --scratch, unpacked into a scratch root), validates the desktop entry
# and the AppStream metadata, starts the installed program under Xvfb with a fresh home to see
# where its data lands, and, after a real install, removes the package again and checks that the
# dictionaries stay. Usage: scripts/check-package.sh [--scratch]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --test

mode=system
if [ "$(id -u)" -ne 0 ] || [ "${1:-}" = "--scratch" ]; then mode=scratch; fi

build="${VOCABRIX_PACKAGE_BUILD:-$top/build-package}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOCABRIX_TESTS=OFF -DVOCABRIX_BENCH=OFF -DVOCABRIX_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"${VOCABRIX_JOBS:-$(nproc)}"
rm -f "$build"/vocabrix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vocabrix_*.deb)
deb="${debs[0]}"
echo "== package $(basename "$deb")"

work="$(mktemp -d)"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vocabrix >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}

depends="$(dpkg-deb -f "$deb" Depends)"
for need in libqt6widgets6 libportaudio2 libsndfile1 libsoxr0 libsqlite3-0 libzip4 libzstd1 fonts-comic-neue fonts-liberation2 xdg-utils qt6-image-formats-plugins; do
  grep -q "$need" <<<"$depends" || fail "the package's Depends lacks $need: $depends"
done

if [ "$mode" = system ]; then
  echo "== apt-get install ./$(basename "$deb")"
  cp "$deb" "$work/"
  (cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
  installed=yes
  root=""
else
  echo "== unpacked into a scratch root"
  dpkg-deb -x "$deb" "$work/root"
  root="$work/root"
fi
program="$root/usr/bin/vocabrix"
if [ "$mode" = system ]; then
  [ "$(command -v vocabrix)" = /usr/bin/vocabrix ] || fail "vocabrix is not on the search path"
fi

id=org.example.Vocabrix
for f in usr/bin/vocabrix usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/16x16/apps/$id.png \
  usr/share/icons/hicolor/48x48/apps/$id.png usr/share/icons/hicolor/256x256/apps/$id.png \
  usr/share/vocabrix/index.Html usr/share/man/man1/vocabrix.1.gz usr/share/doc/vocabrix/copyright; do
  [ -f "$root/$f" ] || fail "the package does not install /$f"
done

echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
man --warnings -l "$root/usr/share/man/man1/vocabrix.1.gz" 2>&1 >/dev/null | { ! grep .; } || fail "the manual page has faults"

echo "== --version, --help"
"$program" --version | head -n1 | grep -q '^vocabrix (Vocabrix) [0-9]' || fail "--version"
"$program" --help | grep -q -- '--base-dir=DIR' || fail "--help"
if "$program" --no-such-option 2>/dev/null; then fail "a wrong option is accepted"; fi

# Starts the installed program for a few seconds under Xvfb in folder $1 with the home $home and
# the rest of the arguments; its messages go to $work/stderr.
run_program() {
  local dir="$1" rc=0
  shift
  (cd "$dir" && env -u XDG_DATA_HOME -u QT_QPA_PLATFORM HOME="$home" "$@" \
    xvfb-run -a timeout 8 "$program" "${args[@]}") 2>"$work/stderr" || rc=$?
  [ "$rc" -eq 124 ] || { cat "$work/stderr" >&2; fail "the program ended early (exit code $rc)"; }
}
# Names below the home folder other than the data folder, the sound server's and caches.
strays() {
  (cd "$home" && find . -mindepth 1 \( -path ./.local/share/vocabrix -o -path ./.config/pulse \
    -o -path ./.cache \) -prune -o -print | grep -vx -e ./.local -e ./.local/share -e ./.config) || true
}

echo "== started at home: the data goes to ~/.local/share/vocabrix"
home="$work/home1"
mkdir -p "$home"
args=()
run_program "$home"
[ -d "$home/.local/share/vocabrix/Default" ] || fail "no Default dictionary in ~/.local/share/vocabrix"
[ -z "$(strays)" ] || fail "data outside ~/.local/share/vocabrix: $(strays)"
if grep -E 'ALSA lib|jack|JACK' "$work/stderr"; then fail "the sound libraries' probing is printed"; fi

echo "== started as the menu entry starts it, elsewhere"
home="$work/home2"
mkdir -p "$home" "$work/elsewhere"
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$id.desktop")"
read -r -a words <<<"$exec_line"
[ "${words[0]}" = vocabrix ] || fail "the menu entry starts ${words[0]}"
args=("${words[@]:1}")
run_program "$work/elsewhere"
[ -d "$home/.local/share/vocabrix/Default" ] || fail "the menu entry's program keeps no data in ~/.local/share/vocabrix"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the menu entry's program wrote into its current directory"
xdg="$work/xdg"
run_program "$work/elsewhere" XDG_DATA_HOME="$xdg"
[ -d "$xdg/vocabrix/Default" ] || fail "XDG_DATA_HOME is not followed"

echo "== --base-dir, and a current directory other than home"
args=(--base-dir "$work/chosen")
run_program "$work/elsewhere"
[ -d "$work/chosen/Default" ] || fail "--base-dir is not followed"
args=()
mkdir -p "$work/lists"
run_program "$work/lists"
[ -d "$work/lists/Default" ] || fail "the current directory is not the base directory"

if [ "$mode" = system ]; then
  echo "== apt-get remove leaves the dictionaries"
  mkdir -p "$work/home1/.local/share/vocabrix/French"
  echo keep >"$work/home1/.local/share/vocabrix/French/DicT.Dat"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vocabrix >/dev/null
  installed=no
  [ ! -e /usr/bin/vocabrix ] || fail "/usr/bin/vocabrix is still there"
  [ ! -e /usr/share/vocabrix ] || fail "/usr/share/vocabrix is still there"
  [ "$(cat "$work/home1/.local/share/vocabrix/French/DicT.Dat")" = keep ] || fail "a dictionary was lost"
  [ -d "$work/home1/.local/share/vocabrix/Default" ] || fail "the Default dictionary was lost"
fi
echo "check-package: all good ($mode install)"
