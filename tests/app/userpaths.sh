#!/usr/bin/env bash
# The whole program as a new user meets it, on a virtual X display with a window manager:
#  1. a first start without a settings file reaches a visible, focused port question, where
#     the simulation is chosen; the reporter question follows and "Nein" leaves it unanswered
#     in the settings file, so the next start asks again; the program closes with exit code 0;
#  2. with a 4-lane simulation: a race runs to the records file; each F-key window (F5 to F9)
#     opens once and closes for good, twice (F8 and F6 in part 2, F5 and F7 in part 6, F9 in
#     part 7, each after a race of its own);
#  4. with the same simulation started afresh: a competition class of five runs a heat on the
#     simulation's laps alone, after which the competition window is back in front and active;
#  8. the same class runs a heat on the keys, after which the competition ends (its heats not
#     saved after "Nein"), the normal race comes back and the program closes with exit code 0,
#     its question saving the competition;
#  5. the same class runs two heats, after each the competition window is back in front and
#     active; the program closes with exit code 0;
#  9. the same class runs two heats, then "Übersicht" brings its results window to the front
#     and its export holds the ranking.
#  Heats are of a lap; each part starts the program once and takes each heat's start light in
#  real time, so a part holds two heats at most.
#  3. on the two-lane screen, lane 1's driver button opens the register window, where a name
#     typed into the group combo and Enter goes to the lane.
# Usage: userpaths.sh <talmeko executable>; TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
. "$(dirname "$0")/../xvfb.sh"
. "$(dirname "$0")/program.sh"
script_frame Xvfb xdotool wmctrl openbox import
active_name() { xdotool getactivewindow getwindowname 2> /dev/null; }

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

# ---- 1. First start without a settings file ----
if part 1; then
FIRST="$WORK/first"
mkdir -p "$FIRST"
start_program "$FIRST"
WIZ=$(wait_window "^Comport$" 150) || fail "no port question on the first start"
sleep 1
[ "$(xdotool getactivewindow 2> /dev/null)" = "$WIZ" ] || fail "the port question has not the focus"
[ "$(count_windows '^Talmeko   Version')" -eq 0 ] || fail "main window before the port was chosen"
shot first-start
# The simulation check box, then OK.
xdotool mousemove --window "$WIZ" 180 179 click 1
sleep 0.5
xdotool mousemove --window "$WIZ" 347 48 click 1
INI="$FIRST/talmeko/talmeko.ini"
# The reporter question comes after the wizard's simulation too; "Nein" writes no answer, so
# the next start asks again.
answer_reporter_nein() {
  local q
  q=$(wait_window "^Talmeko$" 150) || fail "no reporter question ($1)"
  sleep 0.5
  shot "reporter-question-$1"
  xdotool windowactivate --sync "$q" 2> /dev/null
  xdotool key alt+n
  wait_window "^Talmeko   Version" 100 > /dev/null || fail "no main window after the question ($1)"
  grep -q "^AN=" "$INI" && fail "\"Nein\" wrote [AGENT] AN ($1)"
  sleep 1.5
  close_program
  grep -q "^AN=" "$INI" && fail "the close wrote [AGENT] AN after \"Nein\" ($1)"
}
answer_reporter_nein first
grep -q "Simulation=1" "$INI" || fail "the simulation was not stored"
start_program "$FIRST"
answer_reporter_nein again

fi

# ---- 2. A 4-lane simulation (4: its competition, on a start of its own) ----
# start_sim: the 4-lane simulation started (races of SIM_LAPS laps, default 2); MAIN its main
# window, DATA its folder.
start_sim() {
  SIM="$WORK/sim"
  DATA="$SIM/talmeko"
  mkdir -p "$DATA"
  cat > "$DATA/talmeko.ini" << 'EOF'
[SET]
SpurAnzahl=4
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Spieler3=Carla
Spieler4=Dieter
Simulation=1
COMPORT=3
RennModus=0
RundenAnzahl=2
TimerProgStart=300
Ampelzufallzeit=0
[AGENT]
AN=False
EOF
  sed -i "s/^RundenAnzahl=2\$/RundenAnzahl=${SIM_LAPS:-2}/" "$DATA/talmeko.ini"
  start_program "$SIM"
  MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
  sleep 1.5
  xdotool windowactivate --sync "$MAIN" 2> /dev/null
}
# Laps come from the simulation and from the keys 1 to 4, as a user gives them; not before the
# start light's five lamps and the release (a key then is a false start).
# LAP_KEYS empty: the simulation alone, the user types nothing.
LAP_KEYS="1 2 3 4"
drive_laps() {
  local done_when=$1
  for _ in $(seq 120); do
    eval "$done_when" && return 0
    [ -n "$LAP_KEYS" ] && xdotool key $LAP_KEYS 2> /dev/null
    sleep 0.5
  done
  return 1
}

if part 2 || part 6 || part 7; then
start_sim
xdotool key F1
wait_release "the 4-lane race" --light-gone
LST="$DATA/4_talmeko.lst"
drive_laps '[ -f "$LST" ] && grep -q Anna "$LST" && grep -q Dieter "$LST"' ||
  fail "the 4-lane race did not reach the records file"
shot race
sleep 2

# Each F-key opens its window once; closed, it stays closed.
fkey() {
  local key=$1 title=$2 w
  xdotool windowactivate --sync "$MAIN" 2> /dev/null
  xdotool key "$key"
  w=$(wait_window "$title" 50) || fail "$key opened no window \"$title\""
  sleep 0.7
  [ "$(count_windows "$title")" -eq 1 ] || fail "$key opened \"$title\" more than once"
  wmctrl -i -c "$w"
  for _ in $(seq 20); do
    [ "$(count_windows "$title")" -eq 0 ] && break
    sleep 0.2
  done
  sleep 1
  [ "$(count_windows "$title")" -eq 0 ] || fail "\"$title\" is back after $key's window closed"
}
for round in 1 2; do
  if part 2; then
    fkey F8 "^Modus$"
    fkey F6 "^Ergebnisse"
  fi
  if part 6; then
    fkey F5 "^Optionen$"
    fkey F7 "^Fahrer$"
  fi
  part 7 && fkey F9 "^Rundenzeit Darstellung$"
done

sleep 1
close_program
fi

# ---- 4, 5, 8 and 9. The competition: class of five ----
# comp_class: the simulation started in a fresh folder, the competition chosen and its class of
# five lined up; CFG its window.
comp_class() {
  rm -rf "$WORK/sim"
  start_sim
  xdotool windowactivate --sync "$MAIN" 2> /dev/null
  xdotool key F8
  wait_window "^Modus$" 50 > /dev/null || fail "no mode window"
  xdotool key alt+w
  sleep 0.3
  xdotool key alt+o
  wait_window "^Talmeko$" 50 > /dev/null && xdotool key alt+j  # "normales Rennen beenden?"
  CFG=$(wait_window "^Wettkampf Konfiguration$" 50) || fail "no competition window"
  wait_window "^Wettkampf Übersicht" 50 > /dev/null || fail "no results window with the competition"
  sleep 1
  for name in Ede Fritz Gerd Hans Ida; do
    xdotool mousemove --window "$CFG" 85 41 click 1
    xdotool type --delay 20 "$name"
    xdotool key Return
    sleep 0.2
  done
  xdotool mousemove --window "$CFG" 556 337 click 1  # "&weiter"
  sleep 1
  shot lineup
}
run_heat() {
  local heat=$1
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  xdotool mousemove --window "$CFG" 540 34 click 1  # "&Start"
  for _ in $(seq 30); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -eq 0 ] && break
    sleep 0.2
  done
  xdotool windowactivate --sync "$MAIN" 2> /dev/null
  xdotool key F1
  # Keys wait until the start light has gone; a heat nobody types in need not.
  wait_release "heat $heat" ${LAP_KEYS:+--light-gone}
  drive_laps '[ "$(count_windows "^Wettkampf Konfiguration$")" -gt 0 ]' ||
    fail "heat $heat did not end"
  sleep 1
  # The director starts the next heat there: it is in front, not behind the main window.
  [ "$(active_name)" = "Wettkampf Konfiguration" ] ||
    fail "after heat $heat the competition window is not the active window"
  shot "heat-$heat-over"
}
# comp_end: the competition ends ("&ENDE", "Wettkampf wirklich beenden?") with its heats not
# saved ("Nein"), the normal race comes back; the program's close asks again and saves it.
comp_end() {
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  xdotool mousemove --window "$CFG" 540 142 click 1
  Q=$(wait_window "^Talmeko$" 50) || fail "no question at the competition's end"
  sleep 0.5
  xdotool windowactivate --sync "$Q" 2> /dev/null
  xdotool key alt+j  # Return would keep the competition
  # The class's heats are not saved: asked for; "Nein" here, so the program's close asks again.
  sleep 0.5
  Q=$(wait_window "^Talmeko$" 50) || fail "no save question at the competition's end"
  xdotool windowactivate --sync "$Q" 2> /dev/null
  xdotool key alt+n
  wait_window "^Modus$" 50 > /dev/null || fail "no mode window after the competition"
  xdotool key alt+n
  sleep 0.3
  xdotool key alt+o
  sleep 1.5
  [ -f "$DATA/talmeko.db" ] && fail "\"Nein\" saved the competition"
  close_program  # its Return answers "Programm beenden?" and then "Wettkampfdaten speichern?"
  [ -f "$DATA/talmeko.db" ] || fail "the competition was not saved at the program's close"
}
# end_program: the program ended without its close, in a part whose story's close another part
# checks (a sanitizer build's reports so far still count).
end_program() {
  grep -q "AddressSanitizer\|runtime error" "$WORK/talmeko.out" && fail "the sanitizer reported"
  kill "$TPID" 2> /dev/null
  wait "$TPID" 2> /dev/null
  TPID=""
}
# Heats of a lap, as the start light before each takes its seconds in real time.
SIM_LAPS=1
# A heat on the simulation's laps alone, while nobody touches the keyboard; of one lap, as the
# simulation's crossings fall on the four lanes at random and the last lane's come late.
if part 4; then
comp_class
LAP_KEYS=""
run_heat 1
LAP_KEYS="1 2 3 4"
end_program
fi

if part 8; then
comp_class
run_heat 1
comp_end
fi

if part 5; then
comp_class
run_heat 1
run_heat 2
close_program
fi

if part 9; then
comp_class
run_heat 1
run_heat 2
xdotool windowactivate --sync "$MAIN" 2> /dev/null
sleep 0.5
xdotool windowactivate --sync "$CFG" 2> /dev/null
xdotool mousemove --window "$CFG" 540 211 click 1  # "&Übersicht"
RESULTS="Wettkampf Übersicht : Rennaufstellung <Kurzes Rennen> | Titel :Rennen"
for _ in $(seq 25); do
  [ "$(active_name)" = "$RESULTS" ] && break
  sleep 0.2
done
[ "$(active_name)" = "$RESULTS" ] || fail "\"Übersicht\" did not bring the filled results window to the front"
RES=$(xdotool getactivewindow)
shot results
# The ranking as the results window exports it (page "Rang", HTML, the proposed name).
xdotool mousemove --window "$RES" 35 22 click 1
sleep 0.5
shot ranking
eval "$(xdotool getwindowgeometry --shell "$RES")"
xdotool mousemove --window "$RES" $((WIDTH - 52)) $((HEIGHT - 21)) click 1
wait_window "^Daten speichern$" 50 > /dev/null || fail "no export file dialog"
shot filedialog
xdotool key Return
for _ in $(seq 25); do
  [ -f "$DATA/Rennen.htm" ] && break
  sleep 0.2
done
[ -f "$DATA/Rennen.htm" ] || fail "the ranking was not exported"
# Like every format, the page names its file and offers to open it: "Nein".
Q=$(wait_window "^Talmeko$" 50) || fail "no question after the export"
xdotool windowactivate --sync "$Q" 2> /dev/null
xdotool key alt+n
for _ in $(seq 25); do
  [ "$(count_windows '^Talmeko$')" -eq 0 ] && break
  sleep 0.2
done
for name in Ede Fritz Gerd Hans Ida; do
  grep -q "$name" "$DATA/Rennen.htm" || fail "$name missing in the ranking"
done
end_program
fi

# ---- 3. The two-lane screen: a name typed for a lane ----
if part 3; then
TWO="$WORK/two"
mkdir -p "$TWO/talmeko"
cat > "$TWO/talmeko/talmeko.ini" << 'EOF'
[SET]
SpurAnzahl=2
AnzeigeTyp=0
Spieler1=Anna
Spieler2=Bernd
Simulation=1
COMPORT=3
TimerProgStart=300
[AGENT]
AN=False
EOF
start_program "$TWO"
MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no two-lane screen"
sleep 1.5
xdotool mousemove --window "$MAIN" 156 78 click 1  # lane 1's driver button
REG=$(wait_window "^Fahrer$" 50) || fail "the driver button opened no register window"
sleep 0.7
xdotool mousemove --window "$REG" 80 20 click 1  # the group combo
xdotool key ctrl+a
xdotool type --delay 20 "Zacharias"
sleep 0.3
shot register-typed
xdotool key Return
for _ in $(seq 25); do
  [ "$(count_windows '^Fahrer$')" -eq 0 ] && break
  sleep 0.2
done
[ "$(count_windows '^Fahrer$')" -eq 0 ] || fail "Enter in the group combo left the register window open"
shot two-lane-named
close_program
grep -q "^Spieler1=Zacharias" "$TWO/talmeko/talmeko.ini" || fail "the typed name did not reach lane 1"
fi
echo "PASS"
