"""lineprobe's Debian package as a Linux user gets it, built from this build's program the way
`make release` builds it: its files, owners, modes and times, its control data, what lintian
says of it, the same bytes on a second run; the manual page it ships, rendered by man, and
its options against `lineprobe --help`; the bash completion it ships, asked by bash."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ["SOURCE_DIR"]
BUILD_DIR = os.environ["BUILD_DIR"]
DIST_DIR = os.environ["DIST_DIR"]

sys.path.insert(0, os.path.join(SOURCE_DIR, "packaging"))
import deb  # noqa: E402

# 2026-12-17 01:30:00 UTC
EPOCH = 1797471000
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

FILES = {
    "./usr/bin/lineprobe": "-rwxr-xr-x",
    "./usr/share/bash-completion/completions/lineprobe": "-rw-r--r--",
    "./usr/share/doc/lineprobe/changelog.gz": "-rw-r--r--",
    "./usr/share/doc/lineprobe/copyright": "-rw-r--r--",
    "./usr/share/man/man1/lineprobe.1.gz": "-rw-r--r--",
}


def RequireTools(*tools):
    missing = [t for t in tools if shutil.which(t) is None and not os.path.exists(t)]
    if missing:
        raise AssertionError("missing tools (run `make deps`): " + ", ".join(missing))


def ProjectVersion():
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)


def Program():
    path = os.path.join(DIST_DIR, "lineprobe")
    if not os.path.exists(path):
        raise AssertionError(f"{path} is missing: build this preset first (scripts/build)")
    return path


def HelpOptions():
    """The options `lineprobe --help` of this build lists, each as it is written there."""
    text = subprocess.run([Program(), "--help"], capture_output=True, text=True, check=True,
                          timeout=60).stdout
    return {m.group(1) for m in re.finditer(r"^  (--[a-z-]*)", text, re.M)}


class Built:
    """One package, built once for all the tests of this module, and unpacked."""
    tmp = None

    @classmethod
    def get(cls):
        if cls.tmp is None:
            RequireTools("dpkg-deb")
            cls.tmp = tempfile.mkdtemp(prefix="deb-test-")
            cls.version = ProjectVersion()
            cls.path = deb.WriteDeb(os.path.join(cls.tmp, deb.DebName(cls.version)),
                                    cls.version, EPOCH, Program())
            cls.root = os.path.join(cls.tmp, "root")
            subprocess.run(["dpkg-deb", "-x", cls.path, cls.root], check=True)
        return cls


def tearDownModule():
    if Built.tmp:
        shutil.rmtree(Built.tmp)


class DebianPackage(unittest.TestCase):
    def test_holds_the_program_manual_completion_and_notice_owned_by_root_at_the_epoch(self):
        package = Built.get()
        listing = subprocess.run(["dpkg-deb", "-c", package.path], capture_output=True,
                                 text=True, check=True).stdout
        entries = {}
        for line in listing.splitlines():
            mode, owner, _size, day, clock, name = line.split(None, 5)
            entries[name] = (mode, owner, f"{day} {clock}")
            with self.subTest(entry=name):
                self.assertEqual(owner, "root/root")
                self.assertEqual(f"{day} {clock}", "2026-12-17 01:30")
                if mode.startswith("d"):
                    self.assertEqual(mode, "drwxr-xr-x")
        files = {n: e[0] for n, e in entries.items() if not e[0].startswith("d")}
        self.assertEqual(files, FILES)
        # The entries come sorted, so that the order cannot differ between runs.
        names = list(entries)
        self.assertEqual(names, sorted(names))
        with open(Program(), "rb") as built, \
                open(os.path.join(package.root, "usr/bin/lineprobe"), "rb") as packaged:
            self.assertEqual(built.read(), packaged.read())
        version = subprocess.run([os.path.join(package.root, "usr/bin/lineprobe"), "--version"],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(version.stdout.strip(), f"lineprobe {package.version}")

    def test_control_names_the_version_and_libraries_the_program_needs(self):
        package = Built.get()
        RequireTools("objdump")

        def Field(name):
            return subprocess.run(["dpkg-deb", "-f", package.path, name], capture_output=True,
                                  text=True, check=True).stdout.strip()

        self.assertEqual(Field("Package"), "lineprobe")
        self.assertEqual(Field("Version"), package.version)
        self.assertEqual(Field("Architecture"), "amd64")
        depends = dict(re.findall(r"([a-z0-9.+-]+) \(>= ([0-9.]+)\)", Field("Depends")))
        # The newest symbol version the program binds, against the least version named.
        symbols = subprocess.run(["objdump", "-T", Program()], capture_output=True, text=True,
                                 check=True).stdout

        def Newest(prefix):
            found = re.findall(rf"\b{prefix}_([0-9.]+)\b", symbols)
            return max((tuple(map(int, v.split("."))) for v in found), default=())

        self.assertLessEqual(Newest("GLIBC"), tuple(map(int, depends["libc6"].split("."))))
        # libstdc++6 of GCC 11 is GLIBCXX_3.4.29.
        self.assertLessEqual(Newest("GLIBCXX"), (3, 4, 29))
        self.assertEqual(depends["libstdc++6"], "11")
        self.assertIn("libgcc-s1", depends)
        size = int(Field("Installed-Size"))
        self.assertGreaterEqual(size * 1024, os.path.getsize(Program()))

    def test_lintian_finds_no_error(self):
        package = Built.get()
        RequireTools("lintian")
        result = subprocess.run(["lintian", "--no-tag-display-limit", package.path],
                                capture_output=True, text=True, timeout=600)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        errors = [t for t in tags if t.startswith("E: ")]
        self.assertEqual(errors, [], result.stdout + result.stderr)
        if tags:
            print("\nlintian:\n  " + "\n  ".join(tags), file=sys.stderr)

    def test_same_bytes_from_a_copy_with_other_time_mode_umask_and_zone(self):
        package = Built.get()
        copy = os.path.join(package.tmp, "elsewhere", "lineprobe")
        os.makedirs(os.path.dirname(copy))
        shutil.copy(Program(), copy)
        os.utime(copy, (86400 * 365, 86400 * 365))
        os.chmod(copy, 0o700)
        again = os.path.join(package.tmp, "again.deb")
        script = ("import os, sys, time; os.umask(0o077); time.tzset(); "
                  "sys.path.insert(0, sys.argv[1]); import deb; "
                  "deb.WriteDeb(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])")
        subprocess.run([sys.executable, "-c", script, os.path.join(SOURCE_DIR, "packaging"),
                        again, package.version, str(EPOCH), copy],
                       env=dict(os.environ, TZ="Pacific/Kiritimati"), check=True)
        with open(package.path, "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read())


class ManualPage(unittest.TestCase):
    def render(self, width="80"):
        RequireTools("man")
        page = os.path.join(Built.get().root, "usr/share/man/man1/lineprobe.1.gz")
        return subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                              env=dict(os.environ, MANWIDTH=width, MAN_KEEP_FORMATTING="",
                                       MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8"),
                              timeout=60)

    def test_renders_without_warnings_with_every_section(self):
        for width in ("80", "60"):
            with self.subTest(width=width):
                result = self.render(width)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
        text = self.render().stdout
        headings = re.findall(r"^([A-Z][A-Z ]+)$", text, re.M)
        self.assertEqual(headings, ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                    "ERRORS", "SIGNALS", "EXAMPLES", "FILES", "NOTES",
                                    "SEE ALSO"])
        self.assertIn(f"lineprobe {Built.get().version}", text.splitlines()[-1])
        self.assertIn("2026-12-17", text.splitlines()[-1])
        self.assertIn("NOT FOUND ON PORT", text)

    def test_documents_exactly_the_options_of_help(self):
        text = self.render().stdout
        options = text.split("\nOPTIONS\n", 1)[1].split("\nEXIT STATUS\n", 1)[0]
        # Each option heads its paragraph, at the first indent.
        documented = set(re.findall(r"^       (--[a-z-]*)(?=[ \n])", options, re.M))
        shown = HelpOptions()
        self.assertEqual(sorted(shown - documented), [], "in --help, not in the manual page")
        self.assertEqual(sorted(documented - shown), [], "in the manual page, not in --help")


class Completion(unittest.TestCase):
    """The completion file the package ships, sourced in bash with the bash-completion library
    as an interactive shell has it, and asked as bash asks it: the line split into words at
    blanks and at bash's word breaks (`=` and `:` are words of their own)."""

    DRIVER = r"""
source "$1"; source "$2"; shift 2
COMP_LINE=$1 COMP_POINT=${#1}; shift
COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_lineprobe "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""

    def complete(self, line, program="lineprobe", path=None):
        RequireTools("bash", BASH_COMPLETION)
        script = os.path.join(Built.get().root, "usr/share/bash-completion/completions/lineprobe")
        words = re.findall(r"[=:]+|[^\s=:]+", line)
        if line.endswith(" ") or not line:
            words.append("")
        words[0] = program
        env = dict(os.environ)
        if path:
            env["PATH"] = path + os.pathsep + env["PATH"]
        result = subprocess.run(["bash", "-c", self.DRIVER, "driver", BASH_COMPLETION, script,
                                 line.replace("lineprobe", program, 1), *words],
                                capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(result.stderr, "")
        return [w for w in result.stdout.splitlines() if w]

    def stub_program(self):
        """A stand-in lineprobe whose --list names three ports, one the system console."""
        folder = os.path.join(Built.get().tmp, "stub")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "lineprobe")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n[ \"$1\" = --list ] || exit 2\n"
                    "printf '/dev/ttyS0\\t16550A UART (system console)\\r\\n"
                    "/dev/ttyUSB0\\tFTDI FT232R USB UART\\tusb=0403:6001\\r\\n"
                    "/dev/ttyUSB1\\tCP2102\\tusb=10c4:ea60\\r\\n'\n")
        os.chmod(path, 0o755)
        return folder

    def test_options_values_and_ports_in_their_places(self):
        stub = self.stub_program()
        cases = [
            # line, what bash is offered
            ("lineprobe --e", ["--eol", "--escape", "--exit-code", "--expect"]),
            ("lineprobe --ex", ["--exit-code", "--expect"]),
            ("lineprobe --eol ", ["cr", "crlf", "lf", "none"]),
            ("lineprobe --eol cr", ["cr", "crlf"]),
            ("lineprobe --eol=c", ["cr", "crlf"]),
            ("lineprobe --dtr ", ["off", "on"]),
            ("lineprobe --rts o", ["off", "on"]),
            ("lineprobe --flow ", ["none", "rtscts", "xonxoff"]),
            ("lineprobe --flow=x", ["xonxoff"]),
            ("lineprobe --format 7", ["7E1", "7E2", "7N1", "7O1"]),
            ("lineprobe --baud 1152", ["115200"]),
            # free values: a number or a text of the user's
            ("lineprobe --timeout ", []),
            ("lineprobe --expect ", []),
            # the port: --list's names without the system console
            ("lineprobe ", ["/dev/ttyUSB0", "/dev/ttyUSB1"]),
            ("lineprobe --exit-code --eol crlf ", ["/dev/ttyUSB0", "/dev/ttyUSB1"]),
            ("lineprobe --eol=lf ", ["/dev/ttyUSB0", "/dev/ttyUSB1"]),
            ("lineprobe --all ", ["/dev/ttyUSB0", "/dev/ttyUSB1"]),
            ("lineprobe -- ", ["/dev/ttyUSB0", "/dev/ttyUSB1"]),
            # after --, a word with dashes is a port, not an option
            ("lineprobe -- --e", []),
            # after the port comes the text; --list takes no port
            ("lineprobe /dev/ttyUSB0 ", []),
            ("lineprobe --baud 9600 /dev/ttyUSB0 --e", []),
            ("lineprobe --list ", []),
            ("lineprobe --list --j", ["--json"]),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(sorted(self.complete(line, path=stub)), expected)

    def test_ports_are_those_the_completed_program_lists(self):
        # The completion runs the program being completed (./lineprobe, a full path), not the
        # one on PATH: here the built program, whose list is this machine's.
        listed = subprocess.run([Program(), "--list"], capture_output=True, text=True,
                                check=True, timeout=60).stdout
        expected = sorted(line.split("\t")[0] for line in listed.splitlines()
                          if line and "(system console)" not in line)
        self.assertEqual(sorted(self.complete("lineprobe ", program=Program())), expected)

    def test_offers_exactly_the_options_of_help(self):
        self.assertEqual(sorted(self.complete("lineprobe -", path=self.stub_program())),
                         sorted(HelpOptions()))


if __name__ == "__main__":
    unittest.main()
