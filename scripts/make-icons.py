#!/usr/bin/env python3
"""Draws the notification icons into content/icons: icon_0 (small: a white silhouette on
transparent, as status bars want) and icon_1 (large: the coloured app badge), and the badge at
the desktop's icon sizes into apps/stackrunner/icons. Standard library
only; run it again after changing the drawing."""
import os
import struct
import zlib


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x < x1 and y0 <= y < y1):
        return False
    cx = min(max(x, x0 + r), x1 - 1 - r)
    cy = min(max(y, y0 + r), y1 - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def stack(size):
    """Three cubes stacked under a rider's head, as boxes (x0, y0, x1, y1) in a size-wide square."""
    u = size / 12
    boxes = [(3.6 * u, 8.2 * u, 8.4 * u, 11.0 * u), (3.6 * u, 5.3 * u, 8.4 * u, 8.1 * u),
             (3.6 * u, 2.4 * u, 8.4 * u, 5.2 * u)]
    head = (6 * u, 1.3 * u, 1.0 * u)
    return boxes, head


def small(x, y, size=96):
    boxes, (hx, hy, hr) = stack(size)
    on = any(inside_rounded(x, y, b[0], b[1], b[2], b[3], size / 40) for b in boxes[:2])
    on = on or inside_rounded(x, y, boxes[2][0], boxes[2][1], boxes[2][2], boxes[2][3], size / 40)
    on = on or (x - hx) ** 2 + (y - hy) ** 2 <= hr * hr
    return (255, 255, 255, 255 if on else 0)


def large(x, y, size=192):
    if not inside_rounded(x, y, 0, 0, size, size, size // 5):
        return (0, 0, 0, 0)
    boxes, (hx, hy, hr) = stack(size)
    colours = [(255, 176, 59), (255, 94, 98), (120, 214, 96)]
    for b, c in zip(boxes, colours):
        if inside_rounded(x, y, b[0], b[1], b[2], b[3], size / 40):
            shade = 0.82 if x > (b[0] + b[2]) / 2 + size / 14 else 1.0
            return (int(c[0] * shade), int(c[1] * shade), int(c[2] * shade), 255)
    if (x - hx) ** 2 + (y - hy) ** 2 <= hr * hr:
        return (250, 250, 250, 255)
    t = y / size
    return (int(93 + (221 - 93) * t), int(184 + (241 - 184) * t), int(245 + (255 - 245) * t), 255)


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "icons")
os.makedirs(here, exist_ok=True)
png(os.path.join(here, "icon_0.png"), 96, 96, lambda x, y: small(x, y))
png(os.path.join(here, "icon_1.png"), 192, 192, lambda x, y: large(x, y))

# The desktop's sizes of the program's icon (installed under share/icons/hicolor; 192 is icon_1).
desktop = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "stackrunner", "icons")
os.makedirs(desktop, exist_ok=True)
for n in (48, 64, 128, 256):
    png(os.path.join(desktop, "stackrunner-%d.png" % n), n, n, lambda x, y, n=n: large(x, y, n))
