"""The tray icon's menu end to end: marks and greyed items as the screen shows them, an action
item reporting its event, "Force terminate", "Show settings" and "Exit"."""

import time
import unittest

import harness
from desktop import SCREEN_H, SCREEN_W, WineDesktop

ACTIONS = ["Logoff", "Lock", "Reboot", "Poweroff", "Shutdown", "Suspend", "Hibernate"]


def dark(p):
    return sum(p) < 240


class Menu:
    """The open menu as a screenshot shows it. Rows of the action items are found from their
    glyphs, so nothing depends on Wine's item heights."""

    def __init__(self, desk, window):
        self.desk = desk
        self.x, self.y, self.w, self.h, _ = desk.geometry(window)
        self.shot = desk.screenshot("menu")
        face = self.shot.pixel(self.x + 6, self.y + 6)  # inside the frame, left of every picture
        self.face = face
        inside = range(self.y + 3, self.y + self.h - 3)

        # Columns: the check mark column starts at the left edge; the glyph column follows it.
        # A row of pixels belongs to a glyph when it has a coloured (non-grey) pixel in the
        # glyph column, or any non-face pixel there for the greyed glyph.
        def row_has(y, x0, x1, test):
            return any(test(self.shot.pixel(x, y)) for x in range(x0, x1))

        self.glyph_x = (self.x + 18, self.x + 39)
        self.check_x = (self.x + 3, self.x + 16)
        glyph_rows = [y for y in inside if row_has(y, *self.glyph_x, lambda p: p != face)]
        self.action_rows = self._clusters(glyph_rows)[:len(ACTIONS)]
        check_rows = [y for y in inside if row_has(y, *self.check_x, dark)]
        self.checks = self._clusters(check_rows)

    @staticmethod
    def _clusters(rows):
        clusters = []
        for y in rows:
            if clusters and y - clusters[-1][1] <= 2:
                clusters[-1][1] = y
            else:
                clusters.append([y, y])
        return [((a + b) // 2) for a, b in clusters]

    def checked_actions(self):
        found = []
        for cy in self.checks:
            for name, gy in zip(ACTIONS, self.action_rows):
                if abs(cy - gy) <= 4:
                    found.append(name)
        return found

    def force_terminate_checked(self):
        """A check in the "Force terminate" row, the fifth item after the separator below the
        last action row ("Run action in", "Run action when…", "Schedules…", "Warn before timed
        action", "Force terminate"). Row and separator heights are measured on the menu itself:
        seven action rows and seven other items, two separators, a frame of 3 pixels at the top
        and the bottom."""
        row = self.action_rows[1] - self.action_rows[0]
        separator = (self.h - 6 - 14 * row) / 2
        y = self.action_rows[-1] + row / 2 + separator + 4.5 * row
        return any(abs(cy - y) <= row / 2 for cy in self.checks)

    def text_colours(self, name):
        y = self.action_rows[ACTIONS.index(name)]
        return set(self.shot.box(self.x + 44, y - 5, self.x + self.w - 10, y + 5)) - {self.face}

    def click(self, name):
        self.desk.click(self.x + 60, self.action_rows[ACTIONS.index(name)])


class TrayMenuTest(unittest.TestCase):

    def open_menu(self, desk):
        desk.right_click_icon()
        menus = desk.wait_until(desk.menus, 30, what="the tray menu")
        desk.wait_drawn(menus[0], what="the tray menu")
        return Menu(desk, menus[0])

    def test_marks_follow_the_file_and_an_action_item_reports_its_event(self):
        ini = "[Settings]\nAction=Reboot\nTerminate=No\n"
        with WineDesktop(self.id(), ini=ini) as desk:
            desk.wait_for_icon()
            menu = self.open_menu(desk)
            self.assertEqual(len(menu.action_rows), 7, "seven action rows with glyphs")
            self.assertEqual(menu.checked_actions(), ["Reboot"])
            self.assertFalse(menu.force_terminate_checked())
            harness.save_docs_picture(self, menu.shot.crop(
                menu.x - 20, menu.y - 20, SCREEN_W, SCREEN_H, f"{desk.dir}/tray-menu.png"))
            # Wine allows hibernate but not suspend: "Suspend" is greyed, its neighbours are not.
            self.assertFalse(any(dark(p) for p in menu.text_colours("Suspend")), "Suspend greyed")
            self.assertTrue(any(dark(p) for p in menu.text_colours("Hibernate")))
            self.assertTrue(any(dark(p) for p in menu.text_colours("Lock")))
            desk.key("Escape")
            desk.wait_until(lambda: not desk.menus(), 30, what="the menu to close")

            # The file changes while the program runs: the next opening shows it.
            desk.write_ini("[Settings]\nAction=Hibernate\nTerminate=Yes\n")
            menu = self.open_menu(desk)
            self.assertEqual(menu.checked_actions(), ["Hibernate"])
            self.assertTrue(menu.force_terminate_checked())

            menu.click("Hibernate")
            desk.wait_until(lambda: desk.events(), 30, what="the hibernate event")
            self.assertEqual([e[1] for e in desk.events()], [6])

            # A misspelt action keeps the last mark; a greyed item runs nothing.
            desk.write_ini("[Settings]\nAction=hibernate\nTerminate=Yes\n")
            menu = self.open_menu(desk)
            self.assertEqual(menu.checked_actions(), ["Hibernate"])
            menu.click("Suspend")
            time.sleep(2)
            self.assertEqual([e[1] for e in desk.events()], [6], "greyed Suspend ran nothing")
            desk.key("Escape")

    def test_force_terminate_toggle_is_stored_and_reset_from_the_file(self):
        with WineDesktop(self.id(), ini="[Settings]\nTerminate=No\n") as desk:
            desk.wait_for_icon()
            # Items from the bottom: Exit, Show settings, Force terminate.
            self.open_menu(desk)
            desk.key("Up", "Up", "Up", "Return")
            desk.wait_until(lambda: dict(desk.ini_values()).get("Terminate") == "Yes", 30,
                            what="the toggle stored")
            menu = self.open_menu(desk)
            self.assertTrue(menu.force_terminate_checked())
            desk.key("Escape")
            desk.write_ini("[Settings]\nTerminate=No\n")
            menu = self.open_menu(desk)
            self.assertFalse(menu.force_terminate_checked(), "the mark follows the file again")
            desk.key("Escape")

    def test_show_settings_places_the_window_and_exit_ends_the_program(self):
        with WineDesktop(self.id()) as desk:
            desk.wait_for_icon()
            self.open_menu(desk)
            desk.key("Up", "Up", "Return")
            desk.wait_until(desk.main_window_mapped, 30, what="the settings window")
            x, y, w, h, _ = desk.geometry(desk.find_main_window())
            self.assertEqual((x, y), (SCREEN_W - w - 5, SCREEN_H - h - 30))
            self.assertFalse(desk.taskbar_buttons_shown())

            self.open_menu(desk)
            desk.key("Up", "Return")
            desk.wait_until(lambda: not desk.program_running(), 30, what="the program to end")
            desk.wait_until(lambda: not desk.icon_shown(), 30, what="the icon to go")
            self.assertIsNone(desk.ini_text(), "nothing was written")
            self.assertEqual(desk.events(), [])


if __name__ == "__main__":
    unittest.main()
