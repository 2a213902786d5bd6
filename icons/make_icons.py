#!/usr/bin/env python3
"""Draws the application icon (the same design as icon.svg) and writes the
PNG sizes, an .ico and an .icns that embed them. Standard library only."""
import math, struct, zlib

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))

LINE = [(40, 150), (88, 150), (110, 92), (142, 190), (166, 122), (182, 150), (216, 150)]

def sample(x, y):
    """RGBA of the 256-unit design at (x, y)."""
    # rounded square 8..248, radius 56
    cx, cy = min(max(x, 64), 192), min(max(y, 64), 192)
    if math.hypot(x - cx, y - cy) > 56 or not (8 <= x <= 248 and 8 <= y <= 248):
        return (0, 0, 0, 0)
    t = (x + y) / 512
    c = (int(0x4f + (0x0e - 0x4f) * t), int(0x46 + (0xa5 - 0x46) * t), int(0xe5 + (0xe9 - 0xe5) * t), 255)
    d = math.hypot(x - 216, y - 150)
    if d <= 14:
        return (0x22, 0xc5, 0x5e, 255)
    if d <= 20:
        return (255, 255, 255, 255)
    if min(seg_dist(x, y, *LINE[i], *LINE[i + 1]) for i in range(len(LINE) - 1)) <= 9:
        return (255, 255, 255, 255)
    return c

def render(size, ss=4):
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(ss):
                for si in range(ss):
                    r, g, b, a = sample((i + (si + 0.5) / ss) * 256 / size, (j + (sj + 0.5) / ss) * 256 / size)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            n = ss * ss
            a = acc[3]
            row += bytes([acc[0] // a if a else 0, acc[1] // a if a else 0, acc[2] // a if a else 0, a // n])
        rows.append(bytes(row))
    return rows

def png(size):
    raw = b"".join(render(size))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

pngs = {s: png(s) for s in (32, 128, 256)}
open("32x32.png", "wb").write(pngs[32])
open("128x128.png", "wb").write(pngs[128])
open("128x128@2x.png", "wb").write(pngs[256])
# .ico with PNG entries
entries, data, off = b"", b"", 6 + 16 * 3
for s in (32, 128, 256):
    p = pngs[s]
    entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(p), off + len(data))
    data += p
open("icon.ico", "wb").write(struct.pack("<HHH", 0, 1, 3) + entries + data)
# .icns with PNG entries (ic07 = 128, ic08 = 256)
body = b"".join(t + struct.pack(">I", len(pngs[s]) + 8) + pngs[s] for t, s in ((b"ic07", 128), (b"ic08", 256)))
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
