"""The fade-in: on Windows XP the settings window comes up through 256 alpha steps; on other
versions it appears opaque at once. Wine hands each alpha to X as _NET_WM_WINDOW_OPACITY on the
window (and removes the property when the window is opaque), so `xprop -spy` records every step."""

import re
import subprocess
import threading
import time
import unittest

import harness
from desktop import WineDesktop


class FadeWatch:
    """Every _NET_WM_WINDOW_OPACITY change of one X window, from now on."""

    def __init__(self, desk, window):
        # xprop writes to a pipe in blocks; stdbuf makes it hand over each change at once.
        self.process = subprocess.Popen(["stdbuf", "-oL", "xprop", "-spy", "-id", window, "_NET_WM_WINDOW_OPACITY"],
                                        env=desk.xenv, stdout=subprocess.PIPE, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.reader.join(timeout=30)
        self.process.stdout.close()

    def alphas(self):
        """Alpha values (0..255) in order; None where the property went away (opaque)."""
        values = []
        for line in list(self.lines):
            m = re.search(r"= (0x[0-9a-f]+|\d+)", line)  # xprop writes hex or decimal
            if m:
                values.append(int(m.group(1), 0) >> 24)
            elif "not found" in line:
                values.append(None)
        return values


class TrayFadeTest(unittest.TestCase):

    def show_and_watch(self, version, settle):
        with WineDesktop(self.id(), windows_version=version) as desk:
            desk.wait_for_icon()
            window = desk.find_main_window()
            watch = FadeWatch(desk, window)
            time.sleep(0.5)
            desk.double_click_icon()
            desk.wait_until(desk.main_window_mapped, 30, what="the settings window")
            settle(desk, watch)
            watch.stop()
            self.assertFalse(desk.taskbar_buttons_shown(), "no taskbar button after the fade")
            return watch.alphas()

    def test_windows_xp_fades_the_window_in_from_transparent(self):
        def until_opaque(desk, watch):
            # The fade ends at alpha 255 (Wine may also drop the property then).
            def ended():
                alphas = watch.alphas()
                return any(a is not None for a in alphas) and alphas[-1] in (None, 255)
            desk.wait_until(ended, 120, interval=1, what="the end of the fade")
        alphas = self.show_and_watch("winxp", until_opaque)
        steps = [a for a in alphas if a is not None]
        self.assertEqual(steps[0], 0, "the fade starts transparent")
        self.assertEqual(steps, sorted(steps), "alpha only rises")
        self.assertGreater(len(set(steps)), 200, "one step per alpha value, no jumps")
        self.assertGreaterEqual(steps[-1], 254)
        self.assertIn(alphas[-1], (None, 255), "the window ends opaque")

    def test_other_versions_show_the_window_opaque_at_once(self):
        def a_while(desk, watch):
            time.sleep(5)
        for version in ("win7", "win2k"):
            with self.subTest(version=version):
                alphas = self.show_and_watch(version, a_while)
                self.assertEqual([a for a in alphas if a is not None], [], "no alpha below 255")


if __name__ == "__main__":
    unittest.main()
