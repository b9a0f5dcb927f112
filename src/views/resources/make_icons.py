#!/usr/bin/env python3
"""Draws the list icons Dir.png and Doc.png (16 x 16, RGBA) from the pixel
maps below; run it again after changing a map. Transparency is the mask."""

import struct
import sys
import zlib
from pathlib import Path

PALETTE = {
    ".": (0, 0, 0, 0),
    "o": (92, 70, 20, 255),     # folder outline
    "t": (250, 214, 110, 255),  # folder tab and back
    "y": (240, 190, 60, 255),   # folder front
    "h": (255, 232, 160, 255),  # folder front highlight
    "k": (70, 78, 92, 255),     # page outline
    "w": (255, 255, 255, 255),  # page
    "f": (200, 206, 216, 255),  # folded corner
    "g": (150, 158, 172, 255),  # text lines
}

DIR = """
................
................
.oooooo.........
otttttto........
otttttttoooooooo
otttttttttttttto
ohhhhhhhhhhhhhho
oyyyyyyyyyyyyyyo
oyyyyyyyyyyyyyyo
oyyyyyyyyyyyyyyo
oyyyyyyyyyyyyyyo
oyyyyyyyyyyyyyyo
oyyyyyyyyyyyyyyo
oyyyyyyyyyyyyyyo
oooooooooooooooo
................
"""

DOC = """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkfk...
..kwggggwwkffk..
..kwwwwwwwkkkkk.
..kwggggggggwwk.
..kwwwwwwwwwwwk.
..kwgggggggggwk.
..kwwwwwwwwwwwk.
..kwggggggggwwk.
..kwwwwwwwwwwwk.
..kwgggggggggwk.
..kwwwwwwwwwwwk.
..kwwwwwwwwwwwk.
..kkkkkkkkkkkkk.
................
"""


def png(pixel_map: str) -> bytes:
    rows = pixel_map.strip("\n").split("\n")
    assert len(rows) == 16 and all(len(row) == 16 for row in rows), "maps are 16 x 16"
    raw = b"".join(b"\0" + b"".join(bytes(PALETTE[c]) for c in row) for row in rows)

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main() -> None:
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    (folder / "Dir.png").write_bytes(png(DIR))
    (folder / "Doc.png").write_bytes(png(DOC))


if __name__ == "__main__":
    main()
