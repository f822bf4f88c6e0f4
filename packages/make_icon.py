#!/usr/bin/env python3
"""Draws the application icon, a sun over the sea, as an .ico with the sizes Explorer uses:
16, 24, 32 and 48 pixels as 32-bit DIBs and 256 pixels PNG-compressed, as Windows expects
for that size. Edges are smoothed by sampling each pixel 4 times; the output depends on
nothing but this script."""
import math
import struct
import sys
import zlib

SIZES = (256, 48, 32, 24, 16)
SAMPLES = 2  # per axis


def colour(fx, fy):
    """(r, g, b) at a point of the unit square, y growing downwards."""
    if fy > 0.62:
        return 0x20, 0x50, 0x90  # sea
    if math.hypot(fx - 0.5, fy - 0.62) < 0.3:
        return 0xF8, 0xC0, 0x30  # sun
    return 0x60, 0xB0, 0xE8  # sky


def pixels(size):
    """Rows of RGBA bytes, top row first."""
    rows = []
    n = SAMPLES * SAMPLES
    for y in range(size):
        row = bytearray()
        for x in range(size):
            total = [0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    fx = (x + (sx + 0.5) / SAMPLES) / size
                    fy = (y + (sy + 0.5) / SAMPLES) / size
                    for i, c in enumerate(colour(fx, fy)):
                        total[i] += c
            row += bytes((total[0] // n, total[1] // n, total[2] // n, 0xFF))
        rows.append(bytes(row))
    return rows


def dib(size):
    rows = pixels(size)
    bgra = bytearray()
    for row in reversed(rows):  # a DIB is bottom-up, its pixels BGRA
        for i in range(0, len(row), 4):
            bgra += bytes((row[i + 2], row[i + 1], row[i], row[i + 3]))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(bgra) + len(mask), 0, 0, 0, 0)
    return header + bytes(bgra) + mask


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in pixels(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path):
    images = [png(size) if size == 256 else dib(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(directory + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
