"""The MSI as an administrator uses it, under Wine's msiexec, each case in a fresh prefix: a
silent install with start at logon and settings given as policy, the files, the event source,
the Run value and the policy values it leaves,
the installed Duskwatch run from Program Files (its event witnessed on Wine's debug
channels), and an uninstall that leaves none of it; a newer version that replaces an older
one. The packages are built from this build's programs the way `make release` builds them."""
import os
import re
import shutil
import sys
import tempfile
import unittest

import harness

sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "scripts"))
import release_archives  # noqa: E402

sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "packaging"))
import msi  # noqa: E402

# 2026-12-17 01:30:00 UTC
EPOCH = 1797471000
OLDER = "0.9.0"

INSTALL_DIR = r"C:\Program Files\Duskwatch"
INSTALLED = ["Duskwatch.exe", "README.txt", "THIRD-PARTY-NOTICES.txt", "lineprobe.exe"]
EVENT_SOURCE = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Duskwatch"
RUN = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
POLICY = r"HKLM\Software\Policies\Duskwatch"
REMEMBERED = r"HKLM\Software\Duskwatch"


def ProjectVersion():
    with open(os.path.join(harness.BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)


def setUpModule():
    global TMP, PACKAGES
    harness.require_tools("wixl", "wineserver")
    for program in ("Duskwatch.exe", "lineprobe.exe"):
        harness.dist(program)
    TMP = tempfile.mkdtemp(prefix="msi-test-")
    texts = release_archives.Texts(ProjectVersion())
    PACKAGES = {}
    for version in (ProjectVersion(), OLDER):
        [PACKAGES[version]] = release_archives.WritePackages(
            version, EPOCH, os.path.join(TMP, version), {"win64": harness.DIST_DIR}, texts)


def tearDownModule():
    shutil.rmtree(TMP, ignore_errors=True)


class Installer(unittest.TestCase):
    def fresh_prefix(self, name):
        prefix = harness.wine_prefix(name)
        for version, path in PACKAGES.items():
            shutil.copy(path, os.path.join(prefix, "drive_c", f"duskwatch-{version}.msi"))
        return prefix

    def msiexec(self, prefix, *args):
        result = harness.run_wine(prefix, "msiexec", *args, debug="-all", timeout=300)
        self.assertEqual(result.returncode, 0, f"msiexec {' '.join(args)}: {result.stderr[-2000:]}")

    def values(self, prefix, key):
        """{name: (type, data)} of a key's values; None when the key does not exist."""
        rc, out = harness.wine_reg(prefix, "query", key)
        if rc != 0:
            return None
        found = {}
        for line in out.splitlines():
            match = re.match(r"^    (.*?)    (REG_\w+)    (.*)$", line)
            if match:
                found[match.group(1)] = (match.group(2), match.group(3))
        return found

    def installed_files(self, prefix):
        folder = os.path.join(prefix, "drive_c", "Program Files", "Duskwatch")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else None

    def products(self, prefix):
        """{product code: DisplayVersion} of every Duskwatch that Windows lists as installed."""
        rc, out = harness.wine_reg(prefix, "query", UNINSTALL)
        self.assertEqual(rc, 0, out)
        found = {}
        for key in re.findall(r"^HKEY_LOCAL_MACHINE\\.*\\Uninstall\\(\{[0-9A-F-]+\})$", out, re.M):
            values = self.values(prefix, f"{UNINSTALL}\\{key}") or {}
            if values.get("DisplayName", ("", ""))[1] == "Duskwatch":
                found[key] = values.get("DisplayVersion", ("", ""))[1]
        return found

    def assertNothingLeft(self, prefix):
        self.assertIsNone(self.installed_files(prefix), "the install folder is still there")
        self.assertIsNone(self.values(prefix, EVENT_SOURCE), "the event source is still there")
        self.assertNotIn("Duskwatch", self.values(prefix, RUN) or {})
        self.assertEqual(self.products(prefix), {})
        self.assertIsNone(self.values(prefix, REMEMBERED), "the installer's own key is still there")

    def test_silent_install_with_start_at_logon_runs_from_program_files_and_uninstalls(self):
        version = ProjectVersion()
        prefix = self.fresh_prefix("install")
        self.assertNothingLeft(prefix)
        # A value Group Policy set before the install is the admin's: no install or uninstall
        # touches it.
        rc, out = harness.wine_reg(prefix, "add", POLICY, "/v", "NoCancel", "/t", "REG_DWORD",
                                   "/d", "1", "/f")
        self.assertEqual(rc, 0, out)

        self.msiexec(prefix, "/i", rf"C:\duskwatch-{version}.msi", "/qn", "STARTATLOGON=1",
                     "POWERACTION=Hibernate", "TIME=22:00", "WARNSECONDS=300")
        self.assertEqual(self.installed_files(prefix), INSTALLED)
        # The settings given are policy values, as text; those not given are not written.
        self.assertEqual(self.values(prefix, POLICY), {
            "NoCancel": ("REG_DWORD", "0x1"), "Action": ("REG_SZ", "Hibernate"),
            "Time": ("REG_SZ", "22:00"), "TimerEnable": ("REG_SZ", "1"),
            "WarnSeconds": ("REG_SZ", "300")})
        for program in ("Duskwatch.exe", "lineprobe.exe"):
            with open(harness.dist(program), "rb") as built, open(os.path.join(
                    prefix, "drive_c", "Program Files", "Duskwatch", program), "rb") as installed:
                self.assertEqual(built.read(), installed.read(), program)
        exe = INSTALL_DIR + r"\Duskwatch.exe"
        self.assertEqual(self.values(prefix, EVENT_SOURCE),
                         {"EventMessageFile": ("REG_EXPAND_SZ", exe)})
        self.assertEqual(self.values(prefix, RUN)["Duskwatch"], ("REG_SZ", f'"{exe}"'))
        self.assertEqual(list(self.products(prefix).values()), [version])

        # The installed program, with a switch Wine carries out harmlessly: hibernate is
        # offered, SetSuspendState returns at once, and event 6 is reported.
        run = harness.run_wine(prefix, exe, "/hibernate")
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertEqual([(t, i) for t, i, _ in harness.parse_events(run.stderr)], [(0, 6)])
        # Run from Program Files, the user's settings are in the user's profile; /check names
        # the file it would use and that the user can create it.
        check = harness.run_wine(prefix, exe, "/check", debug="-all")
        settings = [line for line in check.stdout.splitlines() if "Settings file" in line]
        self.assertEqual(len(settings), 1, check.stdout)
        self.assertRegex(settings[0],
                         r"^OK +Settings file C:\\users\\[^\\]+\\AppData\\Roaming"
                         r"\\Duskwatch\\duskwatch.ini: ")
        # Its own registration of the source (it may write under HKLM here) names the same file.
        self.assertEqual(self.values(prefix, EVENT_SOURCE),
                         {"EventMessageFile": ("REG_EXPAND_SZ", exe)})

        self.msiexec(prefix, "/x", rf"C:\duskwatch-{version}.msi", "/qn")
        self.assertNothingLeft(prefix)
        self.assertEqual(self.values(prefix, POLICY), {"NoCancel": ("REG_DWORD", "0x1")})

    def test_without_start_at_logon_no_run_value(self):
        prefix = self.fresh_prefix("no-start-at-logon")
        self.msiexec(prefix, "/i", rf"C:\duskwatch-{ProjectVersion()}.msi", "/qn")
        self.assertEqual(self.installed_files(prefix), INSTALLED)
        self.assertNotIn("Duskwatch", self.values(prefix, RUN) or {})
        self.assertIn("EventMessageFile", self.values(prefix, EVENT_SOURCE))
        # Without the settings' properties no policy is written: the settings stay the user's.
        self.assertIsNone(self.values(prefix, POLICY))

    def test_newer_version_replaces_the_older_and_keeps_start_at_logon_and_policy(self):
        version = ProjectVersion()
        prefix = self.fresh_prefix("upgrade")
        self.msiexec(prefix, "/i", rf"C:\duskwatch-{OLDER}.msi", "/qn", "STARTATLOGON=1",
                     "DAYS=Mon-Fri", "TERMINATE=1")
        older = self.products(prefix)
        self.assertEqual(list(older.values()), [OLDER])
        self.assertEqual(list(older), [msi.ProductCode(OLDER, "win64")])

        self.msiexec(prefix, "/i", rf"C:\duskwatch-{version}.msi", "/qn")
        self.assertEqual(self.products(prefix), {msi.ProductCode(version, "win64"): version})
        self.assertEqual(self.installed_files(prefix), INSTALLED)
        self.assertIn("Duskwatch", self.values(prefix, RUN))
        self.assertIn("EventMessageFile", self.values(prefix, EVENT_SOURCE))
        self.assertEqual(self.values(prefix, POLICY), {
            "Days": ("REG_SZ", "Mon-Fri"), "Terminate": ("REG_SZ", "1")})

        # The older one does not go back over the newer.
        downgrade = harness.run_wine(prefix, "msiexec", "/i", rf"C:\duskwatch-{OLDER}.msi",
                                     "/qn", debug="-all", timeout=300)
        self.assertNotEqual(downgrade.returncode, 0)
        self.assertEqual(self.products(prefix), {msi.ProductCode(version, "win64"): version})

        self.msiexec(prefix, "/x", rf"C:\duskwatch-{version}.msi", "/qn")
        self.assertNothingLeft(prefix)
        self.assertIn(self.values(prefix, POLICY), (None, {}))


class Package(unittest.TestCase):
    def test_summary_carries_the_derived_package_code_and_the_epoch(self):
        path = PACKAGES[ProjectVersion()]
        summary = msi.SummaryProperties(path)
        self.assertEqual(summary[msi.PID_CREATE_DTM], msi.FileTime(EPOCH))
        self.assertEqual(summary[msi.PID_LASTSAVE_DTM], msi.FileTime(EPOCH))
        self.assertEqual(summary[7], "x64;1033")
        self.assertRegex(summary[msi.PID_REVNUMBER], r"^\{[0-9A-F-]{36}\}$")
        # Another version is another package, with another code.
        self.assertNotEqual(summary[msi.PID_REVNUMBER],
                            msi.SummaryProperties(PACKAGES[OLDER])[msi.PID_REVNUMBER])

    def test_same_bytes_from_programs_with_other_times_and_modes_elsewhere(self):
        copies = os.path.join(TMP, "elsewhere")
        os.makedirs(copies)
        for program in ("Duskwatch.exe", "lineprobe.exe"):
            shutil.copy(harness.dist(program), copies)
            os.utime(os.path.join(copies, program), (86400 * 365, 86400 * 365))
            os.chmod(os.path.join(copies, program), 0o700)
        [again] = release_archives.WritePackages(ProjectVersion(), EPOCH,
                                                 os.path.join(TMP, "again"), {"win64": copies})
        with open(PACKAGES[ProjectVersion()], "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main()
