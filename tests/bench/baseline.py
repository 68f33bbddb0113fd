"""The benchmarks' baselines (baseline_*.cpp beside this file): the least a program of each kind
does, built with the same compiler and the same compile and link flags as the win64 preset's
programs (static, stripped), so that a baseline differs from our program only in its source."""

import os
import re
import shlex
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CXX = "x86_64-w64-mingw32-g++-win32"
STRIP = "x86_64-w64-mingw32-strip"


class BenchError(Exception):
    """A benchmark cannot run: a tool, a program or a build is missing."""


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None and not os.path.exists(t)]
    if missing:
        raise BenchError(", ".join(missing) + " missing (run make deps)")


def preset_flags(build_dir):
    """The compile and link flags of a configured build, from its CMakeCache.txt."""
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if not os.path.exists(cache):
        raise BenchError(f"{build_dir} is not configured (run make build)")
    values = {}
    with open(cache) as f:
        for line in f:
            m = re.match(r"^([A-Za-z_]+):[A-Z]*=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    names = ["CMAKE_CXX_FLAGS", "CMAKE_CXX_FLAGS_RELEASE", "CMAKE_EXE_LINKER_FLAGS"]
    return [flag for name in names for flag in shlex.split(values.get(name, ""))]


def build(name, build_dir, output):
    """Builds tests/bench/<name>.cpp into `output` with the preset's flags; returns `output`."""
    require(CXX)
    subprocess.run([CXX, "-std=c++17", *preset_flags(build_dir), "-static", "-static-libgcc",
                    "-static-libstdc++", "-s", "-mwindows", os.path.join(HERE, name + ".cpp"),
                    "-o", output], check=True)
    return output


def stripped_size(exe, work_dir):
    """The file size of `exe` without its COFF symbol table."""
    require(STRIP)
    out = os.path.join(work_dir, "stripped.exe")
    subprocess.run([STRIP, "-o", out, exe], check=True)
    return os.path.getsize(out)
