#!/usr/bin/env python3
"""Packs the built programs into the release archives and packages, byte for byte the same on
every run.

    release_archives.py --version 1.0.0 --epoch SECONDS --out DIR
                        [--win64 DIR] [--win32 DIR] [--linux DIR]

Each --<platform> names the folder holding that platform's programs; an archive is written
for each one given, with its package (the MSI of a Windows platform, built by
packaging/msi.py; the .deb of Linux, by packaging/deb.py), and SHA256SUMS over those written. Besides the programs every archive
holds README.txt (the user-facing sections of README.md as plain text, CR LF) and
THIRD-PARTY-NOTICES.txt (the licences of what the toolchain links in, from its Debian
copyright files).

What would make two runs differ is fixed: entries in sorted order, every time stamp set to
--epoch (the commit's time, SOURCE_DATE_EPOCH), fixed modes and owners, no file names or
times in the gzip header, fixed compression levels.
"""
import argparse
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import time
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "packaging"))
import deb  # noqa: E402
import msi  # noqa: E402

# The README.md sections a user of the programs needs, in this order. A title missing from
# README.md fails the run, so that renaming a section cannot drop it from the archives.
README_SECTIONS = [
    "Duskwatch",
    "lineprobe",
    "Runs on",
    "Download and verify",
    "Quick start",
    "How-to",
    "Duskwatch reference",
    "lineprobe reference",
]

# (what it covers, Debian package whose copyright file holds its licence texts)
NOTICE_PACKAGES = [
    ("MinGW-w64 runtime (C run-time start-up and support code), linked "
     "statically into Duskwatch.exe and lineprobe.exe", "mingw-w64-x86-64-dev"),
    ("GCC runtime libraries: libgcc and libstdc++, linked statically into Duskwatch.exe and "
     "lineprobe.exe (GCC Runtime Library Exception)", "gcc-mingw-w64-base"),
]

# Licence texts that the copyright files above refer to by path instead of holding them.
COMMON_LICENCES = ["/usr/share/common-licenses/GPL-3"]

# The programs of each platform, as named in its build folder and in its archive.
PROGRAMS = {
    "win64": ["Duskwatch.exe", "lineprobe.exe"],
    "win32": ["Duskwatch.exe", "lineprobe.exe"],
    "linux": ["lineprobe"],
}

TEXTS = ["README.txt", "THIRD-PARTY-NOTICES.txt"]

# Duskwatch's Group Policy template, in the folders an administrator copies them to
# (C:\Windows\PolicyDefinitions, or the domain's Central Store): in the Windows archives.
POLICY_TEMPLATES = ["PolicyDefinitions/Duskwatch.admx", "PolicyDefinitions/en-US/Duskwatch.adml"]
POLICY_DIR = os.path.join(SOURCE_DIR, "packaging", "policy")


def ArchiveName(platform, version):
    if platform == "linux":
        return f"lineprobe-{version}-linux-x86_64.tar.gz"
    return f"duskwatch-{version}-{platform}.zip"


def ArchiveMembers(platform):
    """The files of one archive, sorted, without any folder prefix."""
    templates = [] if platform == "linux" else POLICY_TEMPLATES
    return sorted(PROGRAMS[platform] + TEXTS + templates)


def Fail(message):
    sys.exit(f"release_archives: {message}")


def PlainText(markdown):
    """Markdown of our README as plain text: headings underlined, code fences and pictures
    dropped, links and emphasis reduced to their text."""
    out = []
    in_code = False
    for line in markdown.splitlines():
        if line.startswith("```"):
            in_code = not in_code
            out.append("")  # a code block stands apart from the text around it
            continue
        if in_code:
            out.append("    " + line)
            continue
        if line.startswith("!["):
            continue
        heading = re.match(r"^(#+) (.*)$", line)
        if heading:
            text = heading.group(2)
            out.append(text)
            out.append(("=" if len(heading.group(1)) <= 2 else "-") * len(text))
            continue
        if re.match(r"^\|[-| ]+\|$", line):
            continue
        line = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", line)
        # Bold marks go, but not the asterisks of a code span such as `***`.
        spans = line.split("`")
        line = "".join(text if i % 2 else text.replace("**", "") for i, text in enumerate(spans))
        out.append(line)
    text = "\n".join(out).strip("\n") + "\n"
    return re.sub(r"\n{3,}", "\n\n", text)


def ReadmeSections(markdown):
    """{title: text} of every second-level section of README.md, the heading included."""
    sections = {}
    title = None
    in_code = False
    for line in markdown.splitlines(keepends=True):
        if line.startswith("```"):
            in_code = not in_code
        match = None if in_code else re.match(r"^## (.*)$", line.rstrip("\n"))
        if match:
            title = match.group(1)
            sections[title] = ""
        if title is not None:
            sections[title] += line
    return sections


def ReadmeText(version):
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        markdown = f.read()
    intro = markdown.split("\n## ", 1)[0]
    sections = ReadmeSections(markdown)
    parts = [PlainText(re.sub(r"^# (.*)$", rf"# \1 {version}", intro, count=1, flags=re.M))]
    for title in README_SECTIONS:
        if title not in sections:
            Fail(f'README.md has no section "## {title}"')
        parts.append(PlainText(sections[title]))
    return "\n".join(parts)


def PackageVersion(package):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                              capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        Fail(f"the Debian package {package} is not installed (scripts/setup-deps installs it)")


def NoticesText(version):
    parts = [
        f"Third-party software in Duskwatch and lineprobe {version}\n",
        "The Windows programs (Duskwatch.exe, lineprobe.exe) are linked statically, so that "
        "they run without\nany DLL beside them. They contain parts of the following software, "
        "whose licences follow\nin full, as the toolchain that built them (Debian's MinGW-w64 "
        "cross compilers) ships them.\nThe Linux lineprobe uses the system's own libstdc++ "
        "and libgcc at run time; the parts of\nthem compiled into it are covered by the same "
        "GCC Runtime Library Exception, below.\n",
    ]
    for what, package in NOTICE_PACKAGES:
        parts.append(f"- {what}:\n  Debian package {package} {PackageVersion(package)}\n")
    rule = "=" * 78
    for what, package in NOTICE_PACKAGES:
        path = f"/usr/share/doc/{package}/copyright"
        parts.append(f"{rule}\n{package}: {path}\n{rule}\n\n{LicenceText(path)}")
    # libgcc and libstdc++ are under the GPL version 3 with the runtime exception above; their
    # copyright file names the licence by its path instead of carrying it, so it follows here.
    for path in COMMON_LICENCES:
        parts.append(f"{rule}\n{path}\n{rule}\n\n{LicenceText(path)}")
    return "\n".join(parts)


def LicenceText(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as error:
        Fail(f"cannot read {path}: {error}")


def Crlf(text):
    """CR LF line ends, and a UTF-8 byte order mark by which Notepad tells the encoding."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8-sig")


def WriteZip(path, files, epoch):
    # Zip stores local time with 2-second steps and no zone; the epoch is taken as UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip cannot hold a date before 1980
    with zipfile.ZipFile(path, "w") as archive:
        for name in sorted(files):
            data, executable = files[name]
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the mode below is kept
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)


def WriteTarGz(path, folder, files, epoch):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        def Add(name, data, mode, kind=tarfile.REGTYPE):
            info = tarfile.TarInfo(name)
            info.type = kind
            info.mode = mode
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.size = len(data)
            archive.addfile(info, io.BytesIO(data) if data else None)

        Add(folder, b"", 0o755, tarfile.DIRTYPE)
        for name in sorted(files):
            data, executable = files[name]
            Add(f"{folder}/{name}", data, 0o755 if executable else 0o644)
    with open(path, "wb") as f:
        # filename="" and a fixed mtime: the gzip header carries neither name nor build time.
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=epoch, compresslevel=9) as z:
            z.write(raw.getvalue())


def Texts(version):
    """{name: (bytes, executable)} of the texts that go beside the programs."""
    return {
        "README.txt": (Crlf(ReadmeText(version)), False),
        "THIRD-PARTY-NOTICES.txt": (Crlf(NoticesText(version)), False),
    }


def WritePackages(version, epoch, out_dir, program_dirs, texts=None):
    """Writes the package of each entry of program_dirs ({platform: folder}): the MSI of a
    Windows platform, the .deb of Linux; returns their paths."""
    os.makedirs(out_dir, exist_ok=True)
    texts = texts or Texts(version)
    written = []
    for platform in sorted(program_dirs):
        if platform == "linux":
            path = os.path.join(out_dir, deb.DebName(version))
            deb.WriteDeb(path, version, epoch, os.path.join(program_dirs[platform], "lineprobe"))
        else:
            path = os.path.join(out_dir, msi.MsiName(version, platform))
            msi.WriteMsi(path, version, epoch, platform, program_dirs[platform],
                         {name: data for name, (data, _) in texts.items()})
        written.append(path)
    return written


def WriteArchives(version, epoch, out_dir, program_dirs, packages=False):
    """Writes one archive per entry of program_dirs ({platform: folder}), with `packages` its
    package too, and SHA256SUMS over them; returns the archive and package paths."""
    os.makedirs(out_dir, exist_ok=True)
    texts = Texts(version)
    written = []
    for platform in sorted(program_dirs):
        files = dict(texts)
        for program in PROGRAMS[platform]:
            source = os.path.join(program_dirs[platform], program)
            try:
                with open(source, "rb") as f:
                    files[program] = (f.read(), True)
            except OSError as error:
                Fail(f"cannot read {source}: {error}")
        if platform != "linux":
            for template in POLICY_TEMPLATES:
                source = os.path.join(POLICY_DIR, template[len("PolicyDefinitions/"):])
                with open(source, "rb") as f:
                    files[template] = (f.read(), False)
        name = ArchiveName(platform, version)
        path = os.path.join(out_dir, name)
        if platform == "linux":
            WriteTarGz(path, name[: -len(".tar.gz")], files, epoch)
        else:
            WriteZip(path, files, epoch)
        os.chmod(path, 0o644)
        written.append(path)
    if packages:
        written += WritePackages(version, epoch, out_dir, program_dirs, texts)

    sums = []
    for path in sorted(written, key=os.path.basename):
        with open(path, "rb") as f:
            sums.append(f"{hashlib.sha256(f.read()).hexdigest()}  {os.path.basename(path)}\n")
    with open(os.path.join(out_dir, "SHA256SUMS"), "w", encoding="ascii", newline="\n") as f:
        f.writelines(sums)
    os.chmod(os.path.join(out_dir, "SHA256SUMS"), 0o644)
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--out", required=True)
    for platform in PROGRAMS:
        parser.add_argument(f"--{platform}", metavar="DIR")
    args = parser.parse_args()
    program_dirs = {p: getattr(args, p) for p in PROGRAMS if getattr(args, p)}
    if not program_dirs:
        Fail("no program folder given (--win64, --win32, --linux)")
    for path in WriteArchives(args.version, args.epoch, args.out, program_dirs, packages=True):
        print(path)


if __name__ == "__main__":
    main()
