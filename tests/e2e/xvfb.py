"""A private X display for end-to-end tests that must see or answer a window (message boxes),
and the xdotool calls that find and drive windows on it."""

import os
import select
import subprocess
import time

import harness


START_TIMEOUT = 60


class Xvfb:
    """An Xvfb server on a free display number, for the length of a `with` block.

    -displayfd lets the server pick the number itself, so parallel tests never clash."""

    def __init__(self, size="1024x768x24"):
        self.size = size
        self.display = None
        self._process = None

    def __enter__(self):
        harness.require_tools("Xvfb", "xdotool")
        read_fd, write_fd = os.pipe()
        self._process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        # The server writes its display number once it takes connections: a moment when the
        # machine is quiet, longer when it is busy; only a server that hangs takes a minute.
        number = ""
        with os.fdopen(read_fd) as pipe:
            if select.select([pipe], [], [], START_TIMEOUT)[0]:
                number = pipe.readline().strip()
        if not number:
            self._process.kill()
            self._process.wait()
            raise AssertionError(f"Xvfb gave no display number within {START_TIMEOUT} s "
                                 f"(exit {self._process.returncode})")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self._process.terminate()
        self._process.wait(timeout=30)

    def env(self):
        return {"DISPLAY": self.display}

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, timeout=30)

    def find_windows(self, name):
        """Ids of the visible windows whose whole title is `name`."""
        r = self._xdotool("search", "--onlyvisible", "--name", "^" + name + "$")
        return r.stdout.split()

    def program_windows(self, program):
        """Ids of every window, shown or not, that Wine made for `program` ("app.exe"): Wine
        sets WM_CLASS to the executable's name in lower case."""
        r = self._xdotool("search", "--class", "^" + program.lower().replace(".", r"\.") + "$")
        return r.stdout.split()

    def wait_for_window(self, name, timeout=30, process=None):
        """The id of the first visible window titled `name`; None after `timeout` seconds or
        as soon as `process` (a Popen) has ended."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.find_windows(name)
            if found:
                return found[0]
            if process is not None and process.poll() is not None:
                return None
            time.sleep(0.3)
        return None

    def press(self, window, key):
        """Gives `window` the focus and presses `key` (xdotool key names: Return, Escape).
        There is no window manager on the display, so focus is set directly."""
        self._xdotool("windowfocus", "--sync", window)
        return self._xdotool("key", "--window", window, key).returncode == 0
