#!/usr/bin/env python3
"""Imports and renders SVG files with sketvane-cli, compares each picture
with rsvg-convert's picture of the same file, and times both.

  svg_compare.py CLI FILE_OR_DIR... [--tolerance T] [--keep DIR]
                 [--time N] [--before OLD_CLI]

For every file: the mean absolute difference of the colour channels (0..255)
of the two pictures laid on white, and whether it is within the tolerance.
A file NAME.svg with a NAME.expected.svg beside it is compared with
rsvg-convert's picture of the expected file, a hand-made drawing of what
rsvg-convert draws wrongly.

With --time N both programs run N rounds per file, alternating which goes
first in each round so that a busy machine slows both alike, after one
untimed run of each (which also fills the font index the user's cache folder
keeps between processes). The script reports the median wall time of both
and their ratio, and the median start of the console program alone (a run
that converts an empty drawing), so that import + render can be told apart
from the process start. With --before, another build of the console program
is timed in the same rounds too (its median and ratio come first).
The summary gives, per file, the ratio of our whole run to rsvg-convert's
(median and worst, with the file) for all files, for the files with text and
for those without, and the machine's load average before
and after the timing, since a busy machine stretches both sides unevenly.
This is the one place SVG timing against the peer is done; bench/svg_peer
calls it with the fixtures, the text-heavy page and the large illustrations
of scripts/svg_illustration_set.py.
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


def run_quiet(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, LANGUAGE='en_US'))


def timed_rounds(cmds, rounds):
    """Median wall time of each command over the rounds; the order in which
    they run turns round every round."""
    for cmd in cmds:
        run_quiet(cmd)
    times = [[] for _ in cmds]
    for r in range(rounds):
        order = list(range(len(cmds)))
        if r % 2:
            order.reverse()
        for i in order:
            start = time.perf_counter()
            run_quiet(cmds[i])
            times[i].append(time.perf_counter() - start)
    return [statistics.median(t) for t in times]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('cli')
    ap.add_argument('paths', nargs='+')
    ap.add_argument('--tolerance', type=float, default=1.0)
    ap.add_argument('--keep')
    ap.add_argument('--time', type=int, default=0)
    ap.add_argument('--before')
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
    clis = ([args.before] if args.before else []) + [args.cli]
    matched, diffs = 0, []
    totals = [0.0] * (len(clis) + 1)
    starts = None
    ratios = [[] for _ in clis]
    load_before = os.getloadavg()
    if args.time:
        empty = os.path.join(work, 'empty.svg')
        with open(empty, 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>')
        starts = timed_rounds([[c, 'export', empty, '-o', os.path.join(work, 'empty.png')] for c in clis],
                              args.time)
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
        if d is not None:
            diffs.append(d)
        line = f'{name:32} {"size differs" if d is None else f"{d:7.3f}"} {"match" if ok else "DIFFERS"}'
        if args.time:
            has_text = b'<text' in open(path, 'rb').read()
            cmds = [[c, 'export', path, '-o', os.path.join(work, f'{name}.{i}.png')] for i, c in enumerate(clis)]
            cmds.append(['rsvg-convert', '-f', 'png', '-o', theirs, path])
            medians = timed_rounds(cmds, args.time)
            peer = medians[-1]
            for i, m in enumerate(medians):
                totals[i] += m
            for i, m in enumerate(medians[:-1]):
                ratios[i].append((m / max(peer, 1e-9), name, has_text))
            line += f'  {"text" if has_text else "    "}'
            for i, m in enumerate(medians[:-1]):
                label = 'before' if args.before and i == 0 else 'ours'
                line += f'  {label} {m * 1000:7.1f} ms ({m / peer:4.2f})'
            line += f'  rsvg {peer * 1000:7.1f} ms'
        print(line)
    print(f'{matched} of {len(files)} within {args.tolerance}'
          + (f' (median difference {statistics.median(diffs):.3f})' if diffs else ''))
    if args.time:
        peer = totals[-1]
        for i, c in enumerate(clis):
            label = 'before' if args.before and i == 0 else 'ours'
            run = max(totals[i] - starts[i] * len(files), 0)
            print(f'{label}: console program start alone {starts[i] * 1000:.1f} ms (median of {args.time}); '
                  f'whole runs / rsvg-convert, summed over the files: {totals[i]:.3f} s / {peer:.3f} s = '
                  f'{totals[i] / max(peer, 1e-9):.2f}; import + render (start taken off): {run:.3f} s = '
                  f'{run / max(peer, 1e-9):.2f}')
            # Files with text and files without apart: text costs font set-up
            # that other files never pay.
            for kind, group in (('all', ratios[i]), ('text', [r for r in ratios[i] if r[2]]),
                                ('no text', [r for r in ratios[i] if not r[2]])):
                if not group:
                    continue
                worst = max(group)
                print(f'{label}: per file ({kind}), whole run / rsvg-convert: median '
                      f'{statistics.median(r for r, _, _ in group):.2f}, worst {worst[0]:.2f} ({worst[1]}), '
                      f'{sum(r <= 1 for r, _, _ in group)} of {len(group)} at most 1')
        load_after = os.getloadavg()
        print(f'load average (1, 5, 15 min): before {load_before[0]:.1f} {load_before[1]:.1f} {load_before[2]:.1f}, '
              f'after {load_after[0]:.1f} {load_after[1]:.1f} {load_after[2]:.1f} on {os.cpu_count()} cores')


if __name__ == '__main__':
    sys.exit(main())
