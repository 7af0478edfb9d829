# The real program on the test display, sourced by the whole-program scripts after
# tests/xvfb.sh. They set PROGRAM; WORK, TPID (the running program) and fail come from
# script_frame.
#
# Times. A script checks no time it took itself from a window it saw or from a process it
# started: those come late, by seconds on a busy machine. Every time it checks is a stamp
# made by the process that acted, when it acted, all on the one monotonic clock:
#  - the program's own, in $WORK/stamps (TALMEKO_STAMPS): "release <s>" when a race is
#    released, "tcp <text> <s>" when a line arrives on the TCP lap input, "usb <text> <s>" when
#    bytes come from the USB box, "light <state> <s>" when it takes a control unit's light;
#    "cu <bytes> <s>" for what the control unit's link gets, stamped when it was read ("cu open",
#    "cu closed <bytes read>" around each opening, "cu dropped ..." for what it discarded);
#  - the lap sender's (tests/app/lapsender.py, one process for the whole script): each send
#    stamped as it goes out, in $WORK/sends-<tag>, after "0 <s>", the release it counted from;
#  - the peers' (cupeer, usbpeer): their own clock in their logs, its origin on the monotonic
#    clock in their "clock" line.
# A margin comes from a lateness measured between such stamps (tests/app/stamps.py), not from
# a guess. wait_release and send_race wait for the program's release stamp, not its window.

# start_program <data folder>: the program with PUBLIC there, its output in $WORK/talmeko.out.
# Its stamps go to $WORK/stamps, kept across restarts (RELEASES counts the releases taken).
RELEASES=0
start_program() {
  export PUBLIC="$1"
  TALMEKO_STAMPS="$WORK/stamps" "$PROGRAM" > "$WORK/talmeko.out" 2>&1 &
  TPID=$!
}
# release_count: the releases the program has stamped so far.
release_count() {
  local n
  n=$(grep -c '^release ' "$WORK/stamps" 2> /dev/null)
  echo "${n:-0}"
}

# Closes the main window as a window manager does, answers "Programm beenden?" and checks
# the exit code (and that a sanitizer build reported nothing). A close that comes while a box
# of the program is open is dropped (the box blocks the window), and on a busy machine a box
# may open only as the close comes: once that box is answered and the main window stands
# alone for a while, the close is asked for again.
close_program() {
  local main box alone=0
  main=$(wait_window "^Talmeko   Version" 10) || fail "no main window to close"
  wmctrl -i -c "$main"
  for _ in $(seq 120); do
    kill -0 "$TPID" 2> /dev/null || break
    sleep 0.5
    box=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
    if [ -n "$box" ]; then
      key_to "$box" Return
      alone=0
    elif [ "$(count_windows "^Talmeko   Version")" -gt 0 ]; then
      alone=$((alone + 1))
      if [ "$alone" -ge 10 ]; then
        wmctrl -i -c "$main" 2> /dev/null
        alone=0
      fi
    fi
  done
  kill -0 "$TPID" 2> /dev/null && fail "still running after the close"
  wait "$TPID"
  local rc=$?
  TPID=""
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(tail -5 "$WORK/talmeko.out")"
  grep -q "AddressSanitizer\|runtime error" "$WORK/talmeko.out" && fail "the sanitizer reported"
  return 0
}

# click <window> <x> <y>: one click at the window's pixel, and a moment for it to act.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
# boxes: how many of the program's message boxes are open.
boxes() { count_windows "^Talmeko$"; }

# The start light's window (unnamed, the program's class) is open. (The competition keeps a
# small unnamed window of its own open.)
light_open() {
  local w WIDTH HEIGHT
  for w in $(xdotool search --onlyvisible --classname talmeko 2> /dev/null); do
    [ "$(xdotool getwindowname "$w" 2> /dev/null)" = talmeko ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w" 2> /dev/null | grep -E 'WIDTH|HEIGHT')"
    # The splash screen bears the same name but is wider than high (515x283).
    [ "${WIDTH:-0}" -gt 250 ] && [ "${HEIGHT:-0}" -gt 300 ] && return 0
  done
  return 1
}
# wait_release <what> [--light-gone]: after F1, the program has stamped the next release (its
# start light takes 5 s and more). With --light-gone also the start light's window has gone
# (before keys are typed at the main window); that sighting times nothing.
wait_release() {
  for _ in $(seq 1200); do
    [ "$(release_count)" -gt "$RELEASES" ] && break
    kill -0 "$TPID" 2> /dev/null || fail "the program ended before the release ($1)"
    sleep 0.05
  done
  [ "$(release_count)" -gt "$RELEASES" ] || fail "no release after F1 ($1)"
  RELEASES=$((RELEASES + 1))
  [ "${2:-}" = --light-gone ] || return 0
  for _ in $(seq 600); do
    light_open || return 0
    sleep 0.1
  done
  fail "the start light stayed after the release ($1)"
}

# copy_laptimes <shot> <clipread executable> <file>: F9 on the main window opens the lap-time
# window (T), F9 there copies its list, which goes from the clipboard into <file>.
copy_laptimes() {
  local q
  key_to "$MAIN" F9
  T=$(wait_window "^Rundenzeit Darstellung$" 50) || fail "no lap-time window"
  sleep 1
  shot "$1"
  key_to "$T" F9
  q=$(wait_window "^Talmeko$" 20) || fail "the copy said nothing"
  "$2" 5000 > "$3" || fail "nothing on the clipboard after the copy"
  key_to "$q" Return
  sleep 0.3
}

# free_port: a TCP port nobody listens on, for the program's lap input (a 16-bit number).
free_port() {
  local p
  for _ in $(seq 50); do
    p=$((10000 + RANDOM % 22000))
    (exec 3<> "/dev/tcp/127.0.0.1/$p") 2> /dev/null || { echo "$p"; return; }
  done
  fail "no free port found"
}

# The lap sender, started with the script's first plan. Its plans go through a named pipe.
SENDER=""
start_sender() {
  mkfifo "$WORK/sender.fifo" || fail "no pipe for the lap sender"
  # The interpreter itself in the background (not the python3 function, whose subshell would
  # take the kill and leave the sender running).
  "$TALMEKO_PY" "$(dirname "${BASH_SOURCE[0]}")/lapsender.py" "$WORK/sender.fifo" "$WORK/stamps" \
    > "$WORK/sender.out" 2>&1 &
  SENDER=$!
  PIDS+=("$SENDER")
}
# plan_laps <tag> <releases> <lane>@<seconds>...: the crossings to the TCP lap input on PORT,
# each stamped in $WORK/sends-<tag> as it goes out (see lapsender.py); back once all went.
plan_laps() {
  local tag=$1 after=$2 log="$WORK/sends-$1"
  shift 2
  [ -n "$SENDER" ] || start_sender
  rm -f "$log.done"
  echo "$PORT $log $after $*" > "$WORK/sender.fifo"
  while [ ! -f "$log.done" ]; do
    kill -0 "$SENDER" 2> /dev/null || fail "the lap sender ended: $(tail -3 "$WORK/sender.out")"
    sleep 0.1
  done
  [ "$(cat "$log.done")" = ok ] || fail "the laps of $tag could not be sent: $(cat "$log.done")"
}
# send <tag> <lane>@<seconds>...: crossings, the first at once.
send() { plan_laps "$1" -1 "${@:2}"; }
# send_race <tag> <lane>@<seconds>...: after F1, the first delay counted from the program's
# next release (the sender waits for its stamp, so the laps come however late a window shows);
# that release is the log's first line, as lane 0.
send_race() {
  plan_laps "$1" "$RELEASES" "${@:2}"
  RELEASES=$((RELEASES + 1))
}
