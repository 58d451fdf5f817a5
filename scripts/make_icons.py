#!/usr/bin/env python3
"""Writes the three tray icons (enabled, paused, debug logging) to resources/ico/.

Each icon holds a 16 x 16 and a 32 x 32 image, 32-bit with alpha. The build
uses the committed .ico files; run this only to redraw them.
"""
import math
import os
import struct

DARK = (0x0B, 0x0F, 0x14)      # window background (RGB)
ACCENT = (0x00, 0xE5, 0xFF)    # accent
GREY = (0x8A, 0x93, 0x9E)
RED = (0xF0, 0x3C, 0x3C)


def coverage(size, inside):
    """Anti-aliased coverage of a shape: 4 x 4 samples per pixel."""
    grid = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = sum(inside((x + (i + 0.5) / 4) / size, (y + (j + 0.5) / 4) / size)
                       for i in range(4) for j in range(4))
            row.append(hits / 16.0)
        grid.append(row)
    return grid


def in_disc(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def in_triangle(u, v):
    # A play mark pointing right.
    return 0.38 <= u <= 0.74 and abs(v - 0.5) <= (0.74 - u) * 0.62


def in_bars(u, v):
    return 0.30 <= v <= 0.70 and (0.33 <= u <= 0.45 or 0.55 <= u <= 0.67)


def draw(size, ring, mark, mark_colour, dot=None):
    disc = coverage(size, in_disc(0.5, 0.5, 0.47))
    inner = coverage(size, in_disc(0.5, 0.5, 0.40))
    shape = coverage(size, mark)
    spot = coverage(size, in_disc(0.78, 0.78, 0.19)) if dot else None
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            a = disc[y][x]
            ring_part = a - inner[y][x]
            colour = [ring[k] * ring_part + DARK[k] * inner[y][x] for k in range(3)]
            colour = [c / a if a else 0 for c in colour]
            m = shape[y][x]
            colour = [colour[k] * (1 - m) + mark_colour[k] * m for k in range(3)]
            if spot and spot[y][x]:
                s = spot[y][x]
                colour = [colour[k] * (1 - s) + dot[k] * s for k in range(3)]
                a = max(a, s)
            row.append((colour, a))
        pixels.append(row)
    return pixels


def bitmap(size, pixels):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            (r, g, b), a = pixels[y][x]
            body += bytes((int(round(b)), int(round(g)), int(round(r)), int(round(a * 255))))
    mask_row = ((size + 31) // 32) * 4
    body += bytes(mask_row * size)
    return header + bytes(body)


def write_ico(path, images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, blob in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    with open(path, 'wb') as f:
        f.write(out + data)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'ico')
    os.makedirs(root, exist_ok=True)
    kinds = {
        'kv_orig.ico': (ACCENT, in_triangle, ACCENT, None),
        'kv_paused.ico': (GREY, in_bars, GREY, None),
        'kv_logger.ico': (ACCENT, in_triangle, ACCENT, RED),
    }
    for name, (ring, mark, colour, dot) in kinds.items():
        images = [(s, bitmap(s, draw(s, ring, mark, colour, dot))) for s in (16, 32)]
        write_ico(os.path.join(root, name), images)


if __name__ == '__main__':
    main()
