#!/usr/bin/env bash
# The whole program with a control unit played on a pseudo-terminal by cupeer, on a virtual X
# display with a window manager:
#  1. a slow laptop: the program pinned to one core (7) beside busy loops on it, started
#     while the unit's start light already runs by its own clock (lights-out SLOW_GO_MS after the
#     peer started, default 2500: on the slowed program before its window is up, often before
#     its first poll). The race is taken up whenever the program first hears the unit: every
#     crossing the unit delivered counts (laps against the crossings sent), the records file is
#     written when the time is up, each total runs from lights-out to the car's last crossing
#     by the peer's clock, and no start light is left open;
#  2. the unit pulled out during its start light, the race stopped by hand ("Ja") while it is
#     away, the unit plugged back still racing: nothing starts by itself (no question, no race
#     to stop), and the crossings it sends count nowhere;
#  3. as 1, but a unit that shows lights-out only for 200 ms and its light at rest while it
#     races, released 300 ms before the program's first poll: the program hears it at rest and racing,
#     takes its race up without a start light, and asks at its end whether to keep it ("Ja");
#  5. a unit that shows lights-out only for 100 ms and then its light at rest (STALL_RACING,
#     default 0; 8 is a state of no meaning here), and the program stopped (SIGSTOP) for 2 s
#     from STALL_FROM_MS (default 400) after lights-out: every crossing counts;
#  6. the program on a slow laptop (as 1) stopped for 2 s by the peer right after a poll from
#     STALL_BEFORE_MS (default 300) before lights-out: the answer to that poll, still showing the
#     lamps, is read as it runs again, lights-out on its next poll. The release came in the stall:
#     every total runs from the unit's lights-out, within the margin of the lamps heard before;
#     STALL_RACING (default 7) is the light while the race runs (0: lights-out shown 100 ms);
#     STALL_AT_MS in place of it: the stall from that many ms after lights-out (negative: before);
#  8. as 6, the unit showing lights-out for 100 ms and then 8 (a state of no meaning here);
#  7. a time race of 25,132 s, the unit's lights-out halfway between two polls: both cars
#     cross 13 ms after the unit's end (its lights-out plus the race time, by the peer's clock):
#     those crossings count nothing, the ones before it count, and no total exceeds the race time;
#  9. the program stopped for 4 s at its first poll (a start-up that takes long), the unit at
#     rest then and its start button pressed meanwhile: the program hears its light at rest,
#     then its last lamps and lights-out. The start is taken up and every crossing counts;
# 10. as 9, the start button pressed at the first poll and the stall over the lamps and a brief
#     lights-out: the program hears the start button, then the light at rest while the cars lap.
#     The release is taken from the first laps and every crossing counts;
# 11. as 5, laps of 1 s (Bernd 1.3 s), the first crossings 0.3 s after lights-out, the stall from
#     0.1 s after it: a car's first lap ends in the stall, and its total still runs to its last
#     crossing by the peer's clock;
# 12. the program stopped for 4.4 s from 100 ms before the unit's start button over its lamps:
#     lights-out heard, every crossing counts, totals within the margin;
# 16. as 12, from 100 ms after the start button past the first crossings: no lamp heard, the
#     release lies between the rest of the light at the quickest and the slowest pace and the
#     first laps (lamps 700 ms apart: it was 1,15 s late when a second a lamp was its floor);
# 14. qualifying chosen in the mode window (opened before the unit's start button) with "Ok"
#     at the fifth lamp, its questions answered after lights-out (QUALI_AFTER_GO seconds, default
#     0.5; QUALI_CARS cars, default 2; QUALI_SLOW busy loops beside the program on one core):
#     the unit's start counts for qualifying, four laps a car (one more than the lap count) as
#     stamped, car 1's of 2 s (the lap-time window's copy);
# 15. the unit first heard at lights-out with no car crossing, then 8 s later the director's start
#     (rest, button, lamps, lights-out): a start, no pause, every lap from that lights-out (three
#     a car, in a race of 14 s);
# 18. as 1 at niceness 10 (SLOW_NICE), lights-out 400 ms after the first poll and the light at
#     rest while the unit races: the first poll hears the last lamp, the next ones the light at
#     rest (a busy start-up gets to its first answers after its next polls: the release was
#     placed after those, 1,1 s late);
# 19. a start-up stopped for 12 s (STARVE_MS) at its first poll, which the unit answers with a
#     lamp of its start light (lights-out STARVE_EARLY ms after that poll, default 3000), past
#     lights-out and the first laps (4,8 s), its light at rest while it races (STARVE_RACING):
#     every crossing counts (all were lost), each lap as stamped, the totals within what that one
#     lamp allows (STARVE_TOLERANCE); three crossings a car, a race of 20 s (STARVE_CROSSINGS,
#     STARVE_RACE_S); STARVE_FROM_MS moves the stall, STARVE_LOOPS slows the program as in 1;
# 20. as 19, the first poll 50 ms after lights-out, five crossings a car and a race of 32 s: the
#     totals within 0,15 s (they were 2,4 s short);
# 17. the reporter's first-start question (no answer stored) open while the unit's start light
#     runs and past its release and two laps of each car: answered "Nein" then, the lap-time
#     window lists every lap, those that ended before the main window showed among them;
#  4. free driving: cars lap on a unit whose light stays at rest, nobody starts a race. The race
#     the program takes up says so; at its end the director does not keep it ("Nein"): no
#     records file.
# Usage: unitslow.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots; SLOW_LOOPS=<n> busy loops (default 3); SLOW_GO_AFTER_POLL_MS=<ms>: in 1 lights-out
# that long after the program's first poll in place of SLOW_GO_MS; RELEASE_SHOTS=1: in 1 and 3 a screenshot
# each second for 8 s from lights-out, naming those with the start light open.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import taskset
. "$(dirname "$0")/unitpeer.sh"
GO_MS=${SLOW_GO_MS:-2500}

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. and 3. Started while the unit's light runs, on a slow laptop ----
# keep_taken_up <key>: the question at the end of a race taken up without a start light,
# answered with the key (alt+j keeps it, alt+n not).
keep_taken_up() {
  local q
  q=$(wait_window "^Talmeko$" 250) || return 1
  shot taken-up-question
  key_to "$q" "$1"
  for _ in $(seq 25); do unit_question || return 0; sleep 0.2; done
  return 1
}
# release_shots: a screenshot each second for 8 s from the unit's lights-out (by the peer's
# clock), and a line for each one that shows the start light.
release_shots() {
  local origin="" i
  for _ in $(seq 100); do
    origin=$(awk '$2 == "clock" { print $3; exit }' "$WORK/peer.log" 2> /dev/null)
    [ -n "$origin" ] && break
    sleep 0.1
  done
  local go=$GO_MS first=""
  if [ -n "${SLOW_GO_AFTER_POLL_MS:-}" ]; then
    for _ in $(seq 1200); do
      first=$(first_poll)
      [ -n "$first" ] && break
      sleep 0.05
    done
    go=$((${first:-0} + SLOW_GO_AFTER_POLL_MS))
  fi
  for i in $(seq 8); do
    python3 -c 'import sys, time; time.sleep(max(0, float(sys.argv[1]) - time.monotonic()))' \
      "$(awk -v o="$origin" -v go="$go" -v i="$i" 'BEGIN { printf "%.3f", o + go / 1000 + i }')"
    shot "release-$i"
    if light_open; then
      local w sizes=""
      for w in $(xdotool search --onlyvisible --classname talmeko 2> /dev/null); do
        [ "$(xdotool getwindowname "$w" 2> /dev/null)" = talmeko ] || continue
        sizes+=" $(xdotool getwindowgeometry "$w" 2> /dev/null | awk '/Geometry/ { print $2 }')"
      done
      echo "$i s after lights-out: a window 'talmeko' open (${sizes# }), main window" \
        "$([ "$(count_windows '^Talmeko   Version')" -gt 0 ] && echo up || echo not yet up)," \
        "release $(grep -q '^release ' "$WORK/stamps" 2> /dev/null && echo run || echo not yet run)"
    fi
  done
}
slow_start() {
EARLY="$WORK/early$1"
UNIT_STARTUP_MS="" unit_settings "$EARLY" 20
slow_down
CUPEER_GO_AFTER_POLL=${SLOW_GO_AFTER_POLL_MS:-} start_peer early "$GO_MS" 6 80
[ -n "${RELEASE_SHOTS:-}" ] && release_shots > "$WORK/release-shots" &
start_slow_program "$EARLY"
wait_log "first poll" 40 || fail "the unit was never polled"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
unit_question && fail "asked about the unit"
shot slow-race
if [ "$1" = 3 ]; then
  # Heard only at rest: a race nobody saw start, kept by the director at its end.
  keep_taken_up alt+j || fail "no question whether to keep a race taken up without a start"
fi
LST=$(records "$EARLY")
shot slow-over
# The peer's log and the program's stamps go with the screenshots.
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$WORK/stamps" "$LST" "$TALMEKO_SHOTS/" 2> /dev/null
light_open && fail "the start light is still open after the race"
# Whether the program's answers bracketed the unit's lights-out closely (the peer's "heard" and
# "after", on its own clock): then the program times the release, within the margin its stamps
# of the lamps allow; otherwise (a start-up that polled nothing for a while, or polls far apart on
# the starved core) it estimates it, within 1 s.
FIRST=$(first_poll)
HEARD=$(unit_go_heard)
TOL=$(unit_tolerance "$HEARD")
GO_SAID=$([ -n "${SLOW_GO_AFTER_POLL_MS:-}" ] && echo "${SLOW_GO_AFTER_POLL_MS} ms after the first poll" || echo "${GO_MS} ms after the peer started")
echo "first poll ${FIRST} ms, lights-out ${GO_SAID}, bracketed by answers $(unit_go_window) ms apart, tolerance ${TOL} s"
[ -n "${RELEASE_SHOTS:-}" ] && cat "$WORK/release-shots"
unit_check "$LST" "$TOL" || fail "laps or totals off"
close_program
stop_peer
end_slow_down
}
if part 1; then
  slow_start 1
fi
if part 18; then
  SLOW_NICE=${SLOW_NICE:-10} CUPEER_RACING=0 SLOW_GO_AFTER_POLL_MS=400 slow_start 18
fi
if part 3; then
  # Lights-out 300 ms before the program's first poll, however soon or late that comes: it never
  # sees the lamps nor lights-out, only the unit at rest and racing.
  GO_MS=500 CUPEER_RACING=0 SLOW_GO_AFTER_POLL_MS=-300 slow_start 3
fi

# ---- 5. Stalled right after a brief lights-out ----
# stalled_after <part> <stall ms after lights-out> [<lap ms> <first crossing ms>]
stalled_after() {
STALL="$WORK/stall$1"
unit_settings "$STALL" 25
STALL_AFTER=${STALL_FROM_MS:-$2}
CUPEER_LAP_MS=${3:-} CUPEER_FIRST_MS=${4:-} CUPEER_RACING=${STALL_RACING:-0} CUPEER_GO_SHOWN=100 \
  start_peer on 0 8 80
start_program "$STALL"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "first poll" 40 || fail "the unit was never polled"
# Stopped from the given ms after lights-out by the peer's clock (it logs lights-out at its next
# answer), for 2 s.
python3 - "$WORK/peer.log" "$TPID" "$STALL_AFTER" << 'PY' || fail "no stall"
import os, re, signal, sys, time
log, pid, after = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
origin = go = None
for _ in range(600):
    for line in open(log):
        f = line.split()
        if len(f) > 2 and f[1] == "clock": origin = float(f[2])
        if len(f) > 4 and f[1] == "light" and f[2] == "7": go = int(f[4])
    if origin is not None and go is not None: break
    time.sleep(0.02)
if go is None: sys.exit(1)
at = origin + (go + after) / 1000
time.sleep(max(0, at - time.monotonic()))
os.kill(pid, signal.SIGSTOP)
stopped = (time.monotonic() - origin) * 1000 - go
time.sleep(2)
os.kill(pid, signal.SIGCONT)
print("stopped %.0f ms after lights-out for 2 s" % stopped)
PY
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
LST=$(records "$STALL")
shot stall-over
unit_question && fail "a box after the race"
HEARD=$(unit_go_heard)
unit_check "$LST" "$(unit_tolerance "$HEARD")" || fail "laps or totals off"
close_program
stop_peer
}
part 5 && stalled_after 5 400
part 11 && stalled_after 11 100 1000 300

# ---- 6. and 8. Stalled from just before lights-out ----
stalled_before() {
BEFORE="$WORK/before$1"
unit_settings "$BEFORE" 25
slow_down
RACING=${STALL_RACING:-$2}
SHOWN=$([ "$RACING" = 7 ] && echo 200 || echo 100)
rm -f "$WORK/program.pid"
CUPEER_STALL_PID="$WORK/program.pid" CUPEER_STALL_FROM_MS="${STALL_AT_MS:--${STALL_BEFORE_MS:-300}}" \
  CUPEER_RACING="$RACING" CUPEER_GO_SHOWN="$SHOWN" start_peer on 0 8 80
start_slow_program "$BEFORE"
echo "$TPID" > "$WORK/program.pid"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "program continued" 60 || fail "the peer did not stop the program"
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
# What the peer did around the stall, by its clock, and what the program took when.
awk '$2 == "program" || ($2 == "light" && $3 >= 6) || ($2 == "sent" && $5 == 1)' "$WORK/peer.log"
awk 'FNR == NR { if ($2 == "clock") o = $3; if ($2 == "light" && $3 == "7" && go == "") go = $5; next }
  $1 == "light" || $1 == "release" { printf "program: %s at %.0f ms after lights-out\n", $1 == "light" ? "light " $2 " taken" : "release run", ($NF - o) * 1000 - go }' \
  "$WORK/peer.log" "$WORK/stamps" | tail -4
LST=$(records "$BEFORE")
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$WORK/stamps" "$TALMEKO_SHOTS/" 2> /dev/null
shot before-over
unit_question && fail "a box after the race"
light_open && fail "the start light is still open after the race"
# The release is estimated from the lamps the program heard before the stall.
MARGIN=$(unit_lamp_margin)
echo "margin $MARGIN s"
unit_check "$LST" "$MARGIN" || fail "laps or totals off"
close_program
stop_peer
end_slow_down
}
part 6 && stalled_before 6 7
part 8 && stalled_before 8 8

# ---- 9. and 10. Stopped at the first poll over the unit's start light ----
# stalled_first_poll <part> <lights-out ms after the first poll> <stall ms> <light while racing>:
# the program stopped at its first poll (a start-up that takes long, its main window late) for
# that long, the unit's start button 4.5 s before lights-out.
stalled_first_poll() {
LATE="$WORK/late$1"
unit_settings "$LATE" 25
rm -f "$WORK/program.pid"
CUPEER_STALL_PID="$WORK/program.pid" CUPEER_STALL_FROM_MS=-100000 CUPEER_STALL_MS="$3" \
  CUPEER_GO_AFTER_POLL="$2" CUPEER_RACING="$4" start_peer early 0 8 80
start_program "$LATE"
echo "$TPID" > "$WORK/program.pid"
wait_log "program continued" 60 || fail "the peer did not stop the program"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
awk '$2 == "program" || $2 == "first" || ($2 == "light" && $3 >= 1)' "$WORK/peer.log"
LST=$(records "$LATE")
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$WORK/stamps" "$TALMEKO_SHOTS/" 2> /dev/null
shot "late$1-over"
unit_question && fail "a box after the race"
light_open && fail "the start light is still open after the race"
HEARD=$(unit_go_heard)
unit_check "$LST" "$(unit_tolerance "$HEARD")" || fail "laps or totals off"
close_program
stop_peer
}
# At rest at the first poll, the start button 0.5 s after it, the program running again in the
# last lamps: it hears the light at rest and then lamps.
part 9 && stalled_first_poll 9 5000 4000 7
# The start button at the first poll, lights-out shown 200 ms in the stall and then the light at
# rest: it hears the start button and then the light at rest, and crossings.
part 10 && stalled_first_poll 10 4500 4800 0

# stalled_race_over <data folder> <shot>: the program (TPID) stopped by the peer and going on,
# every crossing out: its records file in LST, and no question (a race taken up without a start
# light would ask whether to keep it) and no start light left open after the race.
stalled_race_over() {
echo "$TPID" > "$WORK/program.pid"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "program continued" 90 || fail "the peer did not stop the program"
wait_log "all reported" 90 || fail "the unit's crossings did not all go out"
awk '$2 == "program" || ($2 == "light" && $3 >= 1) || $2 == "sent"' "$WORK/peer.log"
LST=$(records "$1")
shot "$2"
unit_question && fail "a box after the race"
light_open && fail "the start light is still open after the race"
}

# ---- 12. Stalled over the start button and the lamps ----
# stalled_over_light <part> <stall from, ms after lights-out> <stall ms> <light while racing>:
# the program stopped from just before the unit's start button over its lamps (the answer to
# the poll before the stall, still at rest, read as it runs again).
stalled_over_light() {
OVER="$WORK/over$1"
unit_settings "$OVER" 25
rm -f "$WORK/program.pid"
CUPEER_STALL_PID="$WORK/program.pid" CUPEER_STALL_FROM_MS="$2" CUPEER_STALL_MS="$3" \
  CUPEER_RACING="$4" CUPEER_GO_SHOWN=200 start_peer on 1000 8 80
start_program "$OVER"
stalled_race_over "$OVER" "over$1-over"
HEARD=$(unit_go_heard)
unit_check "$LST" "$(unit_tolerance "$HEARD")" || fail "laps or totals off"
close_program
stop_peer
}
# From 100 ms before the start button to 200 ms before lights-out: the lamps came in the stall,
# lights-out is heard.
part 12 && stalled_over_light 12 -4600 4400 7
# From 100 ms after the start button to 800 ms after the first crossings: the button is heard,
# then crossings held and lights-out.
part 16 && stalled_over_light 16 -4400 6900 7

# ---- 14. Qualifying chosen while the unit's lamps count down ----
# The mode window opened before the unit's start button, "Qualifying" and "Ok" at its fifth
# lamp: the start counts for qualifying, every crossing after the first is a lap.
if part 14; then
QUALI="$WORK/quali"
unit_settings "$QUALI" 25
# Five crossings a car: four laps, one more than the settings' lap count (RundenAnzahl=3); car 1
# laps in 2 s, the others 0.3 s, 0.1 s, 0.4 s, 0.2 s and 0.5 s slower.
CUPEER_CARS=${QUALI_CARS:-2} CUPEER_LAP_MS=2000 start_peer on 6000 5 80
if [ -n "${QUALI_SLOW:-}" ]; then
  slow_down "$QUALI_SLOW"
  start_slow_program "$QUALI"
else
  start_program "$QUALI"
fi
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_log "first poll" 40 || fail "the unit was never polled"
sleep 1
key_to "$MAIN" F8
MODE=$(wait_window "^Modus$" 50) || fail "no mode window"
grep -q "light 1" "$WORK/peer.log" && fail "the unit's start button came before the mode window"
xdotool windowactivate --sync "$MODE" 2> /dev/null
xdotool key Down Down
wait_log "light 6" 30 || fail "no fifth lamp"
xdotool key alt+o
# "Aktueller Rennmodus ... beenden?" "Ja" once the unit has released the race its button began
# (the director reads a while); then that race is to be aborted: "Ja".
ASK=$(wait_window "^Talmeko$" 25) || fail "no question about the current mode"
wait_log "light 7 go" 20 || fail "no lights-out"
sleep "${QUALI_AFTER_GO:-0.5}"
xdotool windowactivate --sync "$ASK" 2> /dev/null
xdotool key alt+j
sleep 0.5
shot quali-abort
ASK=$(wait_window "^Talmeko$" 25) || fail "no question whether to abort the race"
xdotool windowactivate --sync "$ASK" 2> /dev/null
xdotool key alt+j
# Its results are not kept, if asked.
sleep 1
ASK=$(wait_window "^Talmeko$" 3) && { xdotool windowactivate --sync "$ASK" 2> /dev/null; xdotool key alt+n; }
awk '$2 == "light"' "$WORK/peer.log"
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
sleep 1
shot quali-race
# Stopped ("Ja"), the lap-time window's list copied: a lap per crossing after each car's first.
key_to "$MAIN" F3
for key in alt+j alt+n; do
  ASK=$(wait_window "^Talmeko$" 4) || break
  xdotool windowactivate --sync "$ASK" 2> /dev/null
  xdotool key "$key"
  sleep 1
done
copy_laptimes quali-laptimes "$(dirname "$PEER")/clipread" "$WORK/quali-laps.txt"
cat "$WORK/quali-laps.txt"
# Five crossings a car: four laps each, laps 2 to 4 as stamped (2 s, 2,3 s, 2,1 s, 2,4 s).
awk -F'\t' -v cars="${QUALI_CARS:-2}" 'BEGIN { split("2,000 2,300 2,100 2,400 2,200 2,500", lap, " ") }
  $1 ~ /^[0-9]+$/ { n++
    for (c = 1; c <= cars; c++) {
      if ($(c + 1) == "") bad = 1
      if ($1 > 1 && $(c + 1) != lap[c]) bad = 1
    } }
  END { exit !(n == 4 && !bad) }' "$WORK/quali-laps.txt" || fail "qualifying laps missing or off"
close_program
end_slow_down
stop_peer
fi

# ---- 15. First heard at lights-out with no car crossing, then the director's start ----
# The unit's lights-out 300 ms before the program's first poll, no car
# crossing; 8 s later the director sets it to rest and starts it (button, lamps, lights-out):
# that start is a start (no pause), every lap timed by the stamps from that lights-out. Four
# crossings a car, the last 10.6 s after that lights-out, in a race of 14 s.
if part 15; then
SECOND="$WORK/second"
unit_settings "$SECOND" 14
CUPEER_SECOND_START=8000 CUPEER_GO_AFTER_POLL=-300 start_peer early 500 4 90
start_program "$SECOND"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "first poll" 40 || fail "the unit was never polled"
wait_log "light 1 heard" 40 || fail "the director's start button was not heard"
wait_log "light 7 go" 30 || fail "no lights-out of the director's start"
sleep 4
shot second-race
grep -q "PAUSE" "$WORK/talmeko.out" && fail "a pause"
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
LST=$(records "$SECOND")
shot second-over
unit_question && fail "a box after the race"
awk '$2 == "first" || $2 == "light" || $2 == "before"' "$WORK/peer.log"
HEARD=$(unit_go_heard)
unit_check "$LST" "$(unit_tolerance "$HEARD")" || fail "laps or totals off"
close_program
stop_peer
fi

# ---- 17. The reporter's first-start question open past the release ----
if part 17; then
ASKED="$WORK/asked"
unit_settings "$ASKED" 25
# No answer to the reporter question stored: it is asked at the start.
sed -i '/^AN=/d' "$ASKED/talmeko/talmeko.ini"
start_peer early 2500 8 80
start_program "$ASKED"
Q=$(wait_window "^Talmeko$" 150) || fail "no reporter question"
# Lights-out and each car's third crossing (its second lap) while it stays open.
wait_log "crossing car 2 3 " 60 || fail "the cars did not lap"
[ "$(count_windows '^Talmeko   Version')" -gt 0 ] && fail "the main window showed before the answer"
shot asked-question
xdotool windowactivate --sync "$Q" 2> /dev/null
xdotool key alt+n
MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window after the question"
wait_log "all reported" 60 || fail "the unit's crossings did not all go out"
LST=$(records "$ASKED")
shot asked-over
unit_question && fail "a box after the race"
copy_laptimes asked-laptimes "$(dirname "$PEER")/clipread" "$WORK/asked-laps.txt"
cat "$WORK/asked-laps.txt"
# Eight crossings a car: seven laps each listed, laps 2 to 7 as stamped (2,6 s and 2,9 s).
awk -F'\t' '$1 ~ /^[0-9]+$/ { n++; if ($2 == "" || $3 == "") bad = 1
    if ($1 > 1 && ($2 != "2,600" || $3 != "2,900")) bad = 1 }
  END { exit !(n == 7 && !bad) }' "$WORK/asked-laps.txt" || fail "laps missing from the lap-time window"
unit_check "$LST" "$(unit_tolerance "$(unit_go_heard)")" || fail "laps or totals off"
close_program
stop_peer
fi

# ---- 19. and 20. Stopped at its first poll over lights-out and the first laps ----
# stopped_at_first_poll <part> <lights-out after the first poll, ms; empty: a unit switched on
# 1 s after it> <stall from, ms after lights-out> <tolerance of the totals> <crossings a car>
# <race seconds>
stopped_at_first_poll() {
STARVE="$WORK/starve$1"
unit_settings "$STARVE" "$6"
rm -f "$WORK/program.pid"
[ -n "${STARVE_LOOPS:-}" ] && slow_down "$STARVE_LOOPS"
CUPEER_STALL_PID="$WORK/program.pid" CUPEER_STALL_FROM_MS="$3" \
  CUPEER_STALL_MS="${STARVE_MS:-12000}" CUPEER_LAP_MS=4800 CUPEER_FIRST_MS=4800 \
  CUPEER_RACING="${STARVE_RACING:-0}" CUPEER_GO_AFTER_POLL="$2" \
  start_peer "$([ -n "$2" ] && echo early || echo on)" "$([ -n "$2" ] && echo 0 || echo 1000)" "$5" 90
if [ -n "${STARVE_LOOPS:-}" ]; then start_slow_program "$STARVE"; else start_program "$STARVE"; fi
stalled_race_over "$STARVE" "starve$1-over"
unit_check "$LST" "$4" || fail "laps or totals off"
close_program
stop_peer
end_slow_down
}
# At a lamp (lights-out 3 s after that poll): it heard one state of the light and none of its
# pace. The release lies between the rest of the light at the quickest and at the slowest pace
# after that poll and a lap before the first crossings; the middle is off by at most half of it.
# Three crossings a car (the first in the stall, two laps after it), the last 15.2 s after
# lights-out: a race of 20 s from a release estimated as early as the tolerance lets ends after it.
part 19 && stopped_at_first_poll 19 "${STARVE_EARLY-3000}" "${STARVE_FROM_MS:--3000}" \
  "${STARVE_TOLERANCE:-1.55}" "${STARVE_CROSSINGS:-3}" "${STARVE_RACE_S:-20}"
# 50 ms after lights-out: the release came before that poll.
part 20 && stopped_at_first_poll 20 -50 0 0.15 "${STARVE_CROSSINGS:-5}" "${STARVE_RACE_S:-32}"

# ---- 7. A time race's end on the unit's clock ----
if part 7; then
ENDS="$WORK/ends"
# Lights-out halfway between two polls, both cars crossing 13 ms after the unit's end
# (lights-out + 25,132 s), at 25,145 s after lights-out.
unit_settings "$ENDS" "25,132"
CUPEER_GO_SHIFT_MS=mid start_peer on 0 12 80
start_program "$ENDS"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "first poll" 40 || fail "the unit was never polled"
LST=$(records "$ENDS")
shot ends-over
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$LST" "$TALMEKO_SHOTS/" 2> /dev/null
awk '$2 == "light" && $3 == "7"' "$WORK/peer.log"
unit_question && fail "a box after the race"
end_check "$LST" 25.132 "$(unit_margin)" || fail "laps or totals off"
awk -F'\t' '$2 == "Anna" || $2 == "Bernd" { t = $3; sub(",", ".", t); if (t + 0 > 25.132) bad = 1 }
  END { exit bad }' "$LST" || fail "a total exceeds the race time"
close_program
stop_peer
fi

# ---- 4. Free driving, no race started ----
if part 4; then
FREE="$WORK/free"
UNIT_STARTUP_MS="" unit_settings "$FREE" 20
slow_down
# Its light at rest (lights-out 100 ms after the peer started, shown for no time); the cars lap
# from 1.8 s after the peer started.
CUPEER_RACING=0 CUPEER_GO_SHOWN=0 start_peer early 100 30 80
start_slow_program "$FREE"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "sent car 2 3 " 60 || fail "the unit's crossings did not go out"
shot free-driving
keep_taken_up alt+n || fail "no question whether to keep a race taken up without a start"
sleep 2
shot free-not-kept
unit_question && fail "a box after the race was not kept"
ls "$FREE"/talmeko/*.lst > /dev/null 2>&1 && fail "a records file was written"
close_program
stop_peer
end_slow_down
fi

# ---- 2. Stopped by hand while the unit is away, back still racing ----
if part 2; then
AWAY="$WORK/away"
UNIT_STARTUP_MS="" unit_settings "$AWAY" 60
# Switched on 8 s after the first poll; pulled 1 s after its first lamp, back 8 s later, well
# into its race; four crossings a car.
start_peer lightpull 1000 4 80 "$WORK/cu-tty" 8000
start_program "$AWAY"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_log "pulled out" 60 || fail "the unit was not pulled out"
shot away-pulled
# The start light's own window takes the stop key: no question before the release. A busy
# machine may show it a little after the pull; the unit stays away for 8 s.
for _ in $(seq 25); do light_open && break; grep -q "plugged back" "$WORK/peer.log" && break; sleep 0.2; done
light_open || fail "no start light while the unit is away in its light"
for w in $(xdotool search --onlyvisible --classname talmeko 2> /dev/null); do
  [ "$(xdotool getwindowname "$w" 2> /dev/null)" = talmeko ] && LIGHT_W=$w
done
key_to "${LIGHT_W:-$MAIN}" F3
for _ in $(seq 50); do light_open || break; sleep 0.2; done
light_open && fail "the stop left the start light open"
unit_question && fail "a question at the stop"
shot away-stopped
wait_log "plugged back" 30 || fail "the unit was not plugged back"
wait_log "all reported" 40 || fail "the unit's crossings did not all go out"
sleep 1
unit_question && fail "asked about the unit after it came back"
shot away-back
# No race runs: the stop key asks nothing.
key_to "$MAIN" F3
sleep 1.5
unit_question && fail "a race runs that nobody started (the stop asks)"
ls "$AWAY"/talmeko/*.lst > /dev/null 2>&1 && fail "a records file was written"
close_program
stop_peer
fi
echo "PASS"
