#!/usr/bin/env bash
# A group race right after a lap race, on the real program with laps over TCP and real keys:
# the group race's first run counts from zero (not from the race before), and F4 pressed while
# the run's message is open moves nobody, so after OK the drivers have changed lanes once. The
# records lines after a run hold the laps of the time they hold.
# Part 1: the lap race and the group race's first run; part 2: the group race on a fresh start,
# both runs, F4 under the first run's message.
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
exec 3>&-
sleep 2

front() {
  xdotool windowactivate --sync "$MAIN" 2> /dev/null || xdotool windowfocus "$MAIN"
  sleep 0.3
}
lines() { [ -f "$LST" ] && wc -l < "$LST" || echo 0; }
# run <tag> <seconds>: F1; from the release both lanes cross, then drive two laps of about
# `seconds` each (sent and stamped by the lap sender).
run() {
  front
  xdotool key F1
  send_race "$1" 1@0.3 2@0 1@"$2" 2@0 1@"$2" 2@0
}
# The total time (seconds, with a point) of line n of the records file.
total_of() { sed -n "$1p" "$LST" | cut -f3 | tr ',' '.'; }
# run_total <tag> <lane>: the time from the program's release to the lane's last crossing, and
# the margin measured for it (tests/app/stamps.py).
run_total() {
  python3 - "$(dirname "$0")" "$WORK/sends-$1" "$WORK/stamps" "$2" << 'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from stamps import Sends
s, lane = Sends(sys.argv[2], stamps=sys.argv[3]), int(sys.argv[4])
t = s.times[lane]
# The stored total is its laps as shown (each rounded to the millisecond) added up.
print(f"{t[-1] - s.release:.4f} {s.margin(lane, None, len(t) - 1) + 0.0005 * (len(t) - 1):.4f}")
EOF
}

# The records lines before the group race's.
BASE=0
if part 1; then
# A lap race of two slower laps: about 5 s for each driver.
run race 2.5
for _ in $(seq 100); do [ "$(lines)" -ge 2 ] && break; sleep 0.1; done
[ "$(lines)" -eq 2 ] || fail "the lap race wrote $(lines) lines"
BASE=2
fi

# The group race: F8, "einfaches Gruppenrennen", Ok, "Ja".
front
xdotool key F8
wait_window "^Modus$" 50 > /dev/null || fail "no mode window"
xdotool key alt+g alt+o
wait_window "^Talmeko$" 50 > /dev/null || fail "no question about the mode"
xdotool key alt+j
sleep 2

# Run 1 of two fast laps: about 3 s each, counted from zero.
run group1 1.5
MSG=$(wait_window "^talmeko$" 100) || fail "no message after run 1"
[ -n "${TALMEKO_SHOTS:-}" ] && shot grouprun-message
for line in $((BASE + 1)) $((BASE + 2)); do
  t=$(total_of "$line")
  lane=$(sed -n "${line}p" "$LST" | cut -f7)
  read -r want margin <<< "$(run_total group1 "$lane")"
  awk -v t="$t" -v w="$want" -v m="$margin" 'BEGIN { exit !(t - w <= m && w - t <= m) }' ||
    fail "run 1 line $line has the total $t, not $want from its release: the race before counted in"
done
if part 2; then
# F4 while the message is open: no lane change; then OK: one.
xdotool key F4
sleep 0.5
xdotool windowactivate --sync "$MSG" 2> /dev/null
xdotool key Return
for _ in $(seq 50); do [ "$(count_windows '^talmeko$')" -eq 0 ] && break; sleep 0.1; done
[ -n "${TALMEKO_SHOTS:-}" ] && shot grouprun-rotated

# Run 2: lane 1 is Ben's now.
run group2 1.5
wait_window "^talmeko$" 100 > /dev/null || fail "no message after run 2"
xdotool key Return
for _ in $(seq 50); do [ "$(lines)" -ge $((BASE + 4)) ] && break; sleep 0.1; done
[ "$(lines)" -eq $((BASE + 4)) ] || fail "$(lines) lines after the group race"
first=$(awk -F'\t' -v n=$((BASE + 3)) 'NR == n && $7 == 1 { print $2 }' "$LST")
[ "$first" = "Ben" ] || fail "lane 1 of run 2 was driven by '$first', not Ben: $(cat "$LST")"
# The lines after run 2 hold the group race so far: the laps of both runs with their time.
laps=$(awk -F'\t' -v n=$((BASE + 3)) 'NR >= n { print $4 }' "$LST" | sort -u)
[ "$laps" = "4" ] || fail "the lines after run 2 hold $laps laps, not the 4 of their time: $(cat "$LST")"
fi
echo "PASS"
