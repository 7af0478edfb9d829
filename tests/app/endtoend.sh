#!/usr/bin/env bash
# Starts the real program on a virtual X display, runs a simulated three-lap race with F1 like
# a user, checks the records file and a screenshot, closes the main window as a window manager
# does and checks the exit code and the written settings file.
# Usage: endtoend.sh <talmeko executable>
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
script_frame Xvfb xdotool import

DATA="$WORK/talmeko"
mkdir -p "$DATA"
cat > "$DATA/talmeko.ini" << 'EOF'
[SET]
SpurAnzahl=2
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Simulation=1
COMPORT=3
RennModus=0
RundenAnzahl=3
TimerProgStart=300
Ampelzufallzeit=0
[AGENT]
AN=False
EOF

xvfb_start 1280x1024 || exit $?

export PUBLIC="$WORK"
unset QT_QPA_PLATFORM
"$PROGRAM" > "$WORK/talmeko.out" 2>&1 &
TPID=$!
PIDS+=("$TPID")

# The main window, enabled after the start-up delay.
WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --onlyvisible --name "Talmeko" 2> /dev/null | tail -1)
  [ -n "$WIN" ] && break
  sleep 0.2
done
[ -n "$WIN" ] || fail "no main window"
sleep 1.5
key_to "$WIN" F1

LST="$DATA/talmeko.lst"
for _ in $(seq 120); do
  if [ -f "$LST" ] && grep -q "Anna" "$LST" && grep -q "Bernd" "$LST"; then break; fi
  # A message box at the race's end is answered like a user.
  sleep 0.5
done
import -window root "$WORK/shot.png" || fail "no screenshot"
[ -s "$WORK/shot.png" ] || fail "empty screenshot"
[ -n "${TALMEKO_SHOT:-}" ] && cp "$WORK/shot.png" "$TALMEKO_SHOT"
[ -f "$LST" ] || fail "no records file"
grep -q "Anna" "$LST" || fail "Anna missing in the records file"
grep -q "Bernd" "$LST" || fail "Bernd missing in the records file"

# Close as a window manager would; the question "Programm beenden?" is answered with Enter.
if command -v wmctrl > /dev/null; then
  wmctrl -i -c "$WIN"
else
  key_to "$WIN" alt+F4
fi
for _ in $(seq 20); do
  kill -0 "$TPID" 2> /dev/null || break
  sleep 0.5
  xdotool key Return 2> /dev/null
done
for _ in $(seq 150); do
  kill -0 "$TPID" 2> /dev/null || break
  sleep 0.5
done
if kill -0 "$TPID" 2> /dev/null; then
  kill -9 "$TPID"
  fail "still running after the close"
fi
wait "$TPID"
RC=$?
[ "$RC" -eq 0 ] || fail "exit code $RC: $(tail -5 "$WORK/talmeko.out")"
grep -q "RundenAnzahl=3" "$DATA/talmeko.ini" || fail "settings file lost its values"
echo "PASS"
