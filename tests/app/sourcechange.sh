#!/usr/bin/env bash
# The race director changes the track's hardware between races (F5, "Konfiguration F11", the
# hardware wizard), the whole program on a virtual X display with a window manager:
#  1. the control unit (played on a pseudo-terminal, its start light at rest) is the lap source,
#     so Start is greyed; the wizard's "Simulation" ticked and OK: F1 starts a race with the
#     simulation at once, and the settings file says DRZ=False and Simulation=1 where it said
#     DRZ=True and Simulation=0;
#  2. two lanes with track power on COM 2 saved, contacts on COM 1 (both pseudo-terminals): OK,
#     a double click on page 1's "weiter" leaves the lanes page up (one more click confirms it,
#     the test page stays until the next), the lanes page shows what is saved and stores it
#     without a message: the settings file's lanes and second port are the same afterwards.
# Usage: sourcechange.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps
# the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
. "$(dirname "$0")/unitpeer.sh"

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ini <file> <key>: the key's value (the first section that has it).
ini() { grep -m1 "^$2=" "$1" | cut -d= -f2- | tr -d '\r'; }
# box: a message of the program that is open.
box() { xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1; }
# wizard_from_options: F5, then F11 in the options; WIZ the wizard's window.
wizard_from_options() {
  key_to "$MAIN" F5
  local opt
  opt=$(wait_window "^Optionen$" 50) || fail "F5 opened no options"
  sleep 0.5
  key_to "$opt" F11
  WIZ=$(wait_window "^Comport$" 50) || fail "F11 opened no wizard"
  sleep 0.5
}
# The wizard's buttons (window pixels): OK and the pages' "weiter".
OK_AT="347 48"
WEITER_AT="365 226"
# pages <n>: how often the wizard's page n has waited for the user (its stamps).
pages() {
  local n
  n=$(grep -c "^page $1 " "$WORK/stamps" 2> /dev/null)
  echo "${n:-0}"
}
# wait_page <n> <what>: page n waits for the user.
wait_page() {
  for _ in $(seq 300); do
    [ "$(pages "$1")" -gt 0 ] && return 0
    [ -n "$(box)" ] && { shot "page$1-message"; fail "a message before page $1 ($2)"; }
    alive || fail "the program ended before page $1 ($2)"
    sleep 0.1
  done
  fail "page $1 never came ($2)"
}
wizard_up() { [ "$(count_windows '^Comport$')" -eq 1 ]; }
wait_wizard_gone() {
  for _ in $(seq 50); do
    wizard_up || return 0
    sleep 0.2
  done
  fail "the wizard stayed up ($1)"
}

# ---- 1. From the control unit to the simulation: Start works at once ----
if part 1; then
DATA="$WORK/unit"
mkdir -p "$DATA/talmeko"
printf '%s\r\n' "[SET]" "SpurAnzahl=2" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
  "Simulation=0" "COMPORT=3" "RennModus=0" "RundenAnzahl=3" "TimerProgStart=300" \
  "[AGENT]" "AN=False" "[CARRERA_DRZ]" "DRZ=True" > "$DATA/talmeko/talmeko.ini"
start_peer idle 0
start_program "$DATA"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
wait_log "first" 30 || fail "the unit was never polled"
sleep 2
shot unit-source
cp "$DATA/talmeko/talmeko.ini" "$WORK/unit-before.ini"
wizard_from_options
xdotool mousemove --window "$WIZ" 180 179 click 1  # "Simulation"
sleep 0.5
xdotool mousemove --window "$WIZ" $OK_AT click 1
wait_wizard_gone "simulation"
sleep 1
shot unit-left
key_to "$MAIN" F1
wait_release "the simulation after the unit"
shot unit-simulation-race
INI="$DATA/talmeko/talmeko.ini"
[ "$(ini "$WORK/unit-before.ini" DRZ)" = True ] || fail "the unit was not the source before"
[ "$(ini "$INI" DRZ)" = False ] || fail "DRZ=$(ini "$INI" DRZ) saved after the simulation was chosen"
[ "$(ini "$INI" Simulation)" = 1 ] || fail "the simulation was not saved"
# The simulated race may take longer than the close waits (its cars' laps are random): stopped
# first, the abort answered "Ja"; a race that has ended meanwhile asks nothing.
key_to "$MAIN" F3
q=$(wait_window "^Talmeko$" 25) && key_to "$q" alt+j
close_program
stop_peer
fi

# ---- 2. A re-run with track power saved; one click, one step ----
if part 2; then
# Two terminals that stay silent: the contacts on COM 1, the track power's lines on COM 2.
for n in 1 2; do
  "$TALMEKO_PY" -c 'import os, pty, time
m, s = pty.openpty()
print(os.ttyname(s), flush=True)
time.sleep(600)' > "$WORK/pty$n" &
  PIDS+=($!)
done
for _ in $(seq 50); do
  [ -s "$WORK/pty1" ] && [ -s "$WORK/pty2" ] && break
  sleep 0.1
done
export TALMEKO_PORTS="1=$(head -1 "$WORK/pty1");2=$(head -1 "$WORK/pty2")"
DATA="$WORK/power"
mkdir -p "$DATA/talmeko"
printf '%s\r\n' "[SET]" "SpurAnzahl=2" "AnzeigeTyp=0" "Spieler1=Anna" "Spieler2=Bernd" \
  "Simulation=0" "COMPORT=1" "COMPORT2=2" "COMPORT2Modus=3" "RennModus=0" "RundenAnzahl=3" \
  "TimerProgStart=300" "[AGENT]" "AN=False" "[CARRERA_DRZ]" "DRZ=False" \
  > "$DATA/talmeko/talmeko.ini"
start_program "$DATA"
MAIN=$(wait_window "^Talmeko   Version" 250) || fail "no main window"
sleep 2
[ -z "$(box)" ] || fail "a message at start-up"
cp "$DATA/talmeko/talmeko.ini" "$WORK/power-before.ini"
wizard_from_options
xdotool mousemove --window "$WIZ" $OK_AT click 1
# The detection probes the port for some seconds before page 1.
wait_page 1 "after OK"
shot power-page1
# Presses in the double-click interval after a page shows are dropped on purpose; a user reads
# the page first (without this wait the clicks came as soon as the screenshot was done).
sleep 1
# Page 1 "weiter" clicked twice quickly: the lanes page comes and stays.
xdotool mousemove --window "$WIZ" $WEITER_AT click --repeat 2 --delay 60 1
wait_page 2 "after page 1"
sleep 1.5
shot power-page2
[ "$(pages 4)" -eq 0 ] || fail "the double click went past the lanes page to the test page"
xdotool mousemove --window "$WIZ" $WEITER_AT click 1  # the lanes page's "weiter"
for _ in $(seq 50); do
  [ "$(pages 4)" -gt 0 ] && break
  [ -n "$(box)" ] && { shot power-message; fail "the lanes page's weiter gave a message"; }
  sleep 0.2
done
wait_page 4 "after the lanes page"
sleep 1
shot power-page4
wizard_up || fail "one click on the lanes page went past the test page"
xdotool mousemove --window "$WIZ" $WEITER_AT click 1  # the test page's "weiter"
wait_wizard_gone "after the test page"
sleep 1
shot power-after
INI="$DATA/talmeko/talmeko.ini"
for key in SpurAnzahl COMPORT COMPORT2 COMPORT2Modus DRZ; do
  [ "$(ini "$INI" $key)" = "$(ini "$WORK/power-before.ini" $key)" ] ||
    fail "$key=$(ini "$INI" $key) saved where it was $(ini "$WORK/power-before.ini" $key)"
done
close_program
fi
echo "PASS"
