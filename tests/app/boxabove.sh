#!/usr/bin/env bash
# Message boxes stay above the main window until they are answered: the group race's run
# message after a click on the main window and F1 there, and the question "Programm beenden?"
# after a click on the main window's title bar. Checked in the window manager's stacking order.
# Usage: boxabove.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool import wmctrl xprop
. "$(dirname "$0")/program.sh"

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nRennModus=0\r\nRundenAnzahl=2\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM
MAIN_TITLE="^Talmeko   Version"

# above <box> <main> <what>: the box is framed above the main window and transient for it.
above() {
  local b m
  b=$(stacking_index "$1")
  m=$(stacking_index "$2")
  [ "$b" -gt "$m" ] || fail "$3: the box ($b) is below the main window ($m)"
  xprop -id "$1" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$2")" ||
    fail "$3: the box is not transient for the main window ($(xprop -id "$1" WM_TRANSIENT_FOR))"
}
click_main() {
  local x y
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep 0.5
}

start_program "$WORK"
PIDS+=("$TPID")
MAIN=$(wait_window "$MAIN_TITLE" 100) || fail "no main window"
sleep 1.5
# The group race from the mode window (F8): the fourth choice, then "Ok".
key_to "$MAIN" F8
MODE=$(wait_window "^Modus$" 50) || fail "no mode window"
sleep 0.5
xdotool windowactivate --sync "$MODE" 2> /dev/null
xdotool key Down Down Down
sleep 0.3
shot boxabove-mode
xdotool key alt+o
# "Aktueller Rennmodus ... beenden?" above the mode window, answered "Ja" (Return is "Nein").
ASK=$(wait_window "^Talmeko$" 25) || fail "no question about the current mode"
xdotool windowactivate --sync "$ASK" 2> /dev/null
xdotool key alt+j
sleep 1
[ "$(count_windows "^Modus$")" -eq 0 ] || fail "the mode window stays open"
key_to "$MAIN" F1

# The run's end: "Bitte, Spuren wechseln! ... ist beendet!"
BOX=$(wait_window "^talmeko$" 300) || fail "no run message"
sleep 0.5
shot boxabove-run-message
above "$BOX" "$MAIN" "run message"
# A click into the main window's grid and F1 there.
click_main 470 150
xdotool key F1
sleep 0.5
click_main 470 150
shot boxabove-after-click
above "$BOX" "$MAIN" "run message after clicks on the main window"
# A click on the main window's title bar.
click_main 300 -10
above "$BOX" "$MAIN" "run message after a click on the title bar"
xdotool windowactivate --sync "$BOX" 2> /dev/null
xdotool key Return
sleep 1
[ "$(count_windows "^talmeko$")" -eq 0 ] || fail "the run message is still open"

# The close's question, a standard box, likewise.
wmctrl -i -c "$MAIN"
QUESTION=$(wait_window "^Talmeko$" 50) || fail "no question at the close"
click_main 470 150
click_main 300 -10
shot boxabove-close-question
above "$QUESTION" "$MAIN" "close question after clicks on the main window"
xdotool windowactivate --sync "$QUESTION" 2> /dev/null
xdotool key Return
for _ in $(seq 60); do
  kill -0 "$TPID" 2> /dev/null || break
  sleep 0.5
done
kill -0 "$TPID" 2> /dev/null && fail "still running after the close"
wait "$TPID"
rc=$?
TPID=""
[ "$rc" -eq 0 ] || fail "exit code $rc"
echo "PASS"
