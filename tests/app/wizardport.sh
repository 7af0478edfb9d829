#!/usr/bin/env bash
# The whole program's first start on a virtual X display with a window manager: in the port
# question (the hardware wizard) a port that does not exist is ticked and confirmed. After the
# port's message start-up keeps waiting: the wizard stays on its first screen in front, no main
# window comes up over it. Then the simulation is chosen and the program starts.
# 2. The port search with the USB box (usbpeer, no name of its own) on port 2 and a port 1 that
#    is not there: the search sends the box no mode and ticks port 2, not the missing port 1, so
#    OK goes on to the box's pages without a message about port 1.
# Usage: wizardport.sh <talmeko executable> <usbpeer executable>; TALMEKO_SHOTS=<folder> keeps
# the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=${2:-}
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
alive() { kill -0 "$TPID" 2> /dev/null; }

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM
if part 1; then
# Port 1 is a device that is not there; port 5 has none at all.
export TALMEKO_PORTS="1=$WORK/no-such-tty"
DATA="$WORK/data"
mkdir -p "$DATA"
start_program "$DATA"
WIZ=$(wait_window "^Comport$" 150) || fail "no port question on the first start"
sleep 1
shot wizard-first
# COM 5: the list's fifth entry, ticked from the keyboard (the first entry is current).
xdotool windowactivate --sync "$WIZ" 2> /dev/null
xdotool mousemove --window "$WIZ" 60 50 click 1
sleep 0.3
xdotool key Home Down Down Down Down space
sleep 0.3
shot wizard-com5
xdotool mousemove --window "$WIZ" 347 48 click 1  # OK
MSG=""
for _ in $(seq 50); do
  MSG=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  [ -n "$MSG" ] && break
  sleep 0.2
done
[ -n "$MSG" ] || fail "no message about the missing port"
shot wizard-message
xdotool windowactivate --sync "$MSG" 2> /dev/null
xdotool key Return
sleep 2
alive || fail "the program ended"
shot wizard-after-message
[ "$(count_windows '^Talmeko   Version')" -eq 0 ] || fail "the main window came up although no port opened"
[ "$(count_windows '^Comport$')" -eq 1 ] || fail "the wizard is gone without a choice"
[ "$(xdotool getactivewindow 2> /dev/null)" = "$WIZ" ] || fail "the wizard is not in front"
# The simulation check box, then OK: now start-up goes on.
xdotool mousemove --window "$WIZ" 180 179 click 1
sleep 0.5
xdotool mousemove --window "$WIZ" 347 48 click 1
for _ in $(seq 20); do
  Q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  [ -n "$Q" ] && { xdotool windowactivate --sync "$Q" 2> /dev/null; xdotool key alt+n; }
  [ "$(count_windows '^Talmeko   Version')" -gt 0 ] && break
  sleep 0.5
done
wait_window "^Talmeko   Version" 100 > /dev/null || fail "no main window after the simulation was chosen"
sleep 1
shot wizard-simulation
grep -q "^Simulation=1" "$DATA/talmeko/talmeko.ini" || fail "the simulation was not saved"
close_program
fi

if part 2; then
  [ -n "$PEER" ] || fail "no usbpeer given"
  PPID_PEER=""
  cleanup_more() { [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null; }
  "$PEER" "$WORK/usb-tty" 4 1 1000 99 0 > "$WORK/peer.path" 2> "$WORK/peer.log" &
  PPID_PEER=$!
  for _ in $(seq 150); do [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] && break; sleep 0.1; done
  export TALMEKO_PORTS="1=$WORK/no-such-tty;2=$WORK/usb-tty"
  DATA="$WORK/search"
  mkdir -p "$DATA/talmeko"
  printf '%s\n' "[SET]" MaxComport=3 > "$DATA/talmeko/talmeko.ini"
  start_program "$DATA"
  WIZ=$(wait_window "^Comport$" 150) || fail "no port question on the first start"
  sleep 1
  xdotool mousemove --window "$WIZ" 347 78 click 1  # Suchen
  # Port 2's probes take about 5 s; the list shows "COM 2 ..." once it is through.
  sleep 12
  shot search-done
  grep -q "handshake" "$WORK/peer.log" || fail "the search did not ask the box"
  grep -q "^[0-9]* mode" "$WORK/peer.log" && fail "the search set the box's mode: $(grep mode "$WORK/peer.log")"
  xdotool mousemove --window "$WIZ" 347 48 click 1  # OK
  sleep 6
  shot search-ok
  MSG=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  [ -z "$MSG" ] || fail "a message after OK (the missing port 1 ticked?)"
  alive || fail "the program ended"
fi
echo "PASS"
