#!/usr/bin/env python3
"""Draws the product's icons: a cream hearth arch with an amber flame on a deep brown tile.

Regenerate with `python3 icons/draw.py` from the repo root; the PNGs are committed.
"""
import math
import struct
import zlib

BROWN = (46, 31, 10)
AMBER = (184, 122, 26)
CREAM = (247, 242, 235)
GOLD = (236, 176, 64)


def inside_rounded(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arch(x, y):
    # A hearth opening: a band following a semicircle on two posts (unit coordinates).
    outer, inner, cx, top = 0.34, 0.24, 0.5, 0.48
    if y >= top:
        return (abs(x - cx) <= outer and abs(x - cx) >= inner) and y <= 0.80
    d = math.hypot(x - cx, y - top)
    return inner <= d <= outer


def inside_flame(x, y):
    # A teardrop: a circle at the bottom, narrowing to a point at the top.
    cx, cy, r, tip = 0.5, 0.66, 0.13, 0.36
    if math.hypot(x - cx, y - cy) <= r:
        return True
    if tip <= y <= cy:
        half = r * (y - tip) / (cy - tip)
        return abs(x - cx) <= half
    return False


def inside_floor(x, y):
    return 0.12 <= x <= 0.88 and 0.80 <= y <= 0.86


def colour_at(u, v, size):
    px, py = u * size, v * size
    if not inside_rounded(px, py, size, size * 0.18):
        return CREAM  # corners stay opaque so the window icon has no transparency
    if inside_flame(u, v):
        return GOLD
    if inside_arch(u, v) or inside_floor(u, v):
        return CREAM
    return AMBER if v > 0.5 and abs(u - 0.5) < 0.24 and v < 0.80 else BROWN


def render(size, samples=4):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size, size)
                    for i in range(3):
                        acc[i] += c[i]
            n = samples * samples
            row += bytes((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), 255))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    size = len(rows)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
        write_png(f"icons/{name}", render(size))
