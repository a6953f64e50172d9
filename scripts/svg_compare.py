#!/usr/bin/env python3
"""Imports and renders SVG files with sketvane-cli and compares each picture
with rsvg-convert's picture of the same file.

  svg_compare.py CLI FILE_OR_DIR... [--tolerance T] [--keep DIR] [--time N]

For every file: the mean absolute difference of the colour channels (0..255)
of the two pictures laid on white, and whether it is within the tolerance.
A file NAME.svg with a NAME.expected.svg beside it is compared with
rsvg-convert's picture of the expected file, a hand-made drawing of what
rsvg-convert draws wrongly.
With --time N each program runs N times per file and the script reports the
median wall time of both, and of the console program's start alone (a run
that opens an empty drawing), so that import + render can be told apart
from the process start.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def read_png(path):
    """8-bit RGB or RGBA, grey or grey+alpha, non-interlaced PNG to (w, h, rgba bytes)."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG')
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or interlace != 0 or colour not in (0, 2, 4, 6):
                raise ValueError(f'{path}: unsupported PNG layout')
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if channels == 1:
                out += bytes((px[0], px[0], px[0], 255))
            elif channels == 2:
                out += bytes((px[0], px[0], px[0], px[1]))
            elif channels == 3:
                out += bytes((px[0], px[1], px[2], 255))
            else:
                out += px
    return width, height, bytes(out)


def mean_difference(a, b):
    (wa, ha, pa), (wb, hb, pb) = a, b
    if (wa, ha) != (wb, hb):
        return None
    total = 0
    for i in range(0, len(pa), 4):
        aa, ab = pa[i + 3], pb[i + 3]
        for c in range(3):
            va = (pa[i + c] * aa + 255 * (255 - aa) + 127) // 255
            vb = (pb[i + c] * ab + 255 * (255 - ab) + 127) // 255
            total += abs(va - vb)
    return total / (wa * ha * 3)


def timed(cmd, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, LANGUAGE='en_US'))
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('cli')
    ap.add_argument('paths', nargs='+')
    ap.add_argument('--tolerance', type=float, default=1.0)
    ap.add_argument('--keep')
    ap.add_argument('--time', type=int, default=0)
    args = ap.parse_args()
    files = []
    for p in args.paths:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, f) for f in os.listdir(p)
                           if f.endswith('.svg') and not f.endswith('.expected.svg'))
        else:
            files.append(p)
    work = args.keep or tempfile.mkdtemp(prefix='svg_compare_')
    os.makedirs(work, exist_ok=True)
    matched, ours_total, theirs_total = 0, 0.0, 0.0
    start_time = None
    if args.time:
        empty = os.path.join(work, 'empty.svg')
        with open(empty, 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>')
        start_time = timed([args.cli, 'export', empty, '-o', os.path.join(work, 'empty.png')], args.time)
    for path in files:
        name = os.path.basename(path)
        ours = os.path.join(work, name + '.ours.png')
        theirs = os.path.join(work, name + '.theirs.png')
        r1 = subprocess.run([args.cli, 'export', path, '-o', ours], capture_output=True, text=True)
        # Where rsvg-convert draws a file wrongly, a drawing of the same picture
        # written by hand sits beside it as NAME.expected.svg.
        reference = path[:-4] + '.expected.svg'
        drawn = reference if os.path.exists(reference) else path
        r2 = subprocess.run(['rsvg-convert', '-f', 'png', '-o', theirs, drawn], capture_output=True,
                            env=dict(os.environ, LANGUAGE='en_US'))
        if r1.returncode != 0 or r2.returncode != 0:
            print(f'{name:32} failed: {r1.stderr.strip() or r2.stderr.strip()}')
            continue
        d = mean_difference(read_png(ours), read_png(theirs))
        ok = d is not None and d <= args.tolerance
        matched += ok
        line = f'{name:32} {"size differs" if d is None else f"{d:7.3f}"} {"match" if ok else "DIFFERS"}'
        if args.time:
            t_ours = timed([args.cli, 'export', path, '-o', ours], args.time)
            t_theirs = timed(['rsvg-convert', '-f', 'png', '-o', theirs, path], args.time)
            ours_total += max(t_ours - start_time, 0)
            theirs_total += t_theirs
            line += f'  ours {t_ours * 1000:7.1f} ms  rsvg {t_theirs * 1000:7.1f} ms'
        print(line)
    print(f'{matched} of {len(files)} within {args.tolerance}')
    if args.time:
        print(f'console program start alone: {start_time * 1000:.1f} ms (median of {args.time})')
        print(f'import + render (start taken off) / rsvg-convert, summed over the files: '
              f'{ours_total:.3f} s / {theirs_total:.3f} s = {ours_total / max(theirs_total, 1e-9):.2f}')


if __name__ == '__main__':
    sys.exit(main())
