#!/usr/bin/env bash
# The whole program with the USB timing box played on a pseudo-terminal by usbpeer, on a
# virtual X display with a window manager, the box pulled out during the crossings and plugged
# back while it sends on, before the program has its port open again. Judged from the box's
# own milliseconds, the program's stamps and the records file.
# 1. A four-lane lap race, the box away 2.5 s: every crossing the box sent counts (each lane
#    finishes its laps with its last crossing), each total is the time from the release to the
#    lane's last crossing, and the best laps are the box's lap time: the laps across the gap
#    count untimed.
# 2. A time race whose lane 1 contact is stuck (a frame every 2 ms) while the box is away 1.5 s:
#    lane 1 gets no more laps than its dead time allows, its total never runs past its last
#    frame (nor the race clock), the frames right after the reopening count, and lane 2's car
#    loses no crossing.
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
# start_peer <usbpeer arguments after the link>: the box on $WORK/usb-tty, logging to
# $WORK/peer.log.
start_peer() {
  [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null
  : > "$WORK/peer.log"
  : > "$WORK/peer.path"
  "$PEER" "$WORK/usb-tty" "$@" > "$WORK/peer.path" 2> "$WORK/peer.log" &
  PPID_PEER=$!
  for _ in $(seq 150); do [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] && break; sleep 0.1; done
  [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] || fail "the peer gave no terminal"
  export TALMEKO_PORTS="4=$WORK/usb-tty"
}
# records_file <data folder> <name>: the records file once it holds the name.
records_file() {
  local lst=""
  for _ in $(seq 60); do
    lst=$(grep -l "$2" "$1"/talmeko/*.lst 2> /dev/null | head -1)
    [ -n "$lst" ] && break
    alive || fail "the program ended"
    sleep 0.5
  done
  echo "$lst"
}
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

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. A lap race, the box away 2.5 s ----
if part 1; then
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

  start_peer 4 "$CROSSINGS" 2000 3 2500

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
  LST=$(records_file "$DATA" Dieter)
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
fi

# ---- 2. A time race with lane 1's contact stuck, the box away 1.5 s ----
if part 2; then
  DEAD=0.5
  DATA="$WORK/stuck"
  mkdir -p "$DATA/talmeko"
  cat > "$DATA/talmeko/talmeko.ini" << INI
[SET]
SpurAnzahl=2
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Simulation=0
COMPORT=4
RennModus=1
RennZeit=14
ZeitRennenEnde=False
EndPrellZeit=0,5
TimerProgStart=300
[AGENT]
AN=False
[TALMEKO-USB]
Connected=True
MODUS=4
TK_USB_HW=1
INI
  # Lane 2 crosses every second, nine times; lane 1's contact sends from its first crossing
  # until then. Pulled after round 3.
  start_peer 2 9 1000 3 1500 1
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 2
  key_to "$MAIN" F1
  wait_log "release" 30 || fail "no release reached the box"
  wait_log "pulled" 30 || fail "the box was not pulled out"
  wait_log "plugged back" 30 || fail "the box was not plugged back"
  sleep 1
  shot stuck-back
  wait_log "all sent" 60 || fail "the box did not send all its crossings"
  LST=$(records_file "$DATA" Bernd)
  shot stuck-over
  [ -n "$LST" ] || fail "no records file: the time race did not end"
  # The box's times on its clock, the release the program's own stamp.
  python3 - "$(dirname "$0")" "$WORK/peer.log" "$WORK/stamps" "$LST" "$DEAD" << 'EOF' > "$WORK/check.txt"
import sys
sys.path.insert(0, sys.argv[1])
from stamps import BoxSends
box = BoxSends(sys.argv[2], sys.argv[3])
dead = float(sys.argv[5])
num = lambda v: float(v.replace(",", "."))
origin, at = None, {}
for line in open(sys.argv[2]):
    f = line.split()
    if len(f) < 2:
        continue
    if f[1] == "clock":
        origin = float(f[2])
    elif f[1] == "stuck":
        at[f[3]] = origin + int(f[4]) / 1000
        if f[3] == "until":
            frames = int(f[5])
    elif f[1] in ("pulled", "plugged"):
        at[f[1]] = origin + int(f[0]) / 1000
    elif f[1] == "handshake" and "plugged" in at and "reopened" not in at:
        at["reopened"] = origin + int(f[0]) / 1000
rows = {f[1]: f for f in (l.rstrip("\r\n").split("\t") for l in open(sys.argv[4], encoding="cp1252")) if len(f) > 5}
ok = box.release is not None and all(k in at for k in ("from", "until", "pulled", "reopened"))
if ok and "Anna" in rows:
    f = rows["Anna"]
    total, laps = num(f[2]), int(f[3])
    # At most one lap per dead time while the contact sent, the time away included.
    most = int((at["until"] - at["from"]) / dead)
    # A stuck contact's lap is a dead time and a few frames: the laps before the pull and those
    # from the reopening (its handshake) to the last frame all count.
    least = int((at["pulled"] - at["from"]) / (dead + 0.1)) + int((at["until"] - at["reopened"]) / (dead + 0.1))
    want = at["until"] - box.release
    print(f"Anna: {laps} laps, total {total:.4f}; stuck {at['from'] - box.release:.3f} to {want:.3f} s "
          f"after the release ({frames} frames), away {at['pulled'] - box.release:.3f} to "
          f"{at['reopened'] - box.release:.3f} s; {least} to {most} laps allowed")
    if not least <= laps <= most or total > want + 0.1 or total < want - dead - 0.1:
        print("  FAULT: the stuck contact's laps or total off what the box sent"); ok = False
else:
    print("Anna: no records line, or the box's log incomplete"); ok = False
t = box.times.get(2, [])
if ok and "Bernd" in rows and len(t) > 1:
    f = rows["Bernd"]
    total, laps = num(f[2]), int(f[3])
    want, margin = t[-1] - box.release, box.margin(2, None, len(t) - 1)
    print(f"Bernd: {laps} laps, total {total:.4f}; sent {len(t)}, {want:.4f} s after the release (within {margin:.4f})")
    if laps != len(t) - 1 or abs(total - want) > margin:
        print("  FAULT: Bernd's laps or total off what the box sent"); ok = False
else:
    print("Bernd: no records line or no crossings"); ok = False
sys.exit(0 if ok else 1)
EOF
  RC=$?
  cat "$WORK/check.txt"
  grep -E "pulled|plugged|handshake|stuck" "$WORK/peer.log" | tail -6
  [ "$RC" -eq 0 ] || fail "the stuck contact's laps or total off what the box sent"
  close_program
fi
echo "PASS"
