"""Tray mode end to end: the real Duskwatch.exe in Wine's desktop on Xvfb, driven with xdotool,
watched through window geometry, screenshots, its settings file and the event-log witness."""

import os
import time
import unittest

import harness
from desktop import SCREEN_H, SCREEN_W, WineDesktop

# Centres of controls in the settings window's client area (96-DPI layout).
BTN_DO_NOW = (36, 252)
BTN_HIDE = (134, 252)
CB_FORCE = (14, 147)
CB_TIMER = (14, 227)
RG_DO_ACTION = (20, 156 + 34 + 8)
RB_REBOOT = (3 + 8 + 6, 64 + 8)
PICKER_HOURS = (93 + 7, 216 + 10)       # the hour field of the time picker
PICKER_UP = (93 + 75 - 8, 216 + 5)       # upper half of its spin arrows


def expected_position(width, height, bottom_gap):
    return SCREEN_W - width - 5, SCREEN_H - height - bottom_gap


class TrayWindowTest(unittest.TestCase):

    def show_by_double_click(self, desk):
        desk.double_click_icon()
        desk.wait_until(desk.main_window_mapped, 30, what="the settings window to show")
        desk.wait_drawn(desk.find_main_window(), what="the settings window")

    def wait_for_ini(self, desk, condition, what):
        desk.wait_until(lambda: desk.ini_values() is not None and condition(dict(desk.ini_values())),
                        30, what=what)
        return dict(desk.ini_values())

    def test_first_start_shows_only_the_icon_and_a_double_click_brings_the_window(self):
        with WineDesktop(self.id()) as desk:
            desk.wait_for_icon()
            time.sleep(1)
            shot = desk.screenshot("start")
            self.assertFalse(desk.main_window_mapped(), "the window starts hidden")
            self.assertFalse(desk.taskbar_buttons_shown(shot), "no taskbar button at start")
            self.assertIsNone(desk.ini_text(), "starting writes no settings file")

            self.show_by_double_click(desk)
            x, y, w, h, mapped = desk.geometry(desk.find_main_window())
            self.assertEqual((x, y), expected_position(w, h, 31))
            self.assertEqual((w - 169) // 2 * 2 + 169, w, "client width 169 at 96 DPI")
            shot = desk.screenshot("window")
            self.assertFalse(desk.taskbar_buttons_shown(shot), "no taskbar button while shown")
            harness.save_docs_picture(self, shot.crop(
                x - 10, y - 10, SCREEN_W, SCREEN_H, f"{desk.dir}/tray-window.png"))
            self.assertIsNone(desk.ini_text(), "showing the window writes nothing")

            # The user moves the window away; showing it from the tray puts it back.
            desk.drag(x + 40, y + 8, x - 400, y - 300)
            moved = desk.wait_until(
                lambda: (lambda g: g if g[:2] != (x, y) else None)(
                    desk.geometry(desk.find_main_window())), 30, what="the drag to move the window")
            self.assertNotEqual((moved[0], moved[1]), (x, y), "the drag moved the window")
            desk.double_click_icon()
            desk.wait_until(lambda: desk.geometry(desk.find_main_window())[:2] == (x, y), 30,
                            what="the window back at the bottom right")

            # "Force processes to terminate" was ticked: a click clears it and stores "No".
            desk.click_client(*CB_FORCE)
            values = self.wait_for_ini(desk, lambda v: "Terminate" in v, "Terminate written")
            self.assertEqual(values, {"Terminate": "No"})

            # "Hide to tray" stores the four choices shown: the default action and option.
            desk.click_client(*BTN_HIDE)
            values = self.wait_for_ini(desk, lambda v: "Action" in v, "Hide to tray writing")
            self.assertEqual(values["Action"], "Shutdown")
            self.assertEqual(values["ShowOnClick"], "Yes")
            self.assertEqual(values["TimerEnable"], "No")
            self.assertEqual(values["Time"], "11:11:00 AM")
            desk.wait_until(lambda: not desk.main_window_mapped(), 30, what="the window to hide")
            self.assertFalse(desk.taskbar_buttons_shown(), "no taskbar button after hiding")
            self.assertTrue(desk.icon_shown())

    def test_each_control_stores_its_keys_at_once(self):
        with WineDesktop(self.id()) as desk:
            desk.wait_for_icon()
            self.show_by_double_click(desk)

            desk.click_client(*RB_REBOOT)
            # One operation writes the four keys one after another: wait for the last.
            self.wait_for_ini(desk, lambda v: "Time" in v, "the action button's writes")
            self.assertEqual([k for k, _ in desk.ini_values()], ["Action", "TimerEnable", "ShowOnClick", "Time"])
            self.assertEqual(dict(desk.ini_values())["Action"], "Reboot")

            desk.click_client(*RG_DO_ACTION)
            self.wait_for_ini(desk, lambda v: v.get("ShowOnClick") == "No", "ShowOnClick No")

            desk.click_client(*CB_FORCE)
            self.wait_for_ini(desk, lambda v: v.get("Terminate") == "No", "Terminate No")

            desk.click_client(*CB_TIMER)
            self.wait_for_ini(desk, lambda v: v.get("TimerEnable") == "Yes", "TimerEnable Yes")
            before = dict(desk.ini_values())["Time"]
            self.assertEqual(before, "11:11:00 AM")

            # The picker is enabled now; its spin arrow changes the chosen field, which is stored.
            desk.click_client(*PICKER_HOURS)
            desk.click_client(*PICKER_UP)
            after = self.wait_for_ini(desk, lambda v: v.get("Time") != before, "the picker's write")["Time"]
            self.assertRegex(after, r"^\d{1,2}:\d\d:\d\d [AP]M$")
            self.assertEqual(sorted(k for k, _ in desk.ini_values()),
                             ["Action", "ShowOnClick", "Terminate", "Time", "TimerEnable"])
            self.assertEqual(desk.events(), [], "no control runs an action")

            # The close button ends the program and takes the icon with it.
            x, y, w, _, _ = desk.geometry(desk.find_main_window())
            desk.click(x + w - 12, y + 12)
            desk.wait_until(lambda: not desk.program_running(), 30, what="the program to end")
            desk.wait_until(lambda: not desk.icon_shown(), 30, what="the icon to go")

    def test_double_click_runs_the_configured_action_when_so_set(self):
        ini = "[Settings]\nShowOnClick=No\nAction=Hibernate\n"
        with WineDesktop(self.id(), ini=ini) as desk:
            desk.wait_for_icon()
            desk.double_click_icon()
            desk.wait_until(lambda: any(e[1] == 6 for e in desk.events()), 30,
                            what="the hibernate event (6)")
            self.assertFalse(desk.main_window_mapped(), "the window stays hidden")
            self.assertEqual([e[1] for e in desk.events()], [6])
            self.assertEqual(desk.ini_text(), ini, "nothing written")

    def test_unreadable_time_shows_the_error_box_and_the_program_goes_on(self):
        with WineDesktop(self.id(), ini="[Settings]\nTime=half past\n") as desk:
            boxes = desk.wait_until(desk.message_boxes, 60, what="the error box at start")
            desk.wait_drawn(boxes[0], what="the error box")
            shot = desk.screenshot("tray-error")
            harness.save_artifact(shot.path)
            self.assertFalse(desk.taskbar_buttons_shown(shot), "the error box has no taskbar button")
            desk.press_in(boxes[0], "Return", what="the error box")
            desk.wait_until(lambda: not desk.message_boxes(), 30, what="the box to close")
            desk.wait_for_icon()
            self.assertTrue(desk.program_running())

            # The icon still answers: the same error on a double-click, then the window, where
            # the user can set a time.
            desk.double_click_icon()
            boxes = desk.wait_until(desk.message_boxes, 30, what="the error box on double-click")
            desk.press_in(boxes[0], "Return", what="the error box")
            desk.wait_until(lambda: not desk.message_boxes(), 30, what="the box to close")
            desk.wait_until(desk.main_window_mapped, 30, what="the settings window after the box")
            self.assertEqual(desk.events(), [])

    def test_a_write_that_fails_is_reported_and_the_program_goes_on(self):
        with WineDesktop(self.id()) as desk:
            # A directory in place of the settings file: every write fails, reads give defaults.
            os.mkdir(desk.ini_path)
            desk.wait_for_icon()
            self.show_by_double_click(desk)
            for control in (CB_FORCE, RB_REBOOT):
                desk.click_client(*control)
                boxes = desk.wait_until(desk.message_boxes, 30, what="the write error box")
                desk.press_in(boxes[0], "Return", what="the write error box")
                desk.wait_until(lambda: not desk.message_boxes(), 30, what="the box to close")
            self.assertTrue(desk.program_running())
            self.assertTrue(desk.main_window_mapped(), "the window stays")
            texts = desk.box_texts()
            self.assertEqual(len(texts), 2, texts)
            for text in texts:
                self.assertRegex(text, r"^Unable to write to Z:\\.*\\duskwatch\.ini\.$")
            self.assertEqual(desk.events(), [])


if __name__ == "__main__":
    unittest.main()
