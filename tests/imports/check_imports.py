#!/usr/bin/env python3
"""Checks that the Windows programs need nothing their oldest Windows lacks.

Reads the PE headers and import tables of the built .exe files and compares them with
allowed_imports.txt: every import must be listed, and no newer than the oldest Windows of its
build (Windows 2000 for 32-bit, Server 2003 SP1 / XP x64 for 64-bit); every name the program
holds that a system DLL exports must be imported or listed as looked up at run time; the OS
and subsystem versions in the header must stay what the oldest Windows accepts.

    check_imports.py [--list FILE] DIST_DIR...   (e.g. dist/win32 dist/win64)

Prints one line per problem and exits 1 when there is any.
"""

import argparse
import dataclasses
import re
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_LIST = HERE / "allowed_imports.txt"

# Windows versions by the names the list uses.
OLDEST = {
    "nt4": (4, 0),
    "2000": (5, 0),
    "xp": (5, 1),
    "2003": (5, 2),
    "vista": (6, 0),
    "8": (6, 2),
    "none": None,  # not a system DLL: allowed only as a run-time look-up
}
HOW = ("import", "GetProcAddress")
SOURCES = ("sdk", "crt", "x64", "run")

MACHINE_I386 = 0x14C
MACHINE_AMD64 = 0x8664
SUBSYSTEM_GUI = 2
SUBSYSTEM_CONSOLE = 3


@dataclasses.dataclass(frozen=True)
class Target:
    """What one build promises: the oldest Windows it starts on and its PE header."""

    arch: str
    machine: int
    oldest: str  # key of OLDEST
    os_version: tuple
    subsystem_version: tuple
    mingw_prefix: str


TARGETS = {
    # The 32-bit build keeps the header versions of Windows 95 / NT 4.0, which Windows 2000
    # accepts; what it imports is what makes Windows 2000 its oldest system.
    "win32": Target("win32", MACHINE_I386, "2000", (4, 0), (4, 0), "i686-w64-mingw32"),
    "win64": Target("win64", MACHINE_AMD64, "2003", (4, 0), (5, 2), "x86_64-w64-mingw32"),
}

# Which program is which kind of program.
SUBSYSTEMS = {"Duskwatch.exe": SUBSYSTEM_GUI, "lineprobe.exe": SUBSYSTEM_CONSOLE}

# The system DLLs whose exports count as run-time look-ups when their names turn up as strings
# in a program, with the import library that lists those exports.
SYSTEM_DLLS = ("kernel32", "user32", "gdi32", "advapi32", "shell32", "comctl32", "version",
               "setupapi", "msvcrt", "powrprof")


@dataclasses.dataclass(frozen=True)
class PeFile:
    """The parts of a PE file the check reads."""

    machine: int
    os_version: tuple
    subsystem_version: tuple
    subsystem: int
    imports: frozenset  # of (dll lower-case, function)
    delay_imports: frozenset  # of dll lower-case
    names: frozenset  # zero-terminated identifiers in the file


@dataclasses.dataclass(frozen=True)
class Entry:
    dll: str
    function: str
    oldest: str
    how: str
    source: str


class PeError(Exception):
    pass


def read_pe(path):
    data = Path(path).read_bytes()
    if data[:2] != b"MZ":
        raise PeError(f"{path}: not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError(f"{path}: no PE signature")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    if magic == 0x10B:
        directories = opt + 96
    elif magic == 0x20B:
        directories = opt + 112
    else:
        raise PeError(f"{path}: unknown optional header magic {magic:#x}")
    os_version = struct.unpack_from("<HH", data, opt + 40)
    subsystem_version = struct.unpack_from("<HH", data, opt + 48)
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    directory_count = struct.unpack_from("<I", data, directories - 4)[0]

    section_table = opt + optional_size
    spans = []
    for i in range(sections):
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, section_table + 40 * i + 8)
        spans.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return rva - start + raw
        raise PeError(f"{path}: address {rva:#x} is in no section")

    def c_string(rva):
        at = offset(rva)
        return data[at:data.index(b"\0", at)].decode("ascii")

    def directory(index):
        if index >= directory_count:
            return 0, 0
        return struct.unpack_from("<II", data, directories + 8 * index)

    thunk_size, ordinal_flag = (8, 1 << 63) if magic == 0x20B else (4, 1 << 31)
    imports = set()
    import_rva, _ = directory(1)
    at = offset(import_rva) if import_rva else None
    while at is not None:
        lookup, _, _, name_rva, first_thunk = struct.unpack_from("<IIIII", data, at)
        if name_rva == 0:
            break
        dll = c_string(name_rva).lower()
        thunk = offset(lookup or first_thunk)
        while True:
            value = struct.unpack_from("<Q" if thunk_size == 8 else "<I", data, thunk)[0]
            if value == 0:
                break
            if value & ordinal_flag:
                imports.add((dll, f"#{value & 0xFFFF}"))
            else:
                imports.add((dll, c_string((value & 0x7FFFFFFF) + 2)))
            thunk += thunk_size
        at += 20

    delay_imports = set()
    delay_rva, _ = directory(13)
    at = offset(delay_rva) if delay_rva else None
    while at is not None:
        name_rva = struct.unpack_from("<I", data, at + 4)[0]
        if name_rva == 0:
            break
        delay_imports.add(c_string(name_rva).lower())
        at += 32

    names = frozenset(m.decode("ascii") for m in re.findall(
        rb"(?<![\x20-\x7e])([A-Za-z_][A-Za-z0-9_]{3,})(?=\0)", data))
    return PeFile(machine, tuple(os_version), tuple(subsystem_version), subsystem,
                  frozenset(imports), frozenset(delay_imports), names)


def read_allow_list(path):
    """The list as a dict (dll, function, how) -> Entry. Raises ValueError on a bad line."""
    entries = {}
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        where = f"{path}:{number}"
        if len(fields) != 5:
            raise ValueError(f"{where}: want dll, function, oldest, how, source: {line!r}")
        entry = Entry(fields[0].lower(), *fields[1:])
        if entry.oldest not in OLDEST:
            raise ValueError(f"{where}: oldest Windows {entry.oldest!r} is none of {list(OLDEST)}")
        if entry.how not in HOW:
            raise ValueError(f"{where}: {entry.how!r} is none of {list(HOW)}")
        if entry.source not in SOURCES:
            raise ValueError(f"{where}: source {entry.source!r} is none of {list(SOURCES)}")
        if entry.how == "import" and OLDEST[entry.oldest] is None:
            raise ValueError(f"{where}: an import must come from a system DLL")
        key = (entry.dll, entry.function, entry.how)
        if key in entries:
            raise ValueError(f"{where}: {entry.dll} {entry.function} ({entry.how}) listed twice")
        entries[key] = entry
    return entries


def archive_symbols(library):
    """The symbol names of an ar archive, from its index (the member named "/")."""
    data = library.read_bytes()
    if data[:8] != b"!<arch>\n" or data[8:10] != b"/ ":
        raise ValueError(f"{library}: not an ar archive with a symbol index")
    size = int(data[8 + 48:8 + 58])
    index = data[68:68 + size]
    count = struct.unpack_from(">I", index, 0)[0]
    names = index[4 + 4 * count:].split(b"\0")[:count]
    return [n.decode("ascii", "replace") for n in names]


def system_exports(target):
    """Names the system DLLs export, as the toolchain's import libraries list them."""
    names = set()
    for dll in SYSTEM_DLLS:
        library = Path(f"/usr/{target.mingw_prefix}/lib/lib{dll}.a")
        if not library.exists():
            raise FileNotFoundError(f"{library} is missing (package mingw-w64-*-dev)")
        for symbol in archive_symbols(library):
            if not symbol.startswith("__imp_"):
                continue
            symbol = symbol.removeprefix("__imp_")
            # i386 names carry a leading underscore and a stdcall @N.
            if target.machine == MACHINE_I386:
                symbol = re.sub(r"@\d+$", "", symbol.removeprefix("_"))
            names.add(symbol)
    return frozenset(names)


def version_text(version):
    return f"{version[0]}.{version[1]}"


def check_program(name, pe, target, entries, exports):
    """Problems of one program, one line each; empty when it keeps to its oldest Windows."""
    problems = []
    where = f"{target.arch}/{name}"
    if pe.machine != target.machine:
        problems.append(f"{where}: machine {pe.machine:#x}, want {target.machine:#x}")
    if pe.os_version != target.os_version:
        problems.append(f"{where}: OS version {version_text(pe.os_version)} in the PE header,"
                        f" want {version_text(target.os_version)}")
    if pe.subsystem_version != target.subsystem_version:
        problems.append(f"{where}: subsystem version {version_text(pe.subsystem_version)} in"
                        f" the PE header, want {version_text(target.subsystem_version)}")
    if name in SUBSYSTEMS and pe.subsystem != SUBSYSTEMS[name]:
        problems.append(f"{where}: subsystem {pe.subsystem}, want {SUBSYSTEMS[name]}")
    for dll in sorted(pe.delay_imports):
        problems.append(f"{where}: delay-loads {dll}, which this check does not follow")

    limit = OLDEST[target.oldest]
    for dll, function in sorted(pe.imports):
        entry = entries.get((dll, function, "import"))
        if entry is None:
            looked_up = (dll, function, "GetProcAddress") in entries
            problems.append(f"{where}: imports {dll} {function}, which is not listed as an"
                            f" import in allowed_imports.txt"
                            + (" (only as looked up at run time)" if looked_up else ""))
        elif OLDEST[entry.oldest] > limit:
            problems.append(f"{where}: imports {dll} {function}, which needs Windows"
                            f" {entry.oldest}; the {target.arch} build starts on"
                            f" Windows {target.oldest}")

    imported = {function for _, function in pe.imports}
    looked_up = {e.function for e in entries.values() if e.how == "GetProcAddress"}
    for function in sorted((pe.names & exports) - imported - looked_up):
        problems.append(f"{where}: holds the name {function}, a system DLL's export that is"
                        f" neither imported nor listed as looked up at run time")
    return problems


def check_list_is_used(entries, programs):
    """Entries that no program needs: a stale list tells a wrong story."""
    imported = set().union(*(pe.imports for pe in programs))
    names = set().union(*(pe.names for pe in programs))
    problems = []
    for entry in entries.values():
        if entry.how == "import" and (entry.dll, entry.function) not in imported:
            problems.append(f"allowed_imports.txt: {entry.dll} {entry.function} is imported"
                            f" by no program")
        if entry.how == "GetProcAddress" and entry.function not in names:
            problems.append(f"allowed_imports.txt: {entry.dll} {entry.function} is named in"
                            f" no program, so none looks it up")
    return problems


def programs_of(dist_dir):
    """(target, [(name, path)]) of a dist directory named win32 or win64."""
    dist = Path(dist_dir)
    if dist.name not in TARGETS:
        raise ValueError(f"{dist}: the folder must be named win32 or win64")
    exes = sorted(dist.glob("*.exe"))
    missing = sorted(set(SUBSYSTEMS) - {p.name for p in exes})
    if missing:
        raise FileNotFoundError(f"{dist}: {', '.join(missing)} not built (scripts/build)")
    return TARGETS[dist.name], [(p.name, p) for p in exes]


def check(dist_dirs, list_path=DEFAULT_LIST):
    entries = read_allow_list(list_path)
    problems = []
    programs = []
    for dist in dist_dirs:
        target, exes = programs_of(dist)
        exports = system_exports(target)
        for name, path in exes:
            pe = read_pe(path)
            programs.append(pe)
            problems += check_program(name, pe, target, entries, exports)
    if programs:
        problems += check_list_is_used(entries, programs)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--list", default=DEFAULT_LIST, help="the allow-list to compare with")
    parser.add_argument("dist", nargs="+", help="dist/win32, dist/win64")
    args = parser.parse_args()
    problems = check(args.dist, args.list)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"imports of {', '.join(args.dist)}: all listed, none newer than the oldest Windows")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
