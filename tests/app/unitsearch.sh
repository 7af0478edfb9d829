#!/usr/bin/env bash
# The whole program with a control unit (cupeer on a pseudo-terminal, port 3) as its lap
# source, at rest: the director opens the port window (F5, F11) and runs "Suchen". While the
# search runs the unit shows
#  1. its start button,
#  2. three lamps (4),
#  3. lights-out (7),
#  4. its light at rest while a car crosses,
# and after the search (which takes the unit up again on its port) the light stays so for a
# second and then goes back to rest. A search is the director's act, not the unit being away:
# no race starts, none is released, no start light opens and nothing counts; the unit is polled
# again, and (part 1) its next start button, lamps and lights-out are a race.
# CUPEER_ANSWER_LATE_MS=<ms> lets the unit answer that late (8: a real one at 19 200 baud);
# SEARCH_SLOW=<loops>: the program on one core beside that many busy loops.
# Usage: unitsearch.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps
# the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import taskset
. "$(dirname "$0")/unitpeer.sh"

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# stamp_seen <text> <seconds>: the program has stamped a line beginning with it.
stamp_seen() {
  for _ in $(seq $(($2 * 10))); do
    grep -q "^$1" "$WORK/stamps" 2> /dev/null && return 0
    alive || fail "the program ended"
    sleep 0.1
  done
  return 1
}
# polls: the polls the unit has read so far.
polls() { grep -c " poll " "$WORK/peer.log" 2> /dev/null; }

# searched <part> <light during the search> <crossing: 0 or 1>
searched() {
  local part=$1 light=$2 crossing=$3
  local DATA="$WORK/search$part" LIGHTS="$WORK/light$part"
  echo 0 > "$LIGHTS"
  : > "$WORK/stamps"
  RELEASES=0
  CUPEER_LIGHT_FILE="$LIGHTS" CUPEER_EVERY_POLL=1 start_peer idle 0 0 300
  mkdir -p "$DATA/talmeko"
  printf '%s\n' "[SET]" SpurAnzahl=2 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd Simulation=0 \
    COMPORT=3 MaxComport=3 RennModus=0 RundenAnzahl=5 TimerProgStart=300 "[AGENT]" AN=False \
    "[CARRERA_DRZ]" DRZ=True > "$DATA/talmeko/talmeko.ini"
  if [ -n "${SEARCH_SLOW:-}" ]; then
    slow_down "$SEARCH_SLOW"
    start_slow_program "$DATA"
  else
    start_program "$DATA"
  fi
  local MAIN OPT WIZ
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  wait_log "first poll" 40 || fail "the unit was never polled"
  sleep 1
  key_to "$MAIN" F5
  OPT=$(wait_window "^Optionen$" 50) || fail "F5 opened no options"
  sleep 0.5
  key_to "$OPT" F11
  WIZ=$(wait_window "^Comport$" 50) || fail "F11 opened no port window"
  sleep 1
  xdotool mousemove --window "$WIZ" 347 78 click 1  # Suchen
  stamp_seen "search begun" 30 || fail "the search did not begin"
  # The search has closed the unit's port: what it shows now is shown during the search.
  sleep 0.3
  if [ "$crossing" = 1 ]; then echo "0c" > "$LIGHTS"; else echo "$light" > "$LIGHTS"; fi
  stamp_seen "search done" 120 || fail "the search did not end"
  # (A probe that hears only the held crossing names the unit by it: "DRZ Carrera".)
  grep -Eq "^search COM 3 (CU|DRZ) Carrera" "$WORK/stamps" ||
    fail "the search did not find the unit on port 3: $(grep '^search COM' "$WORK/stamps")"
  grep -q "crossing car 1" "$WORK/peer.log" || [ "$crossing" = 0 ] || fail "no crossing made"
  sleep 1
  shot "search$part-done"
  # Then back at rest.
  [ "$crossing" = 1 ] && echo "0c" > "$LIGHTS" || echo 0 > "$LIGHTS"
  key_to "$WIZ" Escape
  for _ in $(seq 50); do [ "$(count_windows '^Comport$')" -eq 0 ] && break; sleep 0.2; done
  [ "$(count_windows '^Optionen$')" -gt 0 ] && key_to "$(wait_window '^Optionen$' 5)" Escape
  local before
  before=$(polls)
  sleep 4
  shot "search$part-after"
  [ "$(polls)" -gt "$((before + 10))" ] || fail "the unit is not polled again after the search"
  [ "$(release_count)" -eq 0 ] || fail "a race was released by the search (part $part)"
  light_open && fail "a start light is open after the search (part $part)"
  unit_question && fail "a question is open after the search (part $part)"
  ls "$DATA"/talmeko/*.lst > /dev/null 2>&1 && fail "a race was stored"
  if [ "$part" = 1 ]; then
    # The director's start on the unit: a race.
    for state in 1 2 3 4 5 6 7; do
      echo "$state" > "$LIGHTS"
      sleep 0.7
    done
    wait_release "the unit's start after the search"
    sleep 1.5
    shot "search$part-start"
    key_to "$MAIN" F3
    for key in alt+j alt+n; do
      ASK=$(wait_window "^Talmeko$" 4) || break
      xdotool windowactivate --sync "$ASK" 2> /dev/null
      xdotool key "$key"
      sleep 1
    done
  fi
  close_program
  end_slow_down
  stop_peer
}

part 1 && searched 1 1 0
part 2 && searched 2 4 0
part 3 && searched 3 7 0
part 4 && searched 4 0 1
echo "PASS"
