"""What a program's bytes are made of, read from the GNU linker's map (-Wl,-Map): the size of
every input section the linker kept, added up per object file."""

import collections
import re

# Output sections whose bytes are in the file (.bss and the like take no room in it).
FILE_SECTIONS = {".text", ".data", ".rdata", ".pdata", ".xdata", ".rsrc", ".idata", ".CRT",
                 ".tls", ".eh_frame", ".reloc", ".buildid"}
_OUTPUT = re.compile(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+")
_INPUT = re.compile(r"^ (\.\S+|COMMON)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def object_sizes(map_path):
    """{object file as the map names it: bytes it adds to the file}. A member of an archive
    is named `archive(member)`."""
    sizes = collections.Counter()
    output = None
    in_map = False
    pending = None
    with open(map_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not in_map:
                in_map = line.startswith("Linker script and memory map")
                continue
            m = _OUTPUT.match(line)
            if m:
                output = m.group(1)
                continue
            if line.startswith(" .") and len(line.split()) == 1:
                pending = line  # a long section name; address, size and file follow
                continue
            if pending is not None:
                line = pending + " " + line.strip()
                pending = None
                line = " " + line.strip()
            m = _INPUT.match(line)
            if m and output in FILE_SECTIONS:
                size = int(m.group(3), 16)
                if size:
                    sizes[m.group(4).strip()] += size
    return sizes
