#!/usr/bin/env bash
# The driver register's picture file dialog, opened from a picture cell after "Foto-Studio
# starten?" is answered "Nein", stands above the register window; when it closes (cancelled,
# then with a picture chosen) the register window stays above the main window and has the
# focus. Checked in the window manager's stacking order under openbox.
# Usage: pictureabove.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool import xprop openbox convert
. "$(dirname "$0")/../app/program.sh"

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"
convert -size 64x48 xc:orange "$WORK/bild.jpg" || fail "no picture made"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM
MAIN_TITLE="^Talmeko   Version"

# above <upper> <lower> <what>
above() {
  local u l
  u=$(stacking_index "$1")
  l=$(stacking_index "$2")
  [ "$u" -ge 0 ] && [ "$l" -ge 0 ] && [ "$u" -gt "$l" ] ||
    fail "$3 (stacking $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //'))"
}
# open_picture_dialog: a double click on row 1's picture cell, "Nein" to the photo studio.
open_picture_dialog() {
  local q
  eval "$(xdotool getwindowgeometry --shell "$REG")"
  # Row 1 of the "Bild" column at the window's design size.
  xdotool mousemove $((X + 560)) $((Y + 28)) click --repeat 2 --delay 80 1
  q=$(wait_window "^Talmeko$" 50) || fail "no photo studio question ($1)"
  sleep 0.5
  xdotool windowactivate --sync "$q" 2> /dev/null
  xdotool key alt+n
  DLG=$(wait_window "^Bild auswählen$" 50) || fail "no picture file dialog ($1)"
  sleep 1
  shot "pictureabove-dialog-$1"
  above "$DLG" "$REG" "the file dialog is not above the register window ($1)"
  above "$REG" "$MAIN" "the main window came up over the register window with the dialog ($1)"
}
# after_dialog <what>: the register window above the main window, active.
after_dialog() {
  for _ in $(seq 20); do
    [ "$(count_windows '^Bild auswählen$')" -eq 0 ] && break
    sleep 0.25
  done
  sleep 1.5
  shot "pictureabove-after-$1"
  above "$REG" "$MAIN" "the main window came up over the register window after the dialog ($1)"
  [ "$(xdotool getactivewindow 2> /dev/null)" = "$REG" ] ||
    fail "the register window lost the focus after the dialog ($1): $(xdotool getactivewindow getwindowname 2> /dev/null)"
}

start_program "$WORK"
MAIN=$(wait_window "$MAIN_TITLE" 100) || fail "no main window"
sleep 2
key_to "$MAIN" F7
REG=$(wait_window "^Fahrer$" 50) || fail "no driver register"
sleep 1.5

open_picture_dialog cancel
xdotool key Escape
after_dialog cancel

open_picture_dialog chosen
xdotool type --delay 20 "$WORK/bild.jpg"
xdotool key Return
after_dialog chosen
close_program
echo "PASS"
