#!/usr/bin/env bash
# The whole program with the USB timing box played on a pseudo-terminal by usbpeer, on a
# virtual X display with a window manager: lane 1's contact chatters, sticks or repeats slowly
# while lane 2's car laps every 2 s, and the program is stopped (SIGSTOP) now and then while the
# box writes on. A contact that reports without a quiet half second makes no timed lap, no best
# lap and no record, whatever its repeat rate and however the program read it; lane 2's car
# loses no crossing. Judged from the box's own log, the records file and the settings file.
# 1. A lap race, dead time 0,3 s: lane 1's contact closed 0,6 s and open 0,25 s in turn from its
#    first crossing on (chattering), the program stopped 0,6 s three times meanwhile.
# 2. A time race, dead time 1,0 s: lane 1's contact repeats every 300 ms from before the start
#    light on: no false start, the race is released and runs to its end.
# 3. A lap race, dead time 0,3 s: lane 1's car laps three times, then its contact repeats every
#    120 ms (written while the program is stopped, too): its best lap is one of its car's laps.
# Usage: usbstuck.sh <talmeko executable> <usbpeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3
PPID_PEER=""
cleanup_more() {
  [ -n "${TPID:-}" ] && kill -CONT "$TPID" 2> /dev/null
  [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null
}
fail_more() { [ -f "$WORK/peer.log" ] && tail -8 "$WORK/peer.log"; }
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
alive() { kill -0 "$TPID" 2> /dev/null; }
wait_log() {
  for _ in $(seq $(($2 * 5))); do
    grep -q "$1" "$WORK/peer.log" && return 0
    alive || fail "the program ended"
    sleep 0.2
  done
  return 1
}
# settings <[SET] lines>: two lanes, Anna and Bernd, a saved track record of 1,85, the USB box
# on port 4 counting contacts.
settings() {
  mkdir -p "$DATA/talmeko"
  {
    echo "[SET]"
    printf '%s\n' "$@" SpurAnzahl=2 AnzeigeTyp=1 Spieler1=Anna Spieler2=Bernd Simulation=0 \
      COMPORT=4 TimerProgStart=300 StreckenRekord=1,85 StreckenRekordName=Altmeister
    printf '%s\n' "[AGENT]" AN=False "[TALMEKO-USB]" Connected=True MODUS=4 TK_USB_HW=1
  } > "$DATA/talmeko/talmeko.ini"
}
# stop_program <times>: the program stopped 0,6 s that often, a second apart, while the box
# writes on.
stop_program() {
  local i
  for i in $(seq "$1"); do
    sleep 1
    kill -STOP "$TPID" || fail "the program is gone"
    sleep 0.6
    kill -CONT "$TPID"
  done
}
# race <name> <whose line ends the race> <usbpeer arguments after the link>: the program on
# $DATA, F1 once its window is up, the box through with its crossings, the records file's line
# of the name in $WORK/rows. STOPS: how often the program is stopped once the contact sticks.
race() {
  local name=$1 who=$2 lst=""
  shift 2
  start_peer "$@"
  start_program "$DATA"
  MAIN=$(wait_window "^Talmeko   Version" 750) || fail "no main window"
  sleep 2
  key_to "$MAIN" F1
  wait_log "stuck 1 from" 60 || fail "the contact did not stick"
  stop_program "${STOPS:-0}"
  wait_log "release" 30 || fail "the race was not released (a false start?)"
  sleep 1
  shot "$name-stuck"
  wait_log "all sent" 90 || fail "the box did not send all its crossings"
  for _ in $(seq 60); do
    lst=$(grep -l "$who" "$DATA"/talmeko/*.lst 2> /dev/null | head -1)
    [ -n "$lst" ] && break
    alive || fail "the program ended"
    sleep 0.5
  done
  shot "$name-over"
  [ -n "$lst" ] || fail "the race did not end"
  [ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$TALMEKO_SHOTS/$name-peer.log"
  iconv -f cp1252 -t utf-8 "$lst" > "$WORK/rows"
  grep -q "^StreckenRekord=1,85" "$DATA/talmeko/talmeko.ini" ||
    fail "the track record changed: $(grep StreckenRekord "$DATA/talmeko/talmeko.ini")"
  grep -q "^stuck usb 1 " "$WORK/stamps" || fail "the program did not take the contact for stuck"
  close_program
}
# check <python on stdin>: judges $WORK/rows (rows[name]: the records line's fields: 2 total,
# 3 laps, 4 best lap).
check() {
  python3 - "$WORK/rows" << EOF || fail "$1"
import sys
num = lambda v: float(v.replace(",", "."))
rows = {f[1]: f for f in (l.rstrip("\r\n").split("\t") for l in open(sys.argv[1])) if len(f) > 5}
a, b = rows.get("Anna"), rows.get("Bernd")
print(f"Anna: {a[3:5] if a else None}; Bernd: {b[3:5] if b else None}")
$(cat)
EOF
}

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. A chattering contact in a lap race, the program stopped meanwhile ----
if part 1; then
  DATA="$WORK/chatter"
  settings RennModus=0 RundenAnzahl=6 RundenErster=True EndPrellZeit=0,3
  STOPS=3 USBPEER_STUCK_CLOSED=600 USBPEER_STUCK_OPEN=250 race chatter Bernd 2 7 2000 99 0 1
  check "the chattering contact made laps, or lane 2 lost a crossing" << 'EOF'
sys.exit(0 if b and int(b[3]) == 6 and (a is None or int(a[3]) == 0) else 1)
EOF
fi

# ---- 2. A contact repeating every 300 ms from before the start light ----
if part 2; then
  DATA="$WORK/early"
  settings RennModus=1 RennZeit=12 ZeitRennenEnde=False EndPrellZeit=1.0
  USBPEER_STUCK_EARLY=1 USBPEER_STUCK_EVERY=300 race early Bernd 2 6 2000 99 0 1
  check "the slowly repeating contact made laps, or lane 2 lost a crossing" << 'EOF'
sys.exit(0 if b and int(b[3]) == 5 and (a is None or int(a[3]) == 0) else 1)
EOF
fi

# ---- 3. A car that laps, then its contact repeats every 120 ms ----
if part 3; then
  DATA="$WORK/late"
  settings RennModus=0 RundenAnzahl=6 RundenErster=True EndPrellZeit=0,3
  STOPS=2 USBPEER_STUCK_ROUND=3 USBPEER_STUCK_EVERY=120 race late Bernd 2 7 2000 99 0 1
  # Anna's car: two laps of 2 s; the lap its contact ended as it stuck, and any its repeats
  # made, count without a time.
  check "a lap of the stuck contact was timed, or lane 2 lost a crossing" << 'EOF'
ok = b is not None and int(b[3]) == 6 and a is not None and 2 <= int(a[3]) <= 5
ok = ok and abs(num(a[4]) - 2.0) < 0.1
sys.exit(0 if ok else 1)
EOF
fi
echo "PASS"
