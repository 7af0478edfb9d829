#!/usr/bin/env bash
# F1 to F9 during a running race of the whole program, on a virtual X display with a window
# manager, with busy loops beside it: F9 shows and hides the lap-time window with the focus on
# the main window, on its lap chart, on the start light and on the reporter panel; on the
# lap-time window itself F9 does nothing during the race and F10 hides it; F6 opens the results
# from the reporter panel; F3 on the reporter panel stops the race. The program closes with exit
# code 0. The race runs from the program's release stamp on, once the start light has gone.
# Usage: fkeys.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots;
# FKEYS_BUSY=<n> busy loops beside the program (default 2).
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
# The program's visible window of the given size in pixels (windows without a title).
window_of_size() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$TPID" 2> /dev/null); do
    if xdotool getwindowgeometry "$w" 2> /dev/null | grep -q "Geometry: $1\$"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
# Gives a window the focus as a user's click on it does.
focus_on() {
  local w=$1
  xdotool windowactivate --sync "$w" 2> /dev/null || xdotool windowfocus --sync "$w" 2> /dev/null
  for _ in $(seq 25); do
    [ "$(xdotool getactivewindow 2> /dev/null)" = "$w" ] && return 0
    sleep 0.2
  done
  return 1
}
LAPS='^Rundenzeit Darstellung$'
# F9 (or the key given third) with the focus where it is: the lap-time window is to be shown
# (1) or hidden (0).
f9_gives() {
  local want=$1 where=$2 key=${3:-F9}
  xdotool key "$key"
  for _ in $(seq 40); do
    [ "$(count_windows "$LAPS")" -eq "$want" ] && { sleep 0.3; [ "$(count_windows "$LAPS")" -eq "$want" ] && return 0; }
    sleep 0.2
  done
  fail "$key with the focus on $where: lap-time windows $(count_windows "$LAPS"), wanted $want"
}
# In the lap-time window F9 is its copy key, which does nothing until the race has stopped:
# the window stays; F10 hides it.
f9_stays_f10_hides() {
  xdotool key F9
  sleep 1
  [ "$(count_windows "$LAPS")" -eq 1 ] || fail "F9 in the lap-time window during the race hid it"
  f9_gives 0 "the lap-time window" F10
}

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# The machine is loaded while the race runs.
for _ in $(seq "${FKEYS_BUSY:-2}"); do
  (while :; do :; done) &
  PIDS+=($!)
done

DATA="$WORK/sim/talmeko"
mkdir -p "$DATA"
cat > "$DATA/talmeko.ini" << 'EOF'
[SET]
SpurAnzahl=4
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Spieler3=Carla
Spieler4=Dieter
Simulation=1
COMPORT=3
RennModus=0
RundenAnzahl=500
TimerProgStart=300
Ampelzufallzeit=0
[AGENT]
AN=True
Speak=0
EOF
# The hint about a missing German voice would take the focus on a machine without one; it
# has been given already.
printf '[InsatllLOG]\r\nspeech-dispatcher-espeak-ng=True\r\n' > "$DATA/info.txt"
export PUBLIC="$WORK/sim"
TALMEKO_STAMPS="$WORK/stamps" "$PROGRAM" > "$WORK/talmeko.out" 2>&1 &
TPID=$!
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
sleep 2
REPORTER=$(wait_window "^Reporter$" 50) || fail "no reporter panel"
focus_on "$MAIN" || fail "the main window takes no focus"
xdotool key F1
# The start light over the main window during the countdown (5715 x 5670 twips).
AMPEL=""
for _ in $(seq 50); do
  AMPEL=$(window_of_size 381x378) && break
  sleep 0.1
done
[ -n "$AMPEL" ] || fail "no start light after F1"
focus_on "$AMPEL" || fail "the start light takes no focus"
shot startlight
f9_gives 1 "the start light"
LW=$(wait_window "$LAPS" 10) || fail "no lap-time window"
focus_on "$LW" || fail "the lap-time window takes no focus"
f9_stays_f10_hides

# The race runs: the simulation counts laps.
wait_release "the race" --light-gone
[ "$(count_windows '^Ergebnisse')" -eq 0 ] || fail "a results window during the race"
for round in 1 2 3; do
  focus_on "$MAIN" || fail "round $round: the main window takes no focus"
  f9_gives 1 "the main window"
  [ "$round" -eq 1 ] && shot laptimes
  focus_on "$MAIN" || fail "round $round: the main window takes no focus"
  f9_gives 0 "the main window"
  # The lap chart in the main window's lower right corner.
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  xdotool mousemove --window "$MAIN" $((WIDTH * 3 / 4)) $((HEIGHT - 120)) click 1
  sleep 0.3
  f9_gives 1 "the lap chart"
  focus_on "$REPORTER" || fail "round $round: the reporter panel takes no focus"
  f9_gives 0 "the reporter panel"
  f9_gives 1 "the reporter panel"
  LW=$(wait_window "$LAPS" 10) || fail "no lap-time window"
  focus_on "$LW" || fail "round $round: the lap-time window takes no focus"
  f9_stays_f10_hides
done
[ "$(count_windows '^Ergebnisse')" -eq 0 ] || fail "a results window during the race"

# F6 from the reporter panel: the results, once; then F3 there stops the race.
focus_on "$REPORTER" || fail "the reporter panel takes no focus"
xdotool key F6
RES=$(wait_window "^Ergebnisse" 50) || fail "F6 on the reporter panel opened no results"
sleep 0.7
[ "$(count_windows '^Ergebnisse')" -eq 1 ] || fail "F6 opened the results more than once"
shot results
wmctrl -i -c "$RES"
for _ in $(seq 25); do [ "$(count_windows '^Ergebnisse')" -eq 0 ] && break; sleep 0.2; done
focus_on "$REPORTER" || fail "the reporter panel takes no focus"
xdotool key F3
Q=$(wait_window "^Talmeko$" 50) || fail "F3 on the reporter panel asked nothing"
shot stopquestion
focus_on "$Q"
xdotool key alt+j  # "Soll das Rennen wirklich abgebrochen werden ?" "Ja"
for _ in $(seq 25); do [ "$(count_windows '^Talmeko$')" -eq 0 ] && break; sleep 0.2; done
sleep 1
shot stopped
# Closed as a window manager does, "Programm beenden?" answered: exit code 0.
wmctrl -i -c "$MAIN"
for _ in $(seq 40); do
  kill -0 "$TPID" 2> /dev/null || break
  sleep 0.5
  Q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  if [ -n "$Q" ]; then
    focus_on "$Q"
    xdotool key Return 2> /dev/null
  fi
done
kill -0 "$TPID" 2> /dev/null && fail "still running after the close"
wait "$TPID"
rc=$?
TPID=""
[ "$rc" -eq 0 ] || fail "exit code $rc"
echo "PASS"
