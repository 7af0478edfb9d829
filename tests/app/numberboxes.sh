#!/usr/bin/env bash
# Number boxes and the port window of the whole program on a 1024x768 virtual display with a
# window manager.
# Part 1: the lap chart's Y-axis box refuses 1000000 with a message naming its range and takes
# 999.
# Part 2: from the two-lane screen with the simulation in force, F5, F11 (the port window),
# the simulation box's caption clicked, OK (which fails: no port), Esc; and F5, F11, OK with the
# box left ticked: the settings file keeps its lanes, its screen and the simulation throughout,
# the two-lane screen stays.
# Part 3: the Y-axis box takes 999; a simulated race then runs: its laps reach the lap-time
# window (shown during the race until it holds three lap rows, however long the simulation's
# random lanes take), its clock goes on.
# Usage: numberboxes.sh <talmeko executable> <clipread executable>; TALMEKO_SHOTS=<folder>
# keeps the screenshots.
set -uo pipefail
PROGRAM=$1
CLIPREAD=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import convert
xvfb_start 1024x768 || exit $?
unset QT_QPA_PLATFORM

# setting <key>: the value of a key of [SET] in the settings file (CR removed).
setting() { grep -a "^$1=" "$DATA/talmeko/talmeko.ini" | head -1 | cut -d= -f2 | tr -d '\r'; }
# Waits for a box named <pattern> beside those counted before; prints its id.
new_box() {
  local pattern=$1 before=$2
  for _ in $(seq 50); do
    [ "$(count_windows "$pattern")" -gt "$before" ] && { wait_window "$pattern" 5; return 0; }
    sleep 0.2
  done
  return 1
}

# The four-lane screen with the simulation; the lap chart's Y-axis box (axis_box <typed>).
axis_program() {
  DATA="$WORK/axis"
  mkdir -p "$DATA/talmeko"
  printf '[SET]\r\nSpurAnzahl=4\r\nAnzeigeTyp=1\r\nSpieler1=Anna\r\nSpieler2=Bernd\r\nSpieler3=Carla\r\nSpieler4=Dieter\r\nSimulation=1\r\nCOMPORT=3\r\nRennModus=0\r\nRundenAnzahl=500\r\nTimerProgStart=300\r\nAmpelzufallzeit=0\r\n[AGENT]\r\nAN=False\r\n' \
    > "$DATA/talmeko/talmeko.ini"
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
}
# The lap chart: the strip under the grid, right of its middle.
axis_box() {
  local typed=$1 box
  xdotool mousemove --window "$MAIN" $((WIDTH * 3 / 4)) $((HEIGHT - 110)) click 3
  box=$(wait_window "^Y-Achse" 50) || fail "no Y-axis box after the right click"
  sleep 0.5
  shot "axis-box-$typed"
  key_to "$box" ctrl+a
  xdotool type --delay 30 "$typed"
  xdotool key Return
  sleep 1
}
# shown_rows <window>: the lap rows the lap-time window draws. Each row has a blue line under
# it, and the rows below the last lap have none: blue runs down the lap-number column.
shown_rows() {
  import -window "$1" png:- 2> /dev/null | convert - -crop 1x2000+37+0 +repage txt:- 2> /dev/null |
    awk -F'[()]' 'NR > 1 { split($2, c, ","); blue = c[3] > c[1] + 60 && c[3] > c[2] + 60
      if (blue && !was) n++; was = blue } END { print n + 0 }'
}

if part 1; then
  axis_program
  axis_box 1000000
  [ "$(count_windows '^Y-Achse')" -eq 1 ] || fail "1000000 in the Y-axis box: no message"
  shot axis-refused
  key_to "$(wait_window '^Y-Achse' 5)" Return
  sleep 0.5
  [ "$(count_windows '^Y-Achse')" -eq 0 ] || fail "the Y-axis message stays"
  axis_box 999
  [ "$(count_windows '^Y-Achse')" -eq 0 ] || fail "999 in the Y-axis box was refused"
  close_program
fi

if part 3; then
  axis_program
  axis_box 999
  [ "$(count_windows '^Y-Achse')" -eq 0 ] || fail "999 in the Y-axis box was refused"
  key_to "$MAIN" F1
  wait_release "axis race" --light-gone
  shot axis-race-a
  # The lap-time window during the race, until it draws three lap rows (the simulation's laps
  # come on random lanes of the four).
  key_to "$MAIN" F9
  T=$(wait_window "^Rundenzeit Darstellung$" 50) || fail "no lap-time window during the race"
  rows=0
  for _ in $(seq 300); do
    rows=$(shown_rows "$T")
    [ "$rows" -ge 3 ] && break
    kill -0 "$TPID" 2> /dev/null || fail "the program ended during the race"
    sleep 0.3
  done
  [ "$rows" -ge 3 ] || { shot axis-race-rows; fail "the lap-time window shows $rows lap rows"; }
  shot axis-race-rows
  key_to "$T" F10
  wait_gone "^Rundenzeit Darstellung$" || fail "F10 left the lap-time window up"
  shot axis-race-b
  kill -0 "$TPID" 2> /dev/null || fail "the program ended during the race"
  key_to "$MAIN" F3
  Q=$(wait_window "^Talmeko$" 50) || fail "F3 asked nothing"
  key_to "$Q" alt+j
  sleep 1
  # The laps reached the screen: the lap-time window lists them (copied after the stop).
  copy_laptimes axis-laptimes "$CLIPREAD" "$WORK/laptimes.txt"
  laps=$(grep -c $'^[0-9]\+\t' "$WORK/laptimes.txt")
  echo "lap-time rows: $laps"
  [ "$laps" -ge 3 ] || fail "only $laps lap rows after three were shown: $(head -5 "$WORK/laptimes.txt")"
  wmctrl -i -c "$T"
  sleep 0.5
  close_program
fi

if part 2; then
  DATA="$WORK/twolane"
  mkdir -p "$DATA/talmeko"
  printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=0\r\nSpieler1=Anna\r\nSpieler2=Bernd\r\nSimulation=1\r\nCOMPORT=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
    > "$DATA/talmeko/talmeko.ini"
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 3
  shot twolane-before
  # F5, F11: the port window, its simulation box ticked.
  port_window() {
    key_to "$MAIN" F5
    OPT=$(wait_window "^Optionen$" 50) || fail "F5 opened no options"
    sleep 0.5
    key_to "$OPT" F11
    WIZ=$(wait_window "^Comport$" 50) || fail "F11 opened no port window"
    sleep 1
  }
  port_window
  shot port-window
  # The box's caption wraps over three lines: its last line, under the box.
  xdotool mousemove --window "$WIZ" 280 205 click 1
  sleep 0.5
  shot port-window-unticked
  xdotool mousemove --window "$WIZ" 347 48 click 1  # OK: no port to open
  MSG=$(wait_window "^Talmeko$" 50) || fail "no message about the missing port"
  shot port-missing
  answer_window "$MSG" Return || fail "the message about the missing port stayed"
  # The OK failed: the simulation in force stays, in the file too.
  [ "$(setting Simulation)" = 1 ] || fail "unticked and a failed OK: Simulation=$(setting Simulation)"
  key_to "$WIZ" Escape
  wait_gone '^Comport$' || fail "Esc left the port window open"
  for key in SpurAnzahl:2 AnzeigeTyp:0 Simulation:1; do
    [ "$(setting "${key%%:*}")" = "${key#*:}" ] ||
      fail "after Esc: ${key%%:*}=$(setting "${key%%:*}"), wanted ${key#*:}"
  done
  # Again, the box left ticked: OK keeps the two-lane screen.
  port_window
  xdotool mousemove --window "$WIZ" 347 48 click 1
  wait_gone '^Comport$' || fail "OK left the port window open"
  shot twolane-after
  for key in SpurAnzahl:2 AnzeigeTyp:0 Simulation:1; do
    [ "$(setting "${key%%:*}")" = "${key#*:}" ] ||
      fail "after OK: ${key%%:*}=$(setting "${key%%:*}"), wanted ${key#*:}"
  done
  close_program
  for key in SpurAnzahl:2 AnzeigeTyp:0 Simulation:1; do
    [ "$(setting "${key%%:*}")" = "${key#*:}" ] ||
      fail "after the close: ${key%%:*}=$(setting "${key%%:*}"), wanted ${key#*:}"
  done
fi
echo "PASS"
