"""Shared pieces of the end-to-end tests: where the programs are, Wine prefixes, and the
event-log witness that Wine's debug channels give us."""

import datetime
import os
import re
import shutil
import subprocess
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD_DIR = os.environ.get("BUILD_DIR", os.path.join(SOURCE_DIR, "build", "win64"))
DIST_DIR = os.environ.get("DIST_DIR", os.path.join(SOURCE_DIR, "dist", "win64"))
# Runs a Windows program under Wine in the prefix that $WINEPREFIX names (see wine_env).
WINE = os.path.join(SOURCE_DIR, "cmake", "wine-run")
# The prefix that every test prefix is cloned from, booted once per build (see cmake/wine-run).
WINE_TEMPLATE = os.path.join(BUILD_DIR, "wine-template")
# Where wine_prefix makes its prefixes; run_module.py gives each module a folder of its own.
PREFIX_DIR = os.path.join(BUILD_DIR, "e2e-prefixes")
ARTIFACTS_DIR = os.path.join(SOURCE_DIR, "artifacts")


def require_tools(*tools):
    """A missing tool fails the test with a clear message; it is never skipped."""
    missing = [t for t in tools if shutil.which(t) is None and not os.path.exists(t)]
    if missing:
        raise AssertionError("missing tools (run `make deps`): " + ", ".join(missing))


def dist(name):
    path = os.path.join(DIST_DIR, name)
    if not os.path.exists(path):
        raise AssertionError(f"{path} is not built (run `make`)")
    return path


def wine_prefix(name, headless=False):
    """A private Wine prefix under the build directory, created once and reused. A headless
    one draws windows with Wine's null display driver (for test programs, never for a
    desktop that is looked at).
    With E2E_WINDOWS_VERSION set (win2k, winxp, ...), the prefix's programs see that Windows
    version, so that a module runs as on an older system; such prefixes are kept apart."""
    version = os.environ.get("E2E_WINDOWS_VERSION", "")
    prefix = os.path.join(PREFIX_DIR, *([version] if version else []), name)
    subprocess.run([WINE, "--prefix", prefix, "--template", WINE_TEMPLATE]
                   + (["--headless"] if headless else []) + ["--init"], check=True)
    if version:
        rc, out = wine_reg(prefix, "add", r"HKCU\Software\Wine", "/v", "Version", "/d", version,
                           "/f")
        assert rc == 0, out
    return prefix


def wine_env(prefix, debug="-all", extra=None):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEDEBUG=debug, WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    if extra:
        env.update(extra)
    return env


def wine_reg(prefix, *args):
    """Runs Wine's reg.exe in the prefix; returns its output."""
    r = subprocess.run([WINE, "reg", *args], env=wine_env(prefix), capture_output=True,
                       text=True, errors="replace", timeout=60)
    return r.returncode, r.stdout


def set_registry(prefix, keys):
    """Writes registry values in one start of Wine (reg import of a .reg file), where a reg add
    per value would start it once each. keys: {key: {name: value}}; an int value is a
    REG_DWORD, a str a REG_SZ."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    roots = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}
    for key, values in keys.items():
        top, _, rest = key.partition("\\")
        lines.append(f"[{roots.get(top, top)}\\{rest}]")
        for name, value in values.items():
            if isinstance(value, int):
                lines.append(f'"{name}"=dword:{value:08x}')
            else:
                text = value.replace("\\", "\\\\").replace('"', '\\"')
                lines.append(f'"{name}"="{text}"')
        lines.append("")
    path = os.path.join(prefix, "drive_c", "settings.reg")
    with open(path, "w", encoding="utf-16", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    rc, out = wine_reg(prefix, "import", r"C:\settings.reg")
    assert rc == 0, f"reg import {keys}: {out}"


def set_windows_version(prefix, exe_name, version):
    """Makes one program see another Windows version ("winxp", "win2k", "win10", ...)."""
    rc, out = wine_reg(prefix, "add", rf"HKCU\Software\Wine\AppDefaults\{exe_name}",
                       "/v", "Version", "/d", version, "/f")
    assert rc == 0, out


def start_lasting_server(prefix, seconds=None):
    """Starts the prefix's wineserver so that it outlives each program run: Wine's start-up is
    then paid once, not per run. It lasts until stop_wineserver, or `seconds` after the last
    program ended."""
    subprocess.run(["wineserver", f"-p{seconds}" if seconds else "-p"], env=wine_env(prefix),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)


def stop_wineserver(prefix):
    subprocess.run(["wineserver", "-k"], env=wine_env(prefix), capture_output=True)
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix), capture_output=True)


# ReportEventA as Wine's fixme channel prints it, then the insertion string on the eventlog
# trace channel:
#   0024:fixme:advapi:ReportEventA (00000000CAFE4242,0x0000,0x0000,0x00000001,...): stub
#   0024:trace:eventlog:ReportEventW L"12/17/2026 1:30:00 AM"
#   0024:err:eventlog:ReportEventW L"!!!"
EVENT_DEBUG = "fixme+advapi,+eventlog,-all"
_REPORT = re.compile(r"^(\w+):fixme:advapi:ReportEventA \([0-9A-Fa-f]+,0x([0-9a-fA-F]+),0x([0-9a-fA-F]+),0x([0-9a-fA-F]+),")
# Wine prints the insertion string on the class that matches the event type: err for error
# events, warn for warnings, trace for the rest.
_TEXT = re.compile(r'^(\w+):(?:trace|warn|err):eventlog:ReportEventW L"(.*)"$')


def parse_events(stderr):
    """The events a program reported, as (type, id, text) tuples in order."""
    events = []
    pending = {}
    for line in stderr.splitlines():
        m = _REPORT.match(line)
        if m:
            thread, etype, _category, eid = m.groups()
            pending[thread] = len(events)
            events.append([int(etype, 16), int(eid, 16), None])
            continue
        m = _TEXT.match(line)
        if m and m.group(1) in pending:
            events[pending.pop(m.group(1))][2] = m.group(2)
    return [tuple(e) for e in events]


def run_wine(prefix, exe, *args, debug=EVENT_DEBUG, env=None, timeout=120, display=None):
    """Runs a Windows program to its end; returns the CompletedProcess (text output)."""
    e = wine_env(prefix, debug, env)
    if display:
        e["DISPLAY"] = display
    return subprocess.run([WINE, exe, *args], env=e, capture_output=True, text=True,
                          errors="replace", timeout=timeout)


def save_artifact(path):
    os.makedirs(ARTIFACTS_DIR, exist_ok=True)
    shutil.copy(path, ARTIFACTS_DIR)


DOCS_DIR = os.path.join(SOURCE_DIR, "docs")


def _picture_size(path):
    return subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True, text=True,
                          check=True).stdout


def _pixels_differing(first, second):
    # compare prints the count on stderr and exits 1 when the pictures differ.
    r = subprocess.run(["compare", "-metric", "AE", first, second, "null:"], capture_output=True,
                       text=True)
    if r.returncode not in (0, 1):
        raise AssertionError(f"compare failed: {r.stderr.strip()}")
    return int(float(r.stderr.split()[0]))


def save_docs_picture(test, path, same_pixels=True):
    """Keeps a screenshot that README.md shows as docs/<its file name>, and holds the README to
    it. The copy under artifacts/ is kept in any case. Run by scripts/update-docs-pictures
    (DOCS_PICTURES=update), the screenshot replaces the picture in docs/; otherwise, once the
    test's own checks are done, the picture in docs/ must have the screenshot's size and, with
    `same_pixels`, its pixels (leave that off for a picture that shows the time of day), so a
    change the user would see cannot leave the README's picture behind unnoticed."""
    save_artifact(path)
    name = os.path.basename(path)
    docs = os.path.join(DOCS_DIR, name)
    if os.environ.get("DOCS_PICTURES") == "update":
        # Without the time stamps ImageMagick writes, the same picture gives the same bytes.
        subprocess.run(["convert", path, "-strip", "-define", "png:exclude-chunk=date,time",
                        docs], check=True)
        return
    shot = os.path.join(ARTIFACTS_DIR, name)

    def check():
        stale = "run scripts/update-docs-pictures and commit docs/"
        if not os.path.exists(docs):
            raise AssertionError(f"docs/{name} is missing: {stale}")
        shown, now = _picture_size(docs), _picture_size(shot)
        if shown != now:
            raise AssertionError(f"docs/{name} is {shown}, the program now shows {now}: {stale}")
        if same_pixels:
            differing = _pixels_differing(docs, shot)
            if differing:
                raise AssertionError(f"docs/{name} differs from the screen in {differing} "
                                     f"pixels (artifacts/{name} is the new one): {stale}")

    test.addCleanup(check)


def seconds_from_now(text, date_form, time_form):
    """How far the date-time text of an event (date, blank, time; the date alone at exactly
    midnight) lies from now, in seconds; None when the text has neither form."""
    for form in (f"{date_form} {time_form}", date_form):
        try:
            when = datetime.datetime.strptime(text, form)
        except ValueError:
            continue
        return abs((datetime.datetime.now() - when).total_seconds())
    return None

