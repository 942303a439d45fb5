"""Screenshots as images: what the screen showed (an X window dump), with the few measures the cases
need, saved as PNG for whoever reads a failure."""

import struct
import zlib
from pathlib import Path

from .processes import SandboxError


class Image:
    """An RGB image: what the screen showed, with the few measures the tests need."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_xwd(cls, data):
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
         blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
            raise SandboxError(f"unexpected screen format: ZPixmap={pixmap_format == 2}, "
                               f"{bits_per_pixel} bpp, depth {depth}")
        offset = header_size + ncolors * 12
        size = bits_per_pixel // 8
        pixels = b"".join(data[offset + y * bytes_per_line:
                               offset + y * bytes_per_line + width * size] for y in range(height))
        rgb = bytearray(width * height * 3)
        for channel, mask in enumerate((red_mask, green_mask, blue_mask)):
            shift = (mask & -mask).bit_length() - 1
            if mask >> shift != 0xFF or shift % 8:
                raise SandboxError(f"unexpected colour masks {red_mask:#x} {green_mask:#x} "
                                   f"{blue_mask:#x}")
            index = shift // 8 if byte_order == 0 else size - 1 - shift // 8
            rgb[channel::3] = pixels[index::size]
        return cls(width, height, bytes(rgb))

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        if x1 <= x0 or y1 <= y0:
            raise SandboxError(f"crop {width}x{height}+{x}+{y} lies outside the screen")
        rows = [self.rgb[(r * self.width + x0) * 3:(r * self.width + x1) * 3]
                for r in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def pixels(self, step=1):
        for y in range(0, self.height, step):
            base = y * self.width * 3
            for x in range(0, self.width, step):
                i = base + x * 3
                yield self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def color_histogram(self, step=2):
        counts = {}
        for pixel in self.pixels(step):
            counts[pixel] = counts.get(pixel, 0) + 1
        return counts

    def share_near(self, color, tolerance=6, step=2):
        """The fraction of (sampled) pixels within tolerance of color on every channel."""
        near = total = 0
        for pixel in self.pixels(step):
            total += 1
            near += all(abs(a - b) <= tolerance for a, b in zip(pixel, color))
        return near / total if total else 0.0

    def save_png(self, path):
        def chunk(kind, payload):
            return (struct.pack(">I", len(payload)) + kind + payload
                    + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        Path(path).write_bytes(b"\x89PNG\r\n\x1a\n"
                               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height,
                                                            8, 2, 0, 0, 0))
                               + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
