#!/usr/bin/env bash
# A group race right after a lap race, on the real program with laps over TCP and real keys:
# the group race's first run counts from zero (not from the race before), and F4 pressed while
# the run's message is open moves nobody, so after OK the drivers have changed lanes once.
# Usage: grouprun.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool import

PORT=""
for _ in $(seq 50); do
  p=$((32768 + RANDOM % 28000))
  if ! (exec 3<> "/dev/tcp/127.0.0.1/$p") 2> /dev/null; then PORT=$p && break; fi
done
[ -n "$PORT" ] || fail "no free port"

DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=0\r\nSpieler1=Anna\r\nSpieler2=Ben\r\nCOMPORT=-%s\r\nSimulation=0\r\nRennModus=0\r\nRundenAnzahl=2\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  "$PORT" > "$DATA/talmeko.ini"
LST="$DATA/talmeko.lst"

xvfb_start 1280x1024 || exit $?
start_program "$WORK"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
for _ in $(seq 100); do
  exec 3<> "/dev/tcp/127.0.0.1/$PORT" 2> /dev/null && break
  sleep 0.2
done
printf '' >&3 2> /dev/null || fail "the lap input does not listen on $PORT"
sleep 2

front() {
  xdotool windowactivate --sync "$MAIN" 2> /dev/null || xdotool windowfocus "$MAIN"
  sleep 0.3
}
lap() { printf '%s\r\n' "$1" >&3; }
lines() { [ -f "$LST" ] && wc -l < "$LST" || echo 0; }
# Start, then the start light (a window of the program without a WM_NAME) comes and goes:
# the race is released.
program_windows() { xdotool search --onlyvisible --class talmeko 2> /dev/null | wc -l; }
start_run() {
  front
  xdotool key F1
  local shown=""
  for _ in $(seq 100); do
    [ "$(program_windows)" -ge 2 ] && shown=1 && break
    sleep 0.1
  done
  [ -n "$shown" ] || fail "no start light"
  for _ in $(seq 200); do
    [ "$(program_windows)" -eq 1 ] && return 0
    sleep 0.1
  done
  fail "the start light stayed"
}
# Both lanes cross, then drive two laps of about `seconds` each.
drive() {
  lap 1
  lap 2
  for _ in 1 2; do
    sleep "$1"
    lap 1
    lap 2
  done
}
# The total time (seconds, with a point) of line n of the records file.
total_of() { sed -n "$1p" "$LST" | cut -f3 | tr ',' '.'; }

# A lap race of two slow laps: about 8 s for each driver.
start_run
drive 4
for _ in $(seq 100); do [ "$(lines)" -ge 2 ] && break; sleep 0.1; done
[ "$(lines)" -eq 2 ] || fail "the lap race wrote $(lines) lines"

# The group race: F8, "einfaches Gruppenrennen", Ok, "Ja".
front
xdotool key F8
wait_window "^Modus$" 50 > /dev/null || fail "no mode window"
xdotool key alt+g alt+o
wait_window "^Talmeko$" 50 > /dev/null || fail "no question about the mode"
xdotool key alt+j
sleep 2

# Run 1 of two fast laps: about 3 s each, counted from zero.
start_run
drive 1.5
MSG=$(wait_window "^talmeko$" 100) || fail "no message after run 1"
[ -n "${TALMEKO_SHOTS:-}" ] && shot grouprun-message
for line in 3 4; do
  t=$(total_of "$line")
  awk -v t="$t" 'BEGIN { exit !(t > 2 && t < 6) }' ||
    fail "run 1 line $line has the total $t: the race before counted in"
done
# F4 while the message is open: no lane change; then OK: one.
xdotool key F4
sleep 0.5
xdotool windowactivate --sync "$MSG" 2> /dev/null
xdotool key Return
for _ in $(seq 50); do [ "$(count_windows '^talmeko$')" -eq 0 ] && break; sleep 0.1; done
[ -n "${TALMEKO_SHOTS:-}" ] && shot grouprun-rotated

# Run 2: lane 1 is Ben's now.
start_run
drive 1.5
wait_window "^talmeko$" 100 > /dev/null || fail "no message after run 2"
xdotool key Return
for _ in $(seq 50); do [ "$(lines)" -ge 6 ] && break; sleep 0.1; done
[ "$(lines)" -eq 6 ] || fail "$(lines) lines after the group race"
first=$(awk -F'\t' 'NR == 5 && $7 == 1 { print $2 }' "$LST")
[ "$first" = "Ben" ] || fail "lane 1 of run 2 was driven by '$first', not Ben: $(cat "$LST")"
echo "PASS"
