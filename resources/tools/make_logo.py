#!/usr/bin/env python3
"""Writes the program's logo "tklogo.gif" into resources/files/.

The exported result pages show it beside their header. It is drawn here from simple shapes
(an oval two-lane track with a chequered start line and two cars), so the program ships no
outside artwork. GIF89a, 96 x 48 pixels, a small palette with a transparent background.

    python3 resources/tools/make_logo.py
"""
import math
import os
import struct

W, H = 96, 48
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "files", "tklogo.gif")

# Palette index 0 is the transparent background.
PALETTE = [
    (255, 255, 255),  # 0 background (transparent)
    (60, 60, 66),     # 1 asphalt
    (235, 235, 235),  # 2 lane slot / white squares
    (20, 20, 20),     # 3 black squares
    (210, 30, 40),    # 4 red car
    (30, 90, 200),    # 5 blue car
    (40, 150, 70),    # 6 grass
    (250, 200, 40),   # 7 kerb
]


def draw():
    px = [[0] * W for _ in range(H)]
    cx, cy = (W - 1) / 2, (H - 1) / 2
    # A stadium shape: outer and inner ellipses, grass in the middle.
    for y in range(H):
        for x in range(W):
            dx, dy = (x - cx) / (W / 2 - 1), (y - cy) / (H / 2 - 1)
            r = math.hypot(dx, dy)
            if r <= 1.0:
                px[y][x] = 7 if r > 0.93 else 1
            if r <= 0.55:
                px[y][x] = 7 if r > 0.5 else 6
            # the two lane slots
            if abs(r - 0.70) < 0.02 or abs(r - 0.83) < 0.02:
                px[y][x] = 2
    # The chequered start line across the bottom straight.
    for y in range(H):
        for x in range(44, 52):
            if px[y][x] in (1, 2) and y > cy:
                px[y][x] = 3 if ((x - 44) // 2 + y // 2) % 2 else 2
    # Two cars on the lanes, at the top.
    for (lane, colour, x0) in ((0.70, 4, 30), (0.83, 5, 58)):
        ang = math.atan2(-1, (x0 - cx) / (W / 2 - 1))
        for t in range(-8, 9):
            a = ang + t * 0.012
            for w in (-2, -1, 0, 1, 2):
                rr = lane + w * 0.015
                x = int(round(cx + rr * math.cos(a) * (W / 2 - 1)))
                y = int(round(cy + rr * math.sin(a) * (H / 2 - 1)))
                if 0 <= x < W and 0 <= y < H:
                    px[y][x] = colour
    return px


def lzw(indices, min_size):
    """GIF LZW without a growing table: a clear code before the table would widen."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width = min_size + 1
    codes = []
    run = (1 << min_size) - 8  # well before the table reaches 2 ** width
    for i, v in enumerate(indices):
        if i % run == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(px):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", W, H, 0xF2, 0, 0)  # global table of 8 colours
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b"\x21\xF9\x04\x01\x00\x00\x00\x00"  # transparent index 0
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
    min_size = 8
    data.append(min_size)
    stream = lzw([v for row in px for v in row], min_size)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3B"
    return bytes(data)


def main():
    with open(OUT, "wb") as f:
        f.write(gif(draw()))


if __name__ == "__main__":
    main()
