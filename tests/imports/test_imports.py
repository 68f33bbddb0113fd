"""The built Windows programs need nothing that their oldest Windows lacks.

Wine resolves every import whatever Windows version it reports, so only the import tables
tell: this reads them from dist/win32 and dist/win64 (both built by scripts/build) and holds
them against allowed_imports.txt. The checker's own verdicts are shown on doctored copies of
the real tables.
"""

import dataclasses
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import check_imports as ci

SOURCE_DIR = Path(os.environ.get("SOURCE_DIR", Path(__file__).resolve().parents[2]))
DIST = {arch: SOURCE_DIR / "dist" / arch for arch in ci.TARGETS}


def built(arch, name):
    path = DIST[arch] / name
    if not path.exists():
        raise AssertionError(f"{path} is not built: scripts/build builds every preset")
    return path


class BuiltPrograms(unittest.TestCase):
    def test_each_program_keeps_to_its_oldest_windows(self):
        entries = ci.read_allow_list(ci.DEFAULT_LIST)
        for arch, target in ci.TARGETS.items():
            exports = ci.system_exports(target)
            for name in ci.SUBSYSTEMS:
                with self.subTest(f"{arch}/{name}"):
                    pe = ci.read_pe(built(arch, name))
                    problems = ci.check_program(name, pe, target, entries, exports)
                    self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_every_listed_function_is_needed(self):
        entries = ci.read_allow_list(ci.DEFAULT_LIST)
        programs = [ci.read_pe(built(arch, name)) for arch in ci.TARGETS for name in ci.SUBSYSTEMS]
        problems = ci.check_list_is_used(entries, programs)
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_reader_sees_the_imports_objdump_sees(self):
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        self.assertIsNotNone(objdump, "x86_64-w64-mingw32-objdump is missing (binutils-mingw-w64)")
        for arch in ci.TARGETS:
            for name in ci.SUBSYSTEMS:
                with self.subTest(f"{arch}/{name}"):
                    path = built(arch, name)
                    out = subprocess.run([objdump, "-p", str(path)], check=True,
                                         capture_output=True, text=True).stdout
                    expected = set()
                    dll = None
                    for line in out.splitlines():
                        named = re.match(r"\s*DLL Name: (\S+)", line)
                        if named:
                            dll = named.group(1).lower()
                        member = re.match(r"\t[0-9a-f]+\t +\d+ +(\S+)", line)
                        if member and dll:
                            expected.add((dll, member.group(1)))
                    pe = ci.read_pe(path)
                    self.assertEqual(pe.imports, expected)
                    self.assertIn(f"MajorSubsystemVersion\t{pe.subsystem_version[0]}\n", out)
                    self.assertIn(f"MinorSubsystemVersion\t{pe.subsystem_version[1]}\n", out)


class Verdicts(unittest.TestCase):
    """The checker on real tables with one thing changed: each change must be named."""

    @classmethod
    def setUpClass(cls):
        cls.entries = ci.read_allow_list(ci.DEFAULT_LIST)
        cls.exports = {arch: ci.system_exports(t) for arch, t in ci.TARGETS.items()}
        cls.pe = {arch: ci.read_pe(built(arch, "lineprobe.exe")) for arch in ci.TARGETS}

    def problems(self, arch, **changes):
        pe = dataclasses.replace(self.pe[arch], **changes)
        return ci.check_program("lineprobe.exe", pe, ci.TARGETS[arch], self.entries,
                                self.exports[arch])

    def test_unchanged_tables_pass(self):
        for arch in ci.TARGETS:
            with self.subTest(arch):
                self.assertEqual(self.problems(arch), [])

    def test_each_change_is_named(self):
        cases = [
            # (arch, what changes, text the verdict must hold)
            ("win64", {"imports": {("kernel32.dll", "GetTickCount64")}},
             "imports kernel32.dll GetTickCount64, which is not listed"),
            ("win32", {"imports": {("kernel32.dll", "AddVectoredExceptionHandler")}},
             "imports kernel32.dll AddVectoredExceptionHandler, which is not listed"),
            # Listed, but newer than the 32-bit build's Windows 2000 (fine for 64-bit).
            ("win32", {"imports": {("msvcrt.dll", "__iob_func")}},
             "imports msvcrt.dll __iob_func, which needs Windows xp; the win32 build starts"
             " on Windows 2000"),
            ("win32", {"imports": {("kernel32.dll", "RtlVirtualUnwind")}},
             "needs Windows 2003"),
            # Allowed only behind GetProcAddress: importing it would stop Windows XP.
            ("win64", {"imports": {("user32.dll", "SetProcessDPIAware")}},
             "(only as looked up at run time)"),
            ("win64", {"names": {"GetTickCount64"}},
             "holds the name GetTickCount64, a system DLL's export"),
            ("win64", {"os_version": (6, 0)}, "OS version 6.0 in the PE header, want 4.0"),
            ("win64", {"subsystem_version": (6, 0)}, "subsystem version 6.0"),
            ("win32", {"subsystem_version": (5, 0)}, "subsystem version 5.0"),
            ("win32", {"machine": ci.MACHINE_AMD64}, "machine 0x8664"),
            ("win64", {"subsystem": ci.SUBSYSTEM_GUI}, "subsystem 2, want 3"),
            ("win64", {"delay_imports": {"powrprof.dll"}}, "delay-loads powrprof.dll"),
        ]
        for arch, change, expected in cases:
            with self.subTest(arch=arch, change=change):
                added = {key: (getattr(self.pe[arch], key) | value if isinstance(value, set)
                               else value)
                         for key, value in change.items()}
                problems = self.problems(arch, **added)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_listed_but_unused_entries_are_named(self):
        programs = [self.pe["win64"]]
        problems = "\n".join(ci.check_list_is_used(self.entries, programs))
        # Imported only by the 32-bit build, or only by Duskwatch.
        self.assertIn("msvcrt.dll __p__fmode is imported by no program", problems)
        self.assertIn("shell32.dll Shell_NotifyIconA is imported by no program", problems)
        self.assertIn("powrprof.dll SetSuspendState is named in no program", problems)
        self.assertNotIn("setupapi.dll SetupDiEnumDeviceInfo", problems)


class AllowList(unittest.TestCase):
    def read(self, text):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = Path(folder.name) / "allowed_imports.txt"
        path.write_text(text)
        return ci.read_allow_list(path)

    def test_bad_lines_are_refused(self):
        cases = [
            ("kernel32.dll Sleep 2000 import\n", "want dll, function, oldest, how, source"),
            ("kernel32.dll Sleep 98 import sdk\n", "oldest Windows '98'"),
            ("kernel32.dll Sleep 2000 delayload sdk\n", "'delayload'"),
            ("kernel32.dll Sleep 2000 import msdn\n", "source 'msdn'"),
            ("x.dll f none import run\n", "an import must come from a system DLL"),
            ("kernel32.dll Sleep 2000 import sdk\nKERNEL32.DLL Sleep nt4 import sdk\n",
             "listed twice"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as raised:
                    self.read(text)
                self.assertIn(expected, str(raised.exception))

    def test_same_function_may_be_imported_in_one_build_and_looked_up_in_another(self):
        entries = self.read("msvcrt.dll f xp import crt  # comment\n"
                            "msvcrt.dll f xp GetProcAddress run\n")
        self.assertEqual(set(entries), {("msvcrt.dll", "f", "import"),
                                        ("msvcrt.dll", "f", "GetProcAddress")})


if __name__ == "__main__":
    unittest.main()
