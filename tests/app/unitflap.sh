#!/usr/bin/env bash
# The whole program with a control unit on a loose plug, played on a pseudo-terminal by cupeer
# (pulled out for 500 ms and back for 500 ms, again and again, its clock kept), on a virtual X
# display with a window manager (parts 1 and 2: a time race of 12 s, four crossings a car):
#  1. in the race, from 2.5 s after lights-out for 6 s (each car's last crossing after it);
#  2. around its start light, from before its start button (0.35 s after switch-on) for 14 s
#     (each car's last crossing after it).
# Both times: no question, every crossing the unit sent counts, each car's laps are the unit's
# stamp differences (2,6 s and 2,9 s: best and slowest lap alike), and each total is the time
# from lights-out to the car's last crossing within 0.3 s, more as far as the program took the
# unit's lamps late (unit_margin).
#  3. pulled in its start light and away 13 s: the question shows, and closes by itself
#     once the unit is back; every crossing it held counts (a race of 15 s, five crossings a
#     car);
#  4. stray start-light frames: one lamp frame while no race runs, and lamps out of order (5,
#     then 2) in a running race: the start-light window stays closed over the grid and over
#     the race, and the race counts on.
# Usage: unitflap.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots. UNIT_FLAP_SECONDS=<s> flaps parts 1 and 2 that long (default 6 and 14; the race
# ends 12 s after lights-out); the peer's CUPEER_FLAP_* and CUPEER_* pattern settings pass
# through to it (see cupeer).
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
. "$(dirname "$0")/unitpeer.sh"
# Parts 1 and 2: a time race of RACE seconds, LAPS crossings a car (the last, car 2's, 10,6 s
# after lights-out).
RACE=12
LAPS=4
# flap_run <name> <ms after the first lamp> <flap seconds> [more margin, s]
flap_run() {
  local dir="$WORK/$1"
  unit_settings "$dir" "$RACE"
  start_peer flap "$2" "$LAPS" 150 "$WORK/cu-$1" "${UNIT_FLAP_SECONDS:-$3}"
  start_program "$dir"
  wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
  wait_log "pulled out" 60 || fail "the unit was not pulled out"
  local asked=0
  for _ in $(seq 300); do
    unit_question && asked=1
    grep -q "all reported" "$WORK/peer.log" && break
    alive || fail "the program ended"
    sleep 0.2
  done
  grep -q "all reported" "$WORK/peer.log" || fail "the unit's crossings did not all go out"
  echo "$1: $(grep -c 'pulled out' "$WORK/peer.log") pulls"
  shot "$1-race"
  [ "$asked" = 0 ] || fail "$1: asked about a unit that came back by itself"
  local lst
  lst=$(records "$dir")
  shot "$1-over"
  # Every lap in the lap-time window.
  xdotool key --window "$(wait_window "^Talmeko   Version" 10)" F9 2> /dev/null
  wait_window "^Rundenzeit Darstellung" 50 > /dev/null && sleep 0.5
  shot "$1-laps"
  wmctrl -c "Rundenzeit Darstellung" 2> /dev/null
  wait_gone "^Rundenzeit Darstellung" 25
  if [ -n "${TALMEKO_SHOTS:-}" ]; then
    cp "$WORK/peer.log" "$TALMEKO_SHOTS/$1-peer.log"
    cp "$WORK/stamps" "$TALMEKO_SHOTS/$1-stamps"
    cp "$WORK/talmeko.out" "$TALMEKO_SHOTS/$1-program.log"
  fi
  local margin
  margin=$(awk -v m="$(unit_margin)" -v more="${4:-0}" 'BEGIN { printf "%.3f\n", m + more }')
  unit_check "$lst" "$margin" crossing best || fail "$1: laps, best laps or totals off"
  close_program
  stop_peer
}

# The unit pulled in its start light (two lamps seen) and away 13 s (the question comes after
# 10 s without a character), its release and its race going on meanwhile, back 10,3 s after
# lights-out: the question shows; once the unit is back and answers, the question closes by
# itself and every crossing it held counts, the release taken at the lamps' pace. Each car's
# last crossing (of five) is sent at once after those it held: without one the program could
# tie the unit's clock to its own no closer than the held ones came late.
asked_run() {
  local dir="$WORK/asked"
  unit_settings "$dir" 15
  start_peer lightpull 800 5 150 "$WORK/cu-asked" 13000
  start_program "$dir"
  wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
  wait_log "pulled out" 60 || fail "the unit was not pulled out"
  local shown=0
  for _ in $(seq 90); do
    unit_question && { shown=1; break; }
    grep -q "plugged back" "$WORK/peer.log" && break
    alive || fail "the program ended"
    sleep 0.2
  done
  [ "$shown" = 1 ] || fail "asked: no question while the unit stayed away"
  shot asked-question
  wait_log "plugged back" 40 || fail "the unit was not plugged back"
  local closed=0 waited
  for waited in $(seq 50); do
    unit_question || { closed=1; break; }
    sleep 0.2
  done
  [ "$closed" = 1 ] || fail "asked: the question stayed open with the unit back"
  echo "asked: the question closed by itself about $((waited * 2)) tenths of a second after the plug-back"
  wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
  shot asked-race
  local lst
  lst=$(records "$dir")
  # (The picture is taken as the shot starts; writing it takes a while.)
  shot asked-over &
  local shooting=$!
  if [ -n "${TALMEKO_SHOTS:-}" ]; then
    cp "$WORK/peer.log" "$TALMEKO_SHOTS/asked-peer.log"
    cp "$WORK/stamps" "$TALMEKO_SHOTS/asked-stamps"
    cp "$WORK/talmeko.out" "$TALMEKO_SHOTS/asked-program.log"
  fi
  # Its release is estimated from the two lamps heard before the pull. Each lamp is heard at the
  # first poll after it came on, up to 0.1 s late: the pace taken from two is off by as much,
  # over the four steps still to come, and so is the last lamp itself.
  local margin
  margin=$(awk -v m="$(unit_margin)" 'BEGIN { printf "%.3f\n", m + 0.5 }')
  unit_check "$lst" "$margin" crossing best || fail "asked: laps, best laps or totals off"
  close_program
  wait "$shooting"
  stop_peer
}

# The start-light window (frameless, 381x378) is shown. Every visible window's geometry from
# one xdotool (one each took about a second for the program's windows).
light_window() {
  xdotool search --onlyvisible --name '.*' getwindowgeometry %@ 2> /dev/null |
    awk '$1 == "Geometry:" && $2 == "381x378" { found = 1 } END { exit !found }'
}
stray_run() {
  local dir="$WORK/stray"
  # Three crossings a car, from 1 s after lights-out: the last of each (6,2 s and 7 s after it)
  # after the lamps out of order (5 s after it), before the end.
  unit_settings "$dir" 8
  CUPEER_FIRST_MS=1000 start_peer stray 0 3 120
  start_program "$dir"
  wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
  wait_log "light 4" 60 || fail "no stray lamp frame"
  sleep 1.5
  light_window && fail "a stray lamp frame opened the start light over the grid"
  shot stray-grid
  wait_log "light 7" 60 || fail "no lights-out"
  # Watched from lights-out on: the race's own start light closes a second after it (later on
  # a starved machine, which may also show it late); once it has closed, it must not open again.
  local seen=0 closed=0 until=""
  for _ in $(seq 300); do
    if light_window; then
      [ "$closed" = 1 ] && { shot stray-race; fail "lamps out of order opened the start light over the race"; }
      seen=1
    elif [ "$seen" = 1 ]; then
      closed=1
    fi
    if [ -z "$until" ] && [ "$(grep -c "light 3" "$WORK/peer.log")" -ge 2 ]; then
      until=$(($(date +%s%N) / 1000000 + 1500))
    fi
    [ -n "$until" ] && [ "$seen" = "$closed" ] && [ "$(($(date +%s%N) / 1000000))" -ge "$until" ] && break
    alive || fail "the program ended"
    sleep 0.2
  done
  [ -n "$until" ] || fail "no lamps out of order"
  echo "stray: the race's own start light $([ "$seen" = 1 ] && echo "seen, then closed" || echo "not seen")"
  shot stray-race
  [ "$seen" = "$closed" ] || fail "the start light stayed over the race"
  light_window && fail "lamps out of order opened the start light over the race"
  local lst
  lst=$(records "$dir")
  shot stray-over &
  local shooting=$!
  light_window && fail "the start light stayed over the race"
  [ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$TALMEKO_SHOTS/stray-peer.log"
  awk -F'\t' '$2 == "Anna" || $2 == "Bernd" { n++; if ($4 < 2) bad = 1 } END { exit !(n == 2 && !bad) }' "$lst" \
    || fail "the race did not count on: $(cut -f2-5 "$lst" | head -2)"
  close_program
  wait "$shooting"
  stop_peer
}

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM
# Pulls every 1 s or a little more: a car's crossings lie a lap apart, 0.6 s (car 1) and 0.9 s
# (car 2) later each time in that second. Here car 2's second and third crossings and car 1's
# third come while out, and each car's last comes with the plug in, after the flapping.
part 1 && flap_run flap-race 6000 6
# Flapping across the light, the release is estimated from the lamps heard while the plug was
# in, each up to a poll late: as with the unit pulled after two lamps (part 3). Started 0.35 s
# after switch-on: lights-out comes about as the plug goes back in; car 1's first crossing and
# car 2's second and third come while out (others only just in or out).
part 2 && flap_run flap-light -2150 14 0.5
part 3 && asked_run
part 4 && stray_run
echo "PASS"
