#!/usr/bin/env bash
# Side paths of a competition evening, in the whole program with the simulation's laps. The
# verdicts come from what the competition database holds and from which questions stand open,
# never from when a window shows. Each part starts the program afresh.
#  1. A "Meisterschaft" of three drivers on two lanes is refused on the participants page; a
#     fourth added, the class builds without a question.
#  6. A "Meisterschaft" of four, heat 1 driven, saved, "laden", "&zurück" "Ja", two drivers
#     added: they get the kind's two heats (5,6) and (6,5), and the class is stored with its kind.
#  2. Return on "Wiederholen" and on "löschen" destroys nothing: the heat keeps its laps, the
#     database its file.
#  3. A double click on "&weiter" builds the class; its second click does not press "laden",
#     which the heat page has beneath it.
#  4. A lap of 1e308 typed in the correction panel is refused with one box and the lap stays.
#  7. The stored data deleted after a heat, "ENDE" asks to save the competition and "Ja" writes
#     it again.
#  5. A file whose heat row holds a total of Inf and a lap of 1e308 (sidepaths_heat.sql, this
#     program's own database after a heat of three laps, changed as an earlier program left it):
#     "laden" says so, and the driver keeps his heat, laps and place; the end saves the class
#     with a total again.
# Usage: sidepaths.sh <talmeko executable>
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/../app/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3

DATA="$WORK/talmeko"
DB="$DATA/talmeko.db"
mkdir -p "$DATA"
printf '[SET]\r\nSpurAnzahl=2\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\nRennModus=0\r\nRundenAnzahl=1\r\nAmpelzufallzeit=0\r\nTimerProgStart=300\r\n[AGENT]\r\nAN=False\r\n' \
  > "$DATA/talmeko.ini"

xvfb_start 1600x1000 || exit $?
unset QT_QPA_PLATFORM

next_box() { wait_window "^Talmeko$" 50; }
# answer_box <box> <key>: the key to that box once it is drawn, then waits until it is gone, so
# that the next box looked for is never the one just answered.
answer_box() {
  sleep 0.5
  key_to "$1" "$2"
  for _ in $(seq 75); do
    xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | grep -qx "$1" || return 0
    sleep 0.2
  done
  return 1
}
# sql <statement>: the rows of the competition database, "a:b" per row, space-separated.
sql() {
  python3 - "$DB" "$1" << 'EOF'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
print(" ".join(":".join(str(v) for v in r) for r in con.execute(sys.argv[2])))
EOF
}
# The heat page's database buttons and the participants page's "&weiter".
SAVE="540 308"
LOAD="540 330"
DELETE="540 352"
WEITER="556 337"
# save: "speichern", its notice answered.
save() {
  click "$CFG" $SAVE
  local q
  q=$(next_box) || fail "nothing said after \"speichern\""
  key_to "$q" Return
  sleep 0.5
}
# heat: "&Start" on the competition window, the race on the main window with keys 1 and 2,
# back once the competition window is there again.
heat() {
  key_to "$CFG" alt+s
  for _ in $(seq 30); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -eq 0 ] && break
    sleep 0.2
  done
  key_to "$MAIN" F1
  wait_release "heat $1" --light-gone
  for _ in $(seq 60); do
    [ "$(count_windows '^Wettkampf Konfiguration$')" -gt 0 ] && return 0
    xdotool key 1 2 2> /dev/null
    sleep 0.3
  done
  fail "heat $1 did not end"
}
# names <name>...: typed into the participant list.
names() {
  local n
  for n in "$@"; do
    click "$CFG" 85 41
    xdotool type --delay 10 "$n"
    xdotool key Return
  done
}
# The program started afresh on an empty data folder, the competition window open.
open_competition() {
  [ -n "${KEEP_DB:-}" ] || rm -f "$DB"
  start_program "$WORK"
  MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
  sleep 1
  key_to "$MAIN" F8
  wait_window "^Modus$" 50 > /dev/null || fail "no mode window"
  xdotool key alt+w
  sleep 0.3
  xdotool key alt+o
  # The normal race's end is asked for first.
  local q
  q=$(next_box) && key_to "$q" alt+j
  CFG=$(wait_window "^Wettkampf Konfiguration$" 50) || fail "no competition window"
  wait_window "^Wettkampf Übersicht" 50 > /dev/null || fail "no results window"
  sleep 0.5
  xdotool windowactivate --sync "$CFG" 2> /dev/null
}
# heat_one_saved: a fresh competition of Eva and Fritz, heat 1 driven and saved.
heat_one_saved() {
  open_competition
  names Eva Fritz
  key_to "$CFG" alt+w
  sleep 1
  heat 1
  save
}
# The competition ended without a save, the program closed.
close_competition() {
  wmctrl -i -c "$CFG"
  local q
  q=$(next_box) || fail "no question at the competition's close"
  answer_box "$q" alt+j || fail "the question at the competition's close stayed"
  # An unsaved class asks to be saved ("Nein") before the mode window comes.
  local mode=""
  for _ in $(seq 50); do
    q=$(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | tail -1)
    if [ -n "$q" ]; then
      answer_box "$q" alt+n || fail "the question to save at the competition's close stayed"
    elif [ "$(count_windows '^Modus$')" -gt 0 ]; then
      mode=1
      break
    fi
    sleep 0.2
  done
  [ -n "$mode" ] || fail "no mode window after the competition"
  xdotool key alt+n
  sleep 0.3
  xdotool key alt+o
  sleep 0.5
  close_program
}

if part 1; then
  open_competition
  names Eva Fritz Gina
  # The kind combo: "Meisterschaft", the third.
  click "$CFG" 500 134
  xdotool key Down Down Return
  sleep 0.5
  # Three drivers make no groups of two: refused on the participants page, whose list is
  # there to complete.
  key_to "$CFG" alt+w
  Q=$(next_box) || fail "a \"Meisterschaft\" of three drivers on two lanes was not refused"
  sleep 0.5
  shot sidepaths-refused
  key_to "$Q" Return
  for _ in $(seq 100); do [ "$(boxes)" -eq 0 ] && break; sleep 0.1; done
  names Hans
  key_to "$CFG" alt+w
  sleep 1
  [ "$(boxes)" -eq 0 ] || fail "a question building the class"
  close_competition
fi

if part 6; then
  open_competition
  names Eva Fritz Gina Hans
  # The kind combo: "Meisterschaft", the third.
  click "$CFG" 500 134
  xdotool key Down Down Return
  sleep 0.5
  key_to "$CFG" alt+w
  sleep 1
  [ "$(boxes)" -eq 0 ] || fail "a question building the class"
  heat 1
  save
  click "$CFG" $LOAD
  Q=$(next_box) || fail "no question at \"laden\""
  key_to "$Q" alt+j
  sleep 1
  key_to "$CFG" alt+z
  Q=$(next_box) || fail "no question at \"zurück\""
  key_to "$Q" alt+j
  sleep 1
  shot sidepaths-adding
  names Ida Jan
  key_to "$CFG" alt+w
  sleep 1
  shot sidepaths-added
  [ "$(boxes)" -eq 0 ] || fail "a question adding two drivers"
  save
  KIND=$(sql "select iModus from Description where ID = 1")
  ADDED=$(sql "select iRace, Track_ID, DrvIndex from Race where ID = 1 and iRace > 4 order by iRace, Track_ID")
  echo "kind $KIND, added heats (heat:lane:driver) $ADDED"
  [ "$ADDED" = "5:1:5 5:2:6 6:1:6 6:2:5" ] || fail "the added drivers' heats are not the class's kind's: $ADDED"
  [ "$KIND" = "3" ] || fail "the class is stored with kind $KIND"
  close_competition
fi

if part 2; then
  heat_one_saved
  [ "$(sql "select sum(iRounds) from Race where ID = 1 and iRace = 1")" = "2" ] || fail "heat 1 not stored driven"
  # "Wiederholen" on heat 1, Return.
  click "$CFG" 30 53
  click "$CFG" 540 86
  Q=$(next_box) || fail "no question at \"Wiederholen\""
  sleep 0.3
  shot sidepaths-repeat
  key_to "$Q" Return
  sleep 1
  [ "$(boxes)" -eq 0 ] || fail "Return left the question open"
  # Saved as it stands (a reset heat is a change, which a save asks nothing about).
  save
  LAPS=$(sql "select sum(iRounds) from Race where ID = 1 and iRace = 1")
  [ "$LAPS" = "2" ] || fail "Return on \"Wiederholen\" reset the heat: $LAPS laps stored"
  # "löschen", Return.
  click "$CFG" $DELETE
  Q=$(next_box) || fail "no question at \"löschen\""
  sleep 0.3
  shot sidepaths-delete
  key_to "$Q" Return
  sleep 1
  [ -f "$DB" ] || fail "Return on \"löschen\" deleted the competition database"
  [ "$(boxes)" -eq 0 ] || fail "a notice after Return on \"löschen\""
  close_competition
fi

if part 3; then
  open_competition
  names Eva Fritz
  xdotool mousemove --window "$CFG" $WEITER click --repeat 2 --delay 80 1
  # What the second click would have opened ("Keine Renndaten vorhanden!" with no file yet)
  # comes at once: its events are queued behind the first click's.
  if Q=$(wait_window "^Talmeko$" 15); then
    shot sidepaths-doubleclick
    key_to "$Q" Return
    fail "the second click of a double click on \"weiter\" pressed the heat page's \"laden\""
  fi
  shot sidepaths-heatpage
  # The first click built the class.
  save
  [ "$(sql "select Name from Driver where ID = 1 order by DrvIndex")" = "Eva Fritz" ] ||
    fail "the double click did not build the class"
  close_competition
fi
if part 4; then
  heat_one_saved
  LAP=$(sql "select RTime from Rounds where Round = 1 and IDR = (select IDR from Race where ID = 1 and iRace = 1 and Track_ID = 1)")
  # The lap-time correction: Eva's total, her lap, 1e308 typed.
  click "$CFG" 540 211  # "&Übersicht"
  RES=$(wait_window "^Wettkampf Übersicht" 50) || fail "no results window"
  sleep 1
  xdotool mousemove --window "$RES" 357 107 click --repeat 2 --delay 80 1
  sleep 1
  xdotool mousemove --window "$RES" 507 116 click --repeat 2 --delay 80 1
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "1e308"
  xdotool key Return
  Q=$(wait_window "^Runden Änderung von Fahrer: Eva$" 50) || fail "1e308 was taken as a lap time"
  sleep 1
  shot sidepaths-lap-refused
  [ "$(count_windows '^Runden Änderung von Fahrer: Eva$')" -eq 1 ] || fail "more than one box for one typed lap"
  key_to "$Q" Return
  sleep 1.5
  [ "$(count_windows '^Runden Änderung von Fahrer: Eva$')" -eq 0 ] || fail "a second box for one typed lap"
  shot sidepaths-lap-back
  click "$RES" 177 570  # "OK"
  sleep 1
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  save
  [ "$(sql "select RTime from Rounds where Round = 1 and IDR = (select IDR from Race where ID = 1 and iRace = 1 and Track_ID = 1)")" = "$LAP" ] ||
    fail "the lap is stored as $(sql "select RTime, TTime from Rounds join Race using (IDR) where ID = 1")"
  close_competition
fi
if part 7; then
  heat_one_saved
  # The stored data deleted: the end asks to save the competition again, and "Ja" writes it.
  xdotool windowactivate --sync "$CFG" 2> /dev/null
  click "$CFG" $DELETE
  Q=$(next_box) || fail "no question at \"löschen\""
  answer_box "$Q" alt+j || fail "the question at \"löschen\" stayed"
  Q=$(next_box) || fail "no notice after \"löschen\""
  answer_box "$Q" Return || fail "the notice after \"löschen\" stayed"
  [ -f "$DB" ] && fail "the database was not deleted"
  key_to "$CFG" alt+e
  Q=$(next_box) || fail "no question at \"ENDE\""
  answer_box "$Q" alt+j || fail "the question at \"ENDE\" stayed"
  Q=$(next_box) || fail "the end asked nothing about the competition the delete took from the file"
  sleep 0.5
  shot sidepaths-save-after-delete
  key_to "$Q" alt+j
  wait_window "^Modus$" 50 > /dev/null || fail "no mode window after the competition"
  [ "$(sql "select Name from Driver where ID = 1 order by DrvIndex")" = "Eva Fritz" ] ||
    fail "the competition was not saved at its end"
  [ "$(sql "select count(*) from Rounds")" = "$(sql "select sum(iRounds) from Race")" ] ||
    fail "the laps were not saved at the end"
  xdotool key alt+n
  sleep 0.3
  xdotool key alt+o
  sleep 0.5
  close_program
fi
if part 5; then
  # Three laps a heat, so that a lap that cannot be read leaves laps beside it.
  sed -i 's/^RundenAnzahl=.*/RundenAnzahl=3\r/' "$DATA/talmeko.ini"
  # This program's database after heat 1 (Eva, Fritz) driven and saved.
  python3 - "$DB" "$HERE/sidepaths_heat.sql" << 'EOF2'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.executescript(open(sys.argv[2], encoding="utf-8").read())
con.close()
EOF2
  # What an earlier program left in the file: Eva's total Inf, her first lap 1e308.
  EVA="(select IDR from Race where ID = 1 and iRace = 1 and Track_ID = 1)"
  python3 - "$DB" << 'EOF2'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.execute("update Race set TTime = 9e999 where ID = 1 and iRace = 1 and Track_ID = 1")
con.execute("update Rounds set RTime = 1e308 where Round = 1 and IDR = (select IDR from Race where ID = 1 and iRace = 1 and Track_ID = 1)")
con.commit()
EOF2
  [ "$(sql "select TTime from Race where IDR = $EVA")" = "inf" ] || fail "the file was not made as an earlier program left it"
  EVA_LAPS=$(sql "select iRounds, iPosition from Race where IDR = $EVA")
  KEEP_DB=1 open_competition
  # "&weiter" without names: the heat page, where "laden" is.
  click "$CFG" $WEITER
  sleep 1
  if Q=$(wait_window "^Talmeko$" 5); then key_to "$Q" alt+j; sleep 0.5; fi
  click "$CFG" $LOAD
  Q=$(next_box) || fail "no question at \"laden\""
  answer_box "$Q" alt+j || fail "the question at \"laden\" stayed"
  Q=$(next_box) || fail "the load said nothing of the values it could not take"
  sleep 0.5
  shot sidepaths-load-notice
  answer_box "$Q" Return || fail "the load's notice stayed"
  sleep 0.5
  click "$CFG" 540 211  # "&Übersicht"
  RES=$(wait_window "^Wettkampf Übersicht" 50) || fail "no results window"
  sleep 0.5
  click "$RES" 35 22  # "Rang"
  sleep 0.5
  shot sidepaths-loaded-ranking
  click "$RES" 219 22  # "Rennzeiten"
  sleep 0.5
  shot sidepaths-loaded-times
  # The end asks to save the class as loaded; "Ja" writes its total from its laps.
  key_to "$CFG" alt+e
  Q=$(next_box) || fail "no question at \"ENDE\""
  answer_box "$Q" alt+j || fail "the question at \"ENDE\" stayed"
  Q=$(next_box) || fail "the end asked nothing about the class the load made up values for"
  answer_box "$Q" alt+j || fail "the question to save stayed"
  wait_window "^Modus$" 50 > /dev/null || fail "no mode window after the competition"
  echo "Eva's heat as stored (laps, place, total): $(sql "select iRounds, iPosition, TTime from Race where IDR = $EVA")"
  [ "$(sql "select iRounds, iPosition from Race where IDR = $EVA")" = "$EVA_LAPS" ] ||
    fail "Eva's heat lost its laps or place: $(sql "select * from Race where IDR = $EVA")"
  [ "$(sql "select TTime < 1000 from Race where IDR = $EVA")" = "1" ] ||
    fail "Eva's total is stored as $(sql "select TTime from Race where IDR = $EVA")"
  xdotool key alt+n
  sleep 0.3
  xdotool key alt+o
  sleep 0.5
  close_program
fi
echo PASS
