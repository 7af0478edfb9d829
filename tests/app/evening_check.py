#!/usr/bin/env python3
"""Compares what the program stored with the laps the evening script sent.

  evening_check.py lst <what> <records file> <first line> <sends> [<first line of the run before>]
      The records file's lines from <first line> on (1-based), one per lane: 3 laps, the lane's
      total and best lap as sent. With the run before, a driver's total and laps add that run's,
      and the best lap is the best of both.
  evening_check.py db <what> <database> <sends of heat 1> [<sends of heat 2>] [edited]
      The competition's stored heats: per heat and lane slot 3 laps, each lap as sent, the total
      their sum, the best their least. Edited: heat 2, lane 1's third lap was stored a second
      longer than sent. "-" for a heat's sends: a heat not driven here (checked by "kept").
  evening_check.py kept <what> <database> <reference database> <heat>... [edited]
      The listed heats as the reference holds them: per lane slot its driver, laps, place, total,
      best and each lap. Edited: heat 2, lane 1's third lap and total a second longer.

Every time comes from a stamp (tests/app/stamps.py): the sends from the lap sender's, the
release and each crossing's arrival from the program's own ($WORK/stamps beside the sends). A
first lap runs from the release to the second crossing; a stored lap may lie from the one sent
only by the lateness measured between the two stamps.
"""
import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stamps import Sends  # noqa: E402

LAPS = 3

failures = []


def fail(text):
    failures.append(text)


def sent_laps(path):
    """Lane -> (its first lap from the release, its laps 2 and on, their margins), and the sends.
    The first crossing counts no lap; the first lap runs from the program's release to the
    second crossing."""
    s = Sends(path, stamps=os.path.join(os.path.dirname(path), "stamps"))
    if s.release is None:
        fail(f"{path}: no release stamped before the sends")
    out = {}
    for lane, ts in s.times.items():
        first = (ts[1] - s.release, s.margin(lane, None, 1)) if s.release and len(ts) > 1 else None
        known = s.laps(lane)[1:]
        margins = [s.margin(lane, i, i + 1) for i in range(1, len(ts) - 1)]
        out[lane] = (first, known, margins)
    return out, s


def number(text):
    return float(text.replace(",", "."))


def check_run_total(where, total, first, known, margin):
    """The run's total: from the release to the lane's last crossing."""
    want = first[0] + sum(known) if first else None
    if want is None or abs(total - want) > margin:
        fail(f"{where}: not the time from the release to the last crossing "
             f"({want if want is None else round(want, 4)}, within {margin:.4f} measured)")


def lst(what, path, first_line, sends, before_line=None):
    with open(path, encoding="cp1252") as f:
        lines = [l.rstrip("\r\n").split("\t") for l in f if l.strip()]
    laps, sent = sent_laps(sends)
    run = lines[first_line - 1:first_line - 1 + len(laps)]
    before = {}
    if before_line:
        for fields in lines[before_line - 1:before_line - 1 + len(laps)]:
            before[fields[1]] = fields
    if len(run) != len(laps):
        fail(f"{what}: {len(run)} lines for {len(laps)} lanes")
    for fields in run:
        name, total, n, best, lane = fields[1], number(fields[2]), int(fields[3]), number(fields[4]), int(fields[6])
        where = f"{what}, {name} on lane {lane}"
        first, known, margins = laps.get(lane, (None, [], []))
        prev_total = 0.0
        prev_laps = 0
        if before_line:
            if name not in before:
                fail(f"{where}: no line of the run before")
                continue
            prev_total = number(before[name][2])
            prev_laps = int(before[name][3])
        # A group race's line holds the laps of the time it holds: those of the runs before too.
        if n != prev_laps + LAPS:
            fail(f"{where}: {n} laps stored, {prev_laps + LAPS} driven")
        ts = sent.times.get(lane, [])
        margin = sent.margin(lane, None, len(ts) - 1) if len(ts) > 1 else 0
        # The stored total is its laps as shown (each rounded to the millisecond) added up.
        margin += 0.0005 * n
        check_run_total(where + f": stored total {total:.4f}, the run before {prev_total:.4f},",
                        total - prev_total, first, known, margin)
        # A group race's line holds the best lap of all its runs, as it holds their laps.
        expected_best = min(known)
        if before_line and before[name][4]:
            expected_best = min(expected_best, number(before[name][4]))
        if abs(best - expected_best) > max(margins):
            fail(f"{where}: best lap {best:.4f}, sent {expected_best:.4f}")


def db(what, path, *heat_sends):
    edited = heat_sends[-1] == "edited"
    if edited:
        heat_sends = heat_sends[:-1]
    con = sqlite3.connect(path)
    rows = con.execute("SELECT IDR, iRace, Track_ID, iRounds, TTime, BTime FROM Race "
                       "ORDER BY iRace, Track_ID").fetchall()
    heats = {}
    for idr, heat, slot, rounds, ttime, btime in rows:
        laps = [r for (r,) in con.execute("SELECT RTime FROM Rounds WHERE IDR = ? ORDER BY Round",
                                          (idr,))]
        heats.setdefault(heat, {})[slot] = (rounds, ttime, btime, laps)
    for h, heat_file in enumerate(heat_sends, start=1):
        if heat_file == "-":
            continue
        sent, _ = sent_laps(heat_file)
        stored = heats.get(h, {})
        for lane, (first, known, margins) in sorted(sent.items()):
            where = f"{what}, heat {h}, lane {lane}"
            if edited and (h, lane) == (2, 1):
                known = known[:-1] + [known[-1] + 1.0]
            if lane not in stored:
                fail(f"{where}: not stored")
                continue
            rounds, ttime, btime, laps = stored[lane]
            if rounds != LAPS or len(laps) < LAPS:
                fail(f"{where}: {rounds} laps and {len(laps)} lap rows stored, {LAPS} driven")
                continue
            laps = laps[-LAPS:]
            if first is None or abs(laps[0] - first[0]) > first[1]:
                fail(f"{where}: first lap {laps[0]:.4f}, from the release {first}")
            for i, (got, want, margin) in enumerate(zip(laps[1:], known, margins), start=2):
                if abs(got - want) > margin:
                    fail(f"{where}: lap {i} stored {got:.4f}, sent {want:.4f} "
                         f"(within {margin:.4f} measured)")
            if abs(ttime - sum(laps)) > 0.002:
                fail(f"{where}: total {ttime:.4f}, its laps add up to {sum(laps):.4f}")
            if abs(btime - min(laps)) > 0.002:
                fail(f"{where}: best {btime:.4f}, its least lap {min(laps):.4f}")
    # A heat not driven yet may have its lines with no laps.
    driven = [h for h, lanes in heats.items() if any(v[0] for v in lanes.values())]
    if len(driven) != len(heat_sends):
        fail(f"{what}: {len(driven)} heats stored with laps, {len(heat_sends)} driven")


def stored(path):
    """(heat, lane slot) -> driver, laps, place, total, best and the lap times."""
    con = sqlite3.connect(path)
    out = {}
    for idr, heat, slot, drv, rounds, pos, ttime, btime in con.execute(
            "SELECT IDR, iRace, Track_ID, DrvIndex, iRounds, iPosition, TTime, BTime FROM Race"):
        laps = [r for (r,) in con.execute("SELECT RTime FROM Rounds WHERE IDR = ? ORDER BY Round",
                                          (idr,))]
        out[(heat, slot)] = ((drv, rounds, pos), [ttime, btime] + laps)
    return out


def kept(what, path, reference, *heats):
    edited = heats[-1] == "edited"
    if edited:
        heats = heats[:-1]
    got, want = stored(path), stored(reference)
    for key in sorted(k for k in want if str(k[0]) in heats):
        where = f"{what}, heat {key[0]}, lane {key[1]}"
        whole, times = want[key]
        if edited and key == (2, 1):
            times = [times[0] + 1.0, times[1]] + times[2:-1] + [times[-1] + 1.0]
        if key not in got:
            fail(f"{where}: not stored")
            continue
        if got[key][0] != whole:
            fail(f"{where}: driver, laps and place {got[key][0]}, loaded {whole}")
        if len(got[key][1]) != len(times) or any(abs(a - b) > 1e-6
                                                 for a, b in zip(got[key][1], times)):
            fail(f"{where}: total, best and laps {got[key][1]}, loaded {times}")


def main():
    kind, what = sys.argv[1], sys.argv[2]
    if kind == "kept":
        kept(what, sys.argv[3], sys.argv[4], *sys.argv[5:])
    elif kind == "lst":
        args = sys.argv[3:]
        lst(what, args[0], int(args[1]), args[2], int(args[3]) if len(args) > 3 else None)
    else:
        db(what, sys.argv[3], *sys.argv[4:])
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
