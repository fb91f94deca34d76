#!/usr/bin/env python3
"""Tiles crops of the game's screenshots into one labelled contact sheet (PNG).

  contact_sheet.py OUT.png --crop X Y W H [--scale N] [--columns C] [--label-prefix P] IN.png...

Every input is cropped to the same rectangle (in image pixels), scaled up by N (nearest
neighbour), labelled with its index (P0, P1, ...; with --per-label K, K inputs in a row show one item
and only the first is labelled) and laid out C to a row. Standard library only, so it runs anywhere the game
builds; it reads the 8-bit RGB/RGBA PNGs the game writes.
"""
import argparse
import struct
import zlib

# 3×5 glyphs for the labels.
GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001010010010",
    "8": "111101111101111", "9": "111101111001111", "C": "111100100100111", "H": "101101111101101",
    "T": "111010010010010", "t": "010111010010011", "=": "000111000111000", ".": "000000000000010",
    "s": "011100010001110", " ": "000000000000000",
}


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width = 8, [], 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA, not interlaced")
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif f == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if bpp == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
        prev = line
    return width, height, rows  # rows of RGB


def write_png(path, width, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("inputs", nargs="+")
    ap.add_argument("--crop", nargs=4, type=int, required=True, metavar=("X", "Y", "W", "H"))
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--columns", type=int, default=6)
    ap.add_argument("--label-prefix", default="")
    ap.add_argument("--per-label", type=int, default=1, help="inputs that share one label")
    a = ap.parse_args()
    x0, y0, w, h = a.crop
    s, gap, band = a.scale, 6, 26
    cw, ch = w * s, h * s + band
    n = len(a.inputs)
    cols = min(a.columns, n)
    nrows = (n + cols - 1) // cols
    W, H = cols * cw + (cols + 1) * gap, nrows * ch + (nrows + 1) * gap
    canvas = [bytearray(b"\x20\x22\x28" * W) for _ in range(H)]
    for k, path in enumerate(a.inputs):
        iw, ih, rows = read_png(path)
        if x0 + w > iw or y0 + h > ih:
            raise SystemExit(f"{path}: {iw}x{ih} is smaller than the crop")
        ox, oy = gap + (k % cols) * (cw + gap), gap + (k // cols) * (ch + gap)
        for y in range(h):
            src = rows[y0 + y][x0 * 3:(x0 + w) * 3]
            line = bytes(b for px in range(w) for b in src[px * 3:px * 3 + 3] * s) if s > 1 else src
            for dy in range(s):
                canvas[oy + band + y * s + dy][ox * 3:(ox + cw) * 3] = line
        # A group of pictures of one item is labelled once, on its first.
        label = a.label_prefix + str(k // a.per_label) if k % a.per_label == 0 else ""
        px = 4
        for ci, chr_ in enumerate(label):
            g = GLYPHS.get(chr_, GLYPHS[" "])
            for gy in range(5):
                for gx in range(3):
                    if g[gy * 3 + gx] == "1":
                        for yy in range(px):
                            r = canvas[oy + 3 + gy * px + yy]
                            x = ox + 4 + ci * 4 * px + gx * px
                            r[x * 3:(x + px) * 3] = b"\xff\xff\xff" * px
    write_png(a.out, W, [bytes(r) for r in canvas])
    print("wrote", a.out, f"({n} pictures, {W}x{H})")


if __name__ == "__main__":
    main()
