#!/usr/bin/env bash
# A competition as a race director runs it, in the whole program with the simulation's laps:
# no names (the heat page and back), names typed, then the class number; a title with "&",
# quotes and angle brackets; one heat; the results window with its export and certificates;
# saved, then ended. The run goes in three parts, each from the start: part 1 with the export,
# part 2 with the certificates, part 3 with the empty list and without the heat and the results.
# Usage: wholerun.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool wmctrl openbox import xprop python3
. "$(dirname "$0")/../app/program.sh"
# SOFT=1: says what it sees and goes on (to look at an older build).
if [ -n "${SOFT:-}" ]; then fail() { echo "SEEN: $*"; }; fi

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nRennModus=0\r\nRundenAnzahl=1\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# click <window> <x> <y>: a click at a place of the window.
answer() {
  local q
  q=$(wait_window "^Talmeko$" 50) || fail "no question ($2)"
  sleep 0.4
  xdotool windowactivate --sync "$q" 2> /dev/null
  xdotool key "$1"
  sleep 0.5
}
gone() {
  for _ in $(seq 25); do
    [ "$(count_windows "$1")" -eq 0 ] && return 0
    sleep 0.2
  done
  return 1
}
# The participants the database holds for a class, in order.
stored_drivers() {
  python3 - "$DATA/talmeko.db" "$1" << 'EOF'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
print(",".join(r[0] for r in con.execute(
    "select Name from Driver where ID = ? order by DrvIndex", (int(sys.argv[2]),))))
EOF
}

start_program "$WORK"
MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
# Start-up ends a moment after its window shows: F8 again when it was missed.
sleep 0.5
for _ in 1 2 3; do
  key_to "$MAIN" F8
  wait_window "^Modus$" 25 > /dev/null && break
done
wait_window "^Modus$" 1 > /dev/null || fail "no mode window"
xdotool key alt+w
sleep 0.3
xdotool key alt+o
wait_window "^Talmeko$" 25 > /dev/null && answer alt+j "normales Rennen beenden?"
CFG=$(wait_window "^Wettkampf Konfiguration$" 50) || fail "no competition window"
RES=$(wait_window "^Wettkampf Übersicht" 50) || fail "no results window"
sleep 0.5
xdotool windowactivate --sync "$CFG" 2> /dev/null

# No names: "&weiter" builds nothing and shows the heat page (where "laden" is); "&zurück"
# leads back without a question.
if [ -z "${SKIP_FEW:-}" ] && part 3; then
  click "$CFG" 556 337
  sleep 1
  shot competition-no-names
  [ "$(count_windows '^Talmeko$')" -eq 0 ] || fail "a question for an empty list"
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  xdotool key alt+z
  sleep 1
  [ "$(count_windows '^Talmeko$')" -eq 0 ] || fail "a question going back"
fi

for name in Eva Fritz Gina; do
  click "$CFG" 85 41
  xdotool type --delay 20 "$name"
  xdotool key Return
done
# The class number typed, then the title box: the names stay.
CLASS=${CLASS:-4}
click "$CFG" 578 72
xdotool key ctrl+a
xdotool type "$CLASS"
click "$CFG" 504 41
sleep 0.5
shot competition-class-typed
xdotool key ctrl+a
xdotool type --delay 20 'Jugend <A> & "B"'
click "$CFG" 556 337  # "&weiter"
sleep 1
shot competition-heat-page

# One heat (part 3 saves the class as typed).
if part 1 || part 2; then
  xdotool key alt+s
  for _ in $(seq 30); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -eq 0 ] && break
    sleep 0.2
  done
  xdotool windowactivate --sync "$MAIN" 2> /dev/null
  xdotool key F1
  # No key before the release: that is a false start.
  wait_release "the heat" --light-gone
  for _ in $(seq 200); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -gt 0 ] && break
    xdotool key 1 2 2> /dev/null
    sleep 0.3
  done
  [ "$(count_windows '^Wettkampf Konfiguration$')" -gt 0 ] || fail "the heat did not end"
  sleep 0.5

  # The results: the ranking, then its export under the title's name.
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  click "$CFG" 540 211  # "&Übersicht"
  sleep 0.5
  RES=$(wait_window "^Wettkampf Übersicht" 50) || fail "no results window"
  xdotool windowactivate --sync "$RES" 2> /dev/null
  click "$RES" 35 22
  shot competition-ranking
fi
if part 1; then
  eval "$(xdotool getwindowgeometry --shell "$RES")"
  click "$RES" $((WIDTH - 52)) $((HEIGHT - 21))
  DLG=$(wait_window "^Daten speichern$" 50) || fail "no export file dialog"
  sleep 0.7
  shot competition-export-dialog
  xdotool key Return
  answer alt+n "open the export"
  [ -f "$DATA/Jugend _A_ & _B_.htm" ] || fail "the export is not named after the title: $(ls "$DATA")"
fi

if [ -z "${SKIP_CERT:-}" ] && part 2; then
  # Certificates: the question after them stays above the results window, which takes no click
  # while it is open.
  xdotool windowactivate --sync "$RES" 2> /dev/null
  eval "$(xdotool getwindowgeometry --shell "$RES")"
  click "$RES" 170 $((HEIGHT - 77))  # "Urkunden öffnen" off: no viewer here
  xdotool key alt+u
  DLG=$(wait_window "^Urkunden Vorlage$" 50) || fail "no template dialog"
  sleep 0.7
  xdotool type --delay 10 "urkunde.htm"
  xdotool key Return
  Q=$(wait_window "^Talmeko$" 100) || fail "no question after the certificates"
  sleep 1
  click "$RES" 300 300
  click "$RES" $((WIDTH - 52)) $((HEIGHT - 21))
  sleep 1
  shot competition-certificates-question
  [ "$(count_windows '^Daten speichern$')" -eq 0 ] || fail "the results window took a click under the question"
  [ "$(stacking_index "$Q")" -gt "$(stacking_index "$RES")" ] || fail "the question went behind the results window"
  xdotool windowactivate --sync "$Q" 2> /dev/null
  xdotool key alt+n
  gone "^Talmeko$" || fail "the question stays"
fi

# Saved, then ended: no question for what was just saved.
xdotool windowactivate --sync "$CFG" 2> /dev/null
click "$CFG" 540 308  # "speichern"
answer Return "saved"
[ "$(stored_drivers "$CLASS")" = "Eva,Fritz,Gina" ] || fail "class $CLASS holds \"$(stored_drivers "$CLASS")\""
xdotool windowactivate --sync "$CFG" 2> /dev/null
xdotool key alt+e
answer alt+j "end the competition"  # Return would keep it
sleep 1
shot competition-ended
[ "$(count_windows '^Talmeko$')" -eq 0 ] || fail "a question after the competition's end"
wait_window "^Modus$" 50 > /dev/null || fail "no mode window after the competition"
xdotool key alt+n
sleep 0.3
xdotool key alt+o
# The main window takes the close once the mode window has gone.
gone "^Modus$"
close_program
exit 0
