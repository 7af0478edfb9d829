#!/usr/bin/env bash
# The lap source and its windows in the whole program, on a virtual X display with a window
# manager.
# Part 1: the simulation with pit stops ([BOXENSTOPP] Hardware=True, Tanken=True): F5, F11 (the
#   port window), OK: the pit stops stay in the settings file. F5, F11, the simulation unticked,
#   OK: "0 : Schnitstelle kann nicht initialisiert werden", and the settings file is the same
#   as before; the program is closed with the port window still open: the simulation stays
#   saved, exit code 0.
# Part 2: a control unit (cupeer, idle) with its settings dialog: in the Speed box 40, Tab, Tab,
#   Tab and 35 typed: the box keeps 40 (Tab moves on). F5, F11, the simulation ticked, OK: the
#   dialog has gone. Exit code 0.
# Part 3: a time race with the printout at its end: once the time is up and the printout
#   window shows, the close asks "Programm beenden?" and "Ja" ends the program with exit code 0.
# Usage: sourcekept.sh <talmeko executable> <cupeer executable> <clipread executable>;
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
CLIPREAD=$3
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
. "$(dirname "$0")/unitpeer.sh"
xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

INI=""
# ini_key <key>: its value in the settings file (CR removed).
ini_key() { grep -a "^$1=" "$INI" | head -1 | cut -d= -f2 | tr -d '\r'; }
# data <folder> <lines...>: a settings file of those lines, the speech hint already given.
data() {
  local dir=$1
  shift
  mkdir -p "$dir/talmeko"
  printf '%s\r\n' "$@" > "$dir/talmeko/talmeko.ini"
  printf '[InsatllLOG]\r\nspeech-dispatcher-espeak-ng=True\r\n' > "$dir/talmeko/info.txt"
  INI="$dir/talmeko/talmeko.ini"
}
# port_window: F5 on the main window, F11 on the options window; prints the port window's id
# (1 when either did not come).
port_window() {
  local o w
  key_to "$MAIN" F5
  o=$(wait_window "^Optionen" 50) || return 1
  sleep 0.5
  key_to "$o" F11
  w=$(wait_window "^Comport$" 50) || return 1
  sleep 1
  echo "$w"
}
# The port window's simulation box and OK.
sim_box() { click "$1" 180 179; }
ok_button() { click "$1" 347 48; }
# end_with_ja: the close's question answered "Ja"; the program ends with exit code 0.
end_with_ja() {
  local q rc
  q=$(wait_window "^Talmeko$" 50) || fail "the close asked nothing"
  shot "$1"
  key_to "$q" alt+j
  for _ in $(seq 50); do
    alive || break
    sleep 0.2
  done
  alive && fail "the program runs on after \"Ja\" (a refusal, not the question)"
  wait "$TPID"
  rc=$?
  TPID=""
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(tail -5 "$WORK/talmeko.out")"
}

if part 1; then
  data "$WORK/pits" "[SET]" "SpurAnzahl=4" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
    "Simulation=1" "COMPORT=0" "RennModus=0" "RundenAnzahl=10" "TimerProgStart=300" \
    "Ampelzufallzeit=0" "[AGENT]" "AN=False" "[BOXENSTOPP]" "Hardware=True" "Tanken=True"
  start_program "$WORK/pits"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 2
  W=$(port_window) || fail "no port window after F5, F11"
  shot pits-portwindow
  ok_button "$W"
  wait_gone "^Comport$" || fail "the port window stayed after OK with the simulation"
  [ "$(ini_key Hardware)" = True ] || fail "OK with the simulation wrote Hardware=$(ini_key Hardware)"
  [ "$(ini_key Simulation)" = 1 ] || fail "OK with the simulation wrote Simulation=$(ini_key Simulation)"
  shot pits-after-ok
  cp "$INI" "$WORK/ini-before"
  W=$(port_window) || fail "no port window after F5, F11"
  sim_box "$W"
  ok_button "$W"
  Q=$(wait_window "^Talmeko$" 50) || fail "no message about the port after OK without the simulation"
  sleep 0.5
  shot unticked-message
  key_to "$Q" Return
  wait_gone "^Talmeko$" || fail "the message stayed"
  [ "$(count_windows '^Comport$')" -eq 1 ] || fail "the port window went after its OK failed"
  cmp -s "$WORK/ini-before" "$INI" || fail "the failed OK wrote the settings file: $(diff "$WORK/ini-before" "$INI" | tr -d '\r' | head -6)"
  shot unticked-after
  wmctrl -i -c "$MAIN"
  end_with_ja pits-close
  [ "$(ini_key Simulation)" = 1 ] || fail "the simulation was not kept: Simulation=$(ini_key Simulation)"
  [ "$(ini_key Hardware)" = True ] || fail "the pit stops were not kept: Hardware=$(ini_key Hardware)"
fi

if part 2; then
  data "$WORK/unit" "[SET]" "SpurAnzahl=2" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
    "Simulation=0" "COMPORT=3" "RennModus=0" "RundenAnzahl=3" "TimerProgStart=300" \
    "[AGENT]" "AN=False" "[CARRERA_DRZ]" "DRZ=True" "CuDialog=True"
  start_peer idle 0
  start_program "$WORK/unit"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  D=$(wait_window "^Control Unit Einstellungen$" 100) || fail "no control-unit dialog"
  sleep 1
  xdotool windowactivate --sync "$D" 2> /dev/null
  # The Speed box; Tab three times (past its bar and the next column's box), then 35.
  click "$D" 57 79
  xdotool key ctrl+a
  xdotool type 40
  xdotool key Tab
  sleep 0.2
  xdotool key Tab Tab
  sleep 0.2
  xdotool type 35
  sleep 0.3
  shot unit-dialog-tab
  # Its text goes to the clipboard.
  click "$D" 57 79
  xdotool key ctrl+a ctrl+c
  SPEED=$("$CLIPREAD" 5000) || fail "nothing on the clipboard from the Speed box"
  [ "$SPEED" = 40 ] || fail "Tab did not move on from the Speed box: it holds \"$SPEED\""
  W=$(port_window) || fail "no port window after F5, F11"
  sim_box "$W"
  ok_button "$W"
  wait_gone "^Comport$" || fail "the port window stayed after OK with the simulation"
  sleep 1
  shot unit-to-simulation
  [ "$(count_windows '^Control Unit Einstellungen$')" -eq 0 ] ||
    fail "the control-unit dialog stayed open beside the simulation"
  close_program
  stop_peer
fi

if part 3; then
  data "$WORK/print" "[SET]" "SpurAnzahl=4" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
    "Spieler3=Carla" "Spieler4=Dieter" "Simulation=1" "COMPORT=3" "RennModus=1" "RennZeit=6" \
    "TimerProgStart=300" "Ampelzufallzeit=0" "HTMLDruckAktiv=True" "[AGENT]" "AN=False"
  start_program "$WORK/print"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 2
  key_to "$MAIN" F1
  wait_release "time race"
  P=$(wait_window "^Drucken auf den Standarddrucker$" 150) || fail "no printout at the race's end"
  sleep 1
  shot print-end
  wmctrl -i -c "$MAIN"
  end_with_ja print-close
fi
