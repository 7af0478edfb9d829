#!/usr/bin/env python3
"""Sends lap crossings to the program's TCP lap input and notes when each went out.

Usage: lapsender.py <port> <log> <lane>@<seconds after the previous send> ...
Each send is one line "<lane>\\r\\n"; the log gets "<lane> <monotonic seconds>" per send.
"""
import socket
import sys
import time


def main():
    port, log = int(sys.argv[1]), sys.argv[2]
    plan = [item.split("@") for item in sys.argv[3:]]
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s, open(log, "a") as out:
        for lane, delay in plan:
            time.sleep(float(delay))
            s.sendall(f"{lane}\r\n".encode())
            out.write(f"{lane} {time.monotonic():.4f}\n")
            out.flush()
        time.sleep(0.3)


if __name__ == "__main__":
    main()
