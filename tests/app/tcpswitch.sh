#!/usr/bin/env bash
# The lap source changed mid-evening away from the TCP lap input, the whole program on a virtual
# X display with a window manager, the USB box (usbpeer, no name of its own) on a
# pseudo-terminal as port 3 and laps sent over loopback:
#  1. started on the TCP input (its laps count), then F5, F11, COM 3 ticked and OK, the box's
#     pages left with "weiter": the box gets its own handshake and the mode last set (contact
#     mode where none was), never another device's commands (no control unit's poll, no mode
#     0), and a race after it counts the box's crossings from its first one;
#  2. on the TCP input, F5, F11 and OK with nothing changed: no message, the window closes, the
#     input goes on listening and counting, and the settings file still names it.
# Usage: tcpswitch.sh <talmeko executable> <usbpeer executable>; TALMEKO_SHOTS=<folder> keeps
# the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
alive() { kill -0 "$TPID" 2> /dev/null; }

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

ini() { grep -m1 "^$2=" "$1" | cut -d= -f2- | tr -d '\r'; }
box() { xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1; }
port_window() {
  key_to "$MAIN" F5
  OPT=$(wait_window "^Optionen$" 50) || fail "F5 opened no options"
  sleep 0.5
  key_to "$OPT" F11
  WIZ=$(wait_window "^Comport$" 50) || fail "F11 opened no port window"
  sleep 1
}
OK_AT="347 48"
WEITER_AT="365 226"
# tcp_laps <lane>: laps the program took from the TCP input for the lane (its stamps).
tcp_seen() { grep -c "^tcp $1 " "$WORK/stamps" 2> /dev/null; }

PORT=$(free_port)

# ---- 1. From the TCP input to the USB box ----
if part 1; then
  PPID_PEER=""
  cleanup_more() { [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null; }
  # Two lanes, four crossings each 1.5 s apart from the release on (the race's three laps).
  "$PEER" "$WORK/usb-tty" 2 4 1500 999 0 > "$WORK/peer.path" 2> "$WORK/peer.log" &
  PPID_PEER=$!
  for _ in $(seq 150); do [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] && break; sleep 0.1; done
  [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] || fail "the peer gave no terminal"
  export TALMEKO_PORTS="3=$WORK/usb-tty"
  DATA="$WORK/switch"
  mkdir -p "$DATA/talmeko"
  printf '%s\r\n' "[SET]" "SpurAnzahl=2" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
    "Simulation=0" "COMPORT=-$PORT" "MaxComport=4" "RennModus=0" "RundenAnzahl=3" \
    "Ampelzufallzeit=0" "TimerProgStart=300" "[AGENT]" "AN=False" > "$DATA/talmeko/talmeko.ini"
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 250) || fail "no main window"
  sleep 2
  # The TCP input counts.
  send tcp1 1@0
  for _ in $(seq 50); do [ "$(tcp_seen 1)" -gt 0 ] && break; sleep 0.1; done
  [ "$(tcp_seen 1)" -gt 0 ] || fail "the TCP input took nothing"
  : > "$WORK/peer.before"
  cp "$WORK/peer.log" "$WORK/peer.before"
  port_window
  # COM 3: the list's third entry, ticked from the keyboard.
  xdotool windowactivate --sync "$WIZ" 2> /dev/null
  xdotool mousemove --window "$WIZ" 60 50 click 1
  sleep 0.3
  xdotool key Home Down Down space
  sleep 0.3
  shot switch-com3
  xdotool mousemove --window "$WIZ" $OK_AT click 1
  for page in 5 6 8; do
    for _ in $(seq 300); do
      grep -q "^page $page " "$WORK/stamps" && break
      [ -n "$(box)" ] && { shot "switch-message$page"; fail "a message before page $page"; }
      sleep 0.1
    done
    grep -q "^page $page " "$WORK/stamps" || { shot "switch-no-page$page"; fail "page $page never came"; }
    # The page waits for the user (its stamp); half a second to read it, past the double-click
    # interval of the click before.
    sleep 0.5
    if [ "$page" = 6 ]; then
      # Two lanes, where the TCP input had eight.
      xdotool mousemove --window "$WIZ" 40 48 click 1
      sleep 0.3
      xdotool key ctrl+a
      xdotool type 2
      sleep 0.3
    fi
    shot "switch-page$page"
    xdotool mousemove --window "$WIZ" $WEITER_AT click 1
  done
  for _ in $(seq 50); do [ "$(count_windows '^Comport$')" -eq 0 ] && break; sleep 0.2; done
  [ "$(count_windows '^Comport$')" -eq 0 ] || { shot switch-wizard-up; fail "the port window stayed up"; }
  sleep 0.5
  shot switch-after
  key_to "$MAIN" F1
  wait_release "the box's race"
  for _ in $(seq 300); do grep -q "all sent" "$WORK/peer.log" && break; sleep 0.2; done
  grep -q "all sent" "$WORK/peer.log" || fail "the box never crossed (no go lamp?)"
  for _ in $(seq 100); do
    grep -ls "Bernd" "$DATA"/talmeko/*.lst > /dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 1
  shot switch-race
  if [ -n "${TALMEKO_SHOTS:-}" ]; then
    cp "$DATA"/talmeko/*.lst "$DATA/talmeko/talmeko.ini" "$WORK/stamps" "$WORK/peer.log" \
      "$TALMEKO_SHOTS/" 2> /dev/null
  fi
  LST=$(grep -ls "Bernd" "$DATA"/talmeko/*.lst | head -1)
  python3 - "$WORK/peer.log" "$LST" << 'EOF' || fail "the box was not set up as its own, or its crossings did not count"
import sys
ok = True
got = [l.split(None, 2)[2].strip() for l in open(sys.argv[1]) if l.split()[1:2] == ["got"]]
sent = "".join(got)
print(f"the box got: {sent!r}")
if '"' in sent:
    print("  FAULT: the control unit's poll"); ok = False
modes = [l.split()[2] for l in open(sys.argv[1]) if l.split()[1:2] == ["mode"]]
print(f"modes set: {modes}")
if not modes or modes[-1] != "4" or "0" in modes:
    print("  FAULT: not contact mode, or mode 0 sent"); ok = False
if not any(l.split()[1:2] == ["handshake"] for l in open(sys.argv[1])):
    print("  FAULT: no handshake"); ok = False
races = [l.rstrip("\r\n").split("\t") for l in open(sys.argv[2], encoding="cp1252") if l.count("\t") > 5] if sys.argv[2] else []
for f in races:
    print(f"{f[1]}: {f[3]} laps, total {f[2]}")
    if f[3] != "3":
        print("  FAULT: not every crossing counted"); ok = False
if len(races) != 2:
    print(f"  FAULT: {len(races)} results, not a race of two"); ok = False
sys.exit(0 if ok else 1)
EOF
  close_program
fi

# ---- 2. An unchanged OK on the TCP input ----
if part 2; then
  DATA="$WORK/unchanged"
  mkdir -p "$DATA/talmeko"
  printf '%s\r\n' "[SET]" "SpurAnzahl=2" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
    "Simulation=0" "COMPORT=-$PORT" "MaxComport=4" "TimerProgStart=300" "[AGENT]" "AN=False" \
    > "$DATA/talmeko/talmeko.ini"
  export TALMEKO_PORTS="3=$WORK/no-such-tty"
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 250) || fail "no main window"
  sleep 2
  port_window
  shot unchanged-window
  xdotool mousemove --window "$WIZ" $OK_AT click 1
  for _ in $(seq 50); do
    [ -n "$(box)" ] && { sleep 0.5; shot unchanged-message; fail "a message after an unchanged OK"; }
    [ "$(count_windows '^Comport$')" -eq 0 ] && break
    sleep 0.2
  done
  [ "$(count_windows '^Comport$')" -eq 0 ] || { shot unchanged-up; fail "the port window stayed up"; }
  sleep 1
  [ -z "$(box)" ] || { shot unchanged-message; fail "a message after an unchanged OK"; }
  shot unchanged-after
  [ "$(ini "$DATA/talmeko/talmeko.ini" COMPORT)" = "-$PORT" ] ||
    fail "COMPORT=$(ini "$DATA/talmeko/talmeko.ini" COMPORT) saved, not the TCP input"
  send tcp2 2@0
  for _ in $(seq 50); do [ "$(tcp_seen 2)" -gt 0 ] && break; sleep 0.1; done
  [ "$(tcp_seen 2)" -gt 0 ] || fail "the TCP input stopped listening"
  close_program
fi
echo "PASS"
