#!/usr/bin/python3
"""Makes the tiny fonts of the text tests (run from this folder; needs
python3-fonttools). Each font has three glyphs (.notdef, A, B) and one thing
that a test looks at: odd metrics, a missing table, a broken axis table."""
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def raw(tag, data):
    t = DefaultTable(tag)
    t.data = data
    return t


def fvar(axes, instances):
    """axes: (tag, min, default, max, flags, nameID); instances: (nameID, coords)."""
    n = len(axes)
    inst_size = 4 + 4 * n
    out = struct.pack(">HHHHHHHH", 1, 0, 16, 2, n, 20, len(instances), inst_size)
    fx = lambda v: int(round(v * 65536))
    for tag, lo, de, hi, flags, name_id in axes:
        out += tag.encode("latin-1") + struct.pack(">iiiHH", fx(lo), fx(de), fx(hi), flags, name_id)
    for name_id, coords in instances:
        out += struct.pack(">HH", name_id, 0) + b"".join(struct.pack(">i", fx(c)) for c in coords)
    return out


def gsub(tags):
    # Header (version 1.0, no scripts, feature list at 10, no lookups) and a
    # feature list whose records point at one empty feature table.
    count = len(tags)
    feature_table = 2 + 6 * count
    out = struct.pack(">HHHHH", 1, 0, 0, 10, 0) + struct.pack(">H", count)
    for t in tags:
        out += t.encode("latin-1") + struct.pack(">H", feature_table)
    return out + struct.pack(">HH", 0, 0)


def make(path, family="Test Sans", style="Regular", upem=1000, os2=True, os2_version=4,
         weight=400, fs_selection=0x40, mac_style=0, post=True, underline=(-100, 50),
         cap_height=700, x_height=500, extra_names=None, tables=None, typographic=False,
         omit_style=False):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "A", "B"])
    fb.setupCharacterMap({0x41: "A", 0x42: "B"})
    fb.setupGlyf({g: box() for g in (".notdef", "A", "B")})
    fb.setupHorizontalMetrics({".notdef": (500, 50), "A": (600, 50), "B": (640, 50)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names = {"familyName": family, "styleName": style}
    if typographic:
        names = {"familyName": family + " Legacy", "styleName": "Regular",
                 "typographicFamily": family, "typographicSubfamily": style}
    fb.setupNameTable(names)
    if omit_style:
        fb.font["name"].removeNames(nameID=2)
    for name_id, text in (extra_names or {}).items():
        fb.font["name"].setName(text, name_id, 3, 1, 0x409)
    if os2:
        fb.setupOS2(version=os2_version, usWeightClass=weight, fsSelection=fs_selection,
                    sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=90,
                    usWinAscent=800, usWinDescent=200, sCapHeight=cap_height, sxHeight=x_height,
                    yStrikeoutPosition=300, yStrikeoutSize=50)
    if post:
        fb.setupPost(underlinePosition=underline[0], underlineThickness=underline[1])
    else:
        fb.setupPost()
    fb.setupHead(unitsPerEm=1000, macStyle=mac_style)
    for tag, data in (tables or {}).items():
        fb.font[tag] = raw(tag, data)
    if not post:
        del fb.font["post"]
    fb.save(path)
    if upem != 1000:
        data = bytearray(open(path, "rb").read())
        n = struct.unpack(">H", data[4:6])[0]
        for i in range(n):
            rec = 12 + 16 * i
            if data[rec:rec + 4] == b"head":
                off = struct.unpack(">I", data[rec + 8:rec + 12])[0]
                data[off + 18:off + 20] = struct.pack(">H", upem)
        open(path, "wb").write(bytes(data))


make("plain.ttf")
make("zero_upem.ttf", upem=0)
make("no_cap_no_underline.ttf", os2_version=1, post=False)
make("cap_zero.ttf", cap_height=0, x_height=0)
make("thin_underline.ttf", underline=(-80, 1))
make("weight_zero.ttf", style="Semi Bold", weight=0)
make("no_os2_bold.ttf", style="Regular", os2=False, mac_style=0b11)
# An OS/2 table too short to hold the selection flags: the head flags decide.
make("short_os2.ttf", os2=False, mac_style=0b01, style="Regular",
     tables={"OS/2": struct.pack(">HHH", 0, 0, 900) + bytes(64)})
make("name_italic.ttf", style="Bold ITALIC", fs_selection=0x40)
make("oblique_flag.ttf", style="Regular", fs_selection=0x200)
make("typographic.ttf", family="Test Display", style="Light Condensed", typographic=True)
make("gsub_dup.ttf", tables={"GSUB": gsub(["liga", "smcp", "liga", "case", "ss01"])})
make("gsub_bad.ttf", tables={"GSUB": struct.pack(">HHHHH", 1, 0, 0, 400, 0)})
names = {256: "Weight", 257: "Semi Bold", 258: "SemiBold", 259: "Bold"}
make("var_good.ttf", extra_names=names, tables={"fvar": fvar(
    [("wght", 100, 50, 900, 0, 256), ("XHGT", 0, 0, 100, 1, 999)],
    [(257, [600, 0]), (258, [650, 0]), (999, [700, 0]), (259, [700, 10])])})
make("var_min_gt_max.ttf", extra_names=names, tables={"fvar": fvar(
    [("wght", 100, 400, 900, 0, 256), ("wdth", 120, 100, 50, 0, 999)], [(259, [700, 100])])})
make("var_bad_tag.ttf", extra_names=names, tables={"fvar": fvar(
    [("wg\x01t", 100, 400, 900, 0, 256)], [(259, [700])])})
make("var_truncated.ttf", extra_names=names, tables={"fvar": fvar(
    [("wght", 100, 400, 900, 0, 256)], [(259, [700])])[:30]})
# Installed-font folder fixtures.
make("arial_regular.ttf", family="Arial", style="Regular")
make("arial_bold.ttf", family="Arial", style="Bold", weight=700, fs_selection=0x20)
make("arial_bolditalic.ttf", family="Arial", style="Bold Italic", weight=700, fs_selection=0x21)
make("roboto_installed.ttf", family="roboto", style="Regular")
make("hidden.ttf", family=".Hidden UI", style="Regular")
make("no_style.ttf", family="Nostyle Sans", omit_style=True)
make("lower_family.ttf", family="aardvark grotesk", style="Regular")
# A family for the slant penalties: an upright variable face with an "ital"
# axis, an upright static face and an italic static face, all weight 400;
# "Book" is offered by two faces.
make("axis_var.ttf", family="Axis Sans", style="Variable", extra_names={256: "Book", 257: "Wide"},
     tables={"fvar": fvar([("wght", 100, 400, 900, 0, 999), ("ital", 0, 0, 1, 0, 999)],
                          [(256, [400, 0]), (257, [500, 0])])})
make("axis_static.ttf", family="Axis Sans", style="Book")
make("axis_italic.ttf", family="Axis Sans", style="Oblique Italic", fs_selection=0x01)
