#!/usr/bin/env bash
# A class with driven heats is never rebuilt by a reflex, in the whole program with the
# simulation's laps; each part drives two heats first, then on the heat page:
# Part 1: "&zurück" and Escape on "Fahrer hinzufügen?" (Abbrechen: the heat page stays,
# "&weiter" does nothing); "speichern" stores both heats driven.
# Part 2: "&zurück", "Nein", and "&weiter" asks first, naming the two heats it would reset
# (Escape leaves the question open, "Nein" keeps them); the window's close stores both heats
# driven, and the program closes.
# The verdicts come from what the competition database holds after a save and from which
# questions stand open after a key, never from when a window shows. (The box's text cannot be
# read from outside here: the unit tests check it, the screenshot shows it.)
# Usage: heatsback.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nRennModus=0\r\nRundenAnzahl=1\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# next_box: the program's message box, once one is open.
next_box() { wait_window "^Talmeko$" 50; }
# no_box_left <what failed>: the box answered by a key has gone; on a busy machine the key
# acts late, so it may take its time, but it must go.
no_box_left() {
  for _ in $(seq 100); do
    [ "$(boxes)" -eq 0 ] && return 0
    sleep 0.1
  done
  fail "$1"
}
# The heats of class 1 the database holds with results: "<heat>:<laps>" by heat.
stored_heats() {
  python3 - "$DATA/talmeko.db" << 'EOF'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
print(" ".join("%d:%d" % r for r in con.execute(
    "select iRace, sum(iRounds) from Race where ID = 1 group by iRace order by iRace")))
EOF
}
# heat: "&Start" on the competition window, the race on the main window with keys 1 and 2,
# back once the competition window is there again.
heat() {
  key_to "$CFG" alt+s
  for _ in $(seq 30); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -eq 0 ] && break
    sleep 0.2
  done
  key_to "$MAIN" F1
  wait_release "heat $1" --light-gone
  for _ in $(seq 60); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -gt 0 ] && return 0
    xdotool key 1 2 2> /dev/null
    sleep 0.3
  done
  fail "heat $1 did not end"
}

start_program "$WORK"
MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
sleep 1
key_to "$MAIN" F8
wait_window "^Modus$" 50 > /dev/null || fail "no mode window"
xdotool key alt+w
sleep 0.3
xdotool key alt+o
# The normal race's end is asked for first.
Q=$(next_box) && key_to "$Q" alt+j
CFG=$(wait_window "^Wettkampf Konfiguration$" 50) || fail "no competition window"
wait_window "^Wettkampf Übersicht" 50 > /dev/null || fail "no results window"
sleep 0.5
xdotool windowactivate --sync "$CFG" 2> /dev/null
for name in Eva Fritz Gina Hans; do
  click "$CFG" 85 41
  xdotool type --delay 10 "$name"
  xdotool key Return
done
key_to "$CFG" alt+w
sleep 1
[ "$(boxes)" -eq 0 ] || fail "a question building a new class"
heat 1
heat 2
sleep 0.5

if part 1; then
# "&zurück", Escape: nothing changes, the heat page stays and its "&weiter" is not there.
key_to "$CFG" alt+z
Q=$(next_box) || fail "no question at \"zurück\""
sleep 0.5
shot heatsback-adddrivers
key_to "$Q" Escape
no_box_left "Escape left a question open"
key_to "$CFG" alt+w
sleep 1
if [ "$(boxes)" -gt 0 ]; then
  shot heatsback-after-escape
  fail "Escape on \"Fahrer hinzufügen?\" left the heat page: \"weiter\" asks"
fi
# Saved as it stands: both heats still driven.
click "$CFG" 540 308  # "speichern"
Q=$(next_box) || fail "nothing said after \"speichern\""
key_to "$Q" Return
sleep 0.5
HEATS=$(stored_heats)
[ "$HEATS" = "1:2 2:2" ] || fail "Escape at \"zurück\" and \"weiter\" reset the driven heats: $HEATS"
fi

if part 2; then

# "&zurück", "Nein", "&weiter": asked first, with the number of driven heats; "Nein" keeps them.
key_to "$CFG" alt+z
Q=$(next_box) || fail "no question at the second \"zurück\""
sleep 0.3
key_to "$Q" alt+n
no_box_left "\"Nein\" left a question open"
key_to "$CFG" alt+w
Q=$(next_box) || fail "\"weiter\" rebuilt the class without a question"
sleep 0.5
shot heatsback-rebuild
# A Yes/No question that would reset results waits through Escape.
key_to "$Q" Escape
sleep 0.5
[ "$(boxes)" -eq 1 ] || fail "Escape answered the rebuild question"
key_to "$Q" alt+n
no_box_left "\"Nein\" left the rebuild question open"

# The window's close saves the class as it stands (asked only when it changed since the save):
# both heats still driven.
wmctrl -i -c "$CFG"
Q=$(next_box) || fail "no question at the competition's close"
answer_window "$Q" alt+j || fail "the question at the competition's close stayed"
if Q=$(wait_window "^Talmeko$" 10); then
  shot heatsback-save
  key_to "$Q" alt+j
  sleep 1
fi
HEATS=$(stored_heats)
echo "stored heats (heat:laps): $HEATS"
[ "$HEATS" = "1:2 2:2" ] || fail "\"Nein\" on the rebuild question reset the driven heats: $HEATS"
wait_window "^Modus$" 50 > /dev/null || fail "no mode window after the competition"
xdotool key alt+n
sleep 0.3
xdotool key alt+o
sleep 0.5
close_program
fi
echo PASS
