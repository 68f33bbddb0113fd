"""The built programs carry nothing of the machine that built them, and the release archive of
this build's platform holds exactly the files a user gets, the same bytes on every run.
The full check, two release builds from two clones compared byte for byte, is
scripts/check-release."""
import os
import re
import shutil
import struct
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

SOURCE_DIR = os.environ["SOURCE_DIR"]
BUILD_DIR = os.environ["BUILD_DIR"]
DIST_DIR = os.environ["DIST_DIR"]
PLATFORM = os.environ["PLATFORM"]

sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
import release_archives  # noqa: E402

# 2026-12-17 01:30:00 UTC; even, because zip keeps time in 2-second steps.
EPOCH = 1797471000

EXPECTED = {
    "win64": ("duskwatch-{v}-win64.zip",
              ["Duskwatch.exe", "PolicyDefinitions/Duskwatch.admx",
               "PolicyDefinitions/en-US/Duskwatch.adml", "README.txt", "THIRD-PARTY-NOTICES.txt",
               "lineprobe.exe"]),
    "win32": ("duskwatch-{v}-win32.zip",
              ["Duskwatch.exe", "PolicyDefinitions/Duskwatch.admx",
               "PolicyDefinitions/en-US/Duskwatch.adml", "README.txt", "THIRD-PARTY-NOTICES.txt",
               "lineprobe.exe"]),
    "linux": ("lineprobe-{v}-linux-x86_64.tar.gz",
              ["lineprobe-{v}-linux-x86_64/",
               "lineprobe-{v}-linux-x86_64/README.txt",
               "lineprobe-{v}-linux-x86_64/THIRD-PARTY-NOTICES.txt",
               "lineprobe-{v}-linux-x86_64/lineprobe"]),
}
PROGRAMS = {"win64": ["Duskwatch.exe", "lineprobe.exe"],
            "win32": ["Duskwatch.exe", "lineprobe.exe"],
            "linux": ["lineprobe"]}


def ProjectVersion():
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M)
    return match.group(1)


def ReadProgram(name):
    path = os.path.join(DIST_DIR, name)
    if not os.path.exists(path):
        raise AssertionError(f"{path} is missing: build this preset first (scripts/build)")
    with open(path, "rb") as f:
        return f.read()


def ArchiveEntries(path):
    """(name, time, mode) of every entry, in archive order."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return [(i.filename, i.date_time, i.external_attr >> 16) for i in archive.infolist()]
    with tarfile.open(path) as archive:
        return [(m.name + ("/" if m.isdir() else ""), m.mtime, m.mode, m.uid, m.gid)
                for m in archive.getmembers()]


def ArchiveMember(path, suffix):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            return archive.read(suffix)
    with tarfile.open(path) as archive:
        member = next(m for m in archive.getmembers() if m.name.endswith("/" + suffix))
        return archive.extractfile(member).read()


class BuiltPrograms(unittest.TestCase):
    def test_programs_hold_no_path_of_the_source_or_build_tree(self):
        trees = {SOURCE_DIR, BUILD_DIR, os.path.realpath(SOURCE_DIR), os.path.realpath(BUILD_DIR)}
        for program in PROGRAMS[PLATFORM]:
            data = ReadProgram(program)
            for tree in trees:
                with self.subTest(program=program, tree=tree):
                    self.assertFalse(tree.encode() in data, f"{tree} is in {program}")
                    self.assertFalse(tree.encode("utf-16-le") in data,
                                     f"{tree} (UTF-16) is in {program}")


# PE headers and the version resource exist in the Windows programs only.
if PLATFORM.startswith("win"):
    class WindowsPrograms(unittest.TestCase):
        def test_pe_time_stamp_is_zero(self):
            for program in PROGRAMS[PLATFORM]:
                data = ReadProgram(program)
                (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
                self.assertEqual(data[pe_offset:pe_offset + 4], b"PE\0\0", program)
                (stamp,) = struct.unpack_from("<I", data, pe_offset + 8)
                self.assertEqual(stamp, 0, f"{program}: TimeDateStamp {stamp:#x}")

        def test_version_resource_and_manifest_carry_the_project_version(self):
            data = ReadProgram("Duskwatch.exe")
            version = ProjectVersion() + ".0"
            value = re.search(b"F\0i\0l\0e\0V\0e\0r\0s\0i\0o\0n\0(?:\0\0)+((?:[0-9.]\0)+)\0\0", data)
            self.assertIsNotNone(value, "no FileVersion string")
            self.assertEqual(value.group(1).decode("utf-16-le"), version)
            self.assertIn(f'name="Duskwatch" version="{version}"'.encode(), data)


class ReleaseArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="release-test-")
        cls.version = ProjectVersion()
        for program in PROGRAMS[PLATFORM]:
            ReadProgram(program)
        cls.paths = release_archives.WriteArchives(
            cls.version, EPOCH, os.path.join(cls.tmp, "one"), {PLATFORM: DIST_DIR})

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_archive_lists_exactly_the_expected_files(self):
        name, members = EXPECTED[PLATFORM]
        self.assertEqual([os.path.basename(p) for p in self.paths],
                         [name.format(v=self.version)])
        self.assertEqual([e[0] for e in ArchiveEntries(self.paths[0])],
                         [m.format(v=self.version) for m in members])
        with open(os.path.join(self.tmp, "one", "SHA256SUMS"), encoding="ascii") as f:
            self.assertRegex(f.read(), rf"^[0-9a-f]{{64}}  {re.escape(name.format(v=self.version))}\n$")

    def test_entries_carry_the_given_time_fixed_modes_and_no_owner(self):
        for entry in ArchiveEntries(self.paths[0]):
            with self.subTest(entry=entry[0]):
                executable = entry[0].endswith("/") or entry[0].endswith(("exe", "lineprobe"))
                if PLATFORM == "linux":
                    self.assertEqual(entry[1:], (EPOCH, 0o755 if executable else 0o644, 0, 0))
                else:
                    self.assertEqual(entry[1], time.gmtime(EPOCH)[:6])
                    self.assertEqual(entry[2], 0o100755 if executable else 0o100644)

    def test_same_bytes_from_programs_with_other_times_and_modes_elsewhere(self):
        copies = os.path.join(self.tmp, "elsewhere", "dist")
        os.makedirs(copies)
        for program in PROGRAMS[PLATFORM]:
            shutil.copy(os.path.join(DIST_DIR, program), copies)
            os.utime(os.path.join(copies, program), (86400 * 365, 86400 * 365))
            os.chmod(os.path.join(copies, program), 0o700)
        again = release_archives.WriteArchives(
            self.version, EPOCH, os.path.join(self.tmp, "two"), {PLATFORM: copies})
        for first, second in zip(self.paths + [os.path.join(self.tmp, "one", "SHA256SUMS")],
                                 again + [os.path.join(self.tmp, "two", "SHA256SUMS")]):
            with open(first, "rb") as a, open(second, "rb") as b:
                self.assertEqual(a.read(), b.read(), os.path.basename(first))

    def test_readme_is_the_user_part_with_crlf_line_ends(self):
        text = ArchiveMember(self.paths[0], "README.txt")
        self.assertNotRegex(text, rb"(?<!\r)\n", "a line ends in LF alone")
        for wanted in (b"/shutdown", b"duskwatch.ini", b"Event log", b"NOT FOUND ON PORT",
                       b"neither OK nor ***",
                       b"Runs on", b"Download and verify", b"Quick start", b"Shut down every night",
                       b"Many machines", b"Duskwatch reference", b"lineprobe reference",
                       b"SHA256SUMS"):
            self.assertTrue(wanted in text, f"{wanted} is missing")
        # The developer part stays out: building, the tests and their socat test rig.
        for unwanted in (b"make test", b"MSYS2", b"socat", b"](", b"```"):
            self.assertFalse(unwanted in text, f"{unwanted} is there")

    def test_notices_hold_the_licence_texts_of_what_is_linked_in(self):
        text = ArchiveMember(self.paths[0], "THIRD-PARTY-NOTICES.txt")
        self.assertNotRegex(text, rb"(?<!\r)\n", "a line ends in LF alone")
        for wanted in (b"mingw-w64-libraries/winpthreads", b"mingw-w64-crt",
                       b"GCC RUNTIME LIBRARY EXCEPTION", b"libstdc++",
                       b"GNU GENERAL PUBLIC LICENSE\r\n                       Version 3"):
            self.assertTrue(wanted in text, f"{wanted} is missing")


if __name__ == "__main__":
    unittest.main()
