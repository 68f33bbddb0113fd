"""A "Time" the program cannot read: the error box is shown, yet the user keeps the menu and the
window, nothing runs at a time nobody chose, and the stored choices survive the window."""

import time
import unittest

from desktop import SCREEN_W, WineDesktop
from test_tray_menu import Menu

# Centres of controls in the settings window's client area (96-DPI layout).
BTN_HIDE = (134, 252)


class UnreadableTimeTest(unittest.TestCase):

    def dismiss_box(self, desk, what):
        boxes = desk.wait_until(desk.message_boxes, 30, what=what)
        width = desk.geometry(boxes[0])[2]
        desk.press_in(boxes[0], "Return", what=what)
        desk.wait_until(lambda: not desk.message_boxes(), 30, what="the box to close")
        return width

    def open_menu(self, desk):
        desk.right_click_icon()
        self.dismiss_box(desk, "the error box before the menu")
        menus = desk.wait_until(desk.menus, 30, what="the tray menu after the box")
        desk.wait_drawn(menus[0], what="the tray menu after the box")
        return Menu(desk, menus[0])

    def test_menu_and_window_stay_reachable_and_nothing_is_overwritten(self):
        ini = ("[Settings]\nAction=Reboot\nTerminate=No\nShowOnClick=No\nTimerEnable=Yes\n"
               "Time=half past\n")
        with WineDesktop(self.id(), ini=ini) as desk:
            self.dismiss_box(desk, "the error box at start")
            self.assertEqual(desk.box_texts(), ["'half past' is not a valid time."])
            desk.wait_for_icon()

            # "Do defined action" on a half-read file: the box, and no action.
            desk.double_click_icon()
            self.dismiss_box(desk, "the error box on double-click")
            time.sleep(2)
            self.assertEqual(desk.events(), [], "no action on an unreadable time")
            self.assertFalse(desk.main_window_mapped())

            # The menu opens after the box, its marks from what was read.
            menu = self.open_menu(desk)
            self.assertEqual(menu.checked_actions(), ["Reboot"])
            self.assertFalse(menu.force_terminate_checked())
            desk.key("Up", "Up", "Return")  # "Show settings"
            desk.wait_until(desk.main_window_mapped, 30, what="the settings window")
            self.assertEqual(desk.ini_text().replace("\r\n", "\n"), ini, "starting wrote nothing")

            # "Hide to tray" writes what the window shows: the stored choices, the schedule
            # off, and the picker's time, which repairs the file.
            desk.click_client(*BTN_HIDE)
            desk.wait_until(lambda: dict(desk.ini_values()).get("Time") != "half past", 30,
                            what="the window's values written")
            values = dict(desk.ini_values())
            self.assertEqual(values["Action"], "Reboot")
            self.assertEqual(values["Terminate"], "No")
            self.assertEqual(values["ShowOnClick"], "No")
            self.assertEqual(values["TimerEnable"], "No")
            self.assertEqual(values["Time"], "11:53:00 AM", "the picker's design time")
            self.assertEqual(desk.events(), [])

    def test_a_very_long_value_keeps_the_box_on_the_screen(self):
        value = "9" * 5000
        with WineDesktop(self.id(), ini=f"[Settings]\nTime={value}\n") as desk:
            width = self.dismiss_box(desk, "the error box at start")
            self.assertLess(width, SCREEN_W, "the whole box fits the screen")
            self.assertEqual(desk.box_texts(), [f"'{value[:64]}...' is not a valid time."])


if __name__ == "__main__":
    unittest.main()
