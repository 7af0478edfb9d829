#!/usr/bin/env bash
# The whole program with a control unit swapped during a 20 s time race for another whose clock
# runs ahead of (or behind) the first one's, played on a pseudo-terminal by cupeer, on a virtual
# X display with a window manager. The cars lap so that Anna's last crossing before the end
# comes 42 ms before the unit's end, on the new unit's clock:
#  1. 600 ms ahead, back 2 s before the end, on the track 1 s after the pull: each car's
#     crossing while the new unit was on the track and not yet plugged in comes in a burst as
#     it is plugged in, and Bernd crosses 30 ms after the end;
#  2. 1000 ms ahead, back 3 s before the end, on the track 0,7 s after the pull: one of Bernd's
#     crossings lost, one of Anna's held;
#  3. 800 ms ahead, back 1,5 s before the end, on the track as it is plugged in: each car's
#     crossing while away lost, nothing held, Bernd's last before the end on the old clock;
#  4. 600 ms behind, as part 1.
# Every crossing a unit stamped before the end counts and none after it: the laps are the
# crossings a unit saw before the end less one, and each total is the time from lights-out to
# the car's last one within 0,1 s (and the half tenth the records file rounds to), the laps
# across the two clocks timed on the new one; unless the program could place lights-out no
# closer than 40 ms (its answers around it far apart or read late on a heavily loaded machine):
# then the end is known only that closely.
# Verdicts from the peer's log and the records file.
# Usage: unitswap.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots (and each part's peer log, stamps and records file); UNITSWAP_SLOW=<loops> runs
# the program on one core beside that many busy loops (a slow laptop).
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import taskset
. "$(dirname "$0")/unitpeer.sh"
xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

RACE=20
# Anna crosses 2134 ms after lights-out and every 2228 ms, Bernd 200 ms later and every 2528 ms:
# Anna's 9th crossing 42 ms before the end, Bernd's 8th 30 ms after it.
export CUPEER_FIRST_MS=2134 CUPEER_LAP_MS=2228
# A unit answers a poll about 8 ms after it (16 characters at its baud), not at once as a
# terminal does.
export CUPEER_ANSWER_LATE_MS=8

# swapped <part> <shift ms> <pulled ms after lights-out> <away ms> <on the track ms after the
# pull> <crossings lost> <crossings held while away>, the last two at least
swapped() {
  local dir="$WORK/swap$1"
  unit_settings "$dir" "$RACE"
  CUPEER_PULL_AFTER_GO=$3 CUPEER_AWAY_MS=$4 CUPEER_SWAP_SHIFT=$2 CUPEER_SWAP_ON_MS=$5 \
    start_peer replug 0 20 120 "$WORK/cu-tty$1"
  if [ -n "${UNITSWAP_SLOW:-}" ]; then
    slow_down "$UNITSWAP_SLOW"
    start_slow_program "$dir"
  else
    start_program "$dir"
  fi
  wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
  wait_log "swapped" 90 || fail "the unit was not swapped"
  wait_log "plugged back" 30 || fail "the unit was not plugged back"
  local lst
  lst=$(records "$dir")
  shot "swap$1-over"
  if [ -n "${TALMEKO_SHOTS:-}" ]; then
    cp "$WORK/peer.log" "$TALMEKO_SHOTS/swap$1-peer.log"
    cp "$WORK/stamps" "$TALMEKO_SHOTS/swap$1-stamps"
    cp "$lst" "$TALMEKO_SHOTS/swap$1.lst"; cp "$WORK/talmeko.out" "$TALMEKO_SHOTS/swap$1.out"
  fi
  peer_past_end "$RACE"
  # The story as meant: what was lost while no unit was on the track, what the new one held
  # while it was not plugged in, Anna's last crossing before the end made after it was back.
  awk -v race="$RACE" -v lostAtLeast="$6" -v held="$7" '
    $2 == "light" && $3 == "7" && go == "" { go = $5 }
    $2 == "plugged" { back = $1 } $2 == "lost" { lost++ }
    $2 ~ /^swapped/ { on = $NF }
    $2 == "crossing" && on != "" && $9 >= on && (back == "" || $9 < back) { n++ }
    $2 == "crossing" && $9 < go + race * 1000 { last[$4] = $9 }
    $2 == "crossing" && $9 >= go + race * 1000 && !($4 in after) { after[$4] = $9 }
    END {
      end = go + race * 1000
      printf "lost %d, held %d; back %d ms before the end; Anna %d ms before it, Bernd %d ms after\n",
        lost, n, end - back, end - last[1], after[2] - end
      exit !(lost >= lostAtLeast && n >= held && end - last[1] == 42 && last[1] > back &&
             after[2] - end == 30)
    }' "$WORK/peer.log" || fail "the swap did not go as meant"
  unit_question && fail "a box after the race"
  # The end is known as closely as the program could place lights-out (from its poll before to
  # its reading of the answer showing it) and the new clock's pin (20 ms): beyond 40 ms (a
  # heavily loaded machine that read its answers late) a crossing that close to the end may fall
  # either side, and totals lie within as much.
  local window near=0 tol=0.15
  window=$(unit_go_known)
  if [ -n "$window" ] && [ "$window" -gt 40 ]; then
    near=$((window + 20))
    tol=$(awk -v w="$near" 'BEGIN { t = w / 1000; printf "%.3f\n", (t > 0.15 ? t : 0.15) }')
  fi
  echo "lights-out bracketed by answers $(unit_go_window) ms apart, known to the program within ${window:-?} ms"
  if ! end_check "$lst" "$RACE" "$tol" "$near"; then
    # What the program took, for the cause: its light and release, the laps as it read them.
    grep -E '^(light 7|release|lap car)' "$WORK/stamps"
    fail "laps or totals off"
  fi
  close_program
  stop_peer
  end_slow_down
}

if part 1; then swapped 1 600 16000 2000 1000 0 2; fi
if part 2; then swapped 2 1000 14500 2500 700 1 1; fi
if part 3; then swapped 3 800 16000 2500 2500 2 0; fi
if part 4; then swapped 4 -600 16000 2000 1000 0 2; fi
echo "PASS"
