#!/usr/bin/env bash
# The whole program with a control unit played on a pseudo-terminal by cupeer, on a virtual X
# display with a window manager, answering each poll in 8 ms as a unit on its serial line
# does: a time race of 18 s with six cars, each of whose crossings
# nearest the unit's end (its lights-out plus the race time, by the peer's clock) lies a few
# ms to 70 ms before or after it. Judged on the unit's clock, from the peer's log and the
# records file: the end lies where the program's answers around lights-out put it, within half
# of their distance: every crossing stamped further than that before it counts, none as far
# after it, and each total runs from lights-out to the car's last crossing counted (see
# six_check):
#  1. on a quiet machine;
#  2. beside two busy loops;
#  3. the program stopped (SIGSTOP) for 1,5 s from 150 ms before the end: the crossings around
#     it are read after it, the race clock's tick finds the time up first.
# Usage: unitend.sh <talmeko executable> <cupeer executable>; TALMEKO_SHOTS=<folder> keeps the
# screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
. "$(dirname "$0")/unitpeer.sh"

RACE=18
# How long the peer takes to answer a poll (as a unit at 19 200 baud; UNITEND_ANSWER_MS in place).
ANSWER_MS=${UNITEND_ANSWER_MS:-8}
NAMES="Anna Bernd Clara Dieter Emil Frieda"

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# six_settings <folder>: a time race of RACE seconds of six drivers on the unit at port 3.
six_settings() {
  local i=1 name
  mkdir -p "$1/talmeko"
  {
    printf '%s\n' "[SET]" "SpurAnzahl=6" "AnzeigeTyp=1" "Simulation=0" "COMPORT=3" "RennModus=1" \
      "RennZeit=$RACE" "RundenAnzahl=3" "TimerProgStart=300"
    for name in $NAMES; do echo "Spieler$i=$name"; i=$((i + 1)); done
    printf '%s\n' "[AGENT]" "AN=False" "[CARRERA_DRZ]" "DRZ=True"
  } > "$1/talmeko/talmeko.ini"
}

# six_check <lst>: per car, by the peer's clock (its log: "light 7 go <ms>", "crossing car <n>
# <k> at <stamp> real <ms>") and the bracket the program could know: the time between its reads
# of the answer before lights-out and of the one that showed it ("cu <frame> <s>" and "light 7
# <s>" in its stamps; "lights-out after <s>" when it took the answer before as read late, from
# its poll and the quickest answer on). Its release lies in their middle, so the end is known
# within half of it and 2 ms (the stamps' whole ms, the reads):
#  - laps: the crossings before the end less one; its last crossing before the end may be taken
#    as after it, or its first after the end as before it, only within that;
#  - total: no more than the race time and the bracket, and from lights-out to the last counted
#    crossing within the bracket and a ms (the records' rounding).
six_check() {
  awk -F'\t' -v peer="$WORK/peer.log" -v stamps="$WORK/stamps" -v race="$RACE" -v names="$NAMES" '
    function t(v) { sub(",", ".", v); return v + 0 }
    BEGIN {
      while ((getline line < peer) > 0) {
        n = split(line, f, " ")
        if (f[2] == "light" && f[3] == "7" && go == "") go = f[5]
        if (f[2] == "crossing") { m++; car[m] = f[4]; at[m] = f[9] }
      }
      while ((getline line < stamps) > 0) {
        n = split(line, f, " ")
        if (f[1] == "cu" && n == 3) { before_read = read; read = f[3] }
        # Where the answers put it, the answer before read late: from its poll on.
        if (f[1] == "lights-out" && f[2] == "after") { from = f[3]; continue }
        # (The stamps are kept across the parts: the last lights-out.)
        if (f[1] == "light" && f[2] == "7") { bracket = (f[3] - (from != "" ? from : before_read)) * 1000; from = "" }
      }
      if (go == "" || bracket == "") { print "no lights-out heard"; exit 1 }
      half = bracket / 2 + 2
      end = go + race * 1000
      printf "lights-out %d, end %d; the program read the answers around it %.1f ms apart\n", go, end, bracket
      for (i = 1; i <= m; i++) {
        c = car[i]
        if (at[i] < end) { before[c]++; prev[c] = last[c]; last[c] = at[i] }
        else if (!(c in after)) after[c] = at[i]
      }
      split(names, name, " ")
      for (c = 1; c <= 6; c++) seen[name[c]] = c
    }
    function within(total, upto) { w = (upto - go) / 1000 - total; return w <= (bracket + 1) / 1000 && -w <= (bracket + 1) / 1000 }
    $2 in seen {
      c = seen[$2]; done[c] = 1
      total = t($3); laps = $4 + 0
      good = total <= race + bracket / 1000
      if (laps == before[c] - 1) { verdict = "ok"; good = good && within(total, last[c]) }
      else if (laps == before[c] - 2 && end - last[c] <= half) { verdict = "its last before the end within the half taken as after"; good = good && within(total, prev[c]) }
      else if (laps == before[c] && (c in after) && after[c] - end <= half) { verdict = "its first after the end within the half taken as before"; good = good && within(total, after[c]) }
      else good = 0
      if (!good) { bad = 1; verdict = "WRONG" }
      printf "%s: %d laps, total %s; last before the end %+d ms, first after %s; %s\n",
        $2, laps, $3, last[c] - end, c in after ? sprintf("%+d ms", after[c] - end) : "not yet", verdict
    }
    END { for (c = 1; c <= 6; c++) if (!done[c]) { print "no line for " name[c]; bad = 1 }; exit bad }' "$1"
}

# race_around_the_end <folder> <sides>: the race played, its records file checked.
race_around_the_end() {
  local dir=$1 lst
  six_settings "$dir"
  rm -f "$WORK/program.pid"
  CUPEER_CARS=6 CUPEER_ANSWER_MS=$ANSWER_MS CUPEER_END_MS=$((RACE * 1000)) CUPEER_END_SIDES=$2 \
    start_peer on 0 14 80
  start_program "$dir"
  echo "$TPID" > "$WORK/program.pid"
  wait_window "^Talmeko   Version" 150 > /dev/null || fail "no main window"
  wait_log "first poll" 40 || fail "the unit was never polled"
  lst=$(records "$dir")
  sleep 1
  shot "end-$(basename "$dir")"
  [ -n "${TALMEKO_SHOTS:-}" ] && cp "$WORK/peer.log" "$TALMEKO_SHOTS/peer-$(basename "$dir").log"
  grep -E " (light 7|end) " "$WORK/peer.log"
  unit_question && fail "a box after the race"
  six_check "$lst" || fail "laps or totals off the unit's clock"
  close_program
  stop_peer
}

# ---- 1. Quiet ----
if part 1; then
  race_around_the_end "$WORK/quiet" "-3,4,-12,17,-41,70"
fi

# ---- 2. Beside two busy loops ----
if part 2; then
  for _ in 1 2; do
    (while :; do :; done) &
    BUSY+=($!)
  done
  race_around_the_end "$WORK/busy" "5,-4,28,-9,-70,41"
  end_slow_down
fi

# ---- 3. Stopped across the end ----
if part 3; then
  CUPEER_STALL_PID="$WORK/program.pid" CUPEER_STALL_FROM_MS=$((RACE * 1000 - 150)) \
    CUPEER_STALL_MS=1500 race_around_the_end "$WORK/stalled" "-7,6,-17,28,-41,70"
  grep -q "program continued" "$WORK/peer.log" || fail "the peer did not stop the program"
fi
echo "PASS"
