#!/usr/bin/env python3
"""The whole-program scripts' lap sender: one process for the whole script, started before the
program, so that no send waits for an interpreter to start.

Usage: lapsender.py <commands> <stamps>
  <commands>  a named pipe; each line is one plan:
                <port> <log> <releases> <lane>@<seconds after the send before> ...
              <releases>: the plan starts once the program's stamps hold more "release" lines
              than that (-1: at once); the first delay counts from that release.
              The log gets "0 <release>" (the program's own stamp of that release) and, per
              send, "<lane> <seconds>": the clock read just before the line went out. Once the
              plan is through, "<log>.done" holds "ok" or what went wrong.
  <stamps>    the file the program writes its stamps to (TALMEKO_STAMPS).
Every time is time.monotonic(), the clock the program stamps with.
"""
import os
import select
import socket
import sys
import time


def releases(stamps):
    """The program's release stamps so far."""
    try:
        with open(stamps) as f:
            return [float(l.split()[1]) for l in f if l.startswith("release ")]
    except OSError:
        return []


def run(line, stamps):
    port, log, after, *plan = line.split()
    after = int(after)
    with socket.create_connection(("127.0.0.1", int(port)), timeout=10) as s, \
            open(log, "a") as out:
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        last = time.monotonic()
        if after >= 0:
            deadline = last + 120
            while len(releases(stamps)) <= after:
                if time.monotonic() > deadline:
                    raise RuntimeError("no release")
                time.sleep(0.002)
            last = releases(stamps)[after]
            out.write(f"0 {last:.4f}\n")
        for item in plan:
            lane, delay = item.split("@")
            due = last + float(delay)
            while True:
                left = due - time.monotonic()
                if left <= 0:
                    break
                time.sleep(min(left, 0.05))
            last = time.monotonic()
            s.sendall(f"{lane}\r\n".encode())
            out.write(f"{lane} {last:.4f}\n")
            out.flush()
        time.sleep(0.3)


def main():
    commands, stamps = sys.argv[1], sys.argv[2]
    # Opened for writing too: the pipe never reads as ended between the script's plans. Ends
    # once the pipe is gone with the script's folder, however the script ended.
    fd = os.open(commands, os.O_RDWR)
    with os.fdopen(fd, "r") as pipe:
        while True:
            if not select.select([pipe], [], [], 1.0)[0]:
                if not os.path.exists(commands):
                    return
                continue
            line = pipe.readline()
            if not line.strip():
                continue
            log = line.split()[1]
            try:
                run(line, stamps)
                result = "ok"
            except Exception as e:  # the script says what went wrong
                result = f"{type(e).__name__}: {e}"
            with open(log + ".done.new", "w") as f:
                f.write(result + "\n")
            os.rename(log + ".done.new", log + ".done")


if __name__ == "__main__":
    main()
