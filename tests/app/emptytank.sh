#!/usr/bin/env bash
# An empty tank on a race with pit hardware, as a user meets it on a virtual X display with a
# window manager: the USB timing box (played on a pseudo-terminal by usbpeer, contacts on every
# lane, no car ever in the pits) and a time race of 8 s whose tanks last 2.7 laps at the 1 s
# reference; the box's laps take 1.1 s (a dead time of 0.5 s). Each crossing charges the lap before it, and the lap
# that crossing ends is the one an empty tank takes: the tank runs dry in lap 5, which is taken,
# and so is every lap after it, the last one too; a lap driven with fuel is never taken.
# The records file, the lap-time window's copy and the printout must agree driver by driver
# with what the box sent: every lap listed once, in order, the taken ones marked "Tank leer"
# and never in place of a lap that counted; the counted ones are the records file's laps and
# the printout's; all of them add up to the total, in the lap-time window and in the printout,
# which lists the taken ones with their reason too.
# Anna's lap 5 is the race's fastest (her crossing comes 200 ms early), but it is driven dry and
# taken: the track record the program keeps is the fastest lap that counted.
# Usage: emptytank.sh <talmeko executable> <usbpeer executable> <clipread executable>;
# TALMEKO_SHOTS=<folder> keeps the screenshots.
set -uo pipefail
PROGRAM=$1
PEER=$2
CLIPREAD=$3
HERE="$(dirname "$0")"
. "$HERE/../xvfb.sh"
. "$HERE/program.sh"
script_frame Xvfb xdotool wmctrl openbox import python3
PPID_PEER=""
cleanup_more() { [ -n "$PPID_PEER" ] && kill "$PPID_PEER" 2> /dev/null; }
fail_more() { [ -f "$WORK/peer.log" ] && tail -8 "$WORK/peer.log"; }
alive() { kill -0 "$TPID" 2> /dev/null; }

DATA="$WORK/data/talmeko"
mkdir -p "$DATA/urkunden"
cp "$HERE/../../resources/files/urkunden/ausdruck_einzeln.htm" "$DATA/urkunden/"
PRINTOUT="$DATA/urkunden/@Print_TK.htm"
LST="$DATA/4_talmeko.lst"
# The settings as the user left them (written again before each run: a run keeps its track
# record in them).
write_settings() {
rm -f "$DATA"/*.lst "$PRINTOUT"
cat > "$DATA/talmeko.ini" << INI
[SET]
SpurAnzahl=4
AnzeigeTyp=1
Spieler1=Anna
Spieler2=Bernd
Spieler3=Clara
Spieler4=Dieter
Simulation=0
COMPORT=4
RennModus=1
RennZeit=8
EndPrellZeit=0,5
ZeitRennenEnde=False
Ampelzufallzeit=0
TimerProgStart=300
HTMLDruckAktiv=True
HTMLDruckVorlage=$DATA/urkunden/ausdruck_einzeln.htm
[AGENT]
AN=False
[TALMEKO-USB]
Connected=True
MODUS=4
TK_USB_HW=1
[BOXENSTOPP]
Tanken=True
Hardware=True
MAXAnzahl=3
Rundenzeitvorgabe=1
SensorPOS=True
INI
}
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"

xvfb_start 1280x1024 || exit $?
unset QT_QPA_PLATFORM
# A crossing the box's reader could not stamp within its bound (the machine held the reader up)
# counts untimed ("--"), and the tank's charge for it is not the box's lap: such a run tells
# nothing exact, and the race is driven again (at most three times).
for attempt in 1 2 3; do
write_settings
rm -f "$WORK/usb-tty"
# Each lane crosses every 1.1 s, 9 times (the race is over before the last), never pulled: the
# first round 0.5 s and a lap after the release, the lanes 125 ms apart.
USBPEER_LEAD_MS=500 USBPEER_LANE_GAP_MS=125 "$PEER" "$WORK/usb-tty" 4 9 1100 99 0 0 5 200 > "$WORK/peer.path" 2> "$WORK/peer.log" &
PPID_PEER=$!
for _ in $(seq 150); do [ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] && break; sleep 0.1; done
[ -n "$(head -1 "$WORK/peer.path" 2> /dev/null)" ] || fail "the peer gave no terminal"
export TALMEKO_PORTS="4=$WORK/usb-tty"

start_program "$WORK/data"
MAIN=$(wait_window "^Talmeko   Version" 150) || fail "no main window"
sleep 2
key_to "$MAIN" F1
for _ in $(seq 150); do grep -q release "$WORK/peer.log" && break; sleep 0.2; done
grep -q release "$WORK/peer.log" || fail "no release reached the box"
sleep 6
shot emptytank-running
for _ in $(seq 100); do
  [ -f "$LST" ] && [ "$(grep -c . "$LST")" -ge 4 ] && break
  alive || fail "the program ended"
  sleep 0.2
done
[ -f "$LST" ] || fail "the time race wrote no records"
sleep 1
shot emptytank-end
copy_laptimes emptytank-laptimes "$CLIPREAD" "$WORK/laptimes.txt"
awk -F'\t' '{ for (i = 2; i <= NF; i++) { c = $i; gsub(/[ \r]/, "", c); if (c == "--") u = 1 } }
  END { exit !u }' "$WORK/laptimes.txt" || break
[ "$attempt" -lt 3 ] || fail "a lap counted untimed in every run"
echo "run $attempt: a lap counted untimed (the box's reader was held up), the race again"
close_program
kill "$PPID_PEER" 2> /dev/null
wait "$PPID_PEER" 2> /dev/null
PPID_PEER=""
done
[ -n "${TALMEKO_SHOTS:-}" ] && cp "$LST" "$WORK/laptimes.txt" "$PRINTOUT" "$WORK/peer.log" "$WORK/stamps" "$TALMEKO_SHOTS/"
# The box's laps on its own clock, the first from the program's own release stamp; each listed
# lap within the lateness measured between the box's sends and the program's arrival stamps.
python3 - "$HERE" "$LST" "$WORK/laptimes.txt" "$PRINTOUT" "$WORK/peer.log" "$WORK/stamps" << 'EOF' || FAULTS=1
import re, sys
sys.path.insert(0, sys.argv[1])
from stamps import BoxSends
lst, copy, printout, peer, stamps = sys.argv[2:7]
num = lambda t: float(t.strip().replace(",", "."))
names = ["Anna", "Bernd", "Clara", "Dieter"]
box = BoxSends(peer, stamps)
records = {}
for f in (l.rstrip("\r\n").split("\t") for l in open(lst, encoding="cp1252") if l.strip()):
    records[f[1]] = (num(f[2]), int(f[3]))
# The copy: a best row, the names, then one row per lap (the newest first); a lap that did not
# count carries its reason in its cell.
text = open(copy, encoding="utf-8").read()
rows = [r.split("\t") for r in text.splitlines() if r.strip()]
head = next(r for r in rows if r[0] == "Runde")
listed = {n: [] for n in head[1:]}
for r in reversed(rows[rows.index(head) + 1:]):
    for n, cell in zip(head[1:], r[1:]):
        if cell.strip():
            listed[n].append(cell)
printed, printedAll, printedTotal = {}, {}, {}
for page in open(printout, encoding="utf-8", errors="replace").read().split("<h6></h6>"):
    m = re.search(r"<td>Fahrer</td><td><b>([^<]*)</b>", page)
    if m:
        printed[m.group(1)] = re.findall(r"<TR><TD>\d+</TD><TD>\s*(?:<span[^>]*>)?([\d,]+)", page)
        printedAll[m.group(1)] = re.findall(
            r"<TR><TD>([^<]+)</TD><TD>\s*(?:<span[^>]*>)?([\d,]+)", page)
        t = re.search(r"<td>Gesamtzeit</td><td>(\d+):([\d,]+)", page)
        printedTotal[m.group(1)] = int(t.group(1)) * 60 + num(t.group(2)) if t else None
ok = len(records) == 4
countedLaps = []
for lane, name in enumerate(names, 1):
    total, laps = records.get(name, (0, 0))
    cells = listed.get(name, [])
    times = [num(re.match(r"[\d,]+", c).group(0)) for c in cells]
    taken = [i + 1 for i, c in enumerate(cells) if "Tank leer" in c]
    counted = [c for c in cells if not re.search(r"[A-Za-z]", c)]
    c = box.times.get(lane, [])
    drove = [(c[1] - box.release, box.margin(lane, None, 1))] + \
        [(c[j] - c[j - 1], box.margin(lane, j - 1, j)) for j in range(2, len(c))]
    print(f"{name}: {laps} laps, total {total:.4f}; listed {cells}; printed {printed.get(name)}")
    # The charge at each crossing from lap 2 on: 100 / (8 laps / 3 stops) % of a tank at the
    # 1 s reference, more for a faster lap before it. The lap whose crossing empties the tank
    # is taken, and every lap after it.
    tank, dry = 100.0, len(cells) + 1
    for k in range(2, len(cells) + 1):
        tank -= 100 / (8 / 1 / 3) * 1 / times[k - 2]
        if tank <= 0:
            dry = k
            break
    if taken != list(range(dry, len(cells) + 1)) or dry != 5 or len(cells) < 6:
        print(f"  FAULT: laps {dry} to {len(cells)} of {name} should be taken: {taken}"); ok = False
    if len(counted) + len(taken) != len(cells):
        print(f"  FAULT: a lap of {name} is neither counted nor marked"); ok = False
    if len(counted) != laps:
        print(f"  FAULT: {len(counted)} laps count in the copy, {laps} in the records file"); ok = False
    if abs(sum(times) - total) > 0.004:
        print(f"  FAULT: the listed laps add up to {sum(times):.3f}, not to the total {total}"); ok = False
    # The 8 s race lists a lap for each crossing the program stamped before its end, the
    # first crossing aside; none after the end.
    before = [at for at in c if at + box.lateness(lane, at) < box.release + 8]
    if len(cells) != len(before) - 1:
        print(f"  FAULT: {len(cells)} laps listed, {len(before) - 1} crossed before the race's end "
              f"(crossings {[round(at - box.release, 3) for at in c]} s from the release)"); ok = False
    if any(abs(t - d) > m for t, (d, m) in zip(times, drove)):
        print(f"  FAULT: the listed laps are not the laps the box sent: {[(round(d, 4), round(m, 4)) for d, m in drove]}")
        ok = False
    if printed.get(name) != counted:
        print(f"  FAULT: the printout's laps are not the counted ones"); ok = False
    # Every lap driven is printed in order, a taken one under its reason, and they add up to
    # the printed total.
    rows = printedAll.get(name, [])
    if [r[1] for r in rows] != [re.match(r"[\d,]+", c).group(0) for c in cells]:
        print(f"  FAULT: the printout lists {rows}, the lap-time window {cells}"); ok = False
    if [i + 1 for i, r in enumerate(rows) if r[0] == "Tank leer"] != taken:
        print(f"  FAULT: the printout does not mark the taken laps: {rows}"); ok = False
    shown = round(sum(num(r[1]) for r in rows), 3)
    if printedTotal.get(name) is None or abs(shown - printedTotal[name]) > 0.0005:
        print(f"  FAULT: the printed laps add up to {shown}, the printout says {printedTotal.get(name)}")
        ok = False
    if lane == 1 and not (5 in taken and len(times) > 4 and times[4] < min(times[1:4]) - 0.1):
        print(f"  FAULT: Anna's lap 5 should be the fast one the tank took"); ok = False
    # Lap 1 runs from the release: no contender for a record.
    countedLaps += [(t, name) for i, (t, c) in enumerate(zip(times, cells))
                    if i > 0 and i + 1 not in taken]
if countedLaps:
    best = min(countedLaps)[0]
    holders = sorted({n for t, n in countedLaps if abs(t - best) < 0.0005})
    print(f"fastest counted lap: {best:.3f} by {holders}")
    open(peer + ".best", "w").write(f"{best:.3f}\t" + "\t".join(holders) + "\n")
sys.exit(0 if ok else 1)
EOF
close_program
# The track record the program kept on closing: the fastest lap that counted, not the fast lap
# the empty tank took.
python3 - "$DATA/talmeko.ini" "$WORK/peer.log.best" << 'EOF' || RECORD=1
import sys
ini = open(sys.argv[1], encoding="cp1252").read().splitlines()
get = lambda k: next((l.split("=", 1)[1] for l in ini if l.lower().startswith(k.lower() + "=")), None)
best, *holders = open(sys.argv[2]).read().strip().split("\t")
record, name = get("StreckenRekord"), get("StreckenRekordName")
print(f"settings file: record {record} by {name}; fastest counted lap {best} by {holders}")
ok = record is not None and abs(float(record.replace(",", ".")) - float(best)) < 0.0006
sys.exit(0 if ok and name in holders else 1)
EOF
[ -z "${FAULTS:-}" ] || fail "the lists disagree on the laps an empty tank took"
[ -z "${RECORD:-}" ] || fail "a lap taken away stands as the track record"
echo "PASS"
