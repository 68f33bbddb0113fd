"""Wine's own desktop on a private Xvfb display, for end-to-end tests of the tray program.

`wine explorer /desktop=NAME,1024x768 Program.exe` runs the program inside a Wine desktop whose
taskbar lies along the bottom (y 748 to 768) with the notification area at its right end. The
program's windows are X windows inside the desktop window, so xwininfo gives their geometry;
screenshots of the root window show the taskbar, the icon, windows and menus as a user sees them.
"""

import ctypes
import datetime
import os
import re
import shutil
import subprocess
import tempfile
import time

import harness
from xvfb import Xvfb

SCREEN_W, SCREEN_H = 1024, 768
TASKBAR_TOP = 748
ICON_X, ICON_Y = 1013, 758        # first notification icon, as PLATFORM notes it
ICON_BOX = (1004, 750, 1022, 766)  # where that icon is drawn
# Between the Start button and the notification area, where taskbar buttons would appear.
BUTTON_STRIP = (60, 752, 960, 764)
# The settings window's client area (96-DPI layout); Wine's desktop draws the frame around it
# inside the window's X window.
SETTINGS_CLIENT_W, SETTINGS_CLIENT_H = 169, 268


def clock_text(moment):
    """A time as the settings file holds it in a new prefix: en-US long time, h:mm:ss tt."""
    return moment.strftime("%I:%M:%S %p").lstrip("0")


FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


class WallClock:
    """Wine's wall clock, moved forward by libfaketime, as a machine's clock moves when it is
    set or wakes from sleep: a test of a timed action moves it to just before the action's
    minute instead of waiting for that minute. Give `env()` to the desktop. Only the wall clock
    moves; the monotonic clock that paces the program's timers runs on as it does."""

    def __init__(self):
        harness.require_tools(FAKETIME_LIB)
        self.path = os.path.join(tempfile.mkdtemp(prefix="dw-faketime-"), "offset")
        self.offset = 0
        self._write()

    def env(self):
        # The offset file is read again at most a second after it changed.
        return {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_TIMESTAMP_FILE": self.path,
                "FAKETIME_CACHE_DURATION": "1", "DONT_FAKE_MONOTONIC": "1"}

    def now(self):
        """The time the program sees."""
        return datetime.datetime.now() + datetime.timedelta(seconds=self.offset)

    def move(self, seconds):
        self.offset += seconds
        self._write()

    def move_to(self, moment):
        """Moves the clock forward to `moment` (to the second) and waits until Wine sees it."""
        seconds = int((moment - self.now()).total_seconds())
        if seconds > 0:
            self.move(seconds)
            time.sleep(1.2)

    def _write(self):
        with open(self.path, "w") as f:
            f.write(f"+{self.offset}\n")


_MSGBOX = re.compile(r'^\w+:trace:msgbox:MSGBOX_OnInit L"(.*)"$')


def _run(args, env, timeout=30):
    return subprocess.run(args, env=env, capture_output=True, text=True, errors="replace",
                          timeout=timeout)


class Screenshot:
    """The root window's pixels, read through ImageMagick (no imaging library needed)."""

    def __init__(self, path, width, height, rgb):
        self.path, self.width, self.height, self.rgb = path, width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def box(self, left, top, right, bottom):
        """Pixels of the box, right and bottom excluded, row by row."""
        return [self.pixel(x, y) for y in range(top, bottom) for x in range(left, right)]

    def crop(self, left, top, right, bottom, path):
        subprocess.run(["convert", self.path, "-crop",
                        f"{right - left}x{bottom - top}+{left}+{top}", "+repage", path], check=True)
        return path


class XTest:
    """Input sent through the X server's XTEST extension in one batch. xdotool sends each
    event when its own process gets to run, so on a loaded machine the two clicks of a
    double-click can arrive further apart than the double-click time and be read as two
    clicks; here the server itself spaces the events (XTEST's delay), whatever the load on
    this process."""

    def __init__(self, display):
        self.display = display
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]

    def double_click(self, x, y, button=1, gap_ms=80):
        """Moves the pointer to (x, y) and clicks twice, the second press `gap_ms` after the
        first release by the server's clock; returns once the server has handled them all."""
        dpy = self.x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise AssertionError(f"cannot open display {self.display}")
        try:
            self.xtst.XTestFakeMotionEvent(dpy, 0, x, y, 0)
            for delay in (0, gap_ms):
                self.xtst.XTestFakeButtonEvent(dpy, button, 1, delay)
                self.xtst.XTestFakeButtonEvent(dpy, button, 0, 0)
            self.x11.XSync(dpy, 0)
        finally:
            self.x11.XCloseDisplay(dpy)


class WineDesktop:
    """Runs one copy of a program in a Wine desktop on its own Xvfb display.

    The program is copied into a fresh directory, so its settings file beside it is the test's
    own. `ini` (text) is written there first when given. Wine's stderr, with the event-log
    and message-box channels on, is kept for harness.parse_events and box_texts; `debug` turns
    further channels on (e.g. "+server", Wine's server requests) for wine_stderr."""

    def __init__(self, test_name, exe="Duskwatch.exe", ini=None, windows_version=None,
                 prefix_name=None, env=None, debug=None):
        harness.require_tools(harness.WINE, "Xvfb", "xdotool", "xwininfo", "xprop", "import",
                              "convert", "wineserver")
        self.test_name = re.sub(r"\W", "_", test_name)
        self.exe_name = exe
        self.source = harness.dist(exe)
        self.ini = ini
        self.windows_version = windows_version
        self.extra_env = env or {}
        self.debug = debug
        # A prefix per test module: CTest runs modules side by side, and each desktop run
        # ends by stopping its prefix's wineserver.
        self.prefix_name = prefix_name or "tray-" + test_name.split(".")[0]
        self.dir = None
        self.display = None
        self._xvfb = None
        self._explorer = None
        self._stderr = None
        self.main_window = None

    # ---- lifetime -------------------------------------------------------------------------
    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix=f"dw-{self.test_name}-")
        self.exe = os.path.join(self.dir, self.exe_name)
        shutil.copy(self.source, self.exe)
        if self.ini is not None:
            with open(self.ini_path, "w", newline="\r\n") as f:
                f.write(self.ini)
        self.prefix = harness.wine_prefix(self.prefix_name)
        # One desktop at a time per prefix: a leftover wineserver would keep the old desktop.
        harness.stop_wineserver(self.prefix)
        harness.set_windows_version(self.prefix, self.exe_name, self.windows_version or "win7")
        self._start_xvfb()
        channels = "+msgbox," + harness.EVENT_DEBUG
        if self.debug:
            channels = self.debug + "," + channels
        self.env = harness.wine_env(self.prefix, channels,
                                    dict(self.extra_env, DISPLAY=self.display))
        self._stderr = open(os.path.join(self.dir, "wine-stderr.txt"), "w")
        self._explorer = subprocess.Popen(
            [harness.WINE, "explorer", f"/desktop=dw{os.getpid()},{SCREEN_W}x{SCREEN_H}", self.exe],
            env=self.env, stdout=subprocess.DEVNULL, stderr=self._stderr, cwd=self.dir)
        return self

    def __exit__(self, *exc):
        try:
            harness.stop_wineserver(self.prefix)
            if self._explorer:
                try:
                    self._explorer.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self._explorer.kill()
        finally:
            if self._stderr:
                self._stderr.close()
            if self._xvfb:
                self._xvfb.__exit__(None, None, None)

    def _start_xvfb(self):
        self._xvfb = Xvfb(f"{SCREEN_W}x{SCREEN_H}x24").__enter__()
        self.display = self._xvfb.display
        self.xenv = dict(os.environ, DISPLAY=self.display)

    # ---- files and witnesses --------------------------------------------------------------
    @property
    def ini_path(self):
        return os.path.join(self.dir, "duskwatch.ini")

    def ini_text(self):
        if not os.path.exists(self.ini_path):
            return None
        with open(self.ini_path, errors="replace") as f:
            return f.read()

    def ini_values(self):
        """The key/value pairs of section [Settings], in file order (keys as written)."""
        text = self.ini_text()
        if text is None:
            return None
        values, in_section = [], False
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("["):
                in_section = line[1:-1].lower() == "settings"
            elif in_section and "=" in line:
                key, value = line.split("=", 1)
                values.append((key.strip(), value.strip()))
        return values

    def write_ini(self, text):
        with open(self.ini_path, "w", newline="\r\n") as f:
            f.write(text)

    def events(self):
        self._stderr.flush()
        with open(self._stderr.name, errors="replace") as f:
            return harness.parse_events(f.read())

    def wine_stderr(self):
        """Everything Wine has written to stderr so far."""
        self._stderr.flush()
        with open(self._stderr.name, errors="replace") as f:
            return f.read()

    def box_texts(self):
        """The text of every message box the program has shown so far, in order."""
        self._stderr.flush()
        with open(self._stderr.name, errors="replace") as f:
            return [m.group(1) for m in map(_MSGBOX.match, f.read().splitlines()) if m]

    def program_running(self):
        r = subprocess.run(["pgrep", "-f", re.escape(self.exe)], capture_output=True, text=True)
        return r.returncode == 0

    # ---- screen ---------------------------------------------------------------------------
    def screenshot(self, name="shot"):
        path = os.path.join(self.dir, f"{name}.png")
        _run(["import", "-window", "root", path], self.xenv)
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                             check=True).stdout
        return Screenshot(path, SCREEN_W, SCREEN_H, raw)

    def icon_shown(self, shot=None):
        """True when the notification area shows a picture: its box holds several colours,
        where an empty taskbar is one flat colour."""
        shot = shot or self.screenshot()
        return len(set(shot.box(*ICON_BOX))) > 4

    def taskbar_buttons_shown(self, shot=None):
        shot = shot or self.screenshot()
        return len(set(shot.box(*BUTTON_STRIP))) > 1

    def wait_until(self, condition, timeout=30, interval=0.3, what="condition"):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what}")
            time.sleep(interval)

    def wait_for_icon(self, timeout=60):
        return self.wait_until(self.icon_shown, timeout, what="the tray icon")

    def wait_drawn(self, window, timeout=30, what="the window"):
        """Waits until `window` is on the screen and drawn: more than one colour inside it,
        and the same pixels in two screenshots in a row. Returns the last screenshot."""
        last = []

        def settled():
            x, y, w, h, mapped = self.geometry(window)
            if not mapped:
                return None
            shot = self.screenshot("drawn")
            x0, y0 = max(0, x), max(0, y)
            x1, y1 = min(SCREEN_W, x + w), min(SCREEN_H, y + h)
            pixels = shot.box(x0, y0, x1, y1)
            same = last and last[0] == pixels
            last[:] = [pixels]
            return shot if same and len(set(pixels)) > 1 else None

        return self.wait_until(settled, timeout, interval=0.1, what=f"{what} drawn")

    def focus_shown(self, window):
        """Whether a control of `window` shows the dotted focus rectangle: the dialog has
        given it the keyboard, so a key pressed now reaches it (a message box's OK button
        draws it once the box has set its focus; before that a key may go elsewhere)."""
        x, y, w, h, mapped = self.geometry(window)
        if not mapped:
            return False
        shot = self.screenshot("focus")
        dotted = "#." * 8
        for py in range(max(0, y), min(SCREEN_H, y + h)):
            row = "".join("#" if sum(p) == 0 else "." if sum(p) > 300 else " "
                          for p in shot.box(max(0, x), py, min(SCREEN_W, x + w), py + 1))
            if dotted in row:
                return True
        return False

    def press_in(self, window, *keys, what="the window"):
        """Presses keys once a control of `window` has the keyboard (focus_shown): a key
        pressed before that goes to the window that had it until then."""
        self.wait_until(lambda: self.focus_shown(window), 30, what=f"{what} to take the keyboard")
        self.key(*keys)

    # ---- windows --------------------------------------------------------------------------
    def program_windows(self):
        """(id, title, width, height) of every X window of the program (mapped or not)."""
        r = _run(["xwininfo", "-root", "-tree"], self.xenv)
        # Untitled windows read `(has no name)` where others read `"Title"`.
        pattern = re.compile(r'^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \("%s" "%s"\)\s+(\d+)x(\d+)' % (
            re.escape(self.exe_name.lower()), re.escape(self.exe_name.lower())))
        found = []
        for line in r.stdout.splitlines():
            m = pattern.match(line)
            if m:
                found.append((m.group(1), m.group(2) or "", int(m.group(3)), int(m.group(4))))
        return found

    def geometry(self, window):
        """(x, y, width, height, mapped) of an X window inside the desktop."""
        r = _run(["xwininfo", "-id", window], self.xenv)
        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", r.stdout).group(1))
        mapped = "IsViewable" in r.stdout
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"), mapped)

    @staticmethod
    def _frames_settings_client(width, height):
        """Whether an X window of this size is the settings window's: a border of a few pixels
        on three sides and a caption on top around its client area. Size alone is not enough:
        Wine's message box takes its title before its own size, so for a moment it is a
        "Duskwatch" window of its template's size (330 x 277), larger than the settings window."""
        border, odd = divmod(width - SETTINGS_CLIENT_W, 2)
        caption = height - SETTINGS_CLIENT_H - 2 * border
        return not odd and 0 < border <= 8 and 10 <= caption <= 40

    def _settings_window_now(self):
        """The settings window if the program has made it (it does a moment after start, or
        when the window is first shown): its window titled "Duskwatch" framing its client area.
        Kept once found, so a mistaken window here hides a message box for the whole test."""
        if self.main_window is None:
            for wid, title, w, h in self.program_windows():
                if title == "Duskwatch" and self._frames_settings_client(w, h):
                    self.main_window = wid
                    break
        return self.main_window

    def find_main_window(self, timeout=30):
        """The settings window, waiting for the program to make it."""
        return self.wait_until(self._settings_window_now, timeout, what="the settings window")

    def main_window_mapped(self):
        """Whether the settings window is on the screen; False before it was ever made."""
        main = self._settings_window_now()
        return main is not None and self.geometry(main)[4]

    def message_boxes(self):
        """Mapped windows of the program titled "Duskwatch" other than the settings window."""
        main = self._settings_window_now()
        return [wid for wid, title, w, h in self.program_windows()
                if title == "Duskwatch" and wid != main and w > 1 and self.geometry(wid)[4]]

    def menus(self):
        """Mapped, untitled windows of the program large enough to be its popup menu."""
        return [wid for wid, title, w, h in self.program_windows()
                if title == "" and w > 60 and h > 100 and self.geometry(wid)[4]]

    def client_origin(self, window=None):
        """Screen position of the settings window's client area: Wine's desktop draws the frame
        inside the X window, a border of equal width on three sides and the caption on top."""
        x, y, w, h, _ = self.geometry(window or self.find_main_window())
        border = (w - SETTINGS_CLIENT_W) // 2
        return x + border, y + h - SETTINGS_CLIENT_H - border

    # ---- input ----------------------------------------------------------------------------
    def xdotool(self, *args):
        r = _run(["xdotool", *args], self.xenv)
        assert r.returncode == 0, r.stderr
        return r.stdout

    def double_click_icon(self):
        """Two clicks on the icon that the desktop reads as one double-click however busy the
        machine is (see XTest.double_click)."""
        XTest(self.display).double_click(ICON_X, ICON_Y)
        # Away from the icon, so that its tip does not cover what a screenshot looks at next.
        self.xdotool("mousemove", "400", "300")

    def right_click_icon(self):
        self.xdotool("mousemove", str(ICON_X), str(ICON_Y), "click", "3")

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(x), str(y), "click", str(button))
        # Move away so that no tooltip covers what a screenshot looks at next.
        self.xdotool("mousemove", "400", "300")

    def click_client(self, cx, cy):
        """Clicks at a point of the settings window's client area (96-DPI layout pixels)."""
        ox, oy = self.client_origin()
        self.click(ox + cx, oy + cy)

    def drag(self, x0, y0, x1, y1):
        self.xdotool("mousemove", str(x0), str(y0), "mousedown", "1")
        for k in range(1, 6):
            self.xdotool("mousemove", str(x0 + (x1 - x0) * k // 5), str(y0 + (y1 - y0) * k // 5))
            time.sleep(0.05)
        self.xdotool("mouseup", "1")

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", k)
            time.sleep(0.15)
