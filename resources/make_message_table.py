#!/usr/bin/env python3
"""Builds the RT_MESSAGETABLE resource of Duskwatch from a message file (.mc).

Why not windmc: binutils' windmc ends each message line with LF alone, while the event viewer
and every message table written by Microsoft's mc use CR LF. This generator writes the table
in the standard MESSAGE_RESOURCE_DATA layout itself:

    DWORD NumberOfBlocks
    MESSAGE_RESOURCE_BLOCK[NumberOfBlocks]   { DWORD LowId, HighId, OffsetToEntries }
    MESSAGE_RESOURCE_ENTRY ...               { WORD Length, WORD Flags, BYTE Text[] }

Every entry is ANSI (Flags 0); its text is each message line followed by CR LF, then at least
one NUL, padded with NULs so that Length (the 4 header bytes included) is a multiple of 4.
Consecutive ids share one block.

The .mc subset understood: ';' comment lines, LanguageNames=(Name=0xLANGID:FileName ...),
MessageId=N (decimal or 0x; empty means previous + 1), SymbolicName= (ignored),
Language=Name, the message lines, and a line holding a single '.'.

Usage: make_message_table.py INPUT.mc OUTPUT.rc
Writes OUTPUT.rc (one `LANGUAGE` + `1 MESSAGETABLE` pair per language) and, beside it,
one <OUTPUT stem>_<FileName>.bin per language.
"""

import os
import re
import struct
import sys

RESOURCE_NAME = 1


class McError(Exception):
    pass


def parse_mc(text):
    """Returns (languages, messages): languages maps name -> (langid, file name) in order of
    declaration; messages maps langid -> {id: [lines]}."""
    languages = {}
    messages = {}
    lines = text.splitlines()
    next_id = 0
    current_id = None
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith(";"):
            continue
        key, sep, value = line.partition("=")
        if not sep:
            raise McError(f"line {i}: expected KEYWORD=value, got {line!r}")
        key = key.strip().lower()
        value = value.strip()
        if key == "languagenames":
            m = re.fullmatch(r"\((.*)\)", value)
            if not m:
                raise McError(f"line {i}: LanguageNames needs (Name=0xID:File)")
            for item in m.group(1).split():
                im = re.fullmatch(r"(\w+)=(0[xX][0-9a-fA-F]+|\d+):(\w+)", item)
                if not im:
                    raise McError(f"line {i}: bad language {item!r}")
                languages[im.group(1)] = (int(im.group(2), 0), im.group(3))
        elif key == "messageid":
            current_id = int(value, 0) if value else next_id
            if not 0 <= current_id <= 0xFFFFFFFF:
                raise McError(f"line {i}: message id {current_id} out of range")
            next_id = current_id + 1
        elif key == "symbolicname":
            pass
        elif key == "language":
            if current_id is None:
                raise McError(f"line {i}: Language= before any MessageId=")
            if value not in languages:
                raise McError(f"line {i}: language {value!r} is not in LanguageNames")
            body = []
            while True:
                if i >= len(lines):
                    raise McError(f"message {current_id}: missing the closing '.' line")
                raw = lines[i]
                i += 1
                if raw.rstrip("\r") == ".":
                    break
                body.append(raw.rstrip("\r"))
            table = messages.setdefault(languages[value][0], {})
            if current_id in table:
                raise McError(f"message {current_id} given twice for {value}")
            table[current_id] = body
        else:
            raise McError(f"line {i}: keyword {key!r} is not supported")
    return languages, messages


def entry_bytes(lines):
    """One MESSAGE_RESOURCE_ENTRY: ANSI text with CR LF line ends, NUL-terminated, padded."""
    try:
        text = b"".join(line.encode("ascii") + b"\r\n" for line in lines)
    except UnicodeEncodeError as e:
        raise McError(f"only ASCII text is supported: {e}") from None
    length = 4 + len(text) + 1
    length += -length % 4
    if length > 0xFFFF:
        raise McError("message longer than 65535 bytes")
    return struct.pack("<HH", length, 0) + text + b"\0" * (length - 4 - len(text))


def message_table(table):
    """The MESSAGE_RESOURCE_DATA bytes for {id: [lines]}."""
    ids = sorted(table)
    blocks = []
    for mid in ids:
        if blocks and blocks[-1][1] == mid - 1:
            blocks[-1][1] = mid
        else:
            blocks.append([mid, mid])
    offset = 4 + 12 * len(blocks)
    header = struct.pack("<I", len(blocks))
    body = b""
    for low, high in blocks:
        header += struct.pack("<III", low, high, offset + len(body))
        for mid in range(low, high + 1):
            body += entry_bytes(table[mid])
    return header + body


def main(argv):
    if len(argv) != 3:
        print("usage: make_message_table.py INPUT.mc OUTPUT.rc", file=sys.stderr)
        return 2
    source, rc_path = argv[1], argv[2]
    try:
        with open(source, encoding="ascii") as f:
            languages, messages = parse_mc(f.read())
        if not messages:
            raise McError("no messages")
    except (OSError, McError, ValueError) as e:
        print(f"{source}: {e}", file=sys.stderr)
        return 1
    out_dir = os.path.dirname(os.path.abspath(rc_path))
    stem = os.path.splitext(os.path.basename(rc_path))[0]
    rc = ["// Generated by make_message_table.py from " + os.path.basename(source) + "."]
    for langid, file_name in languages.values():
        if langid not in messages:
            continue
        bin_path = os.path.join(out_dir, f"{stem}_{file_name}.bin")
        with open(bin_path, "wb") as f:
            f.write(message_table(messages[langid]))
        rc.append(f"LANGUAGE 0x{langid & 0x3FF:x}, 0x{langid >> 10:x}")
        rc.append(f'{RESOURCE_NAME} MESSAGETABLE "{bin_path.replace(os.sep, "/")}"')
    with open(rc_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(rc) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
