#!/usr/bin/env python3
"""Draws the Halvardine logo and writes every icon file the product ships.

The logo is a rounded square filled with a diagonal gradient from violet (top
left) to blue (bottom right), carrying a white "H" whose crossbar climbs from the
left stem to the right one, like a line on a chart that is going the right way.

Everything is drawn from signed distances, so edges are anti-aliased at any size
without supersampling, and the stems are snapped to whole pixels so that the small
sizes stay crisp. Only the Python standard library is used; the output is the same
on every run.

Usage: python3 tools/icon/make_icons.py   (from anywhere; paths are repo-relative)
"""

import math
import struct
import sys
import zlib
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
ICONS = REPO / "packaging" / "icons"

VIOLET = (0x8B, 0x3C, 0xF6)
BLUE = (0x1F, 0x6F, 0xF2)
WHITE = (0xFF, 0xFF, 0xFF)
SHADOW = (0x1E, 0x10, 0x6B)
SHADOW_OPACITY = 0.35
DROP = (0x00, 0x00, 0x00)
DROP_OPACITY = 0.3

# Corner radius of the tile as a share of its side.
CORNER = 0.225


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def coverage(distance):
    """Share of a one-pixel-wide footprint inside a shape, from the signed distance
    (in pixels) of the pixel centre to the shape's edge: negative is inside."""
    return clamp01(0.5 - distance)


def rounded_box(px, py, x0, y0, x1, y1, r):
    """Signed distance from (px, py) to the box [x0, x1] x [y0, y1] with corners of radius r."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def capsule(px, py, ax, ay, bx, by, r):
    """Signed distance from (px, py) to the segment a-b thickened to radius r."""
    abx, aby = bx - ax, by - ay
    apx, apy = px - ax, py - ay
    t = clamp01((apx * abx + apy * aby) / (abx * abx + aby * aby))
    return math.hypot(apx - abx * t, apy - aby * t) - r


def _soft(distance, blur):
    """1 inside a shape, fading smoothly to 0 at `blur` pixels outside it."""
    t = clamp01((distance + blur * 0.5) / (blur * 1.5))
    return 1 - t * t * (3 - 2 * t)


class Layout:
    """Where the tile and the mark sit in an image of `size` pixels.

    `inset` is the share of the side left empty around the tile on each edge; the
    macOS icon grid wants one, the window and Windows icons fill their square."""

    def __init__(self, size, inset=0.0):
        self.size = size
        t0 = round(size * inset)
        self.tile = (t0, t0, size - t0, size - t0)
        side = size - 2 * t0
        self.radius = side * CORNER

        def at(share):
            return t0 + share * side

        # Stems: whole-pixel edges and a whole-pixel width, mirrored about the centre.
        stem = max(2, round(side * 0.125))
        left = round(at(0.285))
        right = size - left
        top = round(at(0.255))
        bottom = size - top
        self.stems = (
            (left, top, left + stem, bottom),
            (right - stem, top, right, bottom),
        )
        self.stem_radius = stem / 2
        # The crossbar runs between the stems' centre lines and rises to the right.
        # Below 24 pixels a slant is only a blur, so the bar lies flat on whole pixels.
        mid = size / 2
        if side < 24:
            self.bar = (left + stem / 2, mid, right - stem / 2, mid, 1.0)
        else:
            lift = side * 0.05
            self.bar = (left + stem / 2, mid + lift, right - stem / 2, mid - lift, stem * 0.41)
        # A soft shadow under the mark lifts it off the tile where there are pixels
        # enough to show it; on small icons it would only muddy the edges.
        self.shadow = (side * 0.025, side * 0.04) if side >= 64 else None
        # Icons drawn on Apple's grid cast a faint shadow of their own into the margin.
        self.drop = (side * 0.012, side * 0.028) if inset and side >= 64 else None

    def tile_distance(self, px, py):
        x0, y0, x1, y1 = self.tile
        return rounded_box(px, py, x0, y0, x1, y1, self.radius)

    def mark_distance(self, px, py):
        d = capsule(px, py, *self.bar)
        for x0, y0, x1, y1 in self.stems:
            d = min(d, rounded_box(px, py, x0, y0, x1, y1, self.stem_radius))
        return d

    def shadow_strength(self, px, py):
        if self.shadow is None:
            return 0.0
        return SHADOW_OPACITY * _soft(self.mark_distance(px, py - self.shadow[0]), self.shadow[1])

    def drop_strength(self, px, py):
        if self.drop is None:
            return 0.0
        return DROP_OPACITY * _soft(self.tile_distance(px, py - self.drop[0]), self.drop[1])

    def gradient(self, px, py):
        x0, y0, x1, y1 = self.tile
        t = clamp01(((px - x0) + (py - y0)) / ((x1 - x0) + (y1 - y0)))
        # Eased at both ends, so the corners keep their pure violet and blue and the
        # turn from one to the other happens across the middle, behind the mark.
        t = t * t * (3 - 2 * t)
        return tuple(a + (b - a) * t for a, b in zip(VIOLET, BLUE))


def render(layout):
    """Straight-alpha RGBA bytes, rows top to bottom."""
    size = layout.size
    out = bytearray(size * size * 4)
    i = 0
    for y in range(size):
        py = y + 0.5
        for x in range(size):
            px = x + 0.5
            alpha = coverage(layout.tile_distance(px, py))
            colour = (0.0, 0.0, 0.0)
            if alpha > 0.0:
                base = layout.gradient(px, py)
                shade = layout.shadow_strength(px, py)
                base = tuple(b + (s - b) * shade for b, s in zip(base, SHADOW))
                ink = coverage(layout.mark_distance(px, py))
                colour = tuple(b + (w - b) * ink for b, w in zip(base, WHITE))
            if alpha < 1.0:
                # The tile over its own drop shadow, in straight alpha.
                under = layout.drop_strength(px, py)
                total = alpha + under * (1 - alpha)
                if total > 0.0:
                    colour = tuple(
                        (c * alpha + d * under * (1 - alpha)) / total
                        for c, d in zip(colour, DROP)
                    )
                alpha = total
            a8 = round(alpha * 255)
            if a8 > 0:
                out[i : i + 4] = bytes([round(c) for c in colour] + [a8])
            i += 4
    return bytes(out)


# --- PNG -------------------------------------------------------------------------------


def _png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filtered_rows(rgba, size):
    """Each row with the PNG filter that leaves the smallest sum of bytes, the usual
    heuristic; the gradient compresses far better with Sub/Up/Paeth than unfiltered."""
    stride = size * 4
    previous = bytes(stride)
    for y in range(size):
        row = rgba[y * stride : (y + 1) * stride]
        left = bytes(4) + row[:-4]
        upleft = bytes(4) + previous[:-4]
        candidates = [
            bytes([0]) + row,
            bytes([1]) + bytes((r - a) & 0xFF for r, a in zip(row, left)),
            bytes([2]) + bytes((r - b) & 0xFF for r, b in zip(row, previous)),
            bytes([3])
            + bytes((r - ((a + b) >> 1)) & 0xFF for r, a, b in zip(row, left, previous)),
            bytes([4])
            + bytes(
                (r - _paeth(a, b, c)) & 0xFF for r, a, b, c in zip(row, left, previous, upleft)
            ),
        ]
        yield min(candidates, key=lambda f: sum(v if v < 128 else 256 - v for v in f[1:]))
        previous = row


def png(rgba, size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = zlib.compress(b"".join(_filtered_rows(rgba, size)), 9)
    return (
        b"\x89PNG\r\n\x1a\n"
        + _png_chunk(b"IHDR", header)
        + _png_chunk(b"IDAT", data)
        + _png_chunk(b"IEND", b"")
    )


# --- ICO -------------------------------------------------------------------------------


def _ico_bitmap(rgba, size):
    """A 32-bit DIB as icons store it: bottom-up BGRA rows, then a 1-bit AND mask
    (all zero, since the alpha channel decides), with the height given doubled."""
    stride = size * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in reversed(range(size)):
        row = rgba[y * stride : (y + 1) * stride]
        for x in range(0, stride, 4):
            r, g, b, a = row[x : x + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_stride * size)


def ico(images):
    """`images` is a list of (size, rgba). Small sizes are stored as bitmaps, which
    every reader understands; 256 as PNG, which is what keeps the file small."""
    entries = []
    for size, rgba in images:
        entries.append((size, png(rgba, size) if size >= 256 else _ico_bitmap(rgba, size)))
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    blobs = b""
    for size, blob in entries:
        dim = 0 if size >= 256 else size  # 0 means 256
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return directory + blobs


# --- ICNS ------------------------------------------------------------------------------


def icns(entries):
    """`entries` is a list of (four-character type, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


# --- SVG -------------------------------------------------------------------------------


def _hex(colour):
    return "#" + "".join(f"{round(c):02x}" for c in colour)


def svg(layout):
    """The same drawing as vectors, for the desktop's scalable icon: the tile with its
    eased gradient (as stops along the diagonal), the mark's stems and crossbar, and the
    soft shadow under the mark as a blur."""
    size = layout.size
    x0, y0, x1, y1 = layout.tile
    stops = []
    for step in range(9):
        t = step / 8
        eased = t * t * (3 - 2 * t)
        colour = tuple(a + (b - a) * eased for a, b in zip(VIOLET, BLUE))
        stops.append(f'      <stop offset="{t:g}" stop-color="{_hex(colour)}"/>')
    ax, ay, bx, by, bar_radius = layout.bar
    mark = [
        f'    <rect x="{sx0}" y="{sy0}" width="{sx1 - sx0}" height="{sy1 - sy0}" '
        f'rx="{layout.stem_radius:g}"/>'
        for sx0, sy0, sx1, sy1 in layout.stems
    ]
    mark.append(
        f'    <line x1="{ax:g}" y1="{ay:g}" x2="{bx:g}" y2="{by:g}" stroke="{_hex(WHITE)}" '
        f'stroke-width="{2 * bar_radius:g}" stroke-linecap="round"/>'
    )
    offset, blur = layout.shadow
    lines = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}">',
        "  <defs>",
        f'    <linearGradient id="tile" gradientUnits="userSpaceOnUse" x1="{x0}" y1="{y0}" '
        f'x2="{x1}" y2="{y1}">',
        *stops,
        "    </linearGradient>",
        '    <filter id="shadow" x="-20%" y="-20%" width="140%" height="140%">',
        f'      <feGaussianBlur in="SourceAlpha" stdDeviation="{blur / 2:g}"/>',
        f'      <feOffset dy="{offset:g}" result="blurred"/>',
        f'      <feFlood flood-color="{_hex(SHADOW)}" flood-opacity="{SHADOW_OPACITY:g}"/>',
        '      <feComposite in2="blurred" operator="in"/>',
        "      <feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge>",
        "    </filter>",
        "  </defs>",
        f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" '
        f'rx="{layout.radius:g}" fill="url(#tile)"/>',
        f'  <g fill="{_hex(WHITE)}" filter="url(#shadow)">',
        *mark,
        "  </g>",
        "</svg>",
        "",
    ]
    return "\n".join(lines).encode()


# --- Outputs ---------------------------------------------------------------------------

# Apple's icon grid: the rounded square is 824 of 1024 points, centred.
MAC_INSET = 100 / 1024


def main():
    cache = {}

    def image(size, inset=0.0):
        key = (size, inset)
        if key not in cache:
            cache[key] = render(Layout(size, inset))
        return cache[key]

    # The build makes the window icon from the PNGs, whose corners must stay clear.
    small = image(32)
    assert len(small) == 32 * 32 * 4
    for x, y in ((0, 0), (31, 0), (0, 31), (31, 31)):
        assert small[(y * 32 + x) * 4 + 3] == 0, "corners of the window icon must be clear"

    outputs = {
        ICONS / "32x32.png": png(image(32), 32),
        ICONS / "128x128.png": png(image(128), 128),
        ICONS / "128x128@2x.png": png(image(256), 256),
        ICONS / "icon.ico": ico([(s, image(s)) for s in (16, 32, 48, 256)]),
        ICONS / "scalable.svg": svg(Layout(256)),
        ICONS
        / "icon.icns": icns(
            [
                (b"icp4", png(image(16, MAC_INSET), 16)),
                (b"icp5", png(image(32, MAC_INSET), 32)),
                (b"ic07", png(image(128, MAC_INSET), 128)),
                (b"ic08", png(image(256, MAC_INSET), 256)),
                (b"ic09", png(image(512, MAC_INSET), 512)),
            ]
        ),
    }
    for path, data in outputs.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(f"{path.relative_to(REPO)}: {len(data):,} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
