#!/usr/bin/env python3
"""Plays a serial device on the device side of a pty pair, for lineprobe's tests.

    serial_device.py PATH record OUT      timestamps every received byte; after SIGTERM and
                                          0.3 s of quiet writes OUT as JSON and ends:
                                          [[monotonic seconds, byte], ...]
    serial_device.py PATH send HEX        sends the bytes once, then stays silent
    serial_device.py PATH drip HEX SECS   sends one byte of HEX every SECS seconds, cycling
    serial_device.py PATH flood           sends without a pause
    serial_device.py PATH answer N HEX [SECS]
                                          waits until N bytes have come, then sends HEX once
                                          (one byte every SECS seconds when given) and prints
                                          the monotonic time it was sent

Prints "ready" on stdout once the device side is open. Runs until it is terminated.
"""

import json
import os
import select
import signal
import sys
import termios
import time
import tty


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def ready():
    print("ready", flush=True)


def record(fd, out):
    """Records until SIGTERM, then goes on until the line has been quiet for 0.3 s, so that
    bytes still on their way through socat are not lost."""
    received = []
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(time.monotonic()))
    ready()
    quiet_since = None
    while True:
        # A short timeout: the handler only sets a flag, which the loop looks at.
        readable, _, _ = select.select([fd], [], [], 0.05)
        now = time.monotonic()
        if readable:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            # Bytes read together arrived together: they share the time of the read.
            received.extend([now, b] for b in data)
            quiet_since = now
        elif stopping and now - max(stopping[0], quiet_since or 0) >= 0.3:
            break
    with open(out + ".tmp", "w") as f:
        json.dump(received, f)
    os.replace(out + ".tmp", out)


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def main():
    path, mode, *rest = sys.argv[1:]
    fd = open_raw(path)
    if mode == "record":
        record(fd, rest[0])
        return
    if mode == "send":
        ready()
        write_all(fd, bytes.fromhex(rest[0]))
    elif mode == "drip":
        data, interval = bytes.fromhex(rest[0]), float(rest[1])
        ready()
        i = 0
        while True:
            write_all(fd, data[i % len(data):i % len(data) + 1])
            i += 1
            time.sleep(interval)
    elif mode == "flood":
        ready()
        block = bytes(range(ord("a"), ord("z") + 1)) * 40
        while True:
            write_all(fd, block)
    elif mode == "answer":
        ready()
        expected, got = int(rest[0]), 0
        while got < expected:
            got += len(os.read(fd, 4096))
        data = bytes.fromhex(rest[1])
        if len(rest) > 2:
            for i in range(len(data)):
                write_all(fd, data[i:i + 1])
                time.sleep(float(rest[2]))
        else:
            write_all(fd, data)
        termios.tcdrain(fd)
        print(time.monotonic(), flush=True)
    else:
        raise SystemExit(f"unknown mode {mode}")
    signal.pause()


if __name__ == "__main__":
    main()
