# The control unit played by cupeer for the whole-program scripts: start_peer <cupeer args>
# starts it and maps port 3 to its terminal, stop_peer ends it. Sourced after program.sh.
PPID_PEER=""
cleanup_more() { [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null; }
fail_more() {
  [ -f "$WORK/peer.log" ] && tail -8 "$WORK/peer.log"
  if [ -n "$PPID_PEER" ]; then
    kill -0 "$PPID_PEER" 2> /dev/null && echo "the peer runs" || echo "the peer has ended"
  fi
  local device=${TALMEKO_PORTS#*=}
  [ -n "$device" ] && echo "port 3: $device -> $(readlink "$device" 2> /dev/null || echo "no link")"
  return 0
}
alive() { kill -0 "$TPID" 2> /dev/null; }
# wait_log <text> <seconds>: the peer has logged it.
wait_log() {
  for _ in $(seq $(($2 * 5))); do
    grep -q "$1" "$WORK/peer.log" && return 0
    alive || fail "the program ended"
    sleep 0.2
  done
  return 1
}
# unit_question [boxes]: a box of the program beyond the ones expected open (default none);
# the link's question is titled as every other box.
unit_question() { [ "$(count_windows '^Talmeko$')" -gt "${1:-0}" ]; }
# records <data folder>: the records file of a time race once its time is up.
records() {
  local lst=""
  for _ in $(seq 150); do
    lst=$(grep -l Bernd "$1"/talmeko/*.lst 2> /dev/null | head -1)
    [ -n "$lst" ] && break
    alive || fail "the program ended"
    sleep 0.3
  done
  [ -n "$lst" ] || fail "no records file when the time was up"
  echo "$lst"
}

# unit_lateness [state] [answer]: how late (seconds) the program took the unit's light states 2
# to 7 (or the one given), at the most: its own stamp ("light <state>" in $WORK/stamps) against
# when the state came on the peer's clock (its log's "clock" origin), or with "answer" against
# when the peer answered it, for the states the peer answered on a line that stayed in
# ("heard <ms>" after the state came).
unit_lateness() {
  awk -v only="${1:-}" -v answer="${2:-}" '
    FNR == NR { if ($1 == "light") taken[$2] = taken[$2] " " $3; next }
    $2 == "clock" { origin = $3 }
    $2 == "light" && $3 >= 2 && $3 <= 7 && (only == "" || $3 == only) {
      for (i = 4; i < NF; i++) if ($i == "heard") {
        came = origin + ($1 - $(i + 1)) / 1000
        from = answer == "" ? came : origin + $1 / 1000
        n = split(taken[$3], t, " ")
        for (j = 1; j <= n; j++) if (t[j] >= came - 0.002) { if (t[j] - from > m) m = t[j] - from; break }
      }
    }
    END { printf "%.3f\n", m }' "$WORK/stamps" "$WORK/peer.log"
}
# unit_margin: how far (seconds) a total may lie from the time between the unit's lights-out
# and the car's last crossing, both on the peer's clock: 0.3 s, what the release estimated
# from the lamps heard at the program's polls keeps on an idle machine, and five times as much
# more as the program was late to take a lamp after the peer had answered it (a busy machine's
# lateness; a release extrapolated from two lamps carries it up to five lamps on).
unit_margin() {
  awk -v late="$(unit_lateness "" answer)" 'BEGIN { printf "%.3f\n", 0.3 + 5 * late }'
}
start_peer() {
  # Gone first: the started peer truncates it only once it runs, and until then the last
  # peer's path would be read (on a busy machine, an empty one a moment later).
  rm -f "$WORK/peer.path"
  "$PEER" "$@" > "$WORK/peer.path" 2> "$WORK/peer.log" &
  PPID_PEER=$!
  local path=""
  for _ in $(seq 150); do
    path=$(head -1 "$WORK/peer.path" 2> /dev/null)
    [ -n "$path" ] && break
    sleep 0.1
  done
  [ -n "$path" ] || fail "the peer gave no terminal"
  export TALMEKO_PORTS="3=$path"
}
stop_peer() {
  kill "$PPID_PEER" 2> /dev/null
  wait "$PPID_PEER" 2> /dev/null
  PPID_PEER=""
}
