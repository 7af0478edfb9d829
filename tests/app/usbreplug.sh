#!/usr/bin/env bash
# The whole program with the USB timing box played on a pseudo-terminal by usbpeer, on a
# virtual X display with a window manager: a four-lane lap race, the box pulled out during the
# crossings and plugged back 2.5 s later; it sends on at once, before the program has its port
# open again. Every crossing the box sent counts (each lane finishes its laps with its last
# crossing), each total is the time from the release to the lane's last crossing, and the best
# laps are the box's lap time: the laps across the gap count untimed.
# Usage: usbreplug.sh <talmeko executable> <usbpeer executable>; TALMEKO_SHOTS=<folder> keeps
# the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3
PPID_PEER=""
cleanup_more() { [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null; }
fail_more() { [ -f "$WORK/peer.log" ] && tail -8 "$WORK/peer.log"; }
alive() { kill -0 "$TPID" 2> /dev/null; }
wait_log() {
  for _ in $(seq $(($2 * 5))); do
    grep -q "$1" "$WORK/peer.log" && return 0
    alive || fail "the program ended"
    sleep 0.2
  done
  return 1
}

CROSSINGS=9  # each lane: eight laps
DATA="$WORK/data"
mkdir -p "$DATA/talmeko"
cat > "$DATA/talmeko/talmeko.ini" << INI
[SET]
SpurAnzahl=4
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Spieler3=Clara
Spieler4=Dieter
Simulation=0
COMPORT=4
RennModus=0
RundenAnzahl=$((CROSSINGS - 1))
TimerProgStart=300
[AGENT]
AN=False
[TALMEKO-USB]
Connected=True
MODUS=4
TK_USB_HW=1
INI

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM
"$PEER" "$WORK/usb-tty" 4 "$CROSSINGS" 2000 3 2500 > "$WORK/peer.path" 2> "$WORK/peer.log" &
PPID_PEER=$!
for _ in $(seq 150); do [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] && break; sleep 0.1; done
[ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] || fail "the peer gave no terminal"
export TALMEKO_PORTS="4=$WORK/usb-tty"

start_program "$DATA"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
sleep 2
key_to "$MAIN" F1
wait_log "release" 30 || fail "no release reached the box"
wait_log "pulled" 30 || fail "the box was not pulled out"
sleep 1
shot usb-away
wait_log "plugged back" 30 || fail "the box was not plugged back"
sleep 1.5
shot usb-back
wait_log "all sent" 60 || fail "the box did not send all its crossings"
LST=""
for _ in $(seq 60); do
  LST=$(grep -l Dieter "$DATA"/talmeko/*.lst 2> /dev/null | head -1)
  [ -n "$LST" ] && break
  alive || fail "the program ended"
  sleep 0.5
done
shot usb-over
[ -n "$LST" ] || fail "no records file: a lane did not finish its laps ($(grep -c lost "$WORK/peer.log") crossings lost while away)"
grep -q "lost" "$WORK/peer.log" || fail "no crossing fell into the pull"
# Laps, totals and best laps against what the box sent, on its clock; the release is the
# program's own stamp, and a margin is how much later the program stamped a crossing's arrival
# than the box sent it (tests/app/stamps.py).
python3 - "$(dirname "$0")" "$WORK/peer.log" "$WORK/stamps" "$LST" << 'EOF' > "$WORK/check.txt"
import sys
sys.path.insert(0, sys.argv[1])
from stamps import BoxSends
box = BoxSends(sys.argv[2], sys.argv[3])
num = lambda v: float(v.replace(",", "."))
ok = box.release is not None
names = ["Anna", "Bernd", "Clara", "Dieter"]
rows = {f[1]: f for f in (l.rstrip("\r\n").split("\t") for l in open(sys.argv[4], encoding="cp1252")) if len(f) > 5}
for lane, name in enumerate(names, 1):
    f, t = rows.get(name), box.times.get(lane, [])
    if not f or len(t) < 2 or not ok:
        print(f"{name}: no records line or no crossings"); ok = False; continue
    total, laps, best = num(f[2]), int(f[3]), num(f[4])
    want, margin = t[-1] - box.release, box.margin(lane, None, len(t) - 1)
    gaps = [(lap, box.margin(lane, i, i + 1)) for i, lap in enumerate(box.laps(lane))]
    best_ok = any(abs(best - lap) <= m for lap, m in gaps) and best >= min(l - m for l, m in gaps)
    print(f"{name}: {laps} laps, total {total:.4f}, best {best:.4f}; sent {len(t)}, "
          f"{want:.4f} s after the release (within {margin:.4f})")
    if laps != len(t) - 1 or abs(total - want) > margin or not best_ok:
        print(f"  FAULT: laps, total or best lap of {name} off what the box sent"); ok = False
sys.exit(0 if ok else 1)
EOF
RC=$?
cat "$WORK/check.txt"
# What the box did around the pull, with its own milliseconds.
sed -n '/pulled/,$p' "$WORK/peer.log" | head -8
[ "$RC" -eq 0 ] || fail "laps, totals or best laps off what the box sent"
close_program
echo "PASS"
