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
# the exit code (and that a sanitizer build reported nothing).
close_program() {
  local main
  main=$(wait_window "^Talmeko   Version" 10) || fail "no main window to close"
  wmctrl -i -c "$main"
  for _ in $(seq 20); do
    kill -0 "$TPID" 2> /dev/null || break
    sleep 0.5
    [ "$(count_windows '^Talmeko$')" -gt 0 ] && xdotool key Return 2> /dev/null
  done
  for _ in $(seq 60); do
    kill -0 "$TPID" 2> /dev/null || break
    sleep 0.5
  done
  kill -0 "$TPID" 2> /dev/null && fail "still running after the close"
  wait "$TPID"
  local rc=$?
  TPID=""
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(tail -5 "$WORK/talmeko.out")"
  grep -q "AddressSanitizer\|runtime error" "$WORK/talmeko.out" && fail "the sanitizer reported"
  return 0
}
