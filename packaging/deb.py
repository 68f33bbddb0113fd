"""lineprobe as a Debian package, built by dpkg-deb from the program and the files kept in
packaging/, byte for byte the same on every run.

    WriteDeb(path, version, epoch, program)

The package installs /usr/bin/lineprobe, its manual page (packaging/lineprobe.1, with the
version and the release date filled in, compressed), the bash completion
(packaging/lineprobe.bash-completion) and, under /usr/share/doc/lineprobe, the copyright
notice and a changelog. What would make two runs differ is fixed: every file's mode and time
(the release's epoch), root as owner (--root-owner-group), gzip without name or time, one
compressor thread (xz splits its work by threads, and so its bytes), and dpkg-deb's own time
stamps through SOURCE_DATE_EPOCH.
"""
import gzip
import hashlib
import os
import shutil
import subprocess
import tempfile
import time

PACKAGING_DIR = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "lineprobe"


def DebName(version):
    return f"{PACKAGE}_{version}_amd64.deb"


def Fail(message):
    raise SystemExit(f"deb: {message}")


def _Template(name, **values):
    with open(os.path.join(PACKAGING_DIR, name), encoding="utf-8") as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    return text


def ManualPage(version, epoch):
    """The roff text of lineprobe(1) for this release."""
    return _Template("lineprobe.1", VERSION=version,
                     DATE=time.strftime("%Y-%m-%d", time.gmtime(epoch)))


def _Gzip(data):
    # Debian's gzip -9n: no file name and no time in the header.
    return gzip.compress(data, compresslevel=9, mtime=0)


def PackageFiles(version, epoch, program_bytes):
    """{path inside the package: (bytes, mode)} of every file the package installs."""
    date = time.strftime("%a, %d %b %Y %H:%M:%S +0000", time.gmtime(epoch))
    return {
        "usr/bin/lineprobe": (program_bytes, 0o755),
        "usr/share/man/man1/lineprobe.1.gz": (_Gzip(ManualPage(version, epoch).encode()), 0o644),
        "usr/share/bash-completion/completions/lineprobe": (
            _Template("lineprobe.bash-completion").encode(), 0o644),
        "usr/share/doc/lineprobe/copyright": (_Template("debian/copyright").encode(), 0o644),
        "usr/share/doc/lineprobe/changelog.gz": (
            _Gzip(_Template("debian/changelog", VERSION=version, DATE=date).encode()), 0o644),
    }


def _InstalledSize(files):
    # As dpkg-gencontrol counts it: KiB, each file and each folder rounded up on its own.
    folders = {os.path.dirname(p) for p in files}
    for folder in list(folders):
        while folder:
            folders.add(folder)
            folder = os.path.dirname(folder)
    return sum((len(data) + 1023) // 1024 for data, _ in files.values()) + len(folders)


def WriteDeb(path, version, epoch, program):
    """Builds the package at `path` from the built program at `program`."""
    if shutil.which("dpkg-deb") is None:
        Fail("dpkg-deb is missing (scripts/setup-deps installs dpkg-dev)")
    try:
        with open(program, "rb") as f:
            program_bytes = f.read()
    except OSError as error:
        Fail(f"cannot read {program}: {error}")
    files = PackageFiles(version, epoch, program_bytes)
    control = _Template("debian/control", VERSION=version,
                        INSTALLED_SIZE=str(_InstalledSize(files)))
    md5sums = "".join(f"{hashlib.md5(data).hexdigest()}  {name}\n"
                      for name, (data, _) in sorted(files.items()))
    with tempfile.TemporaryDirectory(prefix="deb-") as tmp:
        tree = os.path.join(tmp, "tree")
        entries = dict(files)
        entries["DEBIAN/control"] = (control.encode(), 0o644)
        entries["DEBIAN/md5sums"] = (md5sums.encode(), 0o644)
        for name, (data, mode) in entries.items():
            target = os.path.join(tree, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
            os.chmod(target, mode)
        # Folders last, deepest first: writing a file changes its folder's time.
        for folder, _, names in sorted(os.walk(tree), key=lambda w: -w[0].count(os.sep)):
            for name in names:
                os.utime(os.path.join(folder, name), (epoch, epoch))
            os.chmod(folder, 0o755)
            os.utime(folder, (epoch, epoch))
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
        result = subprocess.run(
            ["dpkg-deb", "--root-owner-group", "-Zxz", "-z9", "--threads-max=1", "--build",
             tree, path], env=env, capture_output=True, text=True)
        if result.returncode != 0:
            Fail(f"dpkg-deb failed: {result.stderr.strip()}")
    os.chmod(path, 0o644)
    return path
