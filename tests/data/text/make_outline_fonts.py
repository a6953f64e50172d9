#!/usr/bin/python3
"""Makes the fonts of the glyph outline and decoration tests (run from this
folder with the system python3; needs python3-fonttools). Outlines are a
few straight lines and curves whose points a test can write down by hand;
1000 units per em throughout.

- outline_var.ttf: "A" is the box (100, 0)-(500, 600), "B" one quadratic
  arch from (100, 0) over (300, 600) to (500, 0). A "wght" axis 100..900
  (default 400) moves the box's right edge 200 units right at 900.
- outline_cff.otf: "C" is a cubic from (0, 0) through (0, 100), (100, 200)
  to (200, 200), then a line to (200, 0).
- outline_ink.ttf: "x" is a box from the baseline up (no ink below it), "g"
  the same box reaching 200 units below the baseline; the space has no
  outline. Advances 500; underline at -100, 50 thick; strikeout at 300.
"""
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.TupleVariation import TupleVariation


def tt_box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def tt_empty():
    return TTGlyphPen(None).glyph()


def common(fb, family):
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(version=4, usWeightClass=400, fsSelection=0x40, sTypoAscender=800, sTypoDescender=-200,
                sTypoLineGap=0, usWinAscent=800, usWinDescent=200, sCapHeight=700, sxHeight=500,
                yStrikeoutPosition=300, yStrikeoutSize=50)
    fb.setupPost(underlinePosition=-100, underlineThickness=50)


def outline_var():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A", "B"])
    fb.setupCharacterMap({0x41: "A", 0x42: "B"})
    arch = TTGlyphPen(None)
    arch.moveTo((100, 0)); arch.qCurveTo((300, 600), (500, 0)); arch.closePath()
    fb.setupGlyf({".notdef": tt_empty(), "A": tt_box(100, 0, 500, 600), "B": arch.glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "A": (600, 100), "B": (600, 100)})
    common(fb, "Outline Var")
    fb.setupFvar(axes=[("wght", 100, 400, 900, "Weight")], instances=[])
    # Points of A in drawing order, then the four phantom points.
    wide = [(0, 0), (0, 0), (200, 0), (200, 0), (0, 0), (0, 0), (0, 0), (0, 0)]
    fb.setupGvar({"A": [TupleVariation({"wght": (0, 1.0, 1.0)}, wide)]})
    fb.save("outline_var.ttf")


def outline_cff():
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder([".notdef", "C"])
    fb.setupCharacterMap({0x43: "C"})
    empty = T2CharStringPen(500, None)
    pen = T2CharStringPen(300, None)
    pen.moveTo((0, 0)); pen.curveTo((0, 100), (100, 200), (200, 200)); pen.lineTo((200, 0)); pen.closePath()
    fb.setupCFF("OutlineCff-Regular", {"FullName": "Outline Cff"},
                {".notdef": empty.getCharString(), "C": pen.getCharString()}, {})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "C": (300, 0)})
    common(fb, "Outline Cff")
    fb.save("outline_cff.otf")


def outline_ink():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "space", "x", "g"])
    fb.setupCharacterMap({0x20: "space", 0x78: "x", 0x67: "g"})
    fb.setupGlyf({".notdef": tt_empty(), "space": tt_empty(), "x": tt_box(50, 0, 450, 500),
                  "g": tt_box(50, -200, 450, 500)})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "space": (500, 0), "x": (500, 50), "g": (500, 50)})
    common(fb, "Outline Ink")
    fb.save("outline_ink.ttf")


outline_var()
outline_cff()
outline_ink()
