"""The benchmarks' baselines (baseline_*.cpp beside this file): the least a program of each kind
does. They are targets of the Windows builds (tests/bench/CMakeLists.txt), so they are built by
the same compiler with the same compile and link flags as our programs and differ from them
only in their source."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


class BenchError(Exception):
    """A benchmark cannot run: a tool, a program or a build is missing."""


def require(*tools):
    try:
        harness.require_tools(*tools)
    except AssertionError as e:
        raise BenchError(str(e)) from None


def built(name, build_dir):
    """The path of the baseline program `name` in a Windows build directory."""
    path = os.path.join(build_dir, "bench", name + ".exe")
    if not os.path.exists(path):
        raise BenchError(f"{path} is not built (run make build)")
    return path
