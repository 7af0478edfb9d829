# The real program on the test display, sourced by the whole-program scripts after
# tests/xvfb.sh. They set PROGRAM; WORK, TPID (the running program) and fail come from
# script_frame.

# start_program <data folder>: the program with PUBLIC there, its output in $WORK/talmeko.out.
start_program() {
  export PUBLIC="$1"
  "$PROGRAM" > "$WORK/talmeko.out" 2>&1 &
  TPID=$!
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

# The start light's window (unnamed, the program's class) open, then closed: the release.
# (The competition keeps a small unnamed window of its own open.)
light_open() {
  local w WIDTH
  for w in $(xdotool search --onlyvisible --classname talmeko 2> /dev/null); do
    [ "$(xdotool getwindowname "$w" 2> /dev/null)" = talmeko ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w" 2> /dev/null | grep WIDTH)"
    [ "${WIDTH:-0}" -gt 250 ] && return 0
  done
  return 1
}
# wait_release <what>: after F1, the start light comes up and goes again: the race is released.
wait_release() {
  for _ in $(seq 100); do light_open && break; sleep 0.1; done
  light_open || fail "no start light after F1 ($1)"
  for _ in $(seq 600); do
    light_open || return 0
    sleep 0.05
  done
  fail "the start light did not release ($1)"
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

# send <tag> <lane>@<seconds>...: crossings to the TCP lap input on PORT, noted in
# $WORK/sends-<tag> by tests/app/lapsender.py.
send() {
  local tag=$1
  shift
  python3 "$(dirname "${BASH_SOURCE[0]}")/lapsender.py" "$PORT" "$WORK/sends-$tag" "$@" ||
    fail "the laps of $tag could not be sent"
}
