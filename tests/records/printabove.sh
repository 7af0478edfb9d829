#!/usr/bin/env bash
# The race printout window that opens at the race end stands above the main window, belongs to
# it (transient for it) and has the focus, also when the user was just working in the main
# window and under a window manager that keeps new windows from stealing the focus.
# Checked in the window manager's stacking order, twice: at the first race end (the window is
# made) and at a second one (the hidden window is shown again).
# Usage: printabove.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool import xprop
. "$(dirname "$0")/../app/program.sh"

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nRennModus=0\r\nRundenAnzahl=3\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\nHTMLDruckAktiv=True\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM
MAIN_TITLE="^Talmeko   Version"
PRINT_TITLE="^Drucken auf den Standarddrucker$"

active_is() { [ "$(($(xdotool getactivewindow 2> /dev/null || echo 0)))" -eq "$(($1))" ]; }

# race_to_end <what>: F1 in the main window, then the lanes' keys until the printout window shows;
# the last key press comes right before the race end, as a user's lap count does. The
# window in PRINT.
race_to_end() {
  key_to "$MAIN" F1
  # No key during the start lights: that is a false start.
  wait_release "$1" --light-gone
  local w=""
  for _ in $(seq 150); do
    w=$(xdotool search --onlyvisible --name "$PRINT_TITLE" 2> /dev/null | tail -1)
    [ -n "$w" ] && break
    xdotool key 1 2
    sleep 0.2
  done
  [ -n "$w" ] || fail "$1: no printout window at the race end"
  sleep 1
  PRINT=$w
}
check_above() {
  local p=$1 b m
  b=$(stacking_index "$p")
  m=$(stacking_index "$MAIN")
  [ "$b" -gt "$m" ] || fail "$2: the printout window ($b) is below the main window ($m)"
  xprop -id "$p" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$MAIN")" ||
    fail "$2: not transient for the main window ($(xprop -id "$p" WM_TRANSIENT_FOR))"
  active_is "$p" || fail "$2: the printout window has no focus (active: $(xdotool getactivewindow getwindowname 2> /dev/null))"
}

start_program "$WORK"
PIDS+=("$TPID")
MAIN=$(wait_window "$MAIN_TITLE" 100) || fail "no main window"
sleep 1.5
race_to_end "first race"
shot printabove-first
check_above "$PRINT" "first race end"
# A click into the main window, on the strip the printout leaves visible, leaves it below.
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove $((X + 8)) $((Y + 300)) click 1
sleep 0.5
shot printabove-after-click
b=$(stacking_index "$PRINT")
m=$(stacking_index "$MAIN")
[ "$b" -gt "$m" ] || fail "after a click on the main window: the printout window ($b) is below it ($m)"
# That click opens the gap panel's picture menu: closed again.
xdotool key Escape
sleep 0.3
# Closed with its close box: only hidden, shown again at the next race end.
xdotool windowactivate --sync "$PRINT" 2> /dev/null
xdotool key alt+F4
sleep 1
[ "$(count_windows "$PRINT_TITLE")" -eq 0 ] || fail "the printout window stays open"
race_to_end "second race"
shot printabove-second
check_above "$PRINT" "second race end"
xdotool windowactivate --sync "$PRINT" 2> /dev/null
xdotool key alt+F4
sleep 0.5
close_program
echo "PASS"
