#!/usr/bin/env python3
"""Writes the program's built-in sounds into resources/files/.

Every sound is synthesised here (sine tones, chirps and short tone sequences), so the
program ships no recorded material. Plain PCM: 22050 Hz, mono, 16 bit.

    python3 resources/tools/make_sounds.py
"""
import math
import os
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "files")


def tone(freq, seconds, volume=0.6, end_freq=None):
    """A sine tone (or a linear chirp to end_freq) with short fades against clicks."""
    n = int(RATE * seconds)
    end_freq = freq if end_freq is None else end_freq
    fade = min(int(RATE * 0.01), n // 4)
    out = []
    phase = 0.0
    for i in range(n):
        f = freq + (end_freq - freq) * i / max(n - 1, 1)
        phase += 2 * math.pi * f / RATE
        env = 1.0
        if i < fade:
            env = i / fade
        elif i >= n - fade:
            env = (n - 1 - i) / fade
        out.append(volume * env * math.sin(phase))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(a, b):
    n = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0.0) + (b[i] if i < len(b) else 0.0) for i in range(n)]


def write(name, samples):
    path = os.path.join(OUT, name)
    frames = b"".join(
        struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


SOUNDS = {
    # passages: short, clearly different pitches for odd and even lanes
    "slot1.wav": tone(1320, 0.10),
    "slot2.wav": tone(880, 0.10),
    # start light and start
    "beep.wav": tone(1000, 0.20),
    "start.wav": tone(1500, 0.50),
    # false start: a falling buzz
    "stopp.wav": tone(400, 0.50, end_freq=180),
    # race end: three falling steps
    "ende.wav": tone(988, 0.15) + tone(784, 0.15) + tone(659, 0.30),
    # last lap: two rising double beeps
    "last.wav": tone(880, 0.12) + silence(0.05) + tone(880, 0.12) + silence(0.05)
    + tone(1175, 0.20),
    # end of a time race: a long falling chirp
    "time.wav": tone(1200, 0.60, end_freq=600),
    # refuelling: a low warble
    "tank.wav": mix(tone(220, 0.40, volume=0.4), tone(233, 0.40, volume=0.3)),
    # tank full: a rising chirp with a top note
    "tankfull.wav": tone(440, 0.25, end_freq=880) + tone(880, 0.15),
    # pause on and off: falling and rising pairs
    "pauseon.wav": tone(784, 0.15) + tone(523, 0.25),
    "pauseoff.wav": tone(523, 0.15) + tone(784, 0.25),
    # race best lap and track record: bright arpeggios, the record one longer
    "besttime.wav": tone(1047, 0.10) + tone(1319, 0.10) + tone(1568, 0.20),
    "record.wav": tone(784, 0.10) + tone(1047, 0.10) + tone(1319, 0.10) + tone(1568, 0.25),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, samples in SOUNDS.items():
        write(name, samples)


if __name__ == "__main__":
    main()
