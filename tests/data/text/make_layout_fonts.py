#!/usr/bin/python3
"""Makes the fixed-advance fonts of the text layout tests (run from this
folder with the system python3; needs python3-fonttools). Every glyph is a
box, so advances and metrics are round numbers a test can work out by hand:

- layout_mono.ttf: ASCII at 500 units, CJK, kana and CJK punctuation at 1000,
  quotes, dashes, list bullets and U+2026 at 500; ascent 900, descent 250,
  no line gap, cap height 700, 1000 units per em.
- layout_mono_nodots.ttf: the same without U+2026 (the ellipsis falls back
  to ".").
- layout_hebrew.ttf: Hebrew letters and U+0301 at 625 units, for fallback and
  right-to-left tests.
- layout_fea.ttf: ASCII at 500 with a "liga" ligature f+i (750 units) and an
  "smcp" feature mapping a..z to small capitals (375 units).
"""
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box(width):
    pen = TTGlyphPen(None)
    right = max(width - 50, 60)
    pen.moveTo((50, -100)); pen.lineTo((50, 700)); pen.lineTo((right, 700)); pen.lineTo((right, -100))
    pen.closePath()
    return pen.glyph()


ASCII = list(range(0x20, 0x7F))
CJK = list(range(0x4E00, 0x4E10)) + list(range(0x3041, 0x3050)) + list(range(0x30A1, 0x30B0)) + [
    0x3001, 0x3002, 0x300C, 0x300D, 0x30FC, 0xAC00, 0xAC01, 0xAC02, 0x3000]
PUNCT = [0x2018, 0x2019, 0x201C, 0x201D, 0x2010, 0x2013, 0x2014, 0x2022, 0x25E6, 0x25AA, 0x2026,
         0x00AB, 0x00BB, 0x0E01, 0x0E02, 0x0E03]


def make(path, family, cmap_advances, fea=None, extra_glyphs=None):
    order = [".notdef"]
    cmap = {}
    metrics = {".notdef": (500, 50)}
    for cp, adv in cmap_advances:
        name = "uni%04X" % cp
        order.append(name)
        cmap[cp] = name
        metrics[name] = (adv, 50)
    for name, adv in (extra_glyphs or {}).items():
        order.append(name)
        metrics[name] = (adv, 50)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({g: box(metrics[g][0]) for g in order})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=900, descent=-250, lineGap=0)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(version=4, usWeightClass=400, fsSelection=0x40 | 0x80, sTypoAscender=900, sTypoDescender=-250,
                sTypoLineGap=0, usWinAscent=900, usWinDescent=250, sCapHeight=700, sxHeight=500,
                yStrikeoutPosition=300, yStrikeoutSize=50)
    fb.setupPost(underlinePosition=-100, underlineThickness=50)
    fb.setupHead(unitsPerEm=1000)
    if fea:
        fb.addOpenTypeFeatures(fea)
    fb.save(path)


mono = [(cp, 500) for cp in ASCII] + [(cp, 1000) for cp in CJK] + [(cp, 500) for cp in PUNCT]
make("layout_mono.ttf", "Layout Mono", mono)
make("layout_mono_nodots.ttf", "Layout Mono", [m for m in mono if m[0] != 0x2026])
make("layout_hebrew.ttf", "Layout Hebrew", [(cp, 625) for cp in list(range(0x05D0, 0x05EB)) + [0x0301]])

small = {"sc%02d" % i: 375 for i in range(26)}
subs = "\n".join("  sub uni%04X by sc%02d;" % (0x61 + i, i) for i in range(26))
make("layout_fea.ttf", "Layout Fea", [(cp, 500) for cp in ASCII], extra_glyphs=dict(small, f_i=750),
     fea="feature liga {\n  sub uni0066 uni0069 by f_i;\n} liga;\nfeature smcp {\n" + subs + "\n} smcp;\n")
