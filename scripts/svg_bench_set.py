#!/usr/bin/env python3
"""Writes a set of varied SVG drawings for timing the SVG import and render
against rsvg-convert (see svg_compare.py --time).

  svg_bench_set.py OUT_DIR [--count N] [--seed S]

Each drawing mixes, by its number, shapes, curved paths, strokes with
dashes, gradients, patterns, clip paths, masks, markers, style sheets,
symbols, blurs, shadows and text, at sizes from 200 to 800 pixels. The same
seed gives the same files.
"""
import argparse
import os
import random


def colour(r):
    return '#%02x%02x%02x' % (r.randrange(256), r.randrange(256), r.randrange(256))


def shapes(r, w, h, n):
    out = []
    for _ in range(n):
        k = r.randrange(5)
        x, y = r.uniform(0, w), r.uniform(0, h)
        fill = colour(r)
        if k == 0:
            out.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{r.uniform(5, w / 4):.1f}" '
                       f'height="{r.uniform(5, h / 4):.1f}" rx="{r.uniform(0, 8):.1f}" fill="{fill}"/>')
        elif k == 1:
            out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r.uniform(3, w / 8):.1f}" fill="{fill}" '
                       f'stroke="{colour(r)}" stroke-width="{r.uniform(0.5, 4):.1f}"/>')
        elif k == 2:
            d = f'M{x:.1f} {y:.1f}'
            for _ in range(r.randrange(2, 8)):
                d += (f' C{r.uniform(0, w):.1f} {r.uniform(0, h):.1f} {r.uniform(0, w):.1f} '
                      f'{r.uniform(0, h):.1f} {r.uniform(0, w):.1f} {r.uniform(0, h):.1f}')
            out.append(f'<path d="{d} Z" fill="{fill}" fill-opacity="{r.uniform(0.3, 1):.2f}" fill-rule="evenodd"/>')
        elif k == 3:
            pts = ' '.join(f'{r.uniform(0, w):.1f},{r.uniform(0, h):.1f}' for _ in range(r.randrange(3, 9)))
            out.append(f'<polyline points="{pts}" fill="none" stroke="{fill}" stroke-width="{r.uniform(1, 6):.1f}" '
                       f'stroke-dasharray="{r.randrange(2, 9)} {r.randrange(1, 5)}" stroke-linecap="round"/>')
        else:
            out.append(f'<ellipse cx="{x:.1f}" cy="{y:.1f}" rx="{r.uniform(3, w / 6):.1f}" '
                       f'ry="{r.uniform(3, h / 6):.1f}" fill="{fill}" transform="rotate({r.uniform(0, 90):.0f} '
                       f'{x:.1f} {y:.1f})"/>')
    return out


def drawing(i, r):
    w, h = r.randrange(200, 801, 10), r.randrange(200, 801, 10)
    defs, body = [], []
    features = [f for f in range(12) if (i >> (f % 7)) & 1 or r.random() < 0.25]
    body += shapes(r, w, h, r.randrange(10, 120))
    for f in features:
        if f == 0:
            defs.append(f'<linearGradient id="g{i}"><stop offset="0" stop-color="{colour(r)}"/>'
                        f'<stop offset="1" stop-color="{colour(r)}"/></linearGradient>')
            body.append(f'<rect x="0" y="0" width="{w / 2}" height="{h / 3}" fill="url(#g{i})"/>')
        elif f == 1:
            defs.append(f'<radialGradient id="r{i}" fx="0.3" spreadMethod="reflect" r="0.3">'
                        f'<stop offset="0" stop-color="{colour(r)}"/><stop offset="1" stop-color="{colour(r)}"/>'
                        f'</radialGradient>')
            body.append(f'<circle cx="{w / 2}" cy="{h / 2}" r="{min(w, h) / 3}" fill="url(#r{i})"/>')
        elif f == 2:
            defs.append(f'<pattern id="p{i}" patternUnits="userSpaceOnUse" width="16" height="16">'
                        f'<rect width="8" height="8" fill="{colour(r)}"/></pattern>')
            body.append(f'<rect x="{w / 3}" y="{h / 3}" width="{w / 3}" height="{h / 3}" fill="url(#p{i})"/>')
        elif f == 3:
            defs.append(f'<clipPath id="c{i}"><circle cx="{w / 2}" cy="{h / 2}" r="{min(w, h) / 2.5}"/></clipPath>')
            body.append(f'<g clip-path="url(#c{i})">' + ''.join(shapes(r, w, h, 20)) + '</g>')
        elif f == 4:
            defs.append(f'<mask id="m{i}"><rect width="{w}" height="{h}" fill="#fff"/>'
                        f'<circle cx="{w / 2}" cy="{h / 2}" r="{min(w, h) / 4}" fill="#000"/></mask>')
            body.append(f'<g mask="url(#m{i})">' + ''.join(shapes(r, w, h, 15)) + '</g>')
        elif f == 5:
            defs.append(f'<marker id="a{i}" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="5" '
                        f'markerHeight="5" orient="auto"><path d="M0 0 L10 5 L0 10 z" fill="{colour(r)}"/></marker>')
            for _ in range(5):
                body.append(f'<line x1="{r.uniform(0, w):.0f}" y1="{r.uniform(0, h):.0f}" x2="{r.uniform(0, w):.0f}" '
                            f'y2="{r.uniform(0, h):.0f}" stroke="#333" stroke-width="2" marker-end="url(#a{i})"/>')
        elif f == 6:
            body.insert(0, f'<style>.k{i} {{ fill: {colour(r)}; stroke: #000 }} g > .k{i}:first-child {{ '
                           f'stroke-width: 3 }}</style>')
            body.append(f'<g>' + ''.join(f'<rect class="k{i}" x="{10 + 20 * k}" y="10" width="15" height="15"/>'
                                         for k in range(8)) + '</g>')
        elif f == 7:
            defs.append(f'<symbol id="s{i}" viewBox="0 0 20 20"><circle cx="10" cy="10" r="9" fill="{colour(r)}"/>'
                        f'<rect x="5" y="5" width="10" height="10" fill="{colour(r)}"/></symbol>')
            for k in range(10):
                body.append(f'<use href="#s{i}" x="{r.uniform(0, w - 40):.0f}" y="{r.uniform(0, h - 40):.0f}" '
                            f'width="40" height="40"/>')
        elif f == 8:
            defs.append(f'<filter id="b{i}"><feGaussianBlur stdDeviation="{r.uniform(1, 5):.1f}"/></filter>')
            body.append(f'<g filter="url(#b{i})">' + ''.join(shapes(r, w, h, 5)) + '</g>')
        elif f == 9:
            defs.append(f'<filter id="d{i}"><feDropShadow dx="3" dy="3" stdDeviation="2"/></filter>')
            body.append(f'<rect x="{w / 4}" y="{h / 4}" width="{w / 4}" height="{h / 4}" fill="{colour(r)}" '
                        f'filter="url(#d{i})"/>')
        elif f == 10:
            body.append(f'<text x="10" y="{h - 20}" font-family="sans-serif" font-size="{r.randrange(12, 40)}" '
                        f'fill="{colour(r)}">Drawing {i} <tspan font-weight="bold">bold</tspan></text>')
        elif f == 11:
            body.append(f'<g transform="translate({w / 2} {h / 2}) rotate({r.randrange(360)}) scale(0.5)" '
                        f'opacity="0.7">' + ''.join(shapes(r, w, h, 20)) + '</g>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs>{"".join(defs)}</defs>{"".join(body)}</svg>\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--count', type=int, default=120)
    ap.add_argument('--seed', type=int, default=74)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    r = random.Random(args.seed)
    for i in range(args.count):
        with open(os.path.join(args.out, f'drawing_{i:03d}.svg'), 'w') as f:
            f.write(drawing(i, r))


if __name__ == '__main__':
    main()
