#!/usr/bin/env python3
# Writes the sample asset project's images (tiny RGBA PNGs, made with zlib and
# struct only): the common atlas texture and the login banner of 1.0.0, and
# the banner as 1.0.2 changes it. The output is deterministic; run it again
# after editing and commit what it writes.
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def atlas(x, y):
    # Two 16x16 sprites side by side: "btn" (filled) and "frame" (outline).
    if x < 16:
        return (40, 120, 220, 255)
    edge = x in (16, 31) or y in (0, 15)
    return (230, 230, 230, 255) if edge else (0, 0, 0, 0)


def banner(colour):
    return lambda x, y: colour + (255,) if (x + y) % 4 else (255, 255, 255, 255)


IMAGES = {
    "assets/1.0.0/Res/UI/Common/common.png": (32, 16, atlas),
    "assets/1.0.0/Res/UI/Textures/banner.png": (24, 8, banner((200, 60, 40))),
    "assets/1.0.2/Res/UI/Textures/banner.png": (24, 8, banner((40, 160, 80))),
}


def main():
    for path, (width, height, pixel) in IMAGES.items():
        full = os.path.join(HERE, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(png(width, height, pixel))
        print(path, os.path.getsize(full), "bytes")


if __name__ == "__main__":
    main()
