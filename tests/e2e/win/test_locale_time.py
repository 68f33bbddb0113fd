"""Time text in regions other than en-US, through Wine's real locale functions.

Each region gets a private Wine prefix whose HKCU\\Control Panel\\International is set as a
Windows user would set it; the prefix's wineserver is restarted so that the locale functions
see the change. The LocaleTime* cases of tray_tests.exe then run there, told what the region
should look like through DUSKWATCH_TEST_REGION."""

import os
import shutil
import tempfile
import unittest

import harness

# name: (registry values, expected "separator|decimal|AM|PM|picture|19:05:09|07:05:09")
REGIONS = {
    "finnish": (
        {"sTimeFormat": "H.mm.ss", "sTime": ".", "s1159": "", "s2359": "", "sDecimal": ","},
        ".|,|||H.mm.ss|19.05.09|7.05.09",
    ),
    "german": (
        {"sTimeFormat": "HH:mm:ss", "sTime": ":", "s1159": "", "s2359": "", "sDecimal": ","},
        ":|,|||HH:mm:ss|19:05:09|07:05:09",
    ),
    "designator_first": (
        {"sTimeFormat": "tt hh:mm:ss", "sTime": ":", "s1159": "vorm", "s2359": "nachm",
         "sDecimal": "."},
        ":|.|vorm|nachm|tt hh:mm:ss|nachm 07:05:09|vorm 07:05:09",
    ),
}

# Regions for the time picker: the long time format and designators of each.
PICKER_REGIONS = {
    "en_us": {"sTimeFormat": "h:mm:ss tt", "sTime": ":", "s1159": "AM", "s2359": "PM"},
    "de_de": {"sTimeFormat": "HH:mm:ss", "sTime": ":", "s1159": "", "s2359": ""},
    "ja_jp": {"sTimeFormat": "H:mm:ss", "sTime": ":", "s1159": "\u5348\u524d",
              "s2359": "\u5348\u5f8c"},
    "ar_sa": {"sTimeFormat": "hh:mm:ss tt", "sTime": ":", "s1159": "\u0635",
              "s2359": "\u0645"},
}


def tray_tests_exe():
    path = os.path.join(harness.BUILD_DIR, "tests", "tray_tests.exe")
    if not os.path.exists(path):
        raise AssertionError(f"{path} is not built (build the tray_tests target)")
    return path


class LocaleTimeInRegions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_tools(harness.WINE, "wineserver")
        # A copy of its own, so that the settings file beside it is not the one that the
        # tray_tests run of CTest uses at the same time.
        cls.workdir = tempfile.mkdtemp(prefix="dw-locale-time-")
        cls.exe = os.path.join(cls.workdir, "tray_tests.exe")
        shutil.copy(tray_tests_exe(), cls.exe)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def set_region(self, prefix, values, more_keys=None):
        harness.set_registry(prefix, {r"HKCU\Control Panel\International": values,
                                      **(more_keys or {})})
        # The locale functions read these values when the wineserver starts.
        harness.stop_wineserver(prefix)

    def run_region(self, name):
        values, expected = REGIONS[name]
        prefix = harness.wine_prefix(f"locale-time-{name}")
        self.set_region(prefix, values)
        result = harness.run_wine(prefix, self.exe, "--gtest_filter=LocaleTime*",
                                  "--gtest_color=no", debug="-all",
                                  env={"DUSKWATCH_TEST_REGION": expected}, timeout=300)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, f"region {name}:\n{output}")
        # A filter that matched nothing would pass too: name the cases that must have run.
        for case in ("LocaleTime.RulesAndTextAreTheRegions",
                     "LocaleTime.EverySecondTheSystemWritesReadsBack",
                     "LocaleTimeSettings.AbsentTimeIsElevenElevenInAnyRegion",
                     "LocaleTimeSettings.ATwentyFourHourTimeReadsInAnyRegionAndIsKeptAsItIs"):
            self.assertIn(f"[       OK ] {case}", output, f"region {name}:\n{output}")

    def test_finnish_24_hour_with_dot_separator(self):
        self.run_region("finnish")

    def test_german_24_hour_with_leading_zero(self):
        self.run_region("german")

    def test_12_hour_with_designator_first(self):
        self.run_region("designator_first")

    def test_time_picker_shows_the_whole_time_in_each_region_at_96_and_144_dpi(self):
        for region, values in PICKER_REGIONS.items():
            for dpi in (96, 144):
                with self.subTest(region=region, dpi=dpi):
                    prefix = harness.wine_prefix(f"picker-{region}-{dpi}", headless=True)
                    self.set_region(prefix, values,
                                    {r"HKCU\Control Panel\Desktop": {"LogPixels": dpi}})
                    result = harness.run_wine(prefix, self.exe,
                                              "--gtest_filter=SettingsWindowTest.PickerShowsTheWholeTime",
                                              "--gtest_color=no", debug="-all", timeout=300)
                    output = result.stdout + result.stderr
                    self.assertEqual(result.returncode, 0, output)
                    self.assertIn("[       OK ] SettingsWindowTest.PickerShowsTheWholeTime", output)

    def test_event_text_follows_the_regions_date_and_time(self):
        prefix = harness.wine_prefix("locale-time-event")
        self.set_region(prefix, {"sShortDate": "dd.MM.yyyy", "sDate": ".",
                                 "sTimeFormat": "HH:mm:ss", "sTime": ":", "s1159": "",
                                 "s2359": ""})
        exe = os.path.join(self.workdir, "Duskwatch.exe")
        shutil.copy(harness.dist("Duskwatch.exe"), exe)
        result = harness.run_wine(prefix, exe, "/hibernate", timeout=120)
        events = harness.parse_events(result.stderr)
        self.assertEqual([(t, i) for t, i, _ in events], [(0, 6)], result.stderr[-2000:])
        text = events[0][2]
        # Day first, dots between, a 24-hour clock.
        distance = harness.seconds_from_now(text, "%d.%m.%Y", "%H:%M:%S")
        self.assertIsNotNone(distance, f"{text!r} is not this region's date-time text")
        self.assertLess(distance, 300, text)


if __name__ == "__main__":
    unittest.main()
