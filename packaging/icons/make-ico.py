#!/usr/bin/env python3
"""Packs the program's PNG icons (16 to 256 px, beside this file) into the
Windows icon korvel-usb-updater.ico, which the program's resource carries.

Each size is stored as its PNG, which Windows reads since Vista, so the
icon looks exactly like the Linux ones.  The .ico is committed, so the build
does not run this.  Needs only Python's standard library:

    python3 packaging/icons/make-ico.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)


def main():
    images = []
    for size in SIZES:
        path = os.path.join(HERE, f"{size}x{size}", "korvel-usb-updater.png")
        with open(path, "rb") as f:
            data = f.read()
        width, height = struct.unpack(">II", data[16:24])
        if (width, height) != (size, size):
            raise SystemExit(f"{path}: {width}x{height}, expected {size}x{size}")
        images.append((size, data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, payload = b"", b""
    for size, data in images:
        # 256 is written as 0 in the one-byte width and height.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                               len(data), offset + len(payload))
        payload += data
    with open(os.path.join(HERE, "korvel-usb-updater.ico"), "wb") as f:
        f.write(header + entries + payload)


if __name__ == "__main__":
    main()
