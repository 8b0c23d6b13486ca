#!/usr/bin/env python3
"""Draws the Orvanta Studio mark into loader/logo.png (192x192 RGBA).

The mark is a thick "O" ring with an opening at the upper right and a small moon sitting in
that opening: an orbit. The loader page spins it while it connects, so the moon travels round
the ring. Standard library only, and deterministic: the same script always writes the same
bytes, so the committed PNG can be checked against it (`make_logo.py --check`).

Shapes are drawn in a 512-unit space from signed distances, with one output pixel of
anti-aliasing. The loader page shows the image at 96x96, so its file is drawn at twice that, for
screens at 200 %: a larger one cost the page's process its decoded pixels (1 MB at 512 px) for
as long as it ran, long after the loader had gone. `--size N` draws the same mark at N x N
pixels (the desktop icons of the Linux package, the Windows icon group), each pixel sampled at
its own place in the drawing, so every size stays sharp instead of being shrunk from another.
"""

import argparse
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 512              # the drawing's units
LOADER_SIZE = 192       # pixels of loader/logo.png
CENTRE = SIZE / 2

RING_RADIUS = 172.0     # centre line of the ring
RING_WIDTH = 64.0       # thick enough to stay bold at 96 px (about 12 px there)
GAP_CENTRE = -45.0      # degrees, 0 = right, negative = up (image y grows downwards)
GAP_WIDTH = 80.0        # degrees of the opening, measured between the round caps' centres
MOON_RADIUS = 40.0

# Warm copper, the accent the loader's button uses (#d9906f), lit from the top left.
RING_LIGHT = (0xF0, 0xB0, 0x8C)
RING_DARK = (0xC2, 0x6E, 0x4E)
MOON = (0xFB, 0xE3, 0xD3)


def coverage(distance):
    """Signed distance (negative inside) to the share of a pixel covered by the shape."""
    return min(1.0, max(0.0, 0.5 - distance))


def ring_distance(x, y):
    """Distance to the ring arc with round caps at both ends of the opening."""
    dx, dy = x - CENTRE, y - CENTRE
    angle = math.degrees(math.atan2(dy, dx))
    off = (angle - GAP_CENTRE + 180.0) % 360.0 - 180.0   # -180..180 from the gap's centre
    half_gap = GAP_WIDTH / 2
    if abs(off) >= half_gap:
        return abs(math.hypot(dx, dy) - RING_RADIUS) - RING_WIDTH / 2
    # Inside the opening: the nearest point of the ring is the centre of one of the caps.
    cap_angle = math.radians(GAP_CENTRE + math.copysign(half_gap, off))
    cx = CENTRE + RING_RADIUS * math.cos(cap_angle)
    cy = CENTRE + RING_RADIUS * math.sin(cap_angle)
    return math.hypot(x - cx, y - cy) - RING_WIDTH / 2


def moon_distance(x, y):
    angle = math.radians(GAP_CENTRE)
    mx = CENTRE + RING_RADIUS * math.cos(angle)
    my = CENTRE + RING_RADIUS * math.sin(angle)
    return math.hypot(x - mx, y - my) - MOON_RADIUS


def ring_colour(x, y):
    """A diagonal gradient, light at the top left, so the ring reads as a solid body."""
    t = ((x - CENTRE) + (y - CENTRE)) / (2 * (RING_RADIUS + RING_WIDTH / 2))
    t = min(1.0, max(0.0, 0.5 + t / 2))
    return tuple(round(a + (b - a) * t) for a, b in zip(RING_LIGHT, RING_DARK))


def over(top, top_alpha, bottom, bottom_alpha):
    """Porter-Duff "over" of two straight-alpha colours; returns colour and alpha."""
    alpha = top_alpha + bottom_alpha * (1 - top_alpha)
    if alpha == 0:
        return (0, 0, 0), 0.0
    colour = tuple((t * top_alpha + b * bottom_alpha * (1 - top_alpha)) / alpha
                   for t, b in zip(top, bottom))
    return colour, alpha


def render(size=SIZE):
    # Drawing units per output pixel; distances are divided by it so the anti-aliased edge
    # stays one output pixel wide at every size.
    unit = SIZE / size
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # PNG filter type "None" for this row
        y = (py + 0.5) * unit
        for px in range(size):
            x = (px + 0.5) * unit
            ring_a = coverage(ring_distance(x, y) / unit)
            moon_a = coverage(moon_distance(x, y) / unit)
            if ring_a == 0 and moon_a == 0:
                rows += b"\0\0\0\0"
                continue
            colour, alpha = over(MOON, moon_a, ring_colour(x, y), ring_a)
            rows += bytes(round(c) for c in colour) + bytes((round(alpha * 255),))
    return bytes(rows)


def png(raw, size=SIZE):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    default_out = Path(__file__).resolve().parent.parent / "loader" / "logo.png"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=default_out)
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when the file differs from what this script draws")
    parser.add_argument("--size", type=int, default=LOADER_SIZE, help="width and height in pixels")
    args = parser.parse_args()
    if args.size < 1:
        parser.error("--size must be at least 1")
    data = png(render(args.size), args.size)
    if args.check:
        same = args.out.is_file() and args.out.read_bytes() == data
        print(f"{args.out}: {'up to date' if same else 'differs from the generator'}")
        return 0 if same else 1
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_bytes(data)
    print(f"wrote {args.out} ({len(data)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
