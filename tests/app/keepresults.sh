#!/usr/bin/env bash
# No result lost by a reflex or a full disk, on a virtual X display with a window manager,
# simulated races driven by keys as a user drives them. The verdicts come from what the
# program writes (its records file and error log), never from when a window shows.
# Part 1: a race stopped with F3, the abort answered "Ja"; on "Sollen die Renndaten gespeichert
#   werden?" Escape and the close box change nothing, the box stays; its "Ja" writes the lines.
# Part 2: the data folder on a 6 MB tmpfs, filled while a 3-lap race runs to its end: the
#   program says so and keeps the results; no 0-byte error log; once there is room again,
#   "Wiederholen" writes them. Needs root for the tmpfs (skipped otherwise).
# Usage: keepresults.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
MOUNTED=""
cleanup_more() { [ -n "$MOUNTED" ] && umount -l "$MOUNTED" 2> /dev/null; }

# settings <folder> <lanes> <laps> <drivers...>: a simulated lap race.
settings() {
  local dir=$1 lanes=$2 laps=$3 i=1 d
  shift 3
  {
    printf '[SET]\r\nSpurAnzahl=%s\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\n' "$lanes"
    printf 'RennModus=0\r\nRundenAnzahl=%s\r\nTimerProgStart=300\r\nAmpelzufallzeit=0\r\n' "$laps"
    for d in "$@"; do printf 'Spieler%s=%s\r\n' "$i" "$d"; i=$((i + 1)); done
    # The lanes beyond the drivers are switched off.
    for ((; i <= lanes; i++)); do printf 'SpurAktiv%s=False\r\n' "$i"; done
    printf '[AGENT]\r\nAN=False\r\n'
  } > "$dir/talmeko.ini"
}

# next_box <not this id>: a message box of the program other than the given one.
next_box() {
  local w
  for _ in $(seq 150); do
    for w in $(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null); do
      [ "$w" != "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.2
  done
  return 1
}
box_open() { xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | grep -qx "$1"; }

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM

if part 1; then
  DATA="$WORK/p1/talmeko"
  mkdir -p "$DATA"
  # Lanes 3 and 4, switched off, count as finished: the stop asks whether to save.
  settings "$DATA" 4 50 Anna Bernd
  LST="$DATA/4_talmeko.lst"
  start_program "$WORK/p1"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 1
  key_to "$MAIN" F1
  wait_release "part 1"
  for _ in 1 2 3; do key_to "$MAIN" 1 2; sleep 0.3; done
  key_to "$MAIN" F3
  ABORT=$(next_box none) || fail "no question after F3"
  key_to "$ABORT" j
  SAVE=$(next_box "$ABORT") || fail "no save question after the abort"
  shot keepresults-savequestion
  key_to "$SAVE" Escape
  sleep 0.5
  wmctrl -i -c "$SAVE"
  sleep 0.5
  [ -s "$LST" ] && fail "the records file was written before the answer: $(cat "$LST")"
  box_open "$SAVE" || fail "Escape or the close box took the save question as an answer"
  key_to "$SAVE" j
  for _ in $(seq 50); do grep -q Bernd "$LST" 2> /dev/null && break; sleep 0.2; done
  grep -q Anna "$LST" 2> /dev/null && grep -q Bernd "$LST" ||
    fail "the saved race has no records lines"
  close_program
  echo "part 1: Escape and the close box left the save question open; Ja saved the race"
fi

if part 2; then
  if [ "$(id -u)" != 0 ]; then
    echo "SKIP: a small tmpfs needs root"
    exit 77
  fi
  DATA="$WORK/p2/talmeko"
  mkdir -p "$DATA"
  if ! mount -t tmpfs -o size=6m tmpfs "$DATA" 2> "$WORK/mount.err"; then
    echo "SKIP: no tmpfs can be mounted here: $(cat "$WORK/mount.err")"
    exit 77
  fi
  MOUNTED="$DATA"
  settings "$DATA" 2 3 Anna Bernd
  LST="$DATA/talmeko.lst"
  LOG="$DATA/talmeko-error.txt"
  start_program "$WORK/p2"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 1
  key_to "$MAIN" F1
  wait_release "part 2"
  # The disk fills up while the race runs.
  dd if=/dev/zero of="$DATA/fuellung" bs=64k 2> /dev/null
  dd if=/dev/zero of="$DATA/fuellung2" bs=1 2> /dev/null
  for _ in $(seq 8); do key_to "$MAIN" 1 2; sleep 0.4; done
  SAID=$(next_box none) || fail "the full disk at the finish was not said"
  shot keepresults-fulldisk
  [ -s "$LST" ] && fail "records lines on a full disk?"
  [ -e "$LOG" ] && [ ! -s "$LOG" ] && fail "the error log was left as a 0-byte file"
  # Room again: "Wiederholen".
  rm -f "$DATA/fuellung" "$DATA/fuellung2"
  key_to "$SAID" w
  for _ in $(seq 50); do grep -q Bernd "$LST" 2> /dev/null && break; sleep 0.2; done
  grep -q Anna "$LST" 2> /dev/null && grep -q Bernd "$LST" ||
    fail "the kept results were not written once there was room"
  [ "$(grep -c . "$LST")" -eq 2 ] || fail "records lines twice: $(cat "$LST")"
  close_program
  grep -q "Spieler1=Anna" "$DATA/talmeko.ini" || fail "the settings file lost its values"
  echo "part 2: the full disk was said, the results written once there was room"
fi
echo PASS
