#!/usr/bin/python3
"""Converts a CFF-outline OpenType font to TrueType (quadratic) outlines.

Usage: otf_to_ttf.py IN.otf OUT.ttf

The built-in fonts must be TrueType files (sfnt version 1.0); a family that a
package ships only with CFF outlines goes through here once, at set-up time.
"""
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

MAX_ERR = 1.0  # font units: the curve error cu2qu may leave


def quadratic_glyphs(glyph_set):
    out = {}
    for name in glyph_set.keys():
        tt_pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(tt_pen, MAX_ERR, reverse_direction=True))
        out[name] = tt_pen.glyph()
    return out


def convert(font):
    if font.sfntVersion != "OTTO" or "CFF " not in font:
        raise SystemExit("otf_to_ttf: input has no CFF outlines")
    order = font.getGlyphOrder()
    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = quadratic_glyphs(font.getGlyphSet())
    del font["CFF "]
    for tag in ("VORG",):
        if tag in font:
            del font[tag]
    glyf.compile(font)
    maxp = font["maxp"] = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.maxZones = 1
    for field in ("maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements",
                  "maxSizeOfInstructions"):
        setattr(maxp, field, 0)
    maxp.maxComponentElements = max(
        (len(getattr(g, "components", []) or []) for g in glyf.glyphs.values()),
        default=0)
    maxp.compile(font)
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order
    font.sfntVersion = "\x00\x01\x00\x00"


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    font = TTFont(sys.argv[1])
    convert(font)
    font.save(sys.argv[2])


if __name__ == "__main__":
    main()
