#!/usr/bin/env bash
# The whole program with a control unit played on a pseudo-terminal (settings [SET] COMPORT=3,
# [CARRERA_DRZ] DRZ=True, port 3 mapped to the unit's terminal), on a virtual X display with a
# window manager:
#  1. the unit is switched on 3 s after the program's first poll: its start light starts and
#     releases the race, its laps reach the race screen and the records file; the program
#     closes with exit code 0;
#  2. the unit reads but never answers and is pulled out 4 s after the first poll: the program
#     runs on, the link's question "DRZ Carrera nicht vorhanden! ... Nochmal versuchen?" shows,
#     "Nein", and the program closes with exit code 0;
#  3. a message of the hardware start (a second port that cannot be opened) shows while the
#     splash is up, which closes itself then: the message stays until it is answered, and the
#     program runs on and closes with exit code 0;
#  4. the unit is pulled out mid-race and plugged back 5 s later: it is taken up again without a
#     question; the crossings it held (two a car) are timed by its stamps (best laps 2.6 s and
#     2.9 s, totals from the release to the last crossing), as are two a car after it is back, and
#     none is missing;
#  5. first start without settings: the wizard's "Suchen" finds the unit on COM 2, COM 2 is
#     ticked and OK: the unit is taken up as without a search (screenshots search-found and
#     search-main: "CU Carrera Comport:2 Tank:Normal", Start greyed, the tank column);
#  6. the settings name the unit on COM 3, which another program holds; the unit answers on
#     COM 4: start-up searches every port, names and stores COM 4 and polls it; no question;
#  7. the unit silent, its question open behind the hardware wizard when the simulation is
#     chosen there: the question closes, the unit's port is polled no more, nobody asks again
#     (screenshot leave-after: the status bar names the simulation alone).
# Usage: unitpty.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
. "$(dirname "$0")/unitpeer.sh"
settings() {
  mkdir -p "$1/talmeko"
  cat > "$1/talmeko/talmeko.ini" << 'INI'
[SET]
SpurAnzahl=2
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Simulation=0
COMPORT=3
RennModus=0
RundenAnzahl=3
TimerProgStart=300
[AGENT]
AN=False
[CARRERA_DRZ]
DRZ=True
INI
}

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. Switched on 3 s late: it races ----
if part 1; then
LATE="$WORK/late"
settings "$LATE"
start_peer on 3000 6
start_program "$LATE"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
# The unit starts the race with its start light; both cars cross the line six times.
for _ in $(seq 200); do
  grep -q "crossing car 2 6" "$WORK/peer.log" && break
  alive || fail "the program ended during the race"
  sleep 0.2
done
grep -q "light 7" "$WORK/peer.log" || fail "the unit never showed lights-out"
grep -q "crossing car 2 6" "$WORK/peer.log" || fail "the unit's cars did not lap"
sleep 2
alive || fail "the program ended during the race"
[ "$(count_windows '^talmeko$')" -eq 0 ] || fail "asked about a unit that answers"
shot unit-race
# Cars 3 to 8 never come: the race director stops the race ("Soll das Rennen wirklich
# abgebrochen werden ?", "Sollen die Renndaten gespeichert werden?": "Ja" to both), and it goes
# to the records file of the unit's eight cars.
LST="$LATE/talmeko/8_talmeko.lst"
xdotool windowactivate --sync "$MAIN" 2> /dev/null
xdotool key F3
for _ in $(seq 50); do
  [ -f "$LST" ] && grep -q Anna "$LST" && grep -q Bernd "$LST" && break
  Q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  if [ -n "$Q" ]; then
    xdotool windowactivate --sync "$Q" 2> /dev/null
    xdotool key alt+j 2> /dev/null
  fi
  sleep 0.3
done
[ -f "$LST" ] || fail "no records file after the stop"
# The laps are the unit's own: 2.6 s and 2.9 s, as its clock stamped them.
grep -q "Anna.*	2,6	" "$LST" && grep -q "Bernd.*	2,9	" "$LST" ||
  fail "the unit's laps did not reach the records file: $(head -2 "$LST")"
shot unit-race-stopped
close_program
stop_peer

fi

# ---- 2. Pulled out during start-up: the question, no crash ----
if part 2; then
PULL="$WORK/pull"
settings "$PULL"
start_peer pull 4000
start_program "$PULL"
Q=""
for _ in $(seq 150); do
  alive || fail "the program ended after the unit was pulled out"
  Q=$(xdotool search --onlyvisible --name "^talmeko$" 2> /dev/null | tail -1)
  [ -n "$Q" ] && break
  sleep 0.2
done
[ -n "$Q" ] || fail "no question about the unit"
# Titled as every other box of the program.
[ "$(xdotool getwindowname "$Q" 2> /dev/null)" = "Talmeko" ] ||
  fail "the question about the unit is titled \"$(xdotool getwindowname "$Q" 2> /dev/null)\""
grep -q "pulled out" "$WORK/peer.log" || fail "the unit was not pulled out before the question"
sleep 1
shot unit-question
alive || fail "the program ended with the question open"
xdotool windowactivate --sync "$Q" 2> /dev/null
xdotool key alt+n
for _ in $(seq 25); do
  [ "$(count_windows '^talmeko$')" -eq 0 ] && break
  sleep 0.2
done
[ "$(count_windows '^talmeko$')" -eq 0 ] || fail "the question did not close"
sleep 1
alive || fail "the program ended after the answer"
shot after-question
close_program
stop_peer

fi

# ---- 3. A start-up message over the splash ----
if part 3; then
SPLASH="$WORK/splash"
settings "$SPLASH"
sed -i 's/^COMPORT=3$/COMPORT=3\nCOMPORT2=9\nCOMPORT2Modus=1/' "$SPLASH/talmeko/talmeko.ini"
start_peer idle 0
export TALMEKO_PORTS="$TALMEKO_PORTS;9=$WORK/no-such-tty9"
start_program "$SPLASH"
M=$(wait_window "^Talmeko$" 150) || fail "no message about the second port"
sleep 1.5
alive || fail "the program ended with the message open"
[ "$(count_windows '^Talmeko$')" -gt 0 ] || fail "the message went with the splash"
shot startup-message
xdotool windowactivate --sync "$M" 2> /dev/null
xdotool key Return
wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window after the message"
sleep 1.5
alive || fail "the program ended after the message"
close_program
stop_peer

fi

# ---- 4. Pulled out mid-race, plugged back 5 s later ----
if part 4; then
REPLUG="$WORK/replug"
settings "$REPLUG"
# A time race of 20 s: it ends by itself after the last crossing and keeps each lane's laps.
sed -i 's/^RennModus=0$/RennModus=1\nRennZeit=20/' "$REPLUG/talmeko/talmeko.ini"
# Lights-out 6 s after the first poll, pulled out 6 s into the race: each car crosses twice while
# the unit is away and twice more once it is back (six crossings, the last 16.4 s after lights-out).
start_peer replug 12000 6 120 "$WORK/cu-tty"
start_program "$REPLUG"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
for _ in $(seq 200); do
  alive || fail "the program ended after the unit was pulled out"
  [ "$(count_windows '^talmeko$')" -eq 0 ] || fail "asked about a unit that is plugged back"
  grep -q "all reported" "$WORK/peer.log" && break
  sleep 0.2
done
grep -q "plugged back" "$WORK/peer.log" || fail "the unit was not plugged back"
grep -q "all reported" "$WORK/peer.log" || fail "the unit's crossings did not all go out"
sleep 1
[ "$(count_windows '^talmeko$')" -eq 0 ] || fail "asked about a unit that answers"
shot replug-race
LST=""
for _ in $(seq 60); do
  LST=$(grep -l Bernd "$REPLUG"/talmeko/*.lst 2> /dev/null | head -1)
  [ -n "$LST" ] && break
  sleep 0.3
done
[ -n "$LST" ] || fail "no records file when the time was up"
shot replug-over
# Five laps each (six crossings), best laps as stamped, and each total from the release to
# the last crossing: 1.7 s (1.9 s) after lights-out, then five of 2.6 s (2.9 s). Lights-out
# is heard at a poll: a total may lie 0.2 s below or 0.15 s above, or as far as the program took
# it late on a busy machine (its own stamp against the peer's clock), and above by as much as
# its answer before lights-out came before it (polls far apart on a busy machine).
LATE=$(awk -v late="$(unit_lateness 7)" 'BEGIN { printf "%.3f\n", 0.05 + late }')
EARLY=$(awk -v late="$LATE" -v w="$(unit_go_window)" 'BEGIN { e = w / 1000 + late; printf "%.3f\n", (e > 0.15 ? e : 0.15) }')
echo "lights-out heard late enough for a margin of ${LATE} s, early ${EARLY} s"
awk -F'\t' -v late="$LATE" -v early="$EARLY" 'function t(v) { sub(",", ".", v); return v + 0 }
  function near(v, want) { return want - v < (late > 0.2 ? late : 0.2) && v - want <= early + 0.0001 }
  $2 == "Anna" { a = ($4 == 5 && $5 == "2,6" && near(t($3), 14.7)) }
  $2 == "Bernd" { b = ($4 == 5 && $5 == "2,9" && near(t($3), 16.4)) }
  END { exit !(a && b) }' "$LST" || fail "laps off the unit's stamps: $(cut -f2-5 "$LST" | head -2)"
close_program
stop_peer

fi

# ---- 5. The unit found by the wizard's search on the first start ----
if part 5; then
SEARCH="$WORK/search"
mkdir -p "$SEARCH"
start_peer idle 0
export TALMEKO_PORTS="2=$(head -1 "$WORK/peer.path")"
start_program "$SEARCH"
WIZ=$(wait_window "^Comport$" 150) || fail "no port question on the first start"
sleep 1
xdotool mousemove --window "$WIZ" 348 78 click 1  # "Suchen"
for _ in $(seq 100); do grep -q "first poll" "$WORK/peer.log" && break; sleep 0.2; done
grep -q "first poll" "$WORK/peer.log" || fail "the search did not poll the unit"
sleep 8
xdotool mousemove --window "$WIZ" 13 70 click 1  # COM 2 ticked
sleep 1
shot search-found
xdotool mousemove --window "$WIZ" 348 48 click 1  # OK
for _ in $(seq 50); do
  q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  [ -n "$q" ] && { xdotool windowactivate --sync "$q" 2> /dev/null; xdotool key alt+n; }  # no reporter
  [ "$(count_windows '^Talmeko   Version')" -gt 0 ] && break
  sleep 0.3
done
wait_window "^Talmeko   Version" 100 > /dev/null || fail "no main window after the search"
sleep 3
shot search-main
grep -q "^COMPORT=2" "$SEARCH/talmeko/talmeko.ini" || fail "COM 2 not taken"
grep -q "^DRZ=True" "$SEARCH/talmeko/talmeko.ini" || fail "the unit is not the lap source"
close_program
stop_peer
fi
# ---- 6. The settings' port held by another program, the unit on another ----
if part 6; then
HELDDIR="$WORK/held"
settings "$HELDDIR"
# Another program holds a terminal exclusively: it stands for COM 3. Root opens such a
# terminal all the same; the program runs without that privilege, as a user does.
"$TALMEKO_PY" -c '
import os, pty, fcntl, termios, time
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCEXCL)
print(os.ttyname(slave), flush=True)
time.sleep(600)' > "$WORK/held.path" 2> /dev/null &
PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/held.path" ] && break; sleep 0.1; done
HELD=$(head -1 "$WORK/held.path")
[ -n "$HELD" ] || fail "no held terminal"
start_peer idle 0
export TALMEKO_PORTS="3=$HELD;4=$(head -1 "$WORK/peer.path")"
REAL_PROGRAM=$PROGRAM
if [ "$(id -u)" = 0 ]; then
  printf '#!/bin/sh\nexec setpriv --bounding-set -sys_admin --inh-caps -sys_admin "%s" "$@"\n' \
    "$REAL_PROGRAM" > "$WORK/asuser.sh"
  chmod +x "$WORK/asuser.sh"
  PROGRAM="$WORK/asuser.sh"
fi
start_program "$HELDDIR"
PROGRAM=$REAL_PROGRAM
# The start-up's messages, each answered with Return, until the main window is up.
MESSAGES=0
for _ in $(seq 300); do
  M=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  if [ -n "$M" ]; then
    MESSAGES=$((MESSAGES + 1))
    shot "held-message-$MESSAGES"
    [ "$MESSAGES" -le 4 ] || fail "more than four messages at start-up"
    key_to "$M" Return
    sleep 1
    continue
  fi
  [ "$(count_windows '^Talmeko   Version')" -gt 0 ] && break
  alive || fail "the program ended"
  sleep 0.2
done
wait_window "^Talmeko   Version" 50 > /dev/null || fail "no main window"
echo "held: $MESSAGES messages at start-up"
# The unit on COM 4 is polled, and nobody asks about it.
for _ in $(seq 75); do
  [ "$(count_windows '^Talmeko$')" -eq 0 ] || { shot held-asked; fail "asked about the unit after start-up"; }
  alive || fail "the program ended"
  sleep 0.2
done
shot held-main
grep -q " 100 polls" "$WORK/peer.log" || fail "the unit on COM 4 was not polled"
grep -q "^COMPORT=4" "$HELDDIR/talmeko/talmeko.ini" ||
  fail "COM 4 not stored: $(grep COMPORT "$HELDDIR/talmeko/talmeko.ini")"
close_program
stop_peer
fi
# ---- 7. Leaving the unit while its question is open ----
if part 7; then
LEAVE="$WORK/leave"
settings "$LEAVE"
CUPEER_EVERY_POLL=1 start_peer pull 600000
start_program "$LEAVE"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_log "first poll" 30 || fail "the unit was never polled"
# The hardware wizard (F5, F11) is open when the link asks about the silent unit behind it. A
# question that comes first (a slow start) is answered "Ja": the next one comes 10 s later.
question() { xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1; }
open_wizard() {
  local opt="" i
  for i in $(seq 10); do
    [ -n "$(question)" ] && return 1
    opt=$(xdotool search --onlyvisible --name '^Optionen$' 2> /dev/null | tail -1)
    [ -n "$opt" ] && break
    key_to "$MAIN" F5
    opt=$(wait_window "^Optionen$" 10) && break
  done
  [ -n "$opt" ] || return 1
  sleep 0.5
  key_to "$opt" F11
  WIZ=$(wait_window "^Comport$" 25)
}
READY=0
for _ in 1 2 3; do
  Q=$(question)
  [ -n "$Q" ] && { key_to "$Q" alt+j; sleep 1; }
  [ "$(count_windows '^Comport$')" -eq 1 ] || open_wizard || continue
  for _ in $(seq 100); do
    [ -n "$(question)" ] && break
    alive || fail "the program ended"
    sleep 0.2
  done
  [ -n "$(question)" ] && [ "$(count_windows '^Comport$')" -eq 1 ] && { READY=1; break; }
done
[ "$READY" = 1 ] || fail "no question about the silent unit behind the wizard"
# Out of the wizard's way, as behind it.
xdotool windowmove "$(question)" 1100 750 2> /dev/null
sleep 0.5
shot leave-asked
xdotool mousemove --window "$WIZ" 180 179 click 1  # "Simulation"
sleep 0.5
xdotool mousemove --window "$WIZ" 347 48 click 1   # OK
for _ in $(seq 50); do
  [ "$(count_windows '^Comport$')" -eq 0 ] && break
  sleep 0.2
done
[ "$(count_windows '^Comport$')" -eq 0 ] || fail "the wizard stayed up"
polls() { grep -c " poll [0-9]*$" "$WORK/peer.log"; }
POLLS_AT=$(polls)
sleep 2
# A question still open is answered "Ja", as the director would who finds it later.
STILL=0
Q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
if [ -n "$Q" ]; then
  STILL=1
  shot leave-question-left
  key_to "$Q" alt+j
fi
sleep 10
shot leave-after
POLLS_AFTER=$(polls)
echo "leave: question left open $STILL, polls after the switch $((POLLS_AFTER - POLLS_AT))"
[ "$STILL" = 0 ] || fail "the unit's question stayed open after the switch"
[ $((POLLS_AFTER - POLLS_AT)) -le 2 ] || fail "the unit's port was polled on: $((POLLS_AFTER - POLLS_AT))"
[ "$(count_windows '^Talmeko$')" -eq 0 ] || fail "asked again after the switch"
close_program
stop_peer
fi
echo "PASS"
