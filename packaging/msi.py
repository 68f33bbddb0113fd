"""The Windows Installer package of one architecture, built by wixl from
packaging/duskwatch.wxs, byte for byte the same on every run.

    WriteMsi(path, version, epoch, platform, program_dir, texts)

wixl stamps two things of its own into every package, both in the summary information
stream (property set "\\x05SummaryInformation" of the compound file): the package code
(PID_REVNUMBER), a random GUID, and the creation and last-save times (PID_CREATE_DTM,
PID_LASTSAVE_DTM), the time of the run. It ignores <Package Id>. Both are set afterwards,
in place (the same sizes, so the compound file's layout does not move): the package code
to a GUID derived from everything that goes into the package, so that another package gets
another code as Windows Installer wants, and the times to the release's epoch. The cabinet
inside keeps each file's time, which is set to the epoch too (wixl runs in UTC, because a
cabinet keeps local time).

The product code is derived from the upgrade code (kept in the .wxs), the version and the
architecture: each version has its own, as a major upgrade needs, and the same version
always the same one.
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile
import uuid

PACKAGING_DIR = os.path.dirname(os.path.abspath(__file__))
WXS = os.path.join(PACKAGING_DIR, "duskwatch.wxs")

# wixl's architecture, the Program Files folder and whether the components are 64-bit (so
# that their registry values go to the 64-bit view: wixl 0.101 does not infer it).
PLATFORMS = {
    "win64": ("x64", "ProgramFiles64Folder", "yes"),
    "win32": ("x86", "ProgramFilesFolder", "no"),
}
PROGRAMS = ["Duskwatch.exe", "lineprobe.exe"]
TEXTS = ["README.txt", "THIRD-PARTY-NOTICES.txt"]

SUMMARY_STREAM = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_I2, VT_I4, VT_LPSTR, VT_FILETIME = 2, 3, 30, 64


def MsiName(version, platform):
    return f"Duskwatch-{version}-{platform}.msi"


def Fail(message):
    raise SystemExit(f"msi: {message}")


def UpgradeCode():
    with open(WXS, encoding="utf-8") as f:
        return uuid.UUID(re.search(r'UpgradeCode="([0-9A-Fa-f-]{36})"', f.read()).group(1))


def ProductCode(version, platform):
    return _Braced(uuid.uuid5(UpgradeCode(), f"product {version} {platform}"))


def _Braced(code):
    return "{" + str(code).upper() + "}"


def FileTime(epoch):
    """Seconds since 1970 as a FILETIME: 100 ns steps since 1601."""
    return (epoch + 11644473600) * 10_000_000


# --- The compound file (the container of an .msi): just enough to find a stream's bytes.

def _StreamExtents(data, name):
    """The (file offset, length) pieces of the named stream of the root storage, in order."""
    if data[:8] != b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1":
        raise ValueError("not a compound file")
    sector_size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini_size = 1 << struct.unpack_from("<H", data, 0x20)[0]
    (fat_count, dir_start, mini_cutoff, minifat_start, _minifat_count, difat_start,
     difat_count) = struct.unpack_from("<I I 4x I I I I I", data, 0x2C)
    per_sector = sector_size // 4

    def Offset(sector):
        return (sector + 1) * sector_size

    def Words(sector):
        return struct.unpack_from(f"<{per_sector}I", data, Offset(sector))

    difat = list(struct.unpack_from("<109I", data, 0x4C))
    sector = difat_start
    for _ in range(difat_count):
        words = Words(sector)
        difat += words[:-1]
        sector = words[-1]
    fat = [w for s in difat[:fat_count] for w in Words(s)]

    def Chain(start):
        sectors = []
        while start < 0xFFFFFFFA:
            sectors.append(start)
            start = fat[start]
        return sectors

    directory = b"".join(data[Offset(s):Offset(s) + sector_size] for s in Chain(dir_start))
    entries = []
    for at in range(0, len(directory), 128):
        length = struct.unpack_from("<H", directory, at + 64)[0]
        entry_name = directory[at:at + max(length - 2, 0)].decode("utf-16-le")
        kind = directory[at + 66]
        start, size = struct.unpack_from("<I Q", directory, at + 116)
        entries.append((entry_name, kind, start, size & 0xFFFFFFFF if sector_size == 512 else size))
    root = entries[0]
    entry = next((e for e in entries if e[0] == name and e[1] == 2), None)
    if entry is None:
        raise ValueError(f"no stream {name!r}")
    _, _, start, size = entry
    if size >= mini_cutoff:
        pieces = [(Offset(s), sector_size) for s in Chain(start)]
    else:
        # Small streams live in the mini stream, itself a chain of sectors of the root entry.
        container = Chain(root[2])
        minifat = [w for s in Chain(minifat_start) for w in Words(s)]
        pieces = []
        while start < 0xFFFFFFFA:
            at = start * mini_size
            pieces.append((Offset(container[at // sector_size]) + at % sector_size, mini_size))
            start = minifat[start]
    extents, left = [], size
    for offset, length in pieces:
        extents.append((offset, min(length, left)))
        left -= extents[-1][1]
    return extents


def _ReadStream(data, extents):
    return b"".join(data[o:o + n] for o, n in extents)


def _WriteStream(buffer, extents, at, value):
    """Overwrites the stream's bytes from `at` on with `value`, through its extents."""
    for offset, length in extents:
        if at < length:
            part = value[:length - at]
            buffer[offset + at:offset + at + len(part)] = part
            value = value[len(part):]
            at = 0
        else:
            at -= length
        if not value:
            return


def _SummaryLayout(stream):
    """{property id: (type, offset of its value in the stream)} of the summary information."""
    if stream[:2] != b"\xfe\xff":
        raise ValueError("the summary information is not a property set")
    (section,) = struct.unpack_from("<I", stream, 44)
    _size, count = struct.unpack_from("<I I", stream, section)
    layout = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<I I", stream, section + 8 + 8 * i)
        (kind,) = struct.unpack_from("<I", stream, section + offset)
        layout[pid] = (kind & 0xFFFF, section + offset + 4)
    return layout


def SummaryProperties(path):
    """{property id: value} of an .msi's summary information: str, int, or a FILETIME int."""
    with open(path, "rb") as f:
        data = f.read()
    stream = _ReadStream(data, _StreamExtents(data, SUMMARY_STREAM))
    values = {}
    for pid, (kind, at) in _SummaryLayout(stream).items():
        if kind == VT_LPSTR:
            (length,) = struct.unpack_from("<I", stream, at)
            values[pid] = stream[at + 4:at + 4 + length].split(b"\0", 1)[0].decode("cp1252")
        elif kind == VT_FILETIME:
            values[pid] = struct.unpack_from("<Q", stream, at)[0]
        elif kind == VT_I2:
            values[pid] = struct.unpack_from("<h", stream, at)[0]
        elif kind == VT_I4:
            values[pid] = struct.unpack_from("<i", stream, at)[0]
    return values


def _StampSummary(path, package_code, epoch):
    with open(path, "rb") as f:
        buffer = bytearray(f.read())
    extents = _StreamExtents(buffer, SUMMARY_STREAM)
    stream = _ReadStream(buffer, extents)
    layout = _SummaryLayout(stream)
    kind, at = layout[PID_REVNUMBER]
    (length,) = struct.unpack_from("<I", stream, at)
    code = package_code.encode("ascii") + b"\0"
    if kind != VT_LPSTR or length != len(code):
        raise ValueError(f"the package code is not a GUID string (type {kind}, {length} bytes)")
    _WriteStream(buffer, extents, at + 4, code)
    for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
        kind, at = layout[pid]
        if kind != VT_FILETIME:
            raise ValueError(f"property {pid} is not a time (type {kind})")
        _WriteStream(buffer, extents, at, struct.pack("<Q", FileTime(epoch)))
    with open(path, "wb") as f:
        f.write(buffer)


def WriteMsi(path, version, epoch, platform, program_dir, texts):
    """Builds the package at `path` from the programs in `program_dir` and the texts
    ({file name: bytes}: README.txt, THIRD-PARTY-NOTICES.txt)."""
    if shutil.which("wixl") is None:
        Fail("wixl is missing (scripts/setup-deps installs it)")
    arch, program_files, win64 = PLATFORMS[platform]
    with tempfile.TemporaryDirectory(prefix="msi-") as tmp:
        staged = os.path.join(tmp, "files")
        os.makedirs(staged)
        contents = hashlib.sha256()
        with open(WXS, "rb") as f:
            contents.update(f.read())
        contents.update(f"{version} {platform}".encode())
        for name in PROGRAMS + TEXTS:
            if name in texts:
                data = texts[name]
            else:
                try:
                    with open(os.path.join(program_dir, name), "rb") as f:
                        data = f.read()
                except OSError as error:
                    Fail(f"cannot read {name}: {error}")
            contents.update(f"{name} {len(data)}\n".encode() + data)
            target = os.path.join(staged, name)
            with open(target, "wb") as f:
                f.write(data)
            os.chmod(target, 0o644)
            os.utime(target, (epoch, epoch))
        package_code = _Braced(uuid.uuid5(UpgradeCode(), "package " + contents.hexdigest()))
        built = os.path.join(tmp, "package.msi")
        result = subprocess.run(
            ["wixl", "-a", arch, "-o", built,
             "-D", f"Version={version}", "-D", f"ProductCode={ProductCode(version, platform)}",
             "-D", f"ProgramFiles={program_files}", "-D", "ProgramDir=files", "-D", f"Win64={win64}", WXS],
            cwd=tmp, env=dict(os.environ, TZ="UTC"), capture_output=True, text=True)
        if result.returncode != 0:
            Fail(f"wixl failed: {result.stderr.strip()}")
        _StampSummary(built, package_code, epoch)
        shutil.copyfile(built, path)
    os.chmod(path, 0o644)
    return path
