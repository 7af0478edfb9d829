#!/usr/bin/env python3
"""Writes the reporter character into resources/files/reporter/.

"merlin.acs" names the resting picture and one picture per animation; every picture is
drawn here from simple shapes (a wizard with a microphone), so the program ships no outside
artwork. PNG, 120 x 120 pixels with transparency, drawn three times larger and scaled down.

    python3 resources/tools/make_reporter.py
"""
import math
import os
import struct
import zlib

SIZE = 120
SS = 3  # supersampling
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "files", "reporter")

SKIN = (246, 204, 170, 255)
ROBE = (86, 60, 160, 255)
ROBE_DARK = (62, 42, 122, 255)
HAT = (40, 70, 170, 255)
STAR = (250, 214, 60, 255)
BEARD = (236, 236, 240, 255)
INK = (40, 30, 40, 255)
MIC = (70, 70, 78, 255)
MIC_HEAD = (150, 150, 160, 255)
MOUTH = (150, 40, 50, 255)
PAPER = (250, 250, 244, 255)
CONFETTI = [(230, 60, 60, 255), (60, 170, 90, 255), (250, 190, 40, 255), (60, 120, 230, 255)]


class Canvas:
    def __init__(self):
        self.n = SIZE * SS
        self.px = [(0, 0, 0, 0)] * (self.n * self.n)

    def fill(self, inside, box, color):
        x0, y0, x1, y1 = (max(0, int(v * SS)) for v in box)
        x1 = min(self.n - 1, x1 + 1)
        y1 = min(self.n - 1, y1 + 1)
        for y in range(y0, y1 + 1):
            fy = (y + 0.5) / SS
            row = y * self.n
            for x in range(x0, x1 + 1):
                if inside((x + 0.5) / SS, fy):
                    self.px[row + x] = color

    def ellipse(self, cx, cy, rx, ry, color):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                  (cx - rx, cy - ry, cx + rx, cy + ry), color)

    def circle(self, cx, cy, r, color):
        self.ellipse(cx, cy, r, r, color)

    def polygon(self, pts, color):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def line(self, x0, y0, x1, y1, w, color):
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
            px, py = x0 + t * dx - x, y0 + t * dy - y
            return px * px + py * py <= (w / 2) ** 2

        self.fill(inside, (min(x0, x1) - w, min(y0, y1) - w, max(x0, x1) + w, max(y0, y1) + w), color)

    def arc(self, cx, cy, r, a0, a1, w, color, steps=12):
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            self.line(xa, ya, xb, yb, w, color)

    def star(self, cx, cy, r, color):
        pts = []
        for i in range(10):
            rr = r if i % 2 == 0 else r * 0.45
            a = math.radians(-90 + 36 * i)
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.polygon(pts, color)

    def png(self):
        raw = bytearray()
        for y in range(SIZE):
            raw.append(0)
            for x in range(SIZE):
                acc = [0, 0, 0, 0]
                for sy in range(SS):
                    row = (y * SS + sy) * self.n
                    for sx in range(SS):
                        r, g, b, a = self.px[row + x * SS + sx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                if acc[3]:
                    raw += bytes((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], acc[3] // (SS * SS)))
                else:
                    raw += b"\0\0\0\0"

        def chunk(kind, data):
            c = struct.pack(">I", len(data)) + kind + data
            return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def arm(c, sx, sy, ex, ey, hx, hy):
    """Sleeve from the shoulder over the elbow to the hand."""
    c.line(sx, sy, ex, ey, 11, ROBE_DARK)
    c.line(ex, ey, hx, hy, 10, ROBE_DARK)
    c.circle(hx, hy, 5, SKIN)


def microphone(c, x, y, angle=-60):
    a = math.radians(angle)
    tx, ty = x + 14 * math.cos(a), y + 14 * math.sin(a)
    c.line(x, y, tx, ty, 4, MIC)
    c.circle(tx, ty, 5, MIC_HEAD)


def figure(pose):
    c = Canvas()
    # Robe and body.
    c.polygon([(60, 58), (34, 116), (86, 116)], ROBE)
    c.ellipse(60, 116, 27, 4, ROBE_DARK)
    # Arms behind the hands' poses.
    left = {"rest": ((47, 70), (40, 86), (46, 98)),
            "Congratulate": ((47, 68), (34, 54), (30, 38)),
            "Explain": ((47, 70), (36, 82), (26, 88)),
            "Read": ((47, 70), (42, 86), (50, 90))}.get(pose, ((47, 70), (40, 86), (46, 98)))
    right = {"rest": ((73, 70), (80, 84), (72, 92)),
             "Congratulate": ((73, 68), (86, 54), (90, 38)),
             "Greet": ((73, 68), (88, 60), (94, 44)),
             "Wave": ((73, 68), (90, 62), (100, 48)),
             "Think": ((73, 70), (80, 80), (66, 64)),
             "Announce": ((73, 70), (82, 74), (68, 64)),
             "Read": ((73, 70), (78, 86), (70, 90))}.get(pose, ((73, 70), (80, 84), (72, 92)))
    arm(c, *left[0], *left[1], *left[2])
    # Beard over the robe, head, hat.
    c.polygon([(46, 46), (74, 46), (60, 78)], BEARD)
    c.circle(60, 40, 14, SKIN)
    c.polygon([(42, 32), (78, 32), (64, 2)], HAT)
    c.ellipse(60, 32, 22, 4, HAT)
    c.star(61, 18, 5, STAR)
    c.star(52, 27, 3, STAR)
    # Face.
    if pose in ("Pleased", "Congratulate"):
        c.arc(54, 40, 3, 200, 340, 1.6, INK)
        c.arc(66, 40, 3, 200, 340, 1.6, INK)
    else:
        c.circle(54, 39, 2, INK)
        c.circle(66, 39, 2, INK)
    if pose == "Surprised":
        c.line(50, 32, 57, 31, 1.5, INK)
        c.line(63, 31, 70, 32, 1.5, INK)
        c.ellipse(60, 48, 3, 4, MOUTH)
    elif pose == "Sad":
        c.arc(60, 51, 5, 200, 340, 1.8, MOUTH)
    elif pose in ("Announce", "Greet", "Explain"):
        c.ellipse(60, 47, 4, 2.5, MOUTH)
    else:
        c.arc(60, 43, 5, 30, 150, 1.8, MOUTH)
    c.circle(60, 44, 2.2, (230, 160, 140, 255))  # nose
    # The right arm in front, with the microphone where it fits.
    arm(c, *right[0], *right[1], *right[2])
    if pose in ("rest", "Announce", "Explain", "Pleased", "Surprised", "Sad", "Idle1_1", "Idle1_2"):
        hx, hy = right[2]
        microphone(c, hx, hy, -110 if pose == "Announce" else -60)
    if pose == "Think":
        c.line(92, 18, 96, 14, 2.5, INK)
        c.arc(96, 10, 5, 180, 400, 2.5, INK)
        c.circle(95, 28, 1.8, INK)
    if pose == "Read":
        c.polygon([(44, 80), (76, 80), (74, 100), (46, 100)], PAPER)
        for yy in (85, 89, 93):
            c.line(50, yy, 70, yy, 1.2, (120, 120, 130, 255))
    if pose == "Congratulate":
        for i, (x, y) in enumerate([(14, 20), (104, 16), (22, 60), (100, 70), (30, 8), (92, 30)]):
            c.star(x, y, 4, CONFETTI[i % len(CONFETTI)])
    if pose == "Idle1_2":
        c.line(44, 39, 50, 39, 1.5, INK)  # a wink
    return c


ANIMATIONS = ["Congratulate", "Greet", "Wave", "Pleased", "Surprised", "Think", "Explain",
              "Announce", "Read", "Sad", "Idle1_1", "Idle1_2"]


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ["; Reporter character (made by resources/tools/make_reporter.py)", "[Character]",
             "Name=Merlin", "Picture=merlin.png", "", "[Animations]"]
    with open(os.path.join(OUT, "merlin.png"), "wb") as f:
        f.write(figure("rest").png())
    for name in ANIMATIONS:
        file = "merlin_%s.png" % name.lower()
        with open(os.path.join(OUT, file), "wb") as f:
            f.write(figure(name).png())
        lines.append("%s=%s" % (name, file))
    with open(os.path.join(OUT, "merlin.acs"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


if __name__ == "__main__":
    main()
