"""The "Schedules…" window end to end, by the keyboard as a user would: opened from the tray
menu, an entry added, edited, switched off and removed, with the settings file checked after
every step for exactly that entry's keys and nothing else."""

import datetime
import time
import unittest

import harness
from desktop import SCREEN_H, SCREEN_W, WallClock, WineDesktop

# The settings window's own keys: the daily schedule is off and stays untouched.
INI = "[Settings]\nAction=Shutdown\nTerminate=No\nTimerEnable=No\nTime=11:15:00 PM\n"
SETTINGS = [("Action", "Shutdown"), ("Terminate", "No"), ("TimerEnable", "No"),
            ("Time", "11:15:00 PM")]
ADDED = [("Enabled", "Yes"), ("Time", "06:00"), ("Days", "Mon-Fri"), ("Action", "Reboot"),
         ("Terminate", "No"), ("WarnSeconds", "30"), ("Wake", "No")]


def sections(text):
    """The file as [(section, [(key, value), ...]), ...] in file order."""
    found = []
    for line in (text or "").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            found.append((line[1:-1], []))
        elif "=" in line and found:
            key, value = line.split("=", 1)
            found[-1][1].append((key.strip(), value.strip()))
    return found


def replaced(pairs, key, value):
    return [(k, value if k == key else v) for k, v in pairs]


class TraySchedulesTest(unittest.TestCase):

    def window(self, desk, title):
        """The mapped window of the program with this title, or None."""
        for wid, name, w, h in desk.program_windows():
            if name != title:
                continue
            try:
                if desk.geometry(wid)[4]:
                    return wid
            except AttributeError:
                pass  # destroyed since it was listed: the editor goes once it is done
        return None

    def wait_for_file(self, desk, expected, what):
        try:
            desk.wait_until(lambda: sections(desk.ini_text()) == expected, 30, what=what)
        except AssertionError:
            self.assertEqual(sections(desk.ini_text()), expected, what)

    def edit(self, desk, *keys):
        """Opens the editor with `keys`, types the rest, and waits for it to close."""
        desk.key(keys[0])
        editor = desk.wait_until(lambda: self.window(desk, "Duskwatch: schedule entry"), 30,
                                 what="the entry editor")
        desk.wait_drawn(editor, what="the entry editor")
        desk.key(*keys[1:])
        desk.wait_until(lambda: not self.window(desk, "Duskwatch: schedule entry"), 30,
                        what="the editor to close")

    def test_add_edit_switch_off_and_remove_an_entry_by_the_keyboard(self):
        # Tomorrow at noon for the program, far from every time used here: nothing runs.
        clock = WallClock()
        tomorrow = datetime.datetime.now() + datetime.timedelta(days=1)
        clock.move_to(tomorrow.replace(hour=12, minute=0, second=0, microsecond=0))
        with WineDesktop(self.id(), ini=INI, env=clock.env()) as desk:
            desk.wait_for_icon()
            # From the bottom: Exit, Show settings, Force terminate, Warn before timed action,
            # Schedules….
            desk.right_click_icon()
            menus = desk.wait_until(desk.menus, 30, what="the tray menu")
            desk.wait_drawn(menus[0], what="the tray menu")
            desk.key("Up", "Up", "Up", "Up", "Up", "Return")
            window = desk.wait_until(lambda: self.window(desk, "Duskwatch: schedules"), 30,
                                     what="the schedules window")
            desk.wait_drawn(window, what="the schedules window")
            self.assertFalse(desk.taskbar_buttons_shown(), "no taskbar button")
            self.assertEqual(sections(desk.ini_text()), [("Settings", SETTINGS)],
                             "opening the window writes nothing")

            # Add: 22:00 every day at first; the hour goes up by 8 to 06 (Wine's time picker
            # selects its first field at the first Right), Saturday and Sunday are cleared,
            # "r" picks Reboot, the warning becomes 30 seconds; Enter is OK.
            self.edit(desk, "alt+a", "Right", *["Up"] * 8,
                      "alt+d", "Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "space",
                      "alt+a", "r",
                      "alt+w", "End", "BackSpace", "BackSpace", "BackSpace", "3", "0",
                      "Return")
            added = [("Settings", SETTINGS), ("Schedule 2", ADDED)]
            self.wait_for_file(desk, added, "the new entry's section")

            x, y, w, h, _ = desk.geometry(window)
            # Away from the icon, whose tip would cover the window's corner.
            desk.xdotool("mousemove", "200", "200")
            time.sleep(1)
            shot = desk.screenshot("schedules")
            harness.save_docs_picture(self, shot.crop(
                x - 10, y - 10, min(x + w + 10, SCREEN_W), min(y + h + 10, SCREEN_H),
                f"{desk.dir}/schedules.png"))

            # Enter edits the selected entry; "s" moves from Reboot to Shutdown.
            self.edit(desk, "Return", "alt+a", "s", "Return")
            edited = [("Settings", SETTINGS),
                      ("Schedule 2", replaced(ADDED, "Action", "Shutdown"))]
            self.wait_for_file(desk, edited, "the edited action")

            # Space switches it off: "Enabled" alone.
            desk.key("space")
            off = [("Settings", SETTINGS),
                   ("Schedule 2", replaced(edited[1][1], "Enabled", "No"))]
            self.wait_for_file(desk, off, "the entry switched off")

            # Delete removes the section; the file holds what it held before.
            desk.key("Delete")
            self.wait_for_file(desk, [("Settings", SETTINGS)], "the section removed")

            # Esc closes the window; nothing ran.
            desk.key("Escape")
            desk.wait_until(lambda: not self.window(desk, "Duskwatch: schedules"), 30,
                            what="the window to close")
            self.assertTrue(desk.program_running())
            self.assertEqual(desk.events(), [])


if __name__ == "__main__":
    unittest.main()
