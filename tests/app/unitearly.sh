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
mkdir -p "$DATA/talmeko"
cat > "$DATA/talmeko/talmeko.ini" << INI
[SET]
SpurAnzahl=2
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Simulation=0
COMPORT=3
RennModus=1
RennZeit=25
RundenAnzahl=3
TimerProgStart=300
[AGENT]
AN=False
[CARRERA_DRZ]
DRZ=True
INI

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
LST=""
for _ in $(seq 100); do
  LST=$(grep -l Bernd "$DATA"/talmeko/*.lst 2> /dev/null | head -1)
  [ -n "$LST" ] && break
  alive || fail "the program ended"
  sleep 0.3
done
[ -n "$LST" ] || fail "no records file when the time was up"
shot early-over
# The first poll against lights-out, on the peer's clock.
FIRST=$(awk '$2 == "first" { print $1; exit }' "$WORK/peer.log")
# On a loose plug the release may come while the unit is away: then it is estimated too.
HEARD=$([ "${FIRST:-0}" -lt "$GO_MS" ] && [ -z "$FLAP" ] && echo 1 || echo 0)
echo "first poll ${FIRST} ms, lights-out ${GO_MS} ms after the peer started"
MARGIN=$(unit_margin)
echo "margin ${MARGIN} s when the release was heard"
awk -F'\t' -v peer="$WORK/peer.log" -v heard="$HEARD" -v margin="$MARGIN" '
  function t(v) { sub(",", ".", v); return v + 0 }
  BEGIN {
    while ((getline line < peer) > 0) {
      split(line, f, " ")
      if (f[2] == "light" && f[3] == "7" && go == "") go = f[5]
      if (f[2] == "sent") { sent[f[4]]++; last[f[4]] = f[9] }
    }
    name[1] = "Anna"; name[2] = "Bernd"
    tol = heard ? margin : (margin > 1.0 ? margin : 1.0)
  }
  {
    for (car = 1; car <= 2; car++) {
      if ($2 != name[car]) continue
      want = (last[car] - go) / 1000
      ok[car] = ($4 == sent[car] - 1 && t($3) - want <= tol && want - t($3) <= tol)
      printf "%s: %s laps of %d sent less one, total %s, %.3f s from lights-out\n", $2, $4, sent[car], $3, want
    }
  }
  END { exit !(ok[1] && ok[2]) }' "$LST" || fail "laps or totals off"
close_program
stop_peer
echo "PASS"
