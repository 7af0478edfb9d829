#!/usr/bin/env bash
# The whole program with the USB timing box played on a pseudo-terminal by usbpeer, on a
# virtual X display with a window manager, the box pulled out during the crossings and plugged
# back while it sends on, before the program has its port open again. Judged from the box's
# own milliseconds, the program's stamps and the records file.
# 1. A four-lane lap race, the box away 2.5 s: every crossing the box sent counts (each lane
#    finishes its laps with its last crossing), each total is the time from the release to the
#    lane's last crossing, and the best laps are the box's lap time: the laps across the gap
#    count untimed.
# 2. A time race whose lane 1 contact is stuck (a frame every 2 ms) from its first crossing on,
#    while the box is away 3 s: the stuck contact makes no lap, neither before the box went
#    away nor after it is back, and lane 2's car loses no crossing.
# In both, no crossing the program takes stands in the time the box was away.
# 3. The settings name the microcontroller box and a USB box answers, one that reports no mode
#    of its own: it is the USB box, set to count contacts, and every lane's crossings count.
# 7. A lap race of five laps with a saved track record, lane 1's contact stuck from its first
#    crossing: it makes no lap, no best lap, no record and no win; the status bar and the error
#    log name its lane; the track record stays. Lane 2's car wins with every crossing counted.
# 8. The microcontroller box (so the settings say) is pulled out during a race and a USB box
#    (reporting no mode) is plugged in its place: it is set to count contacts at once, and
#    every crossing it sends counts on its lane.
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
# A box sends on however busy the computer is: its peer runs at a real-time priority where that
# is allowed (it sleeps between frames), else a loaded machine pauses a stuck contact's frames
# for more than the half dead time that ends its burst, which no box does.
PEER_RT=()
chrt -f 10 true 2> /dev/null && PEER_RT=(chrt -f 10)
# start_peer <usbpeer arguments after the link>: the box on $WORK/usb-tty, logging to
# $WORK/peer.log.
start_peer() {
  [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null
  : > "$WORK/peer.log"
  : > "$WORK/peer.path"
  "${PEER_RT[@]}" "$PEER" "$WORK/usb-tty" "$@" > "$WORK/peer.path" 2> "$WORK/peer.log" &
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
# keep <name>: with TALMEKO_SHOTS, the box's log, the program's stamps and output and the
# records file are kept there.
keep() {
  [ -n "${TALMEKO_SHOTS:-}" ] || return 0
  local f
  for f in peer.log stamps talmeko.out; do [ -f "$WORK/$f" ] && cp "$WORK/$f" "$TALMEKO_SHOTS/$1-$f"; done
  [ -n "${LST:-}" ] && cp "$LST" "$TALMEKO_SHOTS/$1.lst"
  return 0
}
fail_more() {
  [ -f "$WORK/peer.log" ] && tail -8 "$WORK/peer.log"
  keep failed
}
alive() { kill -0 "$TPID" 2> /dev/null; }
wait_log() {
  for _ in $(seq $(($2 * 5))); do
    grep -q "$1" "$WORK/peer.log" && return 0
    alive || fail "the program ended"
    sleep 0.2
  done
  return 1
}
# box_settings <[SET] lines>: the settings file in $DATA, the USB box on port 4 with contacts
# (BOX_KEYS: other keys of its section, such as those of the microcontroller box).
box_settings() {
  mkdir -p "$DATA/talmeko"
  {
    echo "[SET]"
    printf '%s\n' "$@" Simulation=0 COMPORT=4 TimerProgStart=300
    printf '%s\n' "[AGENT]" AN=False "[TALMEKO-USB]" Connected=True ${BOX_KEYS:-MODUS=4 TK_USB_HW=1}
  } > "$DATA/talmeko/talmeko.ini"
}
# box_plain <name> <usbpeer arguments after the link>: the program on $DATA started with the box
# (never pulled out), F1, and the box through with its crossings. A box of the program in front
# of the main window (the missing box's message) is kept in a screenshot.
box_plain() {
  local name=$1 box
  shift
  start_peer "$@"
  start_program "$DATA"
  for _ in $(seq 750); do
    MAIN=$(xdotool search --onlyvisible --name "^Talmeko   Version" 2> /dev/null | tail -1)
    [ -n "$MAIN" ] && break
    box=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
    if [ -n "$box" ] && [ ! -f "$WORK/$name-box.seen" ]; then
      touch "$WORK/$name-box.seen"
      shot "$name-box"
    fi
    alive || fail "the program ended"
    sleep 0.2
  done
  [ -n "$MAIN" ] || fail "no main window"
  sleep 2
  shot "$name-ready"
  key_to "$MAIN" F1
  wait_log "release" 30 || fail "no release reached the box"
  wait_log "all sent" 60 || fail "the box did not send all its crossings"
}
# A four-lane lap race of three laps where every lane's laps and total are what the box sent.
FOUR_LANES_CHECK='
ok = True
for lane, name in enumerate(["Anna", "Bernd", "Clara", "Dieter"], 1):
    ok = sent_counts(lane, name) is not None and ok
sys.exit(0 if ok else 1)
'
four_lanes() {
  box_settings SpurAnzahl=4 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd Spieler3=Clara \
    Spieler4=Dieter RennModus=0 RundenAnzahl=3
}
# box_race <name> <usbpeer arguments after the link>: the program on $DATA started with the box,
# F1, and the box pulled out, plugged back and through with its crossings.
box_race() {
  local name=$1
  shift
  start_peer "$@"
  start_program "$DATA"
  # A machine busy enough takes minutes to start the program; its window is waited for, not
  # timed. A box of the program in front instead says why.
  if ! MAIN=$(wait_window "^Talmeko   Version" 750); then
    local box
    box=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
    [ -n "$box" ] && fail "no main window: a box of the program in front" \
      "(the box answered $(grep -c handshake "$WORK/peer.log") handshakes)"
    fail "no main window"
  fi
  sleep 2
  key_to "$MAIN" F1
  wait_log "release" 30 || fail "no release reached the box"
  wait_log "pulled" 30 || fail "the box was not pulled out"
  sleep 1
  shot "$name-away"
  wait_log "plugged back" 30 || fail "the box was not plugged back"
  sleep 1
  shot "$name-back"
  wait_log "all sent" 60 || fail "the box did not send all its crossings"
}
# What every check starts from: the box's sends on its clock and the program's stamps
# (tests/app/stamps.py: the release is the program's own stamp, a margin how much later the
# program stamped a crossing's arrival than the box sent it) and the records file's lines.
# sent_counts(lane, name): every crossing the box sent on the lane counts, so the name's laps
# are one less than the crossings and its total is the time from the release to the last one,
# within the margin; its records line, or None.
CHECK_START='
import sys
sys.path.insert(0, sys.argv[1])
from stamps import BoxSends
box = BoxSends(sys.argv[2], sys.argv[3])
num = lambda v: float(v.replace(",", "."))
rows = {f[1]: f for f in (l.rstrip("\r\n").split("\t") for l in open(sys.argv[4], encoding="cp1252")) if len(f) > 5}
# The box away, on its own clock: from its pull to its plugging back. Every crossing the
# program took ("crossing usb <lane> <s>", what it gave the race engine) stands outside that
# time: a box that is pulled out sends nothing.
origin, away = None, {}
for line in open(sys.argv[2]):
    f = line.split()
    if len(f) > 1 and f[1] == "clock":
        origin = float(f[2])
    elif len(f) > 1 and f[1] in ("pulled", "plugged"):
        away[f[1]] = origin + int(f[0]) / 1000
crossed = {}
for line in open(sys.argv[3]):
    f = line.split()
    if len(f) == 4 and f[0] == "crossing" and f[1] == "usb":
        crossed.setdefault(int(f[2]), []).append(float(f[3]))
def none_while_away(lane):
    if "pulled" not in away or "plugged" not in away:
        print("the box was not pulled out and plugged back")
        return False
    # A frame read just before the pull may be stamped a little after it.
    pulled, plugged = away["pulled"], away["plugged"]
    inside = [round(t - plugged, 3) for t in crossed.get(lane, []) if pulled + 0.05 < t < plugged]
    after = [t - plugged for t in crossed.get(lane, []) if t > pulled + 0.05]
    first = f"{after[0]:+.3f} s from its plugging back" if after else "none"
    print(f"lane {lane}: first crossing after the pull {first}")
    if inside:
        print(f"  FAULT: lane {lane} crossed {inside} s from the plugging back, in the time the "
              "box was away")
        return False
    return True
def sent_counts(lane, name):
    f, t = rows.get(name), box.times.get(lane, [])
    if box.release is None or not f or len(t) < 2:
        print(f"{name}: no records line or no crossings")
        return None
    # A lane whose laps all count untimed has no best lap.
    total, laps, best = num(f[2]), int(f[3]), num(f[4]) if f[4] else None
    want, margin = t[-1] - box.release, box.margin(lane, None, len(t) - 1)
    # The stored total is its laps as shown (each rounded to the millisecond) added up.
    margin += 0.0005 * laps
    shown = "none" if best is None else f"{best:.4f}"
    print(f"{name}: {laps} laps, total {total:.4f}, best {shown}; sent {len(t)}, "
          f"{want:.4f} s after the release (within {margin:.4f})")
    if laps != len(t) - 1 or abs(total - want) > margin:
        print(f"  FAULT: laps or total of {name} off what the box sent")
        return None
    return f
'
# box_check <name> <whose line ends the race> <no records file: why> <fault> [arguments] << check:
# the records file once the name is in it; the check (Python on stdin, run after CHECK_START,
# its arguments from sys.argv[5] on) judges it; then the program closes.
box_check() {
  local name=$1 who=$2 why=$3 fault=$4 check rc
  shift 4
  check=$(cat)
  LST=$(records_file "$DATA" "$who")
  shot "$name-over"
  [ -n "$LST" ] || fail "no records file: $why"
  keep "$name"
  python3 - "$(dirname "$0")" "$WORK/peer.log" "$WORK/stamps" "$LST" "$@" \
    <<< "$CHECK_START$check" > "$WORK/check.txt"
  rc=$?
  cat "$WORK/check.txt"
  # What the box did around the pull, with its own milliseconds.
  grep -E "pulled|plugged|handshake|stuck|lost" "$WORK/peer.log" | head -8
  [ "$rc" -eq 0 ] || fail "$fault"
  close_program
}

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. A lap race, the box away 2.5 s ----
if part 1; then
  CROSSINGS=9  # each lane: eight laps
  DATA="$WORK/data"
  box_settings SpurAnzahl=4 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd Spieler3=Clara \
    Spieler4=Dieter RennModus=0 RundenAnzahl=$((CROSSINGS - 1))
  box_race usb 4 "$CROSSINGS" 2000 3 2500
  grep -q "lost" "$WORK/peer.log" || fail "no crossing fell into the pull"
  # Each lane's best lap is one of the box's laps: the laps across the gap count untimed.
  box_check usb Dieter \
    "a lane did not finish its laps ($(grep -c lost "$WORK/peer.log") crossings lost while away)" \
    "laps, totals or best laps off what the box sent" << 'EOF'
ok = True
for lane, name in enumerate(["Anna", "Bernd", "Clara", "Dieter"], 1):
    ok = none_while_away(lane) and ok
    f = sent_counts(lane, name)
    if f is None:
        ok = False
        continue
    if not f[4]:
        print(f"  FAULT: {name} has no best lap"); ok = False
        continue
    best = num(f[4])
    gaps = [(lap, box.margin(lane, i, i + 1)) for i, lap in enumerate(box.laps(lane))]
    if not (any(abs(best - lap) <= m for lap, m in gaps) and best >= min(l - m for l, m in gaps)):
        print(f"  FAULT: the best lap of {name} is none of the laps the box sent"); ok = False
sys.exit(0 if ok else 1)
EOF
fi

# ---- 2. A time race with lane 1's contact stuck, the box away 3 s ----
if part 2; then
  DATA="$WORK/stuck"
  box_settings SpurAnzahl=2 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd RennModus=1 RennZeit=14 \
    ZeitRennenEnde=False EndPrellZeit=0,5
  # Lane 2 crosses every second, nine times; lane 1's contact sends from its first crossing
  # until then. Pulled after round 3.
  box_race stuck 2 9 1000 3 3000 1
  box_check stuck Bernd "the time race did not end" \
    "the stuck contact counted laps, or a crossing of lane 2 was lost" << 'EOF'
ok = True
f = rows.get("Anna")
if f is not None and int(f[3]) != 0:
    print(f"Anna: {f[3]} laps from a stuck contact"); ok = False
else:
    print("Anna: no lap from the stuck contact")
if not (none_while_away(1) and none_while_away(2)):
    ok = False
# Lane 2's car loses no crossing.
if sent_counts(2, "Bernd") is None:
    ok = False
sys.exit(0 if ok else 1)
EOF
fi
# ---- 3. The settings name the microcontroller box; a USB box answers ----
# It is the USB box: asked its version and its mode (contacts), which it keeps; every lane's
# crossings count on that lane.
if part 3; then
  DATA="$WORK/kind"
  BOX_KEYS="TK_USB_HW=2" four_lanes
  USBPEER_KIND=usb USBPEER_MODE=4 USBPEER_NO_REPORT=1 box_plain kind 4 4 1500 99 0
  grep -q "version" "$WORK/peer.log" || fail "the USB box was not asked its version"
  grep -q "mode 0" "$WORK/peer.log" && fail "the USB box was set to no mode"
  grep -q "mode 4" "$WORK/peer.log" || fail "the USB box was not set to count contacts"
  box_check kind Dieter "a lane did not finish its laps" "laps or totals off what the box sent" \
    <<< "$FOUR_LANES_CHECK"
fi

# ---- 4 and 5. A box that answers only the second ping ----
# Start-up's ping goes unanswered, its message opens; the box is asked again and answers: the
# message goes by itself, the box is the lap source with its kind's mode, and every lane's
# crossings count on that lane. 4: the microcontroller box (its settings), 5: the USB box.
for KIND in 4 5; do
  part $KIND || continue
  DATA="$WORK/late$KIND"
  if [ "$KIND" = 4 ]; then
    BOX_KEYS="TK_USB_HW=2" four_lanes
    export USBPEER_KIND=micro
  else
    four_lanes
    export USBPEER_KIND=usb USBPEER_MODE=4
  fi
  USBPEER_FIRST_PING=2 box_plain "late$KIND" 4 4 1500 99 0
  unset USBPEER_KIND USBPEER_MODE
  grep -q "ping unanswered" "$WORK/peer.log" || fail "the first ping was answered"
  [ -f "$WORK/late$KIND-box.seen" ] || fail "no message that the box is missing"
  [ "$(boxes)" -eq 0 ] || fail "a box of the program is still open"
  if [ "$KIND" = 5 ]; then grep -q "mode 4" "$WORK/peer.log" || fail "the USB box got no mode"; fi
  box_check "late$KIND" Dieter "a lane did not finish its laps" \
    "laps or totals off what the box sent" <<< "$FOUR_LANES_CHECK"
done

# ---- 6. Line noise 81 ms before every crossing ----
# A 256-byte burst ends in a line of its own and two printable bytes; the box's frame after the
# pause counts all the same, on every lane.
if part 6; then
  DATA="$WORK/noise"
  four_lanes
  USBPEER_NOISE_MS=81 box_plain noise 4 4 1500 99 0
  [ "$(grep -c " noise " "$WORK/peer.log")" -ge 16 ] || fail "the box sent no noise before its crossings"
  box_check noise Dieter "a lane did not finish its laps" "laps or totals off what the box sent" \
    <<< "$FOUR_LANES_CHECK"
fi
# ---- 7. A stuck contact in a lap race with a saved track record ----
if part 7; then
  DATA="$WORK/stuck7"
  box_settings SpurAnzahl=2 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd RennModus=0 \
    RundenAnzahl=5 RundenErster=True EndPrellZeit=0,5 StreckenRekord=1,85 \
    StreckenRekordName=Altmeister
  # Lane 2 crosses every 2 s, six times (five laps); lane 1's contact sends every 2 ms from its
  # first crossing until then.
  start_peer 2 6 2000 99 0 1
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 750) || fail "no main window"
  sleep 2
  key_to "$MAIN" F1
  wait_log "release" 30 || fail "no release reached the box"
  wait_log "stuck 1 from" 30 || fail "the contact did not stick"
  sleep 2
  shot stuck7-stuck
  grep -q "^stuck usb 1 " "$WORK/stamps" || fail "the program did not take the contact for stuck"
  wait_log "all sent" 60 || fail "the box did not send all its crossings"
  box_check stuck7 Bernd "the race did not end" \
    "the stuck contact counted, or lane 2 lost a crossing" << 'EOF'
ok = True
a, b = rows.get("Anna"), rows.get("Bernd")
print(f"Anna: {a[3] if a else None} laps, best {a[4] if a else None}; Bernd: {b[3] if b else None} laps")
if a is not None and int(a[3]) != 0:
    print("  FAULT: the stuck contact made laps"); ok = False
if sent_counts(2, "Bernd") is None or int(b[3]) != 5:
    ok = False
sys.exit(0 if ok else 1)
EOF
  # The log is in the system's 8-bit code page ("hängt" with one byte for its umlaut).
  LC_ALL=C grep -aq $'TK_USBAuswerten Spur 1\t.*Kontakt h\xe4ngt' "$DATA/talmeko/talmeko-error.txt" 2> /dev/null ||
    fail "the error log does not name the stuck contact of lane 1"
  grep -q "^StreckenRekord=1,85" "$DATA/talmeko/talmeko.ini" ||
    fail "the track record changed: $(grep StreckenRekord "$DATA/talmeko/talmeko.ini")"
fi

# ---- 8. A USB box in the microcontroller box's place during a race ----
if part 8; then
  DATA="$WORK/swap"
  BOX_KEYS="TK_USB_HW=2" four_lanes
  # Three laps: two crossings before the pull, one lost while away, two after it.
  USBPEER_KIND=micro USBPEER_BACK_KIND=usb USBPEER_NO_REPORT=1 box_race swap 4 4 1500 1 1500
  grep -q "plugged back usb" "$WORK/peer.log" || fail "no USB box plugged in the other's place"
  grep -q "mode 4" "$WORK/peer.log" || fail "the USB box was not set to count contacts"
  box_check swap Dieter "a lane did not finish its laps" \
    "crossings of the USB box in the other box's place counted nowhere" << 'EOF'
ok = True
for lane, name in enumerate(["Anna", "Bernd", "Clara", "Dieter"], 1):
    ok = none_while_away(lane) and ok
    ok = sent_counts(lane, name) is not None and ok
sys.exit(0 if ok else 1)
EOF
fi
echo "PASS"
