#!/usr/bin/env bash
# Keys and questions around a group race's run, and a race's end on the two-lane screen, on the
# real program with laps over TCP and keys pressed as a user does.
# Part 1: while run 1 is under way F4, F7 and F5 are pressed: nobody changes lanes (lane 1's
# records line is Anna's), and neither the driver register nor the options window opens.
# Part 2: after run 1, F8 and Ok, then Return on " Gruppenrennen zurücksetzten ?": the group
# race goes on, so run 2 is its last and its lines hold the laps of both runs.
# Part 3: the two-lane screen with lane 2 switched off: the race ends by itself once lane 1's
# driver has driven its laps.
# Part 4: after run 1 (Ben now on lane 1) the competition is chosen: the lanes have their
# drivers from before the group race again, the heat page shows the lanes' own colours
# (screenshot), and after the competition the program's close stores Anna on lane 1.
# Part 5: F1 and F3 within 0.3 s count no run (no message, nobody moves, nothing stored): run 1,
# driven then, is Anna's on lane 1 and the records hold its two lines alone.
# Part 6: run 1 is driven, the normal race chosen and the group race again with "Nein" to the
# reset question: run 2 goes on with run 1's totals, so its lines hold 4 laps and both runs'
# time.
# Usage: groupkeys.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3

PORT=$(free_port)
# settings <data folder> [<more keys>]: Anna and Ben in a lap race of 2 laps on the two-lane
# screen.
settings() {
  mkdir -p "$1"
  printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=0\r\nSpieler1=Anna\r\nSpieler2=Ben\r\nCOMPORT=-%s\r\nSimulation=0\r\nRennModus=0\r\nRundenAnzahl=2\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\nHTMLDruckAktiv=False\r\n'"${2:-}"'[AGENT]\r\nAN=False\r\n' \
    "$PORT" > "$1/talmeko.ini"
}
xvfb_start 1280x1024 || exit $?

run_program() {
  start_program "$1"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 2
}
lines() { [ -f "$LST" ] && grep -c . "$LST" || echo 0; }
wait_lines() {
  for _ in $(seq 300); do
    [ "$(lines)" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# The mode window: "einfaches Gruppenrennen", Ok, "Ja" to ending the normal race mode.
group_mode() {
  key_to "$MAIN" F8
  local m q
  m=$(wait_window "^Modus$" 50) || fail "no mode window"
  sleep 0.5
  key_to "$m" alt+g
  sleep 0.3
  key_to "$m" alt+o
  q=$(wait_window "^Talmeko$" 20) || fail "no question about the mode"
  sleep 0.3
  answer_window "$q" alt+j || fail "the question about the mode stayed"
}
# answer_run <shot>: the run's message answered; the lanes rotate after it.
answer_run() {
  local msg
  msg=$(wait_window "^Talmeko$" 150) || fail "no message after the run"
  sleep 0.5
  shot "$1"
  key_to "$msg" Return
  for _ in $(seq 50); do
    [ "$(count_windows '^Talmeko$')" -eq 0 ] && break
    sleep 0.1
  done
}
# driver_on <lane>: the driver of the first run's records line of that lane.
driver_on() { awk -F'\t' -v lane="$1" 'NR <= 2 && $7 == lane { print $2 }' "$LST"; }
# resumed_group: the program on its own data folder, in the group race; resumed_run1: its run
# 1 driven, Anna's on lane 1.
resumed_group() {
  DATA="$WORK/resume/talmeko"
  LST="$DATA/talmeko.lst"
  settings "$DATA"
  run_program "$WORK/resume"
  group_mode
}
resumed_run1() {
  key_to "$MAIN" F1
  send_race resume1 1@0.3 2@0 1@1.5 2@0 1@1.5 2@0
  wait_lines 2 || fail "run 1 wrote no records"
  answer_run groupkeys-resume-run1
  [ "$(driver_on 1)" = Anna ] || fail "run 1 was not Anna's on lane 1: $(cat "$LST")"
}

if part 1; then
  DATA="$WORK/keys/talmeko"
  LST="$DATA/talmeko.lst"
  settings "$DATA"
  run_program "$WORK/keys"
  group_mode
  key_to "$MAIN" F1
  send_race keys1 1@0.3 2@0
  # The run is under way: lane change, drivers, options.
  key_to "$MAIN" F4
  sleep 0.3
  key_to "$MAIN" F7
  sleep 0.3
  key_to "$MAIN" F5
  sleep 1
  shot groupkeys-underway
  send keys2 1@1.5 2@0 1@1.5 2@0
  wait_lines 2 || fail "run 1 wrote no records"
  answer_run groupkeys-run1
  [ "$(driver_on 1)" = Anna ] && [ "$(driver_on 2)" = Ben ] ||
    fail "F4 under the run moved the drivers: $(cat "$LST")"
  [ "$(count_windows '^Fahrer$')" -eq 0 ] || fail "F7 under the run opened the driver register"
  [ "$(count_windows '^Optionen$')" -eq 0 ] || fail "F5 under the run opened the options"
  close_program
fi

if part 2; then
  DATA="$WORK/reset/talmeko"
  LST="$DATA/talmeko.lst"
  settings "$DATA"
  run_program "$WORK/reset"
  group_mode
  key_to "$MAIN" F1
  send_race reset1 1@0.3 2@0 1@1.5 2@0 1@1.5 2@0
  wait_lines 2 || fail "run 1 wrote no records"
  answer_run groupkeys-reset-run1
  # The mode window again, Ok with the group race kept: the reset question, answered by Return.
  key_to "$MAIN" F8
  m=$(wait_window "^Modus$" 50) || fail "no mode window"
  sleep 0.5
  key_to "$m" alt+o
  q=$(wait_window "^Talmeko$" 50) || fail "no question about the group race"
  sleep 0.5
  shot groupkeys-reset-question
  key_to "$q" Return
  for _ in $(seq 50); do
    [ "$(count_windows '^Talmeko$')" -eq 0 ] && break
    sleep 0.1
  done
  sleep 0.5
  key_to "$MAIN" F1
  send_race reset2 1@0.3 2@0 1@1.5 2@0 1@1.5 2@0
  wait_lines 4 || fail "run 2 wrote no records"
  answer_run groupkeys-reset-run2
  laps=$(awk -F'\t' 'NR >= 3 { print $4 }' "$LST" | sort -u)
  [ "$laps" = "4" ] || fail "Return on the question reset the group race: run 2's lines hold $laps laps: $(cat "$LST")"
  close_program
fi

if part 3; then
  DATA="$WORK/solo/talmeko"
  LST="$DATA/talmeko.lst"
  # Lane 2 switched off: nobody drives it, as in a heat of an odd field.
  settings "$DATA" 'SpurAktiv2=False\r\n'
  run_program "$WORK/solo"
  key_to "$MAIN" F1
  send_race solo 1@0.3 1@1.5 1@1.5
  wait_lines 1 || fail "the race did not end when its only driver had finished"
  sleep 1
  shot groupkeys-solo
  [ "$(driver_on 1)" = Anna ] || fail "the records hold no line of Anna's: $(cat "$LST")"
  close_program
fi
if part 4; then
  DATA="$WORK/left/talmeko"
  LST="$DATA/talmeko.lst"
  settings "$DATA"
  run_program "$WORK/left"
  group_mode
  key_to "$MAIN" F1
  send_race left1 1@0.3 2@0 1@1.5 2@0 1@1.5 2@0
  wait_lines 2 || fail "run 1 wrote no records"
  answer_run groupkeys-left-run1
  sleep 0.5
  shot groupkeys-left-rotated
  # The competition: "Wettkampf", Ok, "Ja" to ending the group race's mode.
  key_to "$MAIN" F8
  m=$(wait_window "^Modus$" 50) || fail "no mode window"
  sleep 0.5
  key_to "$m" alt+w
  sleep 0.3
  key_to "$m" alt+o
  q=$(wait_window "^Talmeko$" 50) || fail "no question about the mode"
  sleep 0.3
  key_to "$q" alt+j
  CFG=$(wait_window "^Wettkampf Konfiguration$" 100) || fail "no competition window"
  sleep 1
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  for name in Eva Fritz; do
    click "$CFG" 85 41
    xdotool type --delay 10 "$name"
    xdotool key Return
  done
  key_to "$CFG" alt+w
  sleep 1.5
  shot groupkeys-left-heatpage
  # The competition ends: its question, a save question if one comes, then the normal race.
  wmctrl -i -c "$CFG"
  q=$(wait_window "^Talmeko$" 50) || fail "no question at the competition's close"
  key_to "$q" alt+j
  sleep 1
  if q=$(wait_window "^Talmeko$" 5); then
    key_to "$q" alt+n
    sleep 1
  fi
  m=$(wait_window "^Modus$" 50) || fail "no mode window after the competition"
  sleep 0.3
  key_to "$m" alt+n
  sleep 0.3
  key_to "$m" alt+o
  sleep 1
  shot groupkeys-left-after
  close_program
  ini() { tr -d '\r' < "$DATA/talmeko.ini" | grep "^$1=" | tail -1 | cut -d= -f2-; }
  [ "$(ini Spieler1)" = Anna ] && [ "$(ini Spieler2)" = Ben ] ||
    fail "the close stored the group race's rotated lanes: Spieler1=$(ini Spieler1), Spieler2=$(ini Spieler2)"
fi
if part 5; then
  resumed_group
  # Start and stop at once, before the first lamp: nobody drove, so no run.
  key_to "$MAIN" F1
  sleep 0.2
  key_to "$MAIN" F3
  sleep 2
  [ "$(boxes)" -eq 0 ] || { shot groupkeys-resume-undriven; fail "a run nobody drove was counted"; }
  resumed_run1
  # Run 1's two lines of 2 laps each, and nothing of the undriven start.
  awk -F'\t' '$4 != 2 { bad = 1 } END { exit bad || NR != 2 }' "$LST" ||
    fail "the records hold more than run 1: $(cat "$LST")"
  close_program
fi
if part 6; then
  resumed_group
  resumed_run1
  # The normal race, then the group race again, going on with its runs.
  key_to "$MAIN" F8
  m=$(wait_window "^Modus$" 50) || fail "no mode window"
  sleep 0.5
  key_to "$m" alt+n
  sleep 0.3
  key_to "$m" alt+o
  q=$(wait_window "^Talmeko$" 20) || fail "no question about the mode"
  sleep 0.3
  answer_window "$q" alt+j || fail "the question about the mode stayed"
  group_mode
  q=$(wait_window "^Talmeko$" 50) || fail "no question about the group race"
  sleep 0.3
  answer_window "$q" alt+n || fail "the question about the group race stayed"
  shot groupkeys-resume-goneon
  key_to "$MAIN" F1
  send_race resume2 1@0.3 2@0 1@1.5 2@0 1@1.5 2@0
  wait_lines 4 || fail "run 2 wrote no records"
  shot groupkeys-resume-run2
  answer_run groupkeys-resume-run2-message
  # Each driver's line after run 2 holds 4 laps and at least run 1's time and run 2's 3.3 s.
  awk -F'\t' '{ t = $3; gsub(",", ".", t) } NR <= 2 { first[$2] = t }
    NR >= 3 { if ($4 != 4 || t + 0 < first[$2] + 3.2) bad = bad " " $2 "=" t "/" $4 }
    END { if (bad != "" || NR != 4) { print bad; exit 1 } }' "$LST" ||
    fail "run 2 did not go on with run 1's totals: $(cat "$LST")"
  close_program
fi
echo "PASS"
