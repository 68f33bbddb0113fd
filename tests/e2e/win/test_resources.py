"""The program icon and version information inside the built Duskwatch.exe, read back with
icoutils' wrestool as any resource viewer would."""

import os
import re
import struct
import subprocess
import tempfile
import unittest

import harness

IDI_MAIN = 1


def wrestool(*args):
    harness.require_tools("wrestool", "icotool")
    r = subprocess.run(["wrestool", *args, harness.dist("Duskwatch.exe")], capture_output=True,
                       timeout=60)
    if r.returncode != 0 or not r.stdout:
        raise AssertionError(f"wrestool {' '.join(args)} failed: {r.stderr.decode()}")
    return r.stdout


def icon_images(ico_bytes):
    """(width, height, bits) of each image of an .ico file, as icotool lists them."""
    with tempfile.NamedTemporaryFile(suffix=".ico") as f:
        f.write(ico_bytes)
        f.flush()
        listing = subprocess.run(["icotool", "-l", f.name], capture_output=True, text=True,
                                 check=True).stdout
    return [tuple(int(v) for v in m) for m in
            re.findall(r"--width=(\d+) --height=(\d+) --bit-depth=(\d+)", listing)]


def icon_payloads(ico_bytes):
    """The image data of each entry of an .ico file, in directory order."""
    _, _, count = struct.unpack_from("<HHH", ico_bytes, 0)
    payloads = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", ico_bytes, 6 + 16 * i + 8)
        payloads.append(ico_bytes[offset:offset + size])
    return payloads


class ProgramResourcesTest(unittest.TestCase):
    def test_main_icon_is_the_committed_picture_with_16_colour_images(self):
        built = wrestool("-x", "--type=group_icon", f"--name={IDI_MAIN}")
        with open(os.path.join(harness.SOURCE_DIR, "resources", "duskwatch.ico"), "rb") as f:
            committed = f.read()
        self.assertEqual(icon_payloads(built), icon_payloads(committed))
        images = icon_images(built)
        # The classic shell and 16-colour displays pick these two.
        self.assertIn((16, 16, 4), images)
        self.assertIn((32, 32, 4), images)

    def test_version_resource_carries_the_file_version_string(self):
        text = wrestool("-x", "--raw", "--type=16").decode("utf-16-le", "replace")
        block = text.split("040904E4", 1)
        self.assertEqual(len(block), 2, "no string table 040904E4")
        # A VS_VERSIONINFO String: key, NUL padding to a 32-bit boundary, value, NUL.
        m = re.search(r"FileVersion\x00+([0-9.]+)\x00", block[1])
        self.assertIsNotNone(m, "no FileVersion string")
        self.assertRegex(m.group(1), r"^\d+\.\d+\.\d+\.\d+$")


if __name__ == "__main__":
    unittest.main()
