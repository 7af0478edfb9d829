#!/usr/bin/env bash
# The whole program with a control unit that goes away, played on a pseudo-terminal by cupeer,
# on a virtual X display with a window manager:
#  1. the unit is pulled 2 s after its first start lamp and plugged back 3 s later: no question;
#     the program follows its release, a 12 s race runs (four crossings a car, the last 10,6 s
#     after lights-out) and its laps reach the records file (best laps 2.6 s and 2.9 s as
#     stamped, totals from the release);
#  2. the unit is pulled 6 s after lights-out, its clock restarted (power cycled) while it is
#     away, back 5.5 s after the pull: every crossing it sends counts, and each total is the
#     time from the release to the car's last crossing within 0.3 s (the laps across the
#     restart from the new clock as the frames after the replug map it);
#  3. the unit's false start opens the stop's question, which stays open 15 s while the unit
#     answers every poll: nobody asks about the unit and the polls go on.
#  4. a 14 s time race on a slow laptop (the program pinned to one core beside busy loops), the
#     unit pulled 7 s after lights-out and back 12 s later, after the end: the results wait for
#     it, and every crossing it stamped before the end counts (none after it);
#  5. a 16 s time race that waits for every car to finish, the unit pulled 3 s after
#     lights-out (asked about 10 s later, before the end) and away until 37 s after the end,
#     its question left open: when the wait for it is over the results close all the same and
#     a notice names the cars whose laps it may hold, beside the question (the program waits
#     a minute; TALMEKO_UNIT_AWAY_WAIT shortens that to 5 s here, and the unit tests keep
#     the minute);
#  6. the unit pulled 10 s into a 13 s race, restarted while away (the crossings it held are
#     lost) and back after the end: the results close, and a notice names the cars whose laps
#     may be missing;
#  7. the unit pulled 11,5 s into a 16 s race and back 2,8 s later, before the end, restarted
#     while away with its clock 800 ms behind the old one (UNITAWAY_SHIFT, ms): the crossings it
#     stamped meanwhile, each car's last before the end, come before its first status frame;
#     the laps are the crossings before the end, each total is the time from lights-out to the
#     car's last one within 0,1 s (as rounded in the records file), and none exceeds the race
#     time.
# Usage: unitaway.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import taskset
. "$(dirname "$0")/unitpeer.sh"
xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. Pulled during its start light, back by itself ----
if part 1; then
LIGHT="$WORK/light"
unit_settings "$LIGHT" 12
start_peer lightpull 2000 4 120 "$WORK/cu-tty" 3000
start_program "$LIGHT"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "pulled out" 60 || fail "the unit was not pulled out"
wait_log "plugged back" 30 || fail "the unit was not plugged back"
wait_log "all reported" 90 || fail "the unit's crossings did not all go out"
sleep 1
unit_question && fail "asked about a unit that came back by itself"
shot light-race
LST=$(records "$LIGHT")
shot light-over
unit_question && fail "asked about a unit that came back by itself"
# Three laps each, the stamped laps as best laps; the first lap from a release the program
# did not see (1,7 s and 1,9 s) is no best lap.
unit_check "$LST" "$(unit_margin)" sent best ||
  fail "laps, totals or best laps off: $(cut -f2-5 "$LST" | head -2)"
close_program
stop_peer

fi

# ---- 2. Its clock restarted while it was away ----
if part 2; then
RESTART="$WORK/restart"
# Six crossings a car: the last 16,4 s after lights-out, 4,6 s before the end. The crossings
# made in the 2 s before the restart (6,9 s and 7,7 s) are lost with it, the next two are held
# on the new clock until it is back, and the rest come while it is in.
unit_settings "$RESTART" 21
start_peer restart 6000 6 150 "$WORK/cu-tty2"
start_program "$RESTART"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "clock restarted" 60 || fail "the unit's clock was not restarted"
wait_log "plugged back" 30 || fail "the unit was not plugged back"
wait_log "all reported" 90 || fail "the unit's crossings did not all go out"
sleep 1
unit_question && fail "asked about a unit that came back by itself"
LST=$(records "$RESTART")
shot restart-over
unit_check "$LST" "$(unit_margin)" || fail "laps or totals off: $(cut -f2-5 "$LST" | head -2)"
close_program
stop_peer

fi

# ---- 3. The stop's question open after the unit's false start ----
if part 3; then
FALSE="$WORK/false"
unit_settings "$FALSE" 60 "PostionTower=True"
CUPEER_EVERY_POLL=1 start_peer falsestart 0 8 120
start_program "$FALSE"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_log "light 9" 60 || fail "no false start"
Q=$(wait_window "^Talmeko$" 50) || fail "no stop question after the false start"
polls() { grep -c " poll [0-9]*$" "$WORK/peer.log"; }
# Microseconds, whatever the locale's decimal point.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }
POLLS_AT=$(polls)
# 15 s by the clock, not by looks: on a busy machine each look takes a while.
UNTIL=$(($(now_us) + 15000000))
while [ "$(now_us)" -lt "$UNTIL" ]; do
  unit_question 1 && fail "asked about the unit while the stop question was open"
  alive || fail "the program ended"
  sleep 0.2
done
unit_question 1 && fail "asked about the unit while the stop question was open"
shot false-start-question
# Polled on all the while: 150 polls in the 15 s at the program's pace, and a program that
# stopped polling would make none; one in a second and a half at least, however busy the
# machine.
POLLS=$(($(polls) - POLLS_AT))
[ "$POLLS" -ge 10 ] || fail "the polls stopped while the question was open (+$POLLS)"
echo "polls while the stop question was open: $POLLS"
# The stop's question, and what the stop asks after it, each answered "Ja" as it comes: done
# once none has come for 3 s.
QUIET=0
for _ in $(seq 300); do
  Q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  if [ -n "$Q" ]; then
    QUIET=0
    key_to "$Q" alt+j
    sleep 0.5
  else
    QUIET=$((QUIET + 1))
    [ "$QUIET" -ge 15 ] && break
  fi
  alive || fail "the program ended after the stop"
  sleep 0.2
done
sleep 2
unit_question && fail "asked about the unit after the stop"
alive || fail "the program ended after the stop"
shot false-start-stopped
close_program
stop_peer
fi
# ---- 4. The end of a time race while the unit is pulled out ----
if part 4; then
ENDAWAY="$WORK/endaway"
# No crossing within a second of the end: the last before it 1,1 s and 1,7 s before it (12,9 s
# and 12,3 s after lights-out), the first after it 1,2 s after it (15,2 s). Two or three
# crossings a car before the pull, two or three while it is away before the end, two after it.
RACE=14
unit_settings "$ENDAWAY" $RACE
slow_down
CUPEER_END_MS=$((RACE * 1000)) CUPEER_END_SIDES=-1100,-1700 CUPEER_PULL_AFTER_GO=7000 \
  CUPEER_AWAY_MS=12000 start_peer replug 0 20 120 "$WORK/cu-tty4"
start_slow_program "$ENDAWAY"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "pulled out" 90 || fail "the unit was not pulled out"
shot endaway-pulled
# Only for the picture: the time is up 7 s after the pull, the unit back 12 s after it.
sleep 9
shot endaway-waiting
wait_log "plugged back" 30 || fail "the unit was not plugged back"
LST=$(records "$ENDAWAY")
shot endaway-over
# Nobody is told of missing laps: the unit came back with them.
unit_question && fail "a box after the race"
end_check "$LST" $RACE "$(unit_margin)" || fail "laps or totals off"
close_program
stop_peer
end_slow_down
fi
# ---- 5. The time is up while the unit is away, its question left open ----
if part 5; then
OPENQ="$WORK/openq"
unit_settings "$OPENQ" 16
# The race waits for every car to cross the line once more after its time.
sed -i 's/^RundenAnzahl=3$/RundenAnzahl=3\nZeitRennenEnde=True/' "$OPENQ/talmeko/talmeko.ini"
# Back 50 s after the pull: 37 s after the end, 32 s after the shortened wait (and before a
# program that waited the minute would close the results).
CUPEER_PULL_AFTER_GO=3000 CUPEER_AWAY_MS=50000 start_peer replug 0 20 200 "$WORK/cu-tty5"
TALMEKO_UNIT_AWAY_WAIT=5 start_program "$OPENQ"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_log "pulled out" 90 || fail "the unit was not pulled out"
Q=""
for _ in $(seq 150); do
  unit_question && { Q=1; break; }
  alive || fail "the program ended"
  sleep 0.2
done
[ -n "$Q" ] || fail "no question about the unit while it was away"
shot openq-asked
# Nobody answers. The unit comes back 37 s after the end: the results close 5 s after the
# end all the same, and a notice names the cars whose laps it may hold.
LST=""
for _ in $(seq 400); do
  LST=$(grep -l Bernd "$OPENQ"/talmeko/*.lst 2> /dev/null | head -1)
  [ -n "$LST" ] && break
  grep -q "plugged back" "$WORK/peer.log" && break
  alive || fail "the program ended"
  sleep 0.3
done
sleep 2
shot openq-closed
[ -n "$LST" ] || fail "no results before the unit was back (the question held them)"
grep -q "plugged back" "$WORK/peer.log" && fail "the results waited for the unit"
unit_question 1 || fail "no notice of missing laps beside the open question"
close_program
stop_peer
fi
# ---- 6. Restarted while away at the end: what it held is gone ----
if part 6; then
RESTARTED="$WORK/restarted"
# Each car crosses once while it is away before the restart (11,3 s and 10,6 s after
# lights-out): both crossings are lost. None crosses from the restart to the end (the next 0,9 s
# and 0,5 s after it); back 2,5 s after the end. Each car's last crossing before the end lies
# further from it than its slowest lap (8,7 s after lights-out, laps of 3,5 s and 2,6 s; 7,7 s,
# laps of 4,8 s and 2,9 s): both are named.
RACE=13
unit_settings "$RESTARTED" $RACE
CUPEER_END_MS=$((RACE * 1000)) CUPEER_END_SIDES=-1700 \
  start_peer restart 10000 20 120 "$WORK/cu-tty6"
start_program "$RESTARTED"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "clock restarted" 90 || fail "the unit's clock was not restarted"
grep -q " lost car" "$WORK/peer.log" || fail "the unit lost no crossing when it restarted"
wait_log "plugged back" 30 || fail "the unit was not plugged back"
LST=$(records "$RESTARTED")
NOTICE=0
for _ in $(seq 25); do
  unit_question && { NOTICE=1; break; }
  sleep 0.2
done
shot restarted-over
[ "$NOTICE" = 1 ] || fail "nobody was told of the laps the unit lost"
close_program
stop_peer
fi
# ---- 7. Restarted while away near the end, its clock a little behind ----
if part 7; then
SHIFTED="$WORK/shifted"
RACE=16
unit_settings "$SHIFTED" $RACE
# Each car's last crossing before the end 2,3 s and 2,0 s before it (13,7 s and 14,0 s after
# lights-out), the next 0,3 s and 0,9 s after it; both crossed 11,1 s after lights-out, just
# before the pull.
CUPEER_END_MS=$((RACE * 1000)) CUPEER_END_SIDES=-2300,-2000 CUPEER_PULL_AFTER_GO=11500 \
  CUPEER_AWAY_MS=2800 CUPEER_RESTART_SHIFT=${UNITAWAY_SHIFT:--800} \
  start_peer replug 0 20 120 "$WORK/cu-tty7"
start_program "$SHIFTED"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
wait_log "clock shifted" 90 || fail "the unit's clock was not shifted"
wait_log "plugged back" 30 || fail "the unit was not plugged back"
LST=$(records "$SHIFTED")
shot shifted-over
# Each car's last crossing before the end was made while the unit was away.
awk -v race=$RACE '
  $2 == "light" && $3 == "7" && go == "" { go = $5 }
  $2 == "pulled" { pulled = $1 } $2 == "plugged" { back = $1 }
  $2 == "crossing" && $9 < go + race * 1000 { last[$4] = $9 }
  END { exit !(last[1] > pulled && last[1] < back && last[2] > pulled && last[2] < back) }' \
  "$WORK/peer.log" || fail "a car's last crossing before the end was not held while away"
unit_question && fail "a box after the race"
# 0,1 s, and the half tenth the records file rounds its totals to.
end_check "$LST" $RACE 0.15 || fail "laps or totals off"
awk -F'\t' -v race=$RACE 'function t(v) { sub(",", ".", v); return v + 0 }
  ($2 == "Anna" || $2 == "Bernd") && t($3) > race { bad = 1 } END { exit bad }' "$LST" ||
  fail "a total above the race time: $(cut -f2-4 "$LST" | head -2)"
close_program
stop_peer
fi
echo "PASS"
