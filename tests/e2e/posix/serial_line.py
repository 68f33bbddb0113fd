"""Serial lines for lineprobe's end-to-end tests and its benchmark: pty pairs made by socat,
devices on the other side (serial_device.py, ppp's chat as a modem, cat as an echo), and
lineprobe runs whose output is timestamped as it arrives."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOCAT = "/usr/bin/socat"
CHAT = "/usr/sbin/chat"
DEVICE_SCRIPT = os.path.join(HERE, "serial_device.py")


def require(*tools):
    """A missing tool fails the caller with a clear message; it is never skipped."""
    missing = [t for t in tools if shutil.which(t) is None and not os.path.exists(t)]
    if missing:
        raise AssertionError("missing tools (run `make deps`): " + ", ".join(missing))


def native_lineprobe():
    dist = os.environ.get("DIST_DIR") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.dirname(HERE))), "dist", "linux")
    path = os.path.join(dist, "lineprobe")
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{path} is not built (run `make`)")
    return path


def _wait_for(paths, proc, what):
    deadline = time.monotonic() + 10
    while not all(os.path.exists(p) for p in paths):
        if proc.poll() is not None or time.monotonic() > deadline:
            raise AssertionError(f"socat made no {what} (exit {proc.poll()})")
        time.sleep(0.01)


class PtyPair:
    """A pty pair: `port` is opened by lineprobe. With `program` (a command line run by sh),
    that program sits on the other side with the pty as its stdin and stdout; without it,
    `device` is the other side's path, for a device played by serial_device.py or a test."""

    def __init__(self, program=None):
        require(SOCAT)
        self.dir = tempfile.mkdtemp(prefix="lineprobe-e2e-")
        self.port = os.path.join(self.dir, "port")
        self.device = os.path.join(self.dir, "device")
        line = f"PTY,link={self.port},raw,echo=0"
        if program is None:
            args = [SOCAT, line, f"PTY,link={self.device},raw,echo=0"]
            wait = [self.port, self.device]
        else:
            # A script file keeps the command out of socat's own address syntax, where
            # ':', ',' and '!' mean something.
            script = os.path.join(self.dir, "device.sh")
            with open(script, "w") as f:
                f.write("#!/bin/sh\n" + program + "\n")
            os.chmod(script, 0o755)
            args = [SOCAT, line, f"EXEC:{script},pty,raw,echo=0"]
            wait = [self.port]
        self.socat = subprocess.Popen(args, stdin=subprocess.DEVNULL)
        self.devices = []
        _wait_for(wait, self.socat, "pty pair")

    def start_device(self, mode, *args):
        """Starts serial_device.py on the device side; returns it once it is ready."""
        proc = subprocess.Popen([sys.executable, DEVICE_SCRIPT, self.device, mode, *args],
                                stdout=subprocess.PIPE, text=True)
        line = proc.stdout.readline()
        if line.strip() != "ready":
            proc.kill()
            raise AssertionError(f"serial device {mode} did not start: {line!r}")
        self.devices.append(proc)
        return proc

    def stop_device(self, proc):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=10)
        proc.stdout.close()

    def hang_up(self):
        """Ends socat, which closes both ptys' masters."""
        if self.socat.poll() is None:
            self.socat.terminate()
        self.socat.wait(timeout=10)

    def close(self):
        for proc in self.devices:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            proc.stdout.close()
        self.hang_up()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def chat_modem():
    """ppp's chat as a modem: answers every AT with CR LF OK CR LF."""
    require(CHAT)
    return f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done"


class Run:
    """A finished lineprobe run: its output, exit code, and when each piece arrived."""

    def __init__(self, start, chunks, returncode, end, stderr):
        self.start = start
        self.chunks = chunks  # [(monotonic time, bytes)]
        self.stdout = b"".join(c for _, c in chunks)
        self.returncode = returncode
        self.end = end
        self.stderr = stderr

    @property
    def elapsed(self):
        return self.end - self.start

    def time_of(self, text):
        """When the piece of output that completed `text` arrived."""
        seen = b""
        for t, c in self.chunks:
            seen += c
            if text in seen:
                return t
        raise AssertionError(f"{text!r} never came; output {self.stdout!r}")


def run_lineprobe(command, timeout=120, on_start=None, env=None, preexec_fn=None):
    """Runs `command` (a list) to its end, collecting stdout as it arrives.
    on_start(proc, start) is called once the process has started; preexec_fn runs in the
    child before the program starts."""
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=env, preexec_fn=preexec_fn)
    if on_start:
        on_start(proc, start)
    chunks = []
    stderr = b""
    fds = {proc.stdout.fileno(): "out", proc.stderr.fileno(): "err"}
    deadline = start + timeout
    exited = None
    # Until both pipes end, or the process has exited and nothing more is waiting: under
    # Wine, helper processes the first program starts in a prefix inherit the pipes and keep
    # them open long after the program has ended.
    while fds:
        now = time.monotonic()
        if now > deadline:
            proc.kill()
            proc.wait()
            proc.stdout.close()
            proc.stderr.close()
            raise AssertionError(f"{command} still running after {timeout} s; "
                                 f"output {b''.join(c for _, c in chunks)!r}")
        ready, _, _ = select.select(list(fds), [], [], 0.05)
        if not ready:
            if exited is not None:
                break
            if proc.poll() is not None:
                exited = time.monotonic()
            continue
        for fd in ready:
            data = os.read(fd, 65536)
            now = time.monotonic()
            if not data:
                del fds[fd]
            elif fds[fd] == "out":
                chunks.append((now, data))
            else:
                stderr += data
    rc = proc.wait()
    end = exited if exited is not None else time.monotonic()
    proc.stdout.close()
    proc.stderr.close()
    return Run(start, chunks, rc, end, stderr)


def signal_later(sig, *delays):
    """An on_start for run_lineprobe that sends `sig` at each of `delays` seconds after the
    start, from a timer thread; the time the last one was sent is left in the returned dict
    under "sent"."""
    import threading
    info = {}

    def on_start(proc, start):
        def fire():
            for delay in delays:
                time.sleep(max(0.0, start + delay - time.monotonic()))
                info["sent"] = time.monotonic()
                proc.send_signal(sig)
        timer = threading.Thread(target=fire, daemon=True)
        timer.start()
        info["timer"] = timer

    info["on_start"] = on_start
    return info


def port_holder_state(path):
    """Why `path` is not free for the next program, or None when it is: it opens, carries no
    exclusive mark and takes an exclusive lock."""
    import fcntl
    import struct
    import termios
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError as e:
        return f"cannot open: {e}"
    try:
        marked = struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, b"\0" * 4))[0]
        if marked:
            return "still marked exclusive"
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return "still locked"
        return None
    finally:
        os.close(fd)


# Linux's request to ask whether a tty is marked exclusive (termios has no name for it).
TIOCGEXCL = 0x80045440
