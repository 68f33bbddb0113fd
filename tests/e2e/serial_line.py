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
import termios
import time
import tty

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
SOCAT = "/usr/bin/socat"
CHAT = "/usr/sbin/chat"
DEVICE_SCRIPT = os.path.join(HERE, "serial_device.py")


def native_lineprobe():
    dist = os.environ.get("DIST_DIR") or os.path.join(
        os.path.dirname(os.path.dirname(HERE)), "dist", "linux")
    path = os.path.join(dist, "lineprobe")
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{path} is not built (run `make`)")
    return path


# How long socat may take to link its ptys: a second when the machine is quiet, more when it
# is busy; only a socat that hangs takes this long.
SOCAT_LINK_TIMEOUT = 60


def _wait_for(paths, proc, what):
    deadline = time.monotonic() + SOCAT_LINK_TIMEOUT
    while not all(os.path.exists(p) for p in paths):
        if proc.poll() is not None:
            raise AssertionError(f"socat ended (exit {proc.poll()}) before it made the {what}")
        if time.monotonic() > deadline:
            missing = [p for p in paths if not os.path.exists(p)]
            raise AssertionError(f"socat did not link {', '.join(missing)} within "
                                 f"{SOCAT_LINK_TIMEOUT} s ({what})")
        time.sleep(0.01)


class PtyPair:
    """A pty pair: `port` is opened by lineprobe (at `port_link` when given, e.g. a COMn link
    of a Wine prefix). With `program` (a command line run by sh), that program sits on the
    other side with the pty as its stdin and stdout; without it, `device` is the other side's
    path, for a device played by serial_device.py or by the test itself (device_send,
    device_read)."""

    def __init__(self, program=None, port_link=None):
        harness.require_tools(SOCAT)
        self.dir = tempfile.mkdtemp(prefix="lineprobe-e2e-")
        self.port = port_link or os.path.join(self.dir, "port")
        self.device = os.path.join(self.dir, "device")
        # A link left by an earlier run that was killed would make socat fail.
        if os.path.lexists(self.port):
            os.unlink(self.port)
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
        # A session of its own, so that the device program goes with socat.
        self.socat = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
        self.devices = []
        self._device_fd = None
        _wait_for(wait, self.socat, "pty pair")

    def pts(self):
        """The pseudo-terminal the port leads to."""
        return os.path.realpath(self.port)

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
        proc.wait(timeout=30)
        proc.stdout.close()

    def _device_side(self):
        if self._device_fd is None:
            fd = os.open(self.device, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            attrs = termios.tcgetattr(fd)
            attrs[3] &= ~termios.ECHO
            termios.tcsetattr(fd, termios.TCSANOW, attrs)
            self._device_fd = fd
        return self._device_fd

    def device_send(self, data):
        """Sends `data` from the device side, played by the test."""
        fd = self._device_side()
        while data:
            data = data[os.write(fd, data):]

    def device_read(self, count, timeout):
        """Reads up to `count` bytes on the device side within `timeout` seconds; returns the
        reads as [(monotonic time, bytes)]."""
        fd = self._device_side()
        reads, got = [], 0
        deadline = time.monotonic() + timeout
        while got < count:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                data = os.read(fd, count - got)
                reads.append((time.monotonic(), data))
                got += len(data)
        return reads

    def hang_up(self):
        """Ends socat (and a device program it runs), which closes both ptys' masters."""
        if self.socat.poll() is None:
            try:
                os.killpg(self.socat.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.socat.wait(timeout=30)

    def close(self):
        for proc in self.devices:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            proc.stdout.close()
        if self._device_fd is not None:
            os.close(self._device_fd)
            self._device_fd = None
        self.hang_up()
        if os.path.lexists(self.port):
            os.unlink(self.port)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def chat_modem():
    """ppp's chat as a modem: answers every AT with CR LF OK CR LF."""
    harness.require_tools(CHAT)
    return f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done"


class Run:
    """A finished lineprobe run: its output, exit code, when each piece arrived and the CPU
    seconds the process used."""

    def __init__(self, start, chunks, returncode, end, stderr, cpu):
        self.start = start
        self.chunks = chunks  # [(monotonic time, bytes)]
        self.stdout = b"".join(c for _, c in chunks)
        self.returncode = returncode
        self.end = end
        self.stderr = stderr
        self.cpu = cpu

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


class Lineprobe:
    """A running lineprobe (natively or through Wine: `command` is a list), its standard
    output timestamped as it arrives."""

    def __init__(self, command, env=None, preexec_fn=None):
        self.command = command
        self.start = time.monotonic()
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, env=env, preexec_fn=preexec_fn)
        self._chunks = []
        self._stderr = b""
        self._fds = {self.proc.stdout.fileno(): "out", self.proc.stderr.fileno(): "err"}
        self._exit = None  # (monotonic time, wait status, CPU seconds) once it has ended

    def _reap(self):
        if self._exit is None:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self._exit = (time.monotonic(), status, usage.ru_utime + usage.ru_stime)
        return self._exit is not None

    def _collect(self, timeout):
        """Takes in the output that arrives within `timeout` seconds."""
        ready, _, _ = select.select(list(self._fds), [], [], timeout)
        for fd in ready:
            data = os.read(fd, 65536)
            now = time.monotonic()
            if not data:
                del self._fds[fd]
            elif self._fds[fd] == "out":
                self._chunks.append((now, data))
            else:
                self._stderr += data
        return bool(ready)

    def output(self):
        return b"".join(c for _, c in self._chunks)

    def wait_until_open(self, pts, timeout=30):
        """The time at which the process holds the pseudo-terminal `pts` open."""
        fd_dir = f"/proc/{self.proc.pid}/fd"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                for fd in os.listdir(fd_dir):
                    try:
                        if os.readlink(os.path.join(fd_dir, fd)) == pts:
                            return time.monotonic()
                    except OSError:
                        pass
            except OSError:
                pass
            if self._reap():
                raise AssertionError("lineprobe ended before opening the port: "
                                     + repr(self.output()))
            self._collect(0.005)
        raise AssertionError(f"lineprobe did not open {pts} within {timeout} s")

    def finish(self, timeout=120):
        """Waits for the end and returns the Run."""
        deadline = self.start + timeout
        # Until both pipes end, or the process has exited and nothing more is waiting: under
        # Wine, helper processes the first program starts in a prefix inherit the pipes and
        # keep them open long after the program has ended.
        while self._fds:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError(f"{self.command} still running after {timeout} s; "
                                     f"output {self.output()!r}")
            if not self._collect(0.05):
                if self._exit is not None:
                    break
                self._reap()
        while not self._reap():
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError(f"{self.command} did not end; output {self.output()!r}")
            time.sleep(0.005)
        end, status, cpu = self._exit
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        self.proc.stdout.close()
        self.proc.stderr.close()
        return Run(self.start, self._chunks, self.proc.returncode, end, self._stderr, cpu)

    def kill(self):
        if not self._reap():
            self.proc.kill()
            while not self._reap():
                time.sleep(0.005)
        self.proc.stdout.close()
        self.proc.stderr.close()


def wine_lineprobe_prefix(name):
    """A Wine prefix of its own for lineprobe.exe tests, with a server that outlives each run
    so that Wine's start-up stays out of the timings."""
    harness.require_tools(harness.WINE, SOCAT, CHAT, "wineserver")
    harness.dist("lineprobe.exe")
    prefix = harness.wine_prefix(name)
    harness.start_lasting_server(prefix)
    return prefix


def run_lineprobe(command, timeout=120, on_start=None, env=None, preexec_fn=None):
    """Runs `command` (a list) to its end, collecting stdout as it arrives.
    on_start(proc, start) is called once the process has started; preexec_fn runs in the
    child before the program starts."""
    run = Lineprobe(command, env=env, preexec_fn=preexec_fn)
    if on_start:
        on_start(run.proc, run.start)
    return run.finish(timeout)


def signal_later(sig, *delays):
    """An on_start for run_lineprobe that sends `sig` at each of `delays` seconds after the
    start, from a timer thread; the time the last one was sent is left in the returned dict
    under "sent", the times of all of them under "times"."""
    import threading
    info = {}

    def on_start(proc, start):
        def fire():
            for delay in delays:
                time.sleep(max(0.0, start + delay - time.monotonic()))
                info["sent"] = time.monotonic()
                info.setdefault("times", []).append(info["sent"])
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
