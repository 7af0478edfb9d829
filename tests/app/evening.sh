#!/usr/bin/env bash
# An evening at the track as one regression run, on a virtual X display with a window manager,
# laps sent over the TCP lap input, keys pressed as a user does:
#  1. a training: laps counted, nothing written to the records file;
#  2. a lap race of 3 laps: its two lines in the records file hold the laps sent;
#  3. a group race right after it, both runs: each run's lines hold that run's laps, the
#     second run's totals add the first run's (the drivers changed lanes), nothing of the
#     lap race before;
#  4. a competition's first heat as saved (evening_competition.sql, this program's own
#     database after two heats driven as the plan below drives them), loaded; its second heat
#     driven and saved: the database holds the first heat as loaded, the second's laps as sent
#     (part 2); both heats loaded, a lap changed in the database, loaded and saved once more:
#     the class held what was loaded (part 5);
#  5. a competition's first heat saved, the program closed and started again: the competition
#     mode's "&weiter" with no names and "laden" bring it back, and saved again it holds the
#     heat's laps as sent.
# Lap times are checked against the gaps between the sends, the first lap of a race against the
# time from the program's own release stamp to the second crossing, each within the lateness
# measured between the sender's stamp and the program's (evening_check.py).
# Usage: evening.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3 sqlite3
active_name() { xdotool getactivewindow getwindowname 2> /dev/null; }

PORT=$(free_port)
DATA="$WORK/talmeko"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=0\r\nSpieler1=Anna\r\nSpieler2=Bernd\r\nCOMPORT=-%s\r\nSimulation=0\r\nRennModus=0\r\nRundenAnzahl=3\r\nRundenErster=0\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  "$PORT" > "$DATA/talmeko.ini"
LST="$DATA/talmeko.lst"
DB="$DATA/talmeko.db"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM

# start_race <tag> <plan>: F1, and the plan's crossings from the release on.
start_race() {
  key_to "$MAIN" F1
  send_race "$@"
}
# answer <pattern> <key> <what>: a box of the program, answered.
answer() {
  local q
  q=$(wait_window "$1" 75) || fail "no \"$3\""
  sleep 0.5
  shot "evening-$(echo "$3" | tr -c 'a-zA-Z0-9\n' '-')"
  # The program's own box (MsgBox2) takes keys only from the keyboard, not sent to it.
  xdotool windowactivate --sync "$q" 2> /dev/null
  xdotool key "$2"
  for _ in $(seq 25); do
    xdotool getwindowname "$q" > /dev/null 2>&1 || break
    sleep 0.2
  done
}
set_mode() {
  local m=""
  for _ in 1 2 3; do
    key_to "$MAIN" F8
    m=$(wait_window "^Modus$" 25) && break
  done
  [ -n "$m" ] || fail "no mode window"
  sleep 0.5
  key_to "$m" "$1"
  sleep 0.3
  key_to "$m" alt+o
  # "Aktueller Rennmodus ... beenden?"
  local q
  if q=$(wait_window "^Talmeko$" 10); then
    sleep 0.3
    key_to "$q" alt+j
  fi
  for _ in $(seq 25); do
    [ "$(count_windows '^Modus$')" -eq 0 ] && break
    sleep 0.2
  done
  sleep 0.5
}
lines() { [ -f "$LST" ] && grep -c . "$LST" || echo 0; }
# wait_lines <n>: the records file holds n lines.
wait_lines() {
  for _ in $(seq 100); do
    [ "$(lines)" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# The plan of one race: lanes 1 and 2 cross four times. The first crossing counts no lap; the
# first lap runs from the release to the second crossing, 2,3 s and more later, so it is never
# the best. No lap is shorter than 1,5 s, well clear of the dead time (1 s) on a busy machine.
# $1 stretches the later laps.
three_laps() {
  local d=$1
  echo "1@0.5 2@0.2 1@1.6 2@0.3 1@$(awk "BEGIN { print 1.2 + $d }") 2@0.5 1@$(awk "BEGIN { print 1.1 + $d }") 2@0.6"
}
# Every check runs, the evening goes on after a difference; the script fails at its end.
FAULTS=()
check() { python3 "$HERE/evening_check.py" "$@" || FAULTS+=("$2"); }

# The competition of parts 2 and 5 (REF): two heats as this program saved them. Part 2 starts
# from its first heat alone, as saved before the second was driven.
REF="$WORK/reference.db"
sqlite3 "$REF" < "$HERE/evening_competition.sql" || fail "no reference competition"
# put_competition <heats>: the data folder's competition database of REF's first heat or both.
put_competition() {
  rm -f "$DB"
  cp "$REF" "$DB"
  [ "$1" = 2 ] && return 0
  sqlite3 "$DB" "UPDATE Race SET iRounds = 0, TTime = 0, BTime = 0, iPosition = 0 WHERE iRace = 2;
    DELETE FROM Rounds WHERE IDR IN (SELECT IDR FROM Race WHERE iRace = 2);" ||
    fail "the database could not be made"
}
if part 2; then
  put_competition 1
elif part 5; then
  put_competition 2
fi
start_program "$WORK"
MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
# Start-up ends a moment after its window shows; set_mode asks again for a key it missed.
sleep 0.5

# The training and the lap race (part 1), the group race (part 3) and the competition (parts 2
# and 5) run as parts of their own, each on a fresh start.
if part 1; then
# ---- 1. Training ----
set_mode alt+t
key_to "$MAIN" F1
sleep 1
# A lap each: what a training leaves behind does not grow with its laps.
send training 1@0.5 2@0.3 1@1.6 2@0.4
sleep 1
shot evening-training
key_to "$MAIN" F3
sleep 1.5
[ "$(lines)" -eq 0 ] || fail "the training wrote the records file: $(cat "$LST")"
set_mode alt+n

# ---- 2. A lap race ----
start_race race $(three_laps 0.0)
wait_lines 2 || fail "the lap race wrote no records"
sleep 1
shot evening-race
check lst "lap race" "$LST" 1 "$WORK/sends-race"
fi

if part 3; then
# ---- 3. A group race (right after the lap race when the parts run in one go), both runs ----
# Its lines follow what the records file holds already.
BASE=$(lines)
set_mode alt+g
start_race group1 $(three_laps 0.1)
# Under the run's message the director clicks lane 1's name: nobody else gets onto the lane,
# so each driver's run 2 adds to that driver's run 1 (checked below).
wait_window "^Talmeko$" 75 > /dev/null || fail "no \"Bitte, Spuren wechseln\""
xdotool mousemove --window "$MAIN" 156 78 click 1  # lane 1's name button
sleep 1
REG=$(xdotool search --onlyvisible --name '^Fahrer$' 2> /dev/null | tail -1)
if [ -n "$REG" ]; then
  shot evening-register-under-the-message
  # What a director does next: a double-click on another driver.
  xdotool mousemove --window "$REG" 60 90 click --repeat 2 1
  sleep 0.5
  FAULTS+=("the name button opened the driver register under the run's message")
fi
answer "^Talmeko$" Return "Bitte, Spuren wechseln"
wait_lines $((BASE + 2)) || fail "run 1 of the group race wrote no records"
shot evening-group-1
check lst "group race run 1" "$LST" $((BASE + 1)) "$WORK/sends-group1"
start_race group2 $(three_laps 0.0)
answer "^Talmeko$" Return "Das Gruppenrennen ist fertig"
wait_lines $((BASE + 4)) || fail "run 2 of the group race wrote no records"
shot evening-group-2
check lst "group race run 2" "$LST" $((BASE + 3)) "$WORK/sends-group2" $((BASE + 1))
fi

# competition <names>...: the competition mode, its window in CFG; the names typed and "&weiter".
competition() {
  set_mode alt+w
  CFG=$(wait_window "^Wettkampf Konfiguration$" 50) || fail "no competition window"
  wait_window "^Wettkampf Übersicht" 50 > /dev/null || fail "no results window with the competition"
  # set_mode waited half a second after the mode window went.
  sleep 0.5
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  local name
  for name in "$@"; do
    xdotool mousemove --window "$CFG" 85 41 click 1
    xdotool type --delay 20 "$name"
    xdotool key Return
    sleep 0.2
  done
  xdotool mousemove --window "$CFG" 556 337 click 1  # "&weiter"
  sleep 1
}
run_heat() {
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  xdotool mousemove --window "$CFG" 540 34 click 1  # "&Start"
  for _ in $(seq 30); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -eq 0 ] && break
    sleep 0.2
  done
  start_race "heat$1" $(three_laps "$2")
  wait_window "^Wettkampf Konfiguration$" 100 > /dev/null || fail "heat $1 did not end"
  sleep 0.5
  shot "evening-heat-$1"
}
save_competition() {
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  xdotool mousemove --window "$CFG" 540 306 click 1  # "speichern"
  answer "^Talmeko$" Return "Alle Daten wurden gespeichert ($1)"
  [ -f "$DB" ] || fail "no competition database after \"speichern\" ($1)"
}
load_competition() {
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  xdotool mousemove --window "$CFG" 540 328 click 1  # "laden"
  answer "^Talmeko$" Return "Daten laden"
  sleep 1
}

if part 2; then
# ---- 4. A competition of four drivers: its first heat loaded, the second driven and saved ----
competition
load_competition
shot evening-heat1-loaded
# The first heat gone from the database behind the program's back: the save writes it again,
# from what the class holds.
sqlite3 "$DB" "DELETE FROM Rounds WHERE IDR IN (SELECT IDR FROM Race WHERE iRace = 1);
  DELETE FROM Race WHERE iRace = 1;" || fail "the database could not be edited"
run_heat 2 0.0
save_competition saved
check kept "competition saved, the loaded heat" "$DB" "$REF" 1
check db "competition saved" "$DB" - "$WORK/sends-heat2"
fi

if part 5; then
# ---- 4. Its two heats loaded, changed behind the program's back, loaded again and saved ----
if [ -z "${TALMEKO_PART:-}" ]; then
  # After the other parts: a fresh start on the two heats.
  close_program
  put_competition 2
  start_program "$WORK"
  MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
  sleep 0.5
fi
competition
load_competition
# The stored third lap of heat 2, lane 1 made a second longer behind the program's back: once
# loaded, that is what the class holds, and the next save keeps it.
sqlite3 "$DB" "UPDATE Rounds SET RTime = RTime + 1.0 WHERE Round = 3 AND IDR = (SELECT IDR FROM Race WHERE iRace = 2 AND Track_ID = 1);
  UPDATE Race SET TTime = TTime + 1.0 WHERE iRace = 2 AND Track_ID = 1;" || fail "the database could not be edited"
load_competition
shot evening-loaded
save_competition "saved again"
check kept "competition loaded and saved again" "$DB" "$REF" 1 2 edited
fi

if part 4; then
# ---- 5. The next morning: a competition saved last night opens again after a restart ----
if [ -z "${TALMEKO_PART:-}" ]; then
  # After the other parts: a fresh start without their competition.
  close_program
  rm -f "$DB"
  start_program "$WORK"
  MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
  sleep 0.5
fi
competition Ida Jan Kai Lea
run_heat 3 0.0
save_competition "last night"
close_program
start_program "$WORK"
MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window the next morning"
sleep 0.5
# No names typed: "&weiter" leads to the heat page, where the stored competition is loaded.
competition
shot evening-morning-heats
load_competition
shot evening-morning-loaded
save_competition "the next morning"
check db "competition opened after a restart and saved again" "$DB" "$WORK/sends-heat3"
fi

close_program
[ ${#FAULTS[@]} -eq 0 ] || fail "stored laps differ from the laps sent: ${FAULTS[*]}"
echo "PASS"
