#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT

"""Draws the program's icons from icon.svg.

usage: make-icons.py SOURCE.svg OUTPUT-DIR NAME SIZE...

Writes OUTPUT-DIR/SIZExSIZE/NAME.png for each SIZE, for the desktop's icon theme, and
OUTPUT-DIR/NAME.ico, which the Windows resource carries: a 32 x 32 and a 16 x 16 image at
16 colours. Standard library only, so that building needs nothing but Python.
"""

import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib
from collections import Counter
from pathlib import Path

SVG = '{http://www.w3.org/2000/svg}'
SAMPLES = 8  # per side of a pixel
ICO_SIZES = (32, 16)
# The 16 colours of the standard Windows palette, in its order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def rect(element):
    x, y, width, height = (float(element.get(name)) for name in ('x', 'y', 'width', 'height'))
    rx = float(element.get('rx', 0))
    ry = float(element.get('ry', rx))

    def contains(px, py):
        if not (x <= px <= x + width and y <= py <= y + height):
            return False
        # Inside the rounded corners, the point must lie within the corner's ellipse.
        dx = max(x + rx - px, px - (x + width - rx), 0) / rx if rx else 0
        dy = max(y + ry - py, py - (y + height - ry), 0) / ry if ry else 0
        return dx * dx + dy * dy <= 1

    return contains


def circle(element):
    cx, cy, r = (float(element.get(name)) for name in ('cx', 'cy', 'r'))
    return lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r


SHAPES = {SVG + 'rect': rect, SVG + 'circle': circle}


def read(source):
    """The drawing as its side in user units and a list of (contains, colour, screen)."""
    root = ElementTree.parse(source).getroot()
    side = float(root.get('viewBox').split()[2])
    shapes = []
    for element in root:
        if element.tag not in SHAPES:
            sys.exit(f'{source}: cannot draw <{element.tag.removeprefix(SVG)}>')
        fill = element.get('fill').removeprefix('#')
        colour = tuple(int(fill[i:i + 2], 16) for i in (0, 2, 4))
        screen = re.search(r'mix-blend-mode:\s*screen', element.get('style', '')) is not None
        shapes.append((SHAPES[element.tag](element), colour, screen))
    return side, shapes


def render(side, shapes, size):
    """Rows of pixels, each the list of its samples' colours (None where nothing is drawn)."""
    step = side / (size * SAMPLES)
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            samples = []
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = (column * SAMPLES + sx + 0.5) * step
                    py = (row * SAMPLES + sy + 0.5) * step
                    colour = None
                    for contains, fill, screen in shapes:
                        if contains(px, py):
                            if screen and colour is not None:
                                colour = tuple(255 - (255 - a) * (255 - b) // 255 for a, b in zip(colour, fill))
                            else:
                                colour = fill
                    samples.append(colour)
            pixels.append(samples)
        rows.append(pixels)
    return rows


def png(rows):
    """An RGBA PNG: each pixel the mean of its drawn samples, as opaque as they are many."""
    raw = bytearray()
    for pixels in rows:
        raw.append(0)
        for samples in pixels:
            drawn = [colour for colour in samples if colour is not None]
            mean = [round(sum(channel) / len(drawn)) for channel in zip(*drawn)] if drawn else [0, 0, 0]
            raw += bytes(mean) + bytes([round(255 * len(drawn) / len(samples))])

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    size = len(rows)
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def nearest(colour):
    return min(range(len(PALETTE)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, PALETTE[i])))


def bitmap(rows):
    """An icon image at 4 bits per pixel: each pixel the palette colour nearest to the colour
    most of its samples have, or transparent where most of them are empty."""
    size = len(rows)
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor, mask = bytearray(), bytearray()
    for pixels in reversed(rows):  # a bitmap's rows go from the bottom up
        indices = []
        for samples in pixels:
            drawn = [colour for colour in samples if colour is not None]
            opaque = 2 * len(drawn) >= len(samples)
            indices.append(nearest(Counter(drawn).most_common(1)[0][0]) if opaque else None)
        nibbles = [index or 0 for index in indices]
        xor += bytes(high << 4 | low for high, low in zip(nibbles[0::2], nibbles[1::2])).ljust(xor_stride, b'\0')
        bits = ''.join('0' if index is not None else '1' for index in indices).ljust(and_stride * 8, '0')
        mask += int(bits, 2).to_bytes(and_stride, 'big')
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 4, 0, len(xor) + len(mask), 0, 0, 0, 0)
    palette = b''.join(bytes((blue, green, red, 0)) for red, green, blue in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def ico(images):
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b'', b''
    for size, image in images:
        entries += struct.pack('<BBBBHHII', size, size, len(PALETTE), 0, 1, 4, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__.split('\n\n')[1])
    source, output, name = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
    side, shapes = read(source)
    theme_sizes = [int(size) for size in sys.argv[4:]]
    drawings = {size: render(side, shapes, size) for size in {*theme_sizes, *ICO_SIZES}}
    for size in theme_sizes:
        target = output / f'{size}x{size}' / f'{name}.png'
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(png(drawings[size]))
    (output / f'{name}.ico').write_bytes(ico([(size, bitmap(drawings[size])) for size in ICO_SIZES]))


main()
