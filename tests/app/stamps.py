"""Times the whole-program scripts check, from the stamps of the processes that acted (see
tests/app/program.sh), for their checks in Python:

    sys.path.insert(0, <tests/app>); from stamps import Sends

Sends(<sends log>..., stamps=<the program's stamps>): the crossings the lap sender sent and when,
the release they counted from, and how much later the program stamped each one's arrival.
A lap the program stored between two crossings can differ from the gap between their sends
only by the difference of their two lateness values; a first lap from the release only by the
second crossing's lateness. margin() gives that, plus what the stored figure's rounding adds.
"""

ROUNDING = 0.0011  # a lap shown with 3 decimals, made of two stamps of 0.1 ms


def _rows(path):
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts:
                yield parts


class Sends:
    def __init__(self, *logs, stamps):
        self.release = None
        self.times = {}  # lane -> send times, in order
        for log in logs:
            for lane, at in _rows(log):
                if lane == "0":
                    self.release = self.release if self.release is not None else float(at)
                else:
                    self.times.setdefault(int(lane), []).append(float(at))
        arrived = {}
        for row in _rows(stamps):
            if row[0] == "tcp" and len(row) == 3 and row[1].isdigit():
                arrived.setdefault(int(row[1]), []).append(float(row[2]))
        # Each send's arrival: the first on its lane not before it (stamps round to 0.1 ms).
        self.late = {}
        for lane, sent in self.times.items():
            for at in sent:
                later = [a for a in arrived.get(lane, []) if a >= at - 0.0001]
                self.late[(lane, at)] = max(0.0, min(later) - at) if later else None

    def lateness(self, lane, at):
        late = self.late.get((lane, at))
        if late is None:
            raise ValueError(f"the program stamped no arrival of lane {lane}'s crossing at {at}")
        return late

    def laps(self, lane):
        """The gaps between the lane's crossings, from its first to its second on."""
        t = self.times.get(lane, [])
        return [b - a for a, b in zip(t, t[1:])]

    def margin(self, lane, i, j):
        """How far a stored lap from crossing i to crossing j (indexes into the lane's sends;
        i None: from the release) may lie from what was sent."""
        t = self.times[lane]
        start = 0.0 if i is None else self.lateness(lane, t[i])
        return abs(self.lateness(lane, t[j]) - start) + ROUNDING

    def worst(self):
        """The largest lateness of any crossing (for the report)."""
        known = [v for v in self.late.values() if v is not None]
        return max(known) if known else 0.0


class BoxSends:
    """The crossings usbpeer sent (its log, on its own clock from its "clock" line), the
    program's release (its first release stamp not before the box's start), and how much later
    the program stamped each crossing's arrival ("usb" stamps)."""

    def __init__(self, peer_log, stamps):
        origin = None
        self.times = {}
        for row in _rows(peer_log):
            if row[1] == "clock":
                origin = float(row[2])
            elif row[1] == "sent":
                self.times.setdefault(int(row[2]), []).append(origin + int(row[4]) / 1000)
        releases, arrived = [], {}
        # A frame may come in two reads (a busy machine's kernel hands a backlog on in pieces
        # that need not end on a frame's end): the digits that end one piece and the "A" that
        # starts the next are one frame, which arrived with the second piece.
        tail = ""
        for row in _rows(stamps):
            if row[0] == "release":
                releases.append(float(row[1]))
            elif row[0] == "usb":
                tokens = row[1:-1]
                if tail and tokens and tokens[0].startswith("A"):
                    tokens = [tail + tokens[0]] + tokens[1:]
                tail = tokens[-1] if tokens and tokens[-1].isdigit() else ""
                for token in tokens:
                    if token[:-1].isdigit() and token.endswith("A"):
                        arrived.setdefault(int(token[:-1]), []).append(float(row[-1]))
        self.release = releases[-1] if releases else None
        self.late = {}
        for lane, sent in self.times.items():
            for at in sent:
                later = [a for a in arrived.get(lane, []) if a >= at - 0.002]
                self.late[(lane, at)] = max(0.0, min(later) - at) if later else None

    lateness = Sends.lateness
    laps = Sends.laps
    margin = Sends.margin
    worst = Sends.worst
