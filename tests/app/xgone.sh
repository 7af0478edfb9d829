#!/usr/bin/env bash
# The X server goes away while the program asks "Programm beenden?", with the reporter's
# window open: the program ends by itself with exit code 1, without a crash, and its settings
# file is whole.
# Usage: xgone.sh <talmeko executable>
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool wmctrl
. "$(dirname "$0")/program.sh"

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nTimerProgStart=300\r\nRundenAnzahl=17\r\n[AGENT]\r\nAN=True\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM

start_program "$WORK"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_window "^Reporter$" 50 > /dev/null || fail "no reporter window"
sleep 1.5
wmctrl -i -c "$MAIN"
BOX=$(wait_window "^Talmeko$" 50) || fail "no question on closing"
sleep 0.5
# The server (with its window manager) goes; the program is told only by its connection.
xvfb_stop
unset DISPLAY
for _ in $(seq 100); do
  kill -0 "$TPID" 2> /dev/null || break
  sleep 0.2
done
kill -0 "$TPID" 2> /dev/null && fail "still running 20 s after the display went"
wait "$TPID"
rc=$?
TPID=""
echo "exit code $rc; $(tail -3 "$WORK/talmeko.out")"
[ "$rc" -lt 128 ] || fail "ended by signal $((rc - 128))"
[ "$rc" -eq 1 ] || fail "exit code $rc"
grep -q "^RundenAnzahl=17" "$DATA/talmeko.ini" || fail "the settings file lost its values: $(cat "$DATA/talmeko.ini")"
echo "PASS"
