#!/usr/bin/env bash
# The whole program's first start on a virtual X display with a window manager: in the port
# question (the hardware wizard) a port that does not exist is ticked and confirmed. After the
# port's message start-up keeps waiting: the wizard stays on its first screen in front, no main
# window comes up over it. Then the simulation is chosen and the program starts.
# 2. The port search with the USB box (usbpeer, no name of its own) on port 2, a control unit
#    (cupeer) on port 3 showing its lights-out, and a port 1 that is not there: the search sends
#    the box no mode and ticks port 2, not the missing port 1, so OK goes on to the box's pages
#    without a message about port 1. The unit found starts nothing behind the wizard: no race is
#    released, its light is not taken, and it is polled no more after the search.
# 3. The USB box (usbpeer, no name of its own) on port 4 is the lap source of an evening and
#    goes on crossing after a race (of a lap); a silent device on port 5 is searched after it.
#    In the port window (F5, F11) "Suchen", then OK and the box's pages: the search and OK send
#    the box nothing, every crossing it sends is read as it comes (none waits for OK), once.
# 6. The same evening with the cars going round before any race (the box crossing without a
#    release): the same port window, and after the pages its crossings count as laps again, in
#    a race of a lap (a part of its own: each race takes its start light in real time).
# 4. The simulation with four lanes and a control unit (cupeer) on port 4 that shows its
#    lights-out (part 5: three lamps): F5, F11, "Suchen", Esc start nothing. The unit
#    is found, but no race is released, no light taken, no lamp shown, nothing counted and no
#    error logged, and the unit is polled no more after the search.
# Usage: wizardport.sh <talmeko executable> <usbpeer executable> <cupeer executable>;
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=${2:-}
CUPEER=${3:-}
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
  [ -n "$CUPEER" ] || fail "no cupeer given"
  PPID_CU=""
  cleanup_more() {
    [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null
    [ -n "$PPID_CU" ] && kill "$PPID_CU" 2> /dev/null
  }
  CUPEER_IDLE_LIGHT=7 CUPEER_EVERY_POLL=1 "$CUPEER" idle 0 0 300 > "$WORK/cu.path" 2> "$WORK/cu.log" &
  PPID_CU=$!
  for _ in $(seq 150); do [ -n "$(head -1 "$WORK/cu.path" 2> /dev/null)" ] && break; sleep 0.1; done
  [ -n "$(head -1 "$WORK/cu.path" 2> /dev/null)" ] || fail "the unit gave no terminal"
  export TALMEKO_PORTS="1=$WORK/no-such-tty;2=$WORK/usb-tty;3=$(head -1 "$WORK/cu.path")"
  DATA="$WORK/search"
  mkdir -p "$DATA/talmeko"
  printf '%s\n' "[SET]" MaxComport=3 > "$DATA/talmeko/talmeko.ini"
  start_program "$DATA"
  WIZ=$(wait_window "^Comport$" 150) || fail "no port question on the first start"
  sleep 1
  xdotool mousemove --window "$WIZ" 347 78 click 1  # Suchen
  for _ in $(seq 600); do
    grep -q "^search done" "$WORK/stamps" 2> /dev/null && break
    alive || fail "the program ended"
    sleep 0.1
  done
  grep -q "^search done" "$WORK/stamps" || fail "the search did not end"
  sleep 0.5
  shot search-done
  grep -q "^search COM 3 CU Carrera" "$WORK/stamps" || fail "the search did not find the unit on port 3"
  grep -q "handshake" "$WORK/peer.log" || fail "the search did not ask the box"
  grep -q "^[0-9]* mode" "$WORK/peer.log" && fail "the search set the box's mode: $(grep mode "$WORK/peer.log")"
  xdotool mousemove --window "$WIZ" 347 48 click 1  # OK
  sleep 6
  shot search-ok
  MSG=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
  [ -z "$MSG" ] || fail "a message after OK (the missing port 1 ticked?)"
  alive || fail "the program ended"
  # Nothing runs behind the wizard: no race, no light taken, the unit asked no more.
  polls=$(grep -c " poll " "$WORK/cu.log")
  sleep 3
  [ "$(grep -c " poll " "$WORK/cu.log")" -eq "$polls" ] || fail "the unit is still polled behind the wizard"
  [ "$(release_count)" -eq 0 ] || fail "a race was released behind the wizard"
  grep -q "^light " "$WORK/stamps" && fail "the program took the probed unit's light"
  light_open && fail "the start light is lit behind the wizard"
fi
# evening <part>: part 3, the race before the port window; part 6, the race after it.
PPID_PEER=""
HOLDER=""
evening() {
  EVENING=$1
  [ -n "$PEER" ] || fail "no usbpeer given"
  cleanup_more() {
    [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null
    [ -n "$HOLDER" ] && kill "$HOLDER" 2> /dev/null
  }
  cleanup_more
  [ -n "$PPID_PEER" ] && wait "$PPID_PEER" 2> /dev/null
  [ -n "$HOLDER" ] && wait "$HOLDER" 2> /dev/null
  rm -f "$WORK/quiet-tty" "$WORK/peer.go" "$WORK/peer.stop"
  : > "$WORK/stamps"
  RELEASES=0
  : > "$WORK/peer.log"
  : > "$WORK/peer.path"
  # Two lanes, a crossing every 1.5 s per lane (clear of the dead time) from the release (part
  # 3) or the go file (part 6) on, through the port window until told to stop (200 at most);
  # from the next release 2 each (the race's lap).
  USBPEER_RACES=2 USBPEER_NEXT_CROSSINGS=2 USBPEER_STOP="$WORK/peer.stop" \
    USBPEER_GO="$WORK/peer.go" \
    "$PEER" "$WORK/usb-tty" 2 200 1500 999 0 > "$WORK/peer.path" 2> "$WORK/peer.log" &
  PPID_PEER=$!
  # Port 5: a terminal where nothing answers (its holder ends with the script).
  python3 -c '
import os, pty, select, sys, time
parent = os.getppid()
m, s = pty.openpty()
os.symlink(os.ttyname(s), sys.argv[1])
os.close(s)
while os.getppid() == parent:
    if select.select([m], [], [], 0.2)[0]:
        try:
            os.read(m, 1024)
        except OSError:
            time.sleep(0.2)
' "$WORK/quiet-tty" < /dev/null > /dev/null 2>&1 &
  HOLDER=$!
  PIDS+=("$HOLDER")
  for _ in $(seq 150); do
    [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] && [ -e "$WORK/quiet-tty" ] && break
    sleep 0.1
  done
  [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] || fail "the peer gave no terminal"
  [ -e "$WORK/quiet-tty" ] || fail "no terminal for port 5"
  export TALMEKO_PORTS="4=$WORK/usb-tty;5=$WORK/quiet-tty"
  DATA="$WORK/evening$EVENING"
  mkdir -p "$DATA/talmeko"
  printf '%s\n' "[SET]" SpurAnzahl=2 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd RennModus=0 \
    RundenAnzahl=1 Ampelzufallzeit=0 Simulation=0 COMPORT=4 MaxComport=5 TimerProgStart=300 \
    "[AGENT]" AN=False "[TALMEKO-USB]" Connected=True MODUS=4 TK_USB_HW=1 > "$DATA/talmeko/talmeko.ini"
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 750) || fail "no main window"
  # Part 6: the cars go round from now on, before any race.
  [ "$EVENING" = 6 ] && touch "$WORK/peer.go"
  sleep 2
  if [ "$EVENING" = 3 ]; then
    key_to "$MAIN" F1
    # The race: a lap each, every crossing from the release on.
    for _ in $(seq 300); do
      grep -ls "Bernd" "$DATA"/talmeko/*.lst > /dev/null 2>&1 && break
      alive || fail "the program ended"
      sleep 0.2
    done
    LST=$(grep -ls "Bernd" "$DATA"/talmeko/*.lst | head -1)
    [ -n "$LST" ] || fail "the race before the search did not end"
    shot evening-race-over
    sleep 1
  fi
  key_to "$MAIN" F5
  OPT=$(wait_window "^Optionen$" 50) || fail "F5 opened no options"
  sleep 0.5
  key_to "$OPT" F11
  WIZ=$(wait_window "^Comport$" 50) || fail "F11 opened no port window"
  sleep 1
  xdotool mousemove --window "$WIZ" 347 78 click 1  # Suchen
  for _ in $(seq 600); do
    grep -q "^search done" "$WORK/stamps" && break
    alive || fail "the program ended"
    sleep 0.1
  done
  grep -q "^search done" "$WORK/stamps" || fail "the search did not end"
  shot evening-search-done
  # What the box has sent up to now is read without waiting for OK.
  caught_up() {
    python3 - "$(dirname "$0")" "$WORK/peer.log" "$WORK/stamps" << 'EOF2'
import sys
sys.path.insert(0, sys.argv[1])
from stamps import BoxSends
box = BoxSends(sys.argv[2], sys.argv[3])
missing = [(lane, round(at, 3)) for (lane, at), late in box.late.items() if late is None]
print(f"{sum(len(t) for t in box.times.values())} sent, not read: {missing}")
sys.exit(0 if not missing else 1)
EOF2
  }
  for _ in $(seq 50); do caught_up > "$WORK/caught.txt" && break; sleep 0.2; done
  caught_up > "$WORK/caught.txt" || { cat "$WORK/caught.txt"; fail "crossings after the search wait for OK: the box's port is closed"; }
  cat "$WORK/caught.txt"
  for _ in $(seq 20); do
    xdotool mousemove --window "$WIZ" 347 48 click 1  # OK
    grep -q "^page 5 " "$WORK/stamps" && break
    sleep 0.5
  done
  # The box's pages, each left with "weiter" (the I/O test page last).
  for page in 5 6 8; do
    for _ in $(seq 100); do grep -q "^page $page " "$WORK/stamps" && break; sleep 0.1; done
    grep -q "^page $page " "$WORK/stamps" || { shot "evening-no-page$page"; fail "page $page never came"; }
    [ "$(count_windows '^Talmeko$')" -eq 0 ] || { shot evening-message; fail "a message before page $page"; }
    sleep 0.8
    [ "$page" = 5 ] && shot evening-page5
    xdotool mousemove --window "$WIZ" 365 226 click 1
  done
  grep -q "all sent" "$WORK/peer.log" && fail "the box's crossings ran out before the next race"
  touch "$WORK/peer.stop"
  for _ in $(seq 50); do [ "$(count_windows '^Comport$')" -eq 0 ] && break; sleep 0.2; done
  [ "$(count_windows '^Comport$')" -eq 0 ] || { shot evening-wizard-up; fail "the port window stayed up"; }
  for _ in $(seq 300); do grep -q "all sent" "$WORK/peer.log" && break; sleep 0.1; done
  grep -q "all sent" "$WORK/peer.log" || fail "the box went on crossing after it was told to stop"
  if [ "$EVENING" = 6 ]; then
    # The next race: its laps from the box's crossings.
    sleep 1
    key_to "$MAIN" F1
    for _ in $(seq 300); do [ "$(release_count)" -ge 1 ] && break; sleep 0.2; done
    [ "$(release_count)" -ge 1 ] || fail "the race after the port window was not released"
    for _ in $(seq 300); do
      grep -qs Bernd "$DATA"/talmeko/*.lst && break
      sleep 0.2
    done
    shot evening-race2
    for _ in $(seq 300); do [ "$(grep -c "all sent" "$WORK/peer.log")" -ge 2 ] && break; sleep 0.2; done
  fi
  # Every crossing sent up to now read (the check below says which were not).
  for _ in $(seq 50); do caught_up > "$WORK/caught.txt" && break; sleep 0.2; done
  if [ -n "${TALMEKO_SHOTS:-}" ]; then
    cp "$DATA"/talmeko/*.lst "$WORK/stamps" "$WORK/peer.log" "$TALMEKO_SHOTS/" 2> /dev/null
  fi
  shot evening-after
  LST=$(ls "$DATA"/talmeko/*.lst 2> /dev/null | head -1)
  [ -n "$LST" ] || fail "no race stored"
  python3 - "$(dirname "$0")" "$WORK/peer.log" "$WORK/stamps" "$LST" "$EVENING" << 'EOF2' || fail "crossings lost, read twice, or no laps after the port window"
import sys
sys.path.insert(0, sys.argv[1])
from stamps import BoxSends
box = BoxSends(sys.argv[2], sys.argv[3])
race_after = sys.argv[5] == "6"
rows = [l.split() for l in open(sys.argv[3])]
when = lambda name: [float(r[-1]) for r in rows if " ".join(r[:-1]) == name]
begun, done = when("search begun")[-1], when("search done")[-1]
page5, page8 = when("page 5")[-1], when("page 8")[-1]
ok = True
# The box's own log: what it was sent, on its clock.
origin = None
pings = []
for line in open(sys.argv[2]):
    f = line.split()
    if f[1] == "clock":
        origin = float(f[2])
    elif f[1] in ("handshake", "version") or f[1] == "mode":
        pings.append((f[1], origin + int(f[0]) / 1000))
found = {r[2]: " ".join(r[3:-1]) for r in rows if r[:2] == ["search", "COM"]}
print(f"found: {found}")
if found.get("4") != "TALMEKO USB" or found.get("5") != "vorhanden":
    print("  FAULT: not the box on port 4 and a silent port 5"); ok = False
# From the search's begin to the box's first page: the search and OK.
asked = [p for p in pings if begun < p[1] < page5]
print(f"search {done - begun:.1f} s; the box asked meanwhile: {asked}")
if asked:
    print("  FAULT: the search or OK asked the live box"); ok = False
for lane, sent in sorted(box.times.items()):
    read = []
    for r in rows:
        if r[0] == "usb":
            read += [t for t in r[1:-1] if t == f"{lane}A"]
    counted = [float(r[3]) for r in rows if r[:3] == ["crossing", "usb", str(lane)]]
    after = [t for t in counted if t > page8]
    print(f"lane {lane}: {len(sent)} sent, {len(read)} read, {len(after)} counted after the port window")
    if len(read) != len(sent):
        print("  FAULT: not every crossing read once"); ok = False
    if any(v is None for (l, _), v in box.late.items() if l == lane):
        print("  FAULT: a crossing never read"); ok = False
    # Part 6: the race after the port window, its start and its lap.
    if race_after and len(after) < 2:
        print("  FAULT: no laps after the port window"); ok = False
# The race: a lap each, ended by the box's second crossing (a lost crossing ends it 1.5 s later).
races = [l.rstrip("\r\n").split("\t") for l in open(sys.argv[4], encoding="cp1252") if l.count("\t") > 5]
for f in races:
    print(f"{f[1]}: {f[3]} laps, best {f[4]}, total {f[2]}")
    total = float(f[2].replace(",", "."))
    if f[3] != "1" or total > 1.5 + 1.75 + 0.3:
        print("  FAULT: a crossing lost"); ok = False
if len(races) != 2:
    print(f"  FAULT: {len(races)} results, not one race of two"); ok = False
sys.exit(0 if ok else 1)
EOF2
  close_program
}
part 3 && evening 3
part 6 && evening 6
if part 4 || part 5; then
  [ -n "$CUPEER" ] || fail "no cupeer given"
  PPID_CU=""
  cleanup_more() { [ -n "$PPID_CU" ] && kill "$PPID_CU" 2> /dev/null; }
  LIGHTS=""
  part 4 && LIGHTS=7
  part 5 && LIGHTS="$LIGHTS 4"
  for LIGHT in $LIGHTS; do
    [ -n "$PPID_CU" ] && { kill "$PPID_CU" 2> /dev/null; wait "$PPID_CU" 2> /dev/null; }
    rm -f "$WORK/cu.path"
    CUPEER_IDLE_LIGHT=$LIGHT CUPEER_EVERY_POLL=1 "$CUPEER" idle 0 0 300 > "$WORK/cu.path" 2> "$WORK/cu.log" &
    PPID_CU=$!
    for _ in $(seq 150); do [ -n "$(head -1 "$WORK/cu.path" 2> /dev/null)" ] && break; sleep 0.1; done
    [ -n "$(head -1 "$WORK/cu.path" 2> /dev/null)" ] || fail "the unit gave no terminal"
    export TALMEKO_PORTS="4=$(head -1 "$WORK/cu.path")"
    DATA="$WORK/sim$LIGHT"
    mkdir -p "$DATA/talmeko"
    printf '%s\n' "[SET]" SpurAnzahl=4 AnzeigeTyp=1 Simulation=1 MaxComport=4 TimerProgStart=300 \
      Spieler1=Anna Spieler2=Bernd Spieler3=Clara Spieler4=Dieter RennModus=0 RundenAnzahl=3 \
      StreckenRekord=9,5 StreckenRekordName=Altmeister "[AGENT]" AN=False > "$DATA/talmeko/talmeko.ini"
    : > "$WORK/stamps"
    RELEASES=0
    start_program "$DATA"
    MAIN=$(wait_window "^Talmeko   Version" 750) || fail "no main window"
    sleep 2
    key_to "$MAIN" F5
    OPT=$(wait_window "^Optionen$" 50) || fail "F5 opened no options"
    sleep 0.5
    key_to "$OPT" F11
    WIZ=$(wait_window "^Comport$" 50) || fail "F11 opened no port window"
    sleep 1
    xdotool mousemove --window "$WIZ" 347 78 click 1  # Suchen
    for _ in $(seq 600); do
      grep -q "^search done" "$WORK/stamps" && break
      alive || fail "the program ended"
      sleep 0.1
    done
    grep -q "^search done" "$WORK/stamps" || fail "the search did not end"
    sleep 0.5
    shot "unit$LIGHT-search-done"
    grep -q "^search COM 4 CU Carrera" "$WORK/stamps" || fail "the search did not find the unit on port 4: $(grep '^search COM' "$WORK/stamps")"
    key_to "$WIZ" Escape
    for _ in $(seq 50); do [ "$(count_windows '^Comport$')" -eq 0 ] && break; sleep 0.2; done
    [ "$(count_windows '^Optionen$')" -gt 0 ] && key_to "$(wait_window '^Optionen$' 5)" Escape
    polls=$(grep -c " poll " "$WORK/cu.log")
    sleep 5
    shot "unit$LIGHT-after"
    [ "$(grep -c " poll " "$WORK/cu.log")" -eq "$polls" ] || fail "the unit is still polled after the search"
    [ "$(release_count)" -eq 0 ] || fail "a race was released by the search (light $LIGHT)"
    grep -q "^light " "$WORK/stamps" && fail "the program took the probed unit's light: $(grep '^light ' "$WORK/stamps" | head -3)"
    light_open && fail "the start light is lit after the search (light $LIGHT)"
    ls "$DATA"/talmeko/*.lst > /dev/null 2>&1 && fail "a race was stored"
    if [ -f "$DATA/talmeko/talmeko-error.txt" ]; then
      grep -q "MSChartAddValue" "$DATA/talmeko/talmeko-error.txt" && fail "chart errors logged: $(cat "$DATA/talmeko/talmeko-error.txt")"
    fi
    close_program
    grep -q "^StreckenRekord=9,5" "$DATA/talmeko/talmeko.ini" || fail "the track record changed: $(grep StreckenRekord "$DATA/talmeko/talmeko.ini")"
  done
fi
echo "PASS"
