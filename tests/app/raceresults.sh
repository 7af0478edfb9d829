#!/usr/bin/env bash
# What a finished or aborted race leaves behind, on a virtual X display with a window manager,
# simulated races driven by keys as a user drives them. The verdicts come from the files the
# program writes and from what its windows copy, never from when a window shows.
# Part 1: a lap race aborted and kept ("Ja", "Ja"): each lane's records line holds the laps it
#   drove and the total its lap times add up to as the lap-time window lists them; the records
#   list (F3 of the results window) shows the same laps and total.
# Part 2: races saved with "nur Speichern" in the printout window, two of them in one minute:
#   each keeps its own printout file.
# Part 3: the results window: Return on "Löschen"/F8 and on F7's question destroys nothing;
#   F7's "Ja" resets the track record and closes the window.
# Usage: raceresults.sh <talmeko executable> <clipread executable>; TALMEKO_SHOTS=<folder>
# keeps the screenshots.
set -uo pipefail
PROGRAM=$1
CLIPREAD=$2
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import

# settings <folder> <lanes> <laps> [more lines]: a simulated lap race of Anna and Bernd; the
# lanes beyond theirs are switched off.
settings() {
  local i
  {
    printf '[SET]\r\nSpurAnzahl=%s\r\nAnzeigeTyp=1\r\nSimulation=1\r\nCOMPORT=3\r\n' "$2"
    printf 'RennModus=0\r\nRundenAnzahl=%s\r\nTimerProgStart=300\r\nAmpelzufallzeit=0\r\n' "$3"
    printf 'Spieler1=Anna\r\nSpieler2=Bernd\r\n%b' "${4:-}"
    for ((i = 3; i <= $2; i++)); do printf 'SpurAktiv%s=False\r\n' "$i"; done
    printf '[AGENT]\r\nAN=False\r\n'
  } > "$1/talmeko.ini"
}
# next_box <not this id>: a message box of the program other than the given one.
next_box() {
  local w
  for _ in $(seq "${2:-150}"); do
    for w in $(xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null); do
      [ "$w" != "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.2
  done
  return 1
}
box_gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Talmeko$' 2> /dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}
# open_results: F6 on the main window; R is the results window.
open_results() {
  key_to "$MAIN" F6
  R=$(wait_window "^Ergebnisse aus Datei" 50) || fail "no results window after F6"
  sleep 1
}

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM

if part 1; then
  DATA="$WORK/p1/talmeko"
  mkdir -p "$DATA"
  # Lanes 3 and 4, switched off, count as finished: the abort asks whether to keep the race.
  settings "$DATA" 4 50
  LST="$DATA/4_talmeko.lst"
  start_program "$WORK/p1"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 1
  key_to "$MAIN" F1
  wait_release "part 1" --light-gone
  # Lane 1 gets laps of its own on top of the simulation's.
  for _ in 1 2 3 4; do key_to "$MAIN" 1; sleep 1.2; done
  key_to "$MAIN" F3
  ABORT=$(next_box none) || fail "no question after F3"
  key_to "$ABORT" j
  SAVE=$(next_box "$ABORT") || fail "no save question after the abort"
  key_to "$SAVE" j
  for _ in $(seq 50); do grep -q Bernd "$LST" 2> /dev/null && break; sleep 0.2; done
  grep -q Bernd "$LST" 2> /dev/null || fail "the kept race has no records lines"
  sleep 1
  shot raceresults-aborted
  copy_laptimes raceresults-laptimes "$CLIPREAD" "$WORK/laptimes.txt"
  key_to "$T" F10
  sleep 0.5
  open_results
  shot raceresults-list
  key_to "$R" F9
  Q=$(next_box none 50) || fail "the list's copy said nothing"
  "$CLIPREAD" 5000 > "$WORK/list.txt" || fail "nothing on the clipboard after the list's copy"
  key_to "$Q" Return
  sleep 0.3
  key_to "$R" F10
  [ -n "${TALMEKO_SHOTS:-}" ] && cp "$LST" "$WORK/laptimes.txt" "$WORK/list.txt" "$TALMEKO_SHOTS/"
  python3 - "$LST" "$WORK/laptimes.txt" "$WORK/list.txt" << 'EOF' || FAULTS=1
import sys
lst, copy, listed = sys.argv[1:4]
ms = lambda t: round(float(t.strip().replace(",", ".")) * 1000)
records = {}
for f in (l.rstrip("\r\n").split("\t") for l in open(lst, encoding="cp1252") if l.strip()):
    records[f[1]] = (f[2], int(f[3]))
rows = [r.split("\t") for r in open(copy, encoding="utf-8").read().splitlines() if r.strip()]
head = next(r for r in rows if r[0] == "Runde")
laps = {n: [] for n in head[1:]}
for r in rows[rows.index(head) + 1:]:
    for n, cell in zip(head[1:], r[1:]):
        if cell.strip():
            laps[n].append(ms(cell))
rows = [r.split("\t") for r in open(listed, encoding="utf-8").read().splitlines() if r.strip()]
shown = {r[1].strip(): (r[2], r[3]) for r in rows if len(r) > 3 and r[1].strip() in records}
ok = len(records) == 2
for name, (total, n) in records.items():
    drove = laps.get(name, [])
    print(f"{name}: records line {n} laps, total {total}; lap-time window {len(drove)} laps "
          f"adding up to {sum(drove) / 1000:.3f}; records list {shown.get(name)}")
    if n != len(drove):
        print(f"  FAULT: the records line gives {name} {n} laps, {len(drove)} driven"); ok = False
    if ms(total) != sum(drove) or abs(float(total.replace(",", ".")) * 1000 - sum(drove)) > 1e-6:
        print(f"  FAULT: {name}'s total {total} is not what the laps listed add up to"); ok = False
    if name not in shown or int(shown[name][1]) != len(drove) or ms(shown[name][0]) != sum(drove):
        print(f"  FAULT: the records list shows {name} otherwise"); ok = False
sys.exit(0 if ok else 1)
EOF
  close_program
  [ -z "${FAULTS:-}" ] || fail "a records line or the records list holds what was not driven"
  echo "part 1: the records line and list hold the laps each lane drove and their total"
fi
if part 2; then
  DATA="$WORK/p2/talmeko"
  mkdir -p "$DATA"
  settings "$DATA" 2 1 'HTMLDruckAktiv=True\r\n'
  start_program "$WORK/p2"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 1
  # The saved printouts of the standard kind in the folder of the templates.
  saved() { ls "$DATA/urkunden" 2> /dev/null | grep -c '^2[0-9]*\(_[0-9]*\)\?\.htm$'; }
  # race <n>: a one-lap race the simulation drives to its end; its printout is then saved.
  race() {
    key_to "$MAIN" F1
    wait_release "race $1" --light-gone
    for _ in $(seq 150); do [ "$(saved)" -ge "$1" ] && break; sleep 0.2; done
  }
  key_to "$MAIN" F1
  wait_release "race 1" --light-gone
  P=$(wait_window "^Drucken auf den Standarddrucker$" 100) || fail "no printout window after race 1"
  sleep 1
  # "nur Speichern" ticked (a click on its box), then its "schließen" saves race 1's printout.
  xdotool mousemove --window "$P" 335 75 click 1
  sleep 0.5
  shot raceresults-printwindow
  key_to "$P" alt+s
  for _ in $(seq 50); do [ "$(saved)" -ge 1 ] && break; sleep 0.2; done
  [ "$(saved)" -eq 1 ] || fail "race 1's printout was not saved: $(ls "$DATA/urkunden")"
  # More races, each saved at its end, until two of them were saved in one minute: the
  # second race, or else the third.
  n=1
  same=""
  while [ "$n" -lt 3 ] && [ -z "$same" ]; do
    n=$((n + 1))
    race "$n"
    [ "$(saved)" -eq "$n" ] || break
    same=$(ls "$DATA/urkunden" | grep '^2.*\.htm$' | cut -c1-12 | sort | uniq -d)
  done
  ls "$DATA/urkunden"
  [ -n "${TALMEKO_SHOTS:-}" ] && cp "$DATA"/urkunden/2*.htm "$TALMEKO_SHOTS/"
  [ "$(saved)" -eq "$n" ] || fail "$n races saved, $(saved) printouts kept: one replaced another"
  close_program
  echo "part 2: each of $n races saved kept its own printout${same:+ (two in the minute $same)}"
fi

if part 3; then
  DATA="$WORK/p3/talmeko"
  mkdir -p "$DATA"
  settings "$DATA" 2 3 'StreckenRekord=7,5\r\nStreckenRekordName=Anna\r\n'
  LST="$DATA/talmeko.lst"
  printf '\tAnna\t37,621\t3\t12,346\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00\r\n' > "$LST"
  cp "$LST" "$WORK/before.lst"
  start_program "$WORK/p3"
  MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
  sleep 1
  open_results
  key_to "$R" F8
  Q=$(next_box none 50) || fail "no question after F8"
  shot raceresults-deleteall
  key_to "$Q" Return
  box_gone "$Q" || fail "Return left the delete question open"
  sleep 0.5
  cmp -s "$LST" "$WORK/before.lst" || fail "Return on \"Wirklich alle Daten löschen?\" deleted the records"
  [ "$(count_windows "^Ergebnisse aus Datei")" -eq 1 ] || fail "Nein closed the results window"
  key_to "$R" F7
  Q=$(next_box none 25) || fail "F7 deleted the track record without asking"
  shot raceresults-trackrecord
  key_to "$Q" Return
  box_gone "$Q" || fail "Return left the track record question open"
  sleep 0.5
  [ "$(count_windows "^Ergebnisse aus Datei")" -eq 1 ] || fail "Nein closed the results window"
  key_to "$R" F7
  Q=$(next_box none 50) || fail "no question at the second F7"
  key_to "$Q" j
  for _ in $(seq 50); do [ "$(count_windows "^Ergebnisse aus Datei")" -eq 0 ] && break; sleep 0.2; done
  [ "$(count_windows "^Ergebnisse aus Datei")" -eq 0 ] || fail "the results window stayed open after the track record's reset"
  close_program
  grep -q "StreckenRekordName=Anna" "$DATA/talmeko.ini" && fail "the track record was not reset"
  cmp -s "$LST" "$WORK/before.lst" || fail "the records file changed"
  echo "part 3: Return destroyed nothing; the track record's reset asked first and closed the window"
fi
echo PASS
