#!/usr/bin/env python3
"""Writes large generated illustrations for timing the SVG import and render
against rsvg-convert (bench/svg_peer/run.sh, svg_compare.py --time).

  svg_illustration_set.py OUT_DIR [--seed S] [--paths N ...]

Each illustration is a page of 1600 x 1200 with the given number of paths:
closed cubic blobs and open cubic curves, filled with flat colours or with
one of 48 gradients (linear and radial, in user space and in the box of the
element, with gradient transforms, pad, reflect and repeat, some radial ones
most radial ones with
their focal point off the centre), stroked with and without dashes, in
groups nested up to four deep under translations, rotations, scales and
skews, some with opacity. The same seed gives the same files.
"""
import argparse
import math
import os
import random

WIDTH, HEIGHT = 1600, 1200
GRADIENTS = 48


def colour(r):
    return '#%02x%02x%02x' % (r.randrange(256), r.randrange(256), r.randrange(256))


def stops(r):
    n = r.randrange(2, 5)
    offsets = sorted(r.uniform(0, 1) for _ in range(n - 2))
    out = []
    for o in [0.0] + offsets + [1.0]:
        opacity = f' stop-opacity="{r.uniform(0.4, 1):.2f}"' if r.random() < 0.25 else ''
        out.append(f'<stop offset="{o:.3f}" stop-color="{colour(r)}"{opacity}/>')
    return ''.join(out)


def gradient(i, r):
    user_space = r.random() < 0.35
    spread = r.choice(['pad', 'pad', 'pad', 'reflect', 'repeat'])
    attrs = f' spreadMethod="{spread}"' if spread != 'pad' else ''
    if r.random() < 0.4:
        attrs += (f' gradientTransform="rotate({r.uniform(-60, 60):.1f} {0.5 if not user_space else WIDTH / 2} '
                  f'{0.5 if not user_space else HEIGHT / 2}) scale({r.uniform(0.6, 1.4):.2f} '
                  f'{r.uniform(0.6, 1.4):.2f})"')
    if i % 2 == 0:
        if user_space:
            x1, y1 = r.uniform(0, WIDTH), r.uniform(0, HEIGHT)
            ang, length = r.uniform(0, 2 * math.pi), r.uniform(100, 600)
            coords = (f'x1="{x1:.1f}" y1="{y1:.1f}" x2="{x1 + length * math.cos(ang):.1f}" '
                      f'y2="{y1 + length * math.sin(ang):.1f}" gradientUnits="userSpaceOnUse"')
        else:
            coords = (f'x1="{r.uniform(0, 0.4):.2f}" y1="{r.uniform(0, 0.4):.2f}" '
                      f'x2="{r.uniform(0.6, 1):.2f}" y2="{r.uniform(0.6, 1):.2f}"')
        return f'<linearGradient id="g{i}" {coords}{attrs}>{stops(r)}</linearGradient>'
    if user_space:
        cx, cy, rad = r.uniform(0, WIDTH), r.uniform(0, HEIGHT), r.uniform(60, 400)
        coords = f'cx="{cx:.1f}" cy="{cy:.1f}" r="{rad:.1f}" gradientUnits="userSpaceOnUse"'
        if r.random() < 0.9:
            coords += f' fx="{cx + r.uniform(-0.6, 0.6) * rad:.1f}" fy="{cy + r.uniform(-0.6, 0.6) * rad:.1f}"'
    else:
        cx, cy, rad = r.uniform(0.3, 0.7), r.uniform(0.3, 0.7), r.uniform(0.3, 0.7)
        coords = f'cx="{cx:.2f}" cy="{cy:.2f}" r="{rad:.2f}"'
        if r.random() < 0.9:
            coords += f' fx="{cx + r.uniform(-0.6, 0.6) * rad:.2f}" fy="{cy + r.uniform(-0.6, 0.6) * rad:.2f}"'
    return f'<radialGradient id="g{i}" {coords}{attrs}>{stops(r)}</radialGradient>'


def blob(r, x, y, size):
    """A closed shape of cubic pieces around (x, y), smooth at every joint."""
    n = r.randrange(4, 9)
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n + r.uniform(-0.2, 0.2)
        d = size * r.uniform(0.5, 1)
        pts.append((x + d * math.cos(a), y + d * math.sin(a), a))
    k = 0.55 * size * 2 * math.pi / n / 2
    d = f'M{pts[0][0]:.1f} {pts[0][1]:.1f}'
    for j in range(n):
        x0, y0, a0 = pts[j]
        x1, y1, a1 = pts[(j + 1) % n]
        d += (f'C{x0 - k * math.sin(a0):.1f} {y0 + k * math.cos(a0):.1f} '
              f'{x1 + k * math.sin(a1):.1f} {y1 - k * math.cos(a1):.1f} {x1:.1f} {y1:.1f}')
    return d + 'Z'


def curve(r, x, y, size):
    d = f'M{x:.1f} {y:.1f}'
    for _ in range(r.randrange(1, 5)):
        d += (f'C{x + r.uniform(-size, size):.1f} {y + r.uniform(-size, size):.1f} '
              f'{x + r.uniform(-size, size):.1f} {y + r.uniform(-size, size):.1f} '
              f'{x + r.uniform(-size, size):.1f} {y + r.uniform(-size, size):.1f}')
    return d


def paint(r):
    return f'url(#g{r.randrange(GRADIENTS)})' if r.random() < 0.7 else colour(r)


def stroke(r):
    s = f' stroke="{paint(r) if r.random() < 0.4 else colour(r)}" stroke-width="{r.uniform(0.5, 8):.1f}"'
    if r.random() < 0.4:
        s += f' stroke-dasharray="{r.uniform(2, 20):.1f} {r.uniform(1, 10):.1f}"'
        if r.random() < 0.3:
            s += f' stroke-dashoffset="{r.uniform(0, 10):.1f}"'
    if r.random() < 0.3:
        s += f' stroke-linecap="{r.choice(["round", "square"])}" stroke-linejoin="{r.choice(["round", "bevel"])}"'
    return s


def path(r):
    x, y = r.uniform(0, WIDTH), r.uniform(0, HEIGHT)
    size = r.uniform(8, 120) if r.random() < 0.9 else r.uniform(120, 300)
    if r.random() < 0.7:
        opacity = f' fill-opacity="{r.uniform(0.3, 1):.2f}"' if r.random() < 0.3 else ''
        s = stroke(r) if r.random() < 0.5 else ''
        return f'<path d="{blob(r, x, y, size)}" fill="{paint(r)}"{opacity}{s}/>'
    return f'<path d="{curve(r, x, y, size)}" fill="none"{stroke(r)}/>'


def transform(r):
    k = r.randrange(4)
    if k == 0:
        return f'translate({r.uniform(-80, 80):.1f} {r.uniform(-80, 80):.1f})'
    if k == 1:
        return f'rotate({r.uniform(-40, 40):.1f} {r.uniform(0, WIDTH):.0f} {r.uniform(0, HEIGHT):.0f})'
    if k == 2:
        s = r.uniform(0.7, 1.2)
        return f'translate({WIDTH * (1 - s) / 2:.1f} {HEIGHT * (1 - s) / 2:.1f}) scale({s:.3f})'
    return f'skewX({r.uniform(-12, 12):.1f})'


def illustration(count, r):
    defs = ''.join(gradient(i, r) for i in range(GRADIENTS))
    body, made = [], 0

    def group(depth, budget):
        nonlocal made
        out = []
        while budget > 0 and made < count:
            if depth < 4 and r.random() < 0.12:
                n = min(budget, r.randrange(5, 60))
                opacity = f' opacity="{r.uniform(0.5, 1):.2f}"' if r.random() < 0.2 else ''
                out.append(f'<g transform="{transform(r)}"{opacity}>' + ''.join(group(depth + 1, n)) + '</g>')
                budget -= n
            else:
                out.append(path(r))
                made += 1
                budget -= 1
        return out

    body = group(0, count)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
            f'viewBox="0 0 {WIDTH} {HEIGHT}"><defs>{defs}</defs>'
            f'<rect width="{WIDTH}" height="{HEIGHT}" fill="#f4f1ea"/>' + '\n'.join(body) + '</svg>\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--seed', type=int, default=156)
    ap.add_argument('--paths', type=int, nargs='+', default=[1000, 2000, 4000, 7000, 10000])
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for n in args.paths:
        # Each file from its own seed, so one size does not change the others.
        r = random.Random(args.seed * 100003 + n)
        with open(os.path.join(args.out, f'illustration_{n:05d}.svg'), 'w') as f:
            f.write(illustration(n, r))


if __name__ == '__main__':
    main()
