# The control unit played by cupeer for the whole-program scripts: start_peer <cupeer args>
# starts it and maps port 3 to its terminal, stop_peer ends it. Sourced after program.sh.
PPID_PEER=""
# Busy loops of a slowed program (slow_down), ended with the script whatever ends it.
BUSY=()
cleanup_more() {
  local p
  for p in "${BUSY[@]}"; do kill "$p" 2> /dev/null; done
  [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null
}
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
# lateness; a release extrapolated from two lamps carries it up to five lamps on), and as much
# more as the program's answers around lights-out lay further than 300 ms apart.
unit_margin() {
  awk -v late="$(unit_lateness "" answer)" -v w="$(unit_go_window)" \
    'BEGIN { more = w > 300 ? (w - 300) / 1000 : 0; printf "%.3f\n", 0.3 + 5 * late + more }'
}
# unit_lamp_margin: as unit_margin, from the lamps (2 to 6) alone: a release that came while the
# program heard nothing is estimated from them.
unit_lamp_margin() {
  local state late=0
  for state in 2 3 4 5 6; do
    late=$(awk -v a="$late" -v b="$(unit_lateness "$state" answer)" 'BEGIN { print (b > a ? b : a) }')
  done
  awk -v late="$late" 'BEGIN { printf "%.3f\n", 0.3 + 5 * late }'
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

# unit_settings <folder> <race seconds> [more [CARRERA_DRZ] lines]: a time race of Anna and
# Bernd on the unit at port 3, the reporter off. UNIT_STARTUP_MS is the start-up timer (default
# 300 ms; empty: the program's own).
unit_settings() {
  local startup=${UNIT_STARTUP_MS-300}
  mkdir -p "$1/talmeko"
  {
    printf '%s\n' "[SET]" "SpurAnzahl=2" "AnzeigeTyp=1" "Spieler1=Anna" "Spieler2=Bernd" \
      "Simulation=0" "COMPORT=3" "RennModus=1" "RennZeit=$2" "RundenAnzahl=3"
    [ -n "$startup" ] && echo "TimerProgStart=$startup"
    printf '%s\n' "[AGENT]" "AN=False" "[CARRERA_DRZ]" "DRZ=True" "${3:-}"
  } > "$1/talmeko/talmeko.ini"
}

# A slow laptop: slow_down [loops] starts that many busy loops (default SLOW_LOOPS or 3) on
# core SLOW_CORE (default 7), start_slow_program <data folder> the program on that core only
# (at niceness SLOW_NICE, default 0).
SLOW_CORE=${SLOW_CORE:-7}
# (A machine with fewer cores: its last one.)
[ "$SLOW_CORE" -lt "$(nproc)" ] || SLOW_CORE=$(($(nproc) - 1))
slow_down() {
  local i
  for i in $(seq "${1:-${SLOW_LOOPS:-3}}"); do
    taskset -c "$SLOW_CORE" bash -c 'while :; do :; done' &
    BUSY+=($!)
  done
}
start_slow_program() {
  export PUBLIC="$1"
  TALMEKO_STAMPS="$WORK/stamps" taskset -c "$SLOW_CORE" nice -n "${SLOW_NICE:-0}" "$PROGRAM" \
    > "$WORK/talmeko.out" 2>&1 &
  TPID=$!
}
end_slow_down() {
  local p
  for p in "${BUSY[@]}"; do kill "$p" 2> /dev/null; done
  BUSY=()
}

# first_poll: when the program first polled the unit, in ms of the peer's clock.
first_poll() { awk '$2 == "first" { print $1; exit }' "$WORK/peer.log"; }
# unit_go_window: how closely (ms) the program's answers bracketed the unit's lights-out: from
# its answer before lights-out to its first answer showing it, on a line that stayed in (empty:
# it did not hear lights-out so). Between the two it can place the release no closer.
unit_go_window() {
  awk '$2 == "light" && $3 == "7" {
    for (i = 4; i < NF; i++) { if ($i == "heard") h = $(i + 1); if ($i == "after") a = $(i + 1) }
    if (h != "") print h + a
    exit
  }' "$WORK/peer.log"
}
# unit_go_known: how closely (ms) the program itself could place lights-out: from when it wrote
# the poll of its answer before (that answer came CUPEER_ANSWER_LATE_MS after the poll was read)
# to when it read the first answer showing it (its "light 7" stamp). Wider than unit_go_window
# by how late the loaded program read that answer. Empty as unit_go_window.
unit_go_known() {
  awk -v delay="${CUPEER_ANSWER_LATE_MS:-0}" '
    FNR == NR { if ($1 == "light" && $2 == "7") taken[++n] = $3; next }
    $2 == "clock" { origin = $3 }
    $2 == "light" && $3 == "7" && !done {
      done = 1
      for (i = 4; i < NF; i++) { if ($i == "heard") h = $(i + 1); if ($i == "after") a = $(i + 1) }
      if (h == "") exit
      came = origin + $5 / 1000
      for (j = 1; j <= n; j++) if (taken[j] >= came - 0.002) { read = taken[j]; break }
      sub(/-.*/, "", delay)
      w = h + a + delay
      if (read != "") { r = (read - came) * 1000 + a + delay; if (r > w) w = r }
      printf "%d\n", w + 0.5
    }' "$WORK/stamps" "$WORK/peer.log"
}
# unit_go_heard: 1 when the program's answers bracketed lights-out within 300 ms, else 0.
unit_go_heard() {
  local w
  w=$(unit_go_window)
  [ -n "$w" ] && [ "$w" -le 300 ] && echo 1 || echo 0
}
# unit_tolerance <heard>: how far a total may lie from the peer's: unit_margin when the
# program heard the release (1), at least 1 s when it had to estimate it (0).
unit_tolerance() {
  awk -v heard="$1" -v margin="$(unit_margin)" \
    'BEGIN { printf "%.3f\n", heard ? margin : (margin > 1.0 ? margin : 1.0) }'
}
# unit_check <lst> <tolerance> [crossing] [best]: per car (Anna 1, Bernd 2) the laps are the
# crossings the unit sent ("sent" in its log; "crossing": every crossing it made) less one,
# and the total is the time from lights-out to the car's last one within the tolerance; with
# "best" also the best laps as stamped (2,6 s and 2,9 s).
unit_check() {
  awk -F'\t' -v peer="$WORK/peer.log" -v tol="$2" -v word="${3:-sent}" -v best="${4:-}" '
    function t(v) { sub(",", ".", v); return v + 0 }
    BEGIN {
      if (word == "") word = "sent"
      while ((getline line < peer) > 0) {
        split(line, f, " ")
        if (f[2] == "light" && f[3] == "7" && go == "") go = f[5]
        if (f[2] == word) { sent[f[4]]++; last[f[4]] = f[9] }
      }
      name[1] = "Anna"; name[2] = "Bernd"; fast[1] = "2,6"; fast[2] = "2,9"
    }
    {
      for (car = 1; car <= 2; car++) {
        if ($2 != name[car]) continue
        want = (last[car] - go) / 1000
        ok[car] = ($4 == sent[car] - 1 && t($3) - want <= tol && want - t($3) <= tol &&
                   (best == "" || $5 == fast[car]))
        printf "%s: %s laps, total %s, best %s; %s %d, %.3f s from lights-out\n", $2, $4, $3, $5,
          word, sent[car], want
      }
    }
    END { exit !(ok[1] && ok[2]) }' "$1"
}

# peer_past_end <race seconds>: waits (3 s at most) until the peer has logged a crossing of Anna
# and of Bernd after the race's end on its clock. It logs a crossing as it answers the poll after
# it, so the first ones after the end may still be on their way as the records come.
peer_past_end() {
  for _ in $(seq 15); do
    awk -v race="$1" '$2 == "light" && $3 == "7" && go == "" { go = $5 }
      $2 == "crossing" && go != "" && $9 >= go + race * 1000 { past[$4] = 1 }
      END { exit !(past[1] && past[2]) }' "$WORK/peer.log" && return 0
    sleep 0.2
  done
  return 0
}
# end_check <lst> <race seconds> <tolerance> [near ms]: a time race's end by the unit's stamps:
# per car (Anna 1, Bernd 2) the laps are the crossings it made before lights-out + race time on
# the peer's clock less one, and the total is the time from lights-out to the last of them
# within the tolerance. With `near`, the end was known only that closely (the program's answers
# lay far apart around lights-out): a car's crossing within it of the end may fall either side.
end_check() {
  peer_past_end "$2"
  awk -F'\t' -v peer="$WORK/peer.log" -v race="$2" -v tol="$3" -v near="${4:-0}" '
    function t(v) { sub(",", ".", v); return v + 0 }
    function within(total, at) { return total - (at - go) / 1000 <= tol && (at - go) / 1000 - total <= tol }
    BEGIN {
      while ((getline line < peer) > 0) {
        split(line, f, " ")
        if (f[2] == "light" && f[3] == "7" && go == "") go = f[5]
        if (f[2] == "crossing") crossing[++n] = f[4] " " f[9]
      }
      end = go + race * 1000
      for (i = 1; i <= n; i++) {
        split(crossing[i], c, " ")
        if (c[2] < end) { before[c[1]]++; prev[c[1]] = last[c[1]]; last[c[1]] = c[2] }
        else if (!(c[1] in after)) after[c[1]] = c[2]
      }
      name[1] = "Anna"; name[2] = "Bernd"
    }
    {
      for (car = 1; car <= 2; car++) {
        if ($2 != name[car]) continue
        want = (last[car] - go) / 1000
        ok[car] = ($4 == before[car] - 1 && within(t($3), last[car]))
        # Near the end: the last crossing before it taken as after, or the first after as before.
        if (!ok[car] && near > 0 && end - last[car] <= near && prev[car] != "")
          ok[car] = ($4 == before[car] - 2 && within(t($3), prev[car]))
        if (!ok[car] && near > 0 && (car in after) && after[car] - end <= near)
          ok[car] = ($4 == before[car] && within(t($3), after[car]))
        printf "%s: %s laps, total %s; %d crossings before the end, the last %.3f s from lights-out\n",
          $2, $4, $3, before[car], want
      }
    }
    END { exit !(ok[1] && ok[2]) }' "$1"
}
