#!/usr/bin/env bash
# A lane change in a pause, a time race's end and penalty laps, each a short run on a virtual X
# display with a window manager, laps sent over the TCP lap input (the grid races 8 lanes with
# it), keys pressed as a user does.
# Part 1: a race of 4 laps; after 2 laps Space, F4 (each driver one lane on), Space; the race
# driven to its end. The records file, the lap-time window's copy and the printout must give
# each driver his own laps: 4 laps, the laps sent on his lane before and after the change,
# adding up to his total, and the best lap he drove (each driver's fastest lap is his own,
# driven before the change).
# Part 2: two time races of 4 s that wait for every lane, each lane crossing 0.05 s after the
# one before: each lane finishes at its first crossing after the end, none a lap later.
# Part 3: 2 laps, Space, 4 penalty laps for the first driver on the pause panel, Space, a lap
# more (the count still below 0): the program logs no error.
# Part 4: a group race; under "Bitte, Spuren wechseln!" lane 1's name cell in the grid is
# clicked (and, were the driver register to open, another driver double-clicked): run 2 has the
# same drivers, each one lane on, each total adding his run 1.
# Usage: pauselanes.sh <talmeko executable> <clipread executable>; TALMEKO_SHOTS=<folder> keeps
# the screenshots.
set -uo pipefail
PROGRAM=$1
CLIPREAD=$2
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3

PORT=$(free_port)
# settings <data folder> <race keys>: 8 drivers on the TCP lap input, the given race.
settings() {
  mkdir -p "$1"
  printf '[SET]\r\nSpurAnzahl=8\r\nAnzeigeTyp=1\r\nSpieler1=Anna\r\nSpieler2=Bert\r\nSpieler3=Carl\r\nSpieler4=Dora\r\nSpieler5=Emil\r\nSpieler6=Fritz\r\nSpieler7=Gerd\r\nSpieler8=Hans\r\nCOMPORT=-%s\r\nSimulation=0\r\n'"$2"'Ampelzufallzeit=0\r\nTimerProgStart=300\r\nChart=True\r\nPauseOptWindows=True\r\nPauseTrafficlights=False\r\nHTMLDruckAktiv='"${PRINTOUT_ON:-True}"'\r\n[AGENT]\r\nAN=False\r\n' \
    "$PORT" > "$1/talmeko.ini"
}
DATA="$WORK/talmeko"
LST="$DATA/8_talmeko.lst"
# A per-user store of its own: the main window where a new user finds it (the pause panel is
# clicked at its place).
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM

# start_race <tag> <plan>: F1, and the plan's crossings from the program's release on.
start_race() {
  key_to "$MAIN" F1
  send_race "$@"
}
lines() { [ -f "$LST" ] && grep -c . "$LST" || echo 0; }
wait_lines() {
  for _ in $(seq 100); do
    [ "$(lines)" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# plan <first lap> <last lap> [first]: the crossings of laps first..last of all 8 lanes as
# "<lane>@<seconds after the send before>", lane k 0.2 s after lane k - 1, a lap 1.6 s; with
# "first", the first crossings before them. Driver k's lap 2 is 0.065 k s short, the lap after
# it as much longer: his fastest lap, and no one else's, told apart from the others' by more
# than a busy machine's lateness in sending.
plan() {
  python3 - "$@" << 'EOF'
import sys
first, last = int(sys.argv[1]), int(sys.argv[2])
t = {}
for k in range(1, 9):
    if len(sys.argv) > 3:
        t[(k, 0)] = 0.2 + 0.05 * k
    for lap in range(first, last + 1):
        t[(k, lap)] = 0.2 * k + 1.6 * (lap - first + 1) - (0.065 * k if lap == 2 else 0)
order = sorted(t.items(), key=lambda kv: kv[1])
out, before = [], 0.0
for (k, _), at in order:
    out.append(f"{k}@{at - before:.3f}")
    before = at
print(" ".join(out))
EOF
}
# run_program <folder>: the program with its data folder in <folder>, its main window MAIN.
run_program() {
  start_program "$1"
  MAIN=$(wait_window "^Talmeko   Version" 100) || fail "no main window"
  sleep 2
}
pause_key() {
  key_to "$MAIN" space
  sleep 1
}

if part 1; then
# The race's printout filled into a template of the data folder: the program writes it there.
mkdir -p "$DATA/urkunden"
cp "$HERE/../../resources/files/urkunden/ausdruck_einzeln.htm" "$DATA/urkunden/"
PRINTOUT="$DATA/urkunden/@Print_TK.htm"
settings "$DATA" "RennModus=0\\r\\nRundenAnzahl=4\\r\\nRundenErster=0\\r\\nHTMLDruckVorlage=$DATA/urkunden/ausdruck_einzeln.htm\\r\\n"
run_program "$WORK"

# ---- 1. The lane change in a pause ----
start_race change $(plan 1 2 first)
sleep 0.5
pause_key
key_to "$MAIN" F4
sleep 1
shot pauselanes-changed
pause_key
send change2 $(plan 3 4)
wait_lines 8 || fail "the race wrote no records"
sleep 1
shot pauselanes-end
copy_laptimes pauselanes-laptimes "$CLIPREAD" "$WORK/laptimes.txt"
key_to "$T" F10
sleep 0.5
if P=$(wait_window "^Drucken auf den Standarddrucker$" 10); then
  xdotool windowactivate --sync "$P" 2> /dev/null
  sleep 1
  shot pauselanes-printout
  wmctrl -i -c "$P" 2> /dev/null
fi
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$LST" "$WORK/laptimes.txt" "$PRINTOUT" "$TALMEKO_SHOTS/"
# Each driver: 4 laps on the lane before his (the first's on the last), his fast lap his best.
# The lap-time window's copy and the printout list each driver's own 4 laps under his name:
# lap 2 (his fast one, before the change) and lap 4 (after it) are the laps sent on his lane
# then, and they add up to his total in the records file.
python3 - "$HERE" "$LST" "$WORK/laptimes.txt" "$PRINTOUT" "$WORK/sends-change" "$WORK/sends-change2" "$WORK/stamps" << 'EOF' || FAULTS=1
import re, sys
sys.path.insert(0, sys.argv[1])
from stamps import Sends
lst, copy, printout, before, after, stamps = sys.argv[2:8]
num = lambda t: float(t.strip().replace(",", "."))
names = ["Anna", "Bert", "Carl", "Dora", "Emil", "Fritz", "Gerd", "Hans"]
s1, s2 = Sends(before, stamps=stamps), Sends(after, stamps=stamps)
records = {}
for f in (l.rstrip("\r\n").split("\t") for l in open(lst, encoding="cp1252") if l.strip()):
    records[f[1]] = (num(f[2]), int(f[3]), num(f[4]), int(f[6]))
# The copy: a best row, the names, then one row per lap (the newest first).
rows = [r.split("\t") for r in open(copy, encoding="utf-8").read().splitlines() if r.strip()]
head = next(r for r in rows if r[0] == "Runde")
copied = {n: {} for n in head[1:]}
for r in rows[rows.index(head) + 1:]:
    for n, cell in zip(head[1:], r[1:]):
        if cell.strip():
            copied[n][int(r[0])] = cell
# The printout: one page per driver with his lap table.
printed = {}
for page in open(printout, encoding="utf-8", errors="replace").read().split("<h6></h6>"):
    m = re.search(r"<td>Fahrer</td><td><b>([^<]*)</b>", page)
    if m:
        laps = re.findall(r"<TR><TD>(\d+)</TD><TD>\s*(?:<span[^>]*>)?([\d,]+)", page)
        printed[m.group(1)] = {int(n): t for n, t in laps}
ok = len(records) == 8
print(f"the program stamped crossings up to {max(s1.worst(), s2.worst()) * 1000:.1f} ms after their sends")
for k, name in enumerate(names, 1):
    total, laps, best, lane = records.get(name, (0, 0, 0, 0))
    want_lane = (k - 2) % 8 + 1
    # Lap 2 (his fast one, before the change) and lap 4 (after it), as sent, each with the
    # margin measured for its two crossings; lap 1 from the program's release.
    sent = {1: (s1.times[k][1] - s1.release, s1.margin(k, None, 1)),
            2: (s1.laps(k)[1], s1.margin(k, 1, 2)),
            4: (s2.laps(want_lane)[0], s2.margin(want_lane, 0, 1))}
    print(f"{name}: lane {lane}, {laps} laps, total {total:.4f}, best {best:.4f}; "
          f"copy {copied.get(name)}; printout {printed.get(name)}")
    if laps != 4 or lane != want_lane:
        print(f"  FAULT: {name} should end on lane {want_lane} with 4 laps"); ok = False
    want_best, margin = min(sent.values())
    if abs(best - want_best) > margin:
        print(f"  FAULT: {name}'s best {best} is not the fastest lap he drove, {want_best:.4f}"); ok = False
    for what, listed in (("copy", copied.get(name, {})), ("printout", printed.get(name, {}))):
        if sorted(listed) != [1, 2, 3, 4]:
            print(f"  FAULT: the {what} lists laps {sorted(listed)} for {name}"); ok = False
            continue
        if abs(sum(num(t) for t in listed.values()) - total) > 0.0025:
            print(f"  FAULT: {name}'s laps in the {what} do not add up to {total}"); ok = False
        for n, (t, margin) in sent.items():
            if abs(num(listed[n]) - t) > margin:
                print(f"  FAULT: lap {n} in the {what} is {listed[n]}, {name} drove {t:.4f} "
                      f"(within {margin:.4f})"); ok = False
    if copied.get(name) != printed.get(name):
        print(f"  FAULT: the copy and the printout differ for {name}"); ok = False
sys.exit(0 if ok else 1)
EOF

close_program
[ -z "${FAULTS:-}" ] || fail "a list gives a driver laps he did not drive"
fi

# ---- 2. A time race that waits for every lane, its end between two crossings ----
if part 2; then
DATA="$WORK/timerace/talmeko"
LST="$DATA/8_talmeko.lst"
settings "$DATA" 'RennModus=1\r\nRennZeit=4\r\nZeitRennenEnde=True\r\nEndPrellZeit=0,1\r\n'
run_program "$WORK/timerace"
# Lane k crosses 0.05 k s after every 0.4 s from the release: every lane crosses between 0.05 s
# and 0.4 s after the end, where a lap judged by a clock refreshed every 150 ms still counted.
# The crossings go on for 1,6 s past the end (each lane crosses within 0,4 s of it).
timeplan() {
  python3 -c '
t = sorted((0.05 * k + 0.4 * j, k) for k in range(1, 9) for j in range(14))
print(" ".join(f"{k}@{at - (t[i - 1][0] if i else 0):.3f}" for i, (at, k) in enumerate(t)))'
}
for race in 1 2; do
  start_race "time$race" $(timeplan)
  wait_lines $((8 * race)) || fail "time race $race wrote no records"
  [ "$race" = 1 ] && shot timerace-end
done
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$LST" "$TALMEKO_SHOTS/timerace.lst"
# Each lane finishes at its first crossing after the 4 s: its lap before that one ended
# before them. The end is the program's release stamp and 4 s; each crossing's time is the
# program's own stamp of its arrival, which the program judges by.
python3 - "$HERE" "$LST" "$WORK/sends-time1" "$WORK/sends-time2" "$WORK/stamps" << 'EOF' || FAULTS=1
import sys
sys.path.insert(0, sys.argv[1])
from stamps import Sends, ROUNDING
lines = [l.rstrip("\r\n").split("\t") for l in open(sys.argv[2], encoding="cp1252") if l.strip()]
names = ["Anna", "Bert", "Carl", "Dora", "Emil", "Fritz", "Gerd", "Hans"]
ok = len(lines) == 16
for race, log in enumerate(sys.argv[3:5]):
    s = Sends(log, stamps=sys.argv[5])
    rows = {names.index(f[1]) + 1: (float(f[2].replace(",", ".")), int(f[3]))
            for f in lines[8 * race:8 * race + 8]}
    end = s.release + 4
    print(f"time race {race + 1}: crossings stamped up to {s.worst() * 1000:.1f} ms after their sends")
    for k, (total, laps) in sorted(rows.items()):
        arrived = [at + s.lateness(k, at) for at in s.times[k]]
        if arrived[0] >= end or arrived[-1] < end:
            print(f"  FAULT: lane {k}'s crossings did not span the end "
                  f"({arrived[0] - end:+.3f} s to {arrived[-1] - end:+.3f} s)"); ok = False
            continue
        before, finish = arrived[laps - 1] - end, arrived[laps] - end
        print(f"  lane {k}: {laps} laps, {total:.4f} s; last crossings {before:+.4f} s and {finish:+.4f} s from the end")
        # The stored total is its laps as shown (each rounded to the millisecond) added up.
        if before >= 0 or finish < 0 or abs(total - (arrived[laps] - s.release)) > ROUNDING + 0.0005 * laps:
            print(f"  FAULT: lane {k} did not finish at its first crossing after the end"); ok = False
sys.exit(0 if ok else 1)
EOF
close_program
[ -z "${FAULTS:-}" ] || fail "a time race counted a lap after its end"
fi

# ---- 3. Penalty laps beyond the laps driven ----
if part 3; then
DATA="$WORK/penalty/talmeko"
settings "$DATA" 'RennModus=0\r\nRundenAnzahl=4\r\nRundenErster=0\r\n'
run_program "$WORK/penalty"
# Anna (lane 1, first in the pause panel's list) drives 2 laps and gets 4 penalty laps.
start_race penalty $(plan 1 2 first)
sleep 0.5
pause_key
xdotool mousemove 369 517 click 1  # Anna's tick
sleep 0.3
xdotool mousemove 673 535 click 1 key ctrl+a type 4
sleep 0.3
xdotool mousemove 751 535 click 1  # "&setzen"
sleep 0.5
shot pauselanes-penalty
pause_key
send penalty2 $(plan 3 3)
sleep 1
shot pauselanes-penalty-after
key_to "$MAIN" F9
T=$(wait_window "^Rundenzeit Darstellung$" 50) || fail "no lap-time window"
sleep 1
shot pauselanes-penalty-laptimes
key_to "$T" F10
grep -q "Fehlernummer" "$DATA/talmeko-error.txt" 2> /dev/null && fail "errors logged: $(cat "$DATA/talmeko-error.txt")"
# Stopped: the abort question answered with "Ja" (no lane finished: nothing to save).
key_to "$MAIN" F3
q=$(wait_window "^Talmeko$" 15) || fail "no abort question"
sleep 0.3
key_to "$q" alt+j
sleep 0.5

close_program
fi

# ---- 4. A group race: a name cell clicked under the run's message ----
if part 4; then
DATA="$WORK/group/talmeko"
LST="$DATA/8_talmeko.lst"
# No printout after each run: its window would stand over the grid.
PRINTOUT_ON=False settings "$DATA" 'RennModus=0\r\nRundenAnzahl=2\r\nRundenErster=0\r\n'
run_program "$WORK/group"
# The mode window: "einfaches Gruppenrennen", Ok, "Ja" to ending the normal race mode.
key_to "$MAIN" F8
m=$(wait_window "^Modus$" 50) || fail "no mode window"
sleep 0.5
key_to "$m" alt+g
sleep 0.3
key_to "$m" alt+o
q=$(wait_window "^Talmeko$" 20) || fail "no question about the mode"
sleep 0.3
key_to "$q" alt+j
sleep 1
start_race group1 $(plan 1 2 first)
msg=$(wait_window "^Talmeko$" 75) || fail "no \"Bitte, Spuren wechseln!\""
sleep 0.5
xdotool mousemove --window "$MAIN" 275 99 click 1  # lane 1's name cell
sleep 1
shot pauselanes-group-message
REG=$(xdotool search --onlyvisible --name '^Fahrer$' 2> /dev/null | tail -1)
if [ -n "$REG" ]; then
  shot pauselanes-group-register
  # What a director does next: a double-click on another driver.
  xdotool mousemove --window "$REG" 60 90 click --repeat 2 1
  sleep 0.5
  FAULTS=1
  echo "FAULT: the name cell opened the driver register under the run's message"
fi
xdotool windowactivate --sync "$msg" 2> /dev/null
xdotool key Return
sleep 1
# Run 2 of 8 is enough: each driver one lane on, his run 1 carried.
start_race group2 $(plan 1 2 first)
wait_lines 16 || fail "run 2 of the group race wrote no records"
sleep 0.5
shot pauselanes-group-run2
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$LST" "$TALMEKO_SHOTS/group.lst"
python3 - "$LST" << 'EOF' || FAULTS=1
import sys
rows = [l.rstrip("\r\n").split("\t") for l in open(sys.argv[1], encoding="cp1252") if l.strip()]
names = ["Anna", "Bert", "Carl", "Dora", "Emil", "Fritz", "Gerd", "Hans"]
run = lambda part: {f[1]: (float(f[2].replace(",", ".")), int(f[6])) for f in part}
run1, run2 = run(rows[:8]), run(rows[8:16])
ok = sorted(run1) == sorted(run2) == sorted(names)
for k, name in enumerate(names, 1):
    (t1, l1), (t2, l2) = run1.get(name, (0, 0)), run2.get(name, (0, 0))
    print(f"{name}: run 1 lane {l1} {t1:.3f} s, run 2 lane {l2} {t2:.3f} s")
    if l1 != k or l2 != (k - 2) % 8 + 1 or t2 < t1 + 3:
        print(f"  FAULT: {name} should drive run 2 on lane {(k - 2) % 8 + 1}, adding to his run 1")
        ok = False
sys.exit(0 if ok else 1)
EOF
close_program
[ -z "${FAULTS:-}" ] || fail "a driver was changed under the group race's message"
fi
echo "PASS"
