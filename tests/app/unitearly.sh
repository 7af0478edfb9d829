#!/usr/bin/env bash
# The whole program started while the control unit's race is already under way, played on a
# pseudo-terminal by cupeer, on a virtual X display with a window manager: the unit's start
# light runs by its own clock and its lights-out comes EARLY_GO_MS (default 2000) after the peer
# started, the program being started at once (released while the program starts: before its
# first poll on a busy machine, or in its light on a quick one). No question; the race is taken
# up as the unit has it, every crossing the unit sent counts (laps against the crossings sent),
# the records file is written when the time is up, and each total is the time from lights-out
# to the car's last crossing (within 0.3 s when the program heard the release, within 1 s when
# it had to estimate it; more as far as the peer saw the program hear its lamps late).
# EARLY_FLAP=<seconds>: the unit on a loose plug from 500 ms after the first poll (500 ms out,
# 500 ms in) for that long.
# Usage: unitearly.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
. "$(dirname "$0")/unitpeer.sh"
GO_MS=${EARLY_GO_MS:-2000}
FLAP=${EARLY_FLAP:-}

DATA="$WORK/early"
unit_settings "$DATA" 25

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

if [ -n "$FLAP" ]; then
  start_peer early "$GO_MS" 8 90 "$WORK/cu-early" "$FLAP"
else
  start_peer early "$GO_MS" 8 90
fi
start_program "$DATA"
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
WINDOW_MS=$(($(date +%s%N) / 1000000))
wait_log "first poll" 30 || fail "the unit was never polled"
wait_log "all reported" 90 || fail "the unit's crossings did not all go out"
sleep 1
unit_question && fail "asked about the unit"
shot early-race
LST=$(records "$DATA")
shot early-over
# The first poll against lights-out, on the peer's clock.
FIRST=$(first_poll)
# On a loose plug the release may come while the unit is away: then it is estimated too.
HEARD=$([ "$(unit_go_heard)" = 1 ] && [ -z "$FLAP" ] && echo 1 || echo 0)
echo "first poll ${FIRST} ms, lights-out ${GO_MS} ms after the peer started"
TOL=$(unit_tolerance "$HEARD")
echo "tolerance ${TOL} s"
unit_check "$LST" "$TOL" || fail "laps or totals off"
close_program
stop_peer
echo "PASS"
