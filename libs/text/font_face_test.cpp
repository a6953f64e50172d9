/*
 * Checks face loading against small fixture fonts and the fonts built into the program. The
 * fixture tests each vary what a font stores or leaves out and compare the loaded fields with
 * exact values, so they pin the fallback rules of FontFace::load. The built-in tests load every
 * row, then look closer at weights, slants and variation instances. The last test damages copies
 * of built-in fonts in a repeatable way and checks that whatever still loads keeps its basic
 * guarantees.
 */
#include "text/font_face.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "text/builtin_fonts.hpp"
#include "text/test_fonts_p.hpp"

namespace sketvane::text {
namespace {

using testing::load_bytes;
using testing::load_fixture;
using testing::read_fixture;

// Each row reads one field of one fixture. The rows for missing or zero values pin the defaults:
// with an ascent of 800 and an em of 1000, cap height is 576, x height 400 and underline size 60,
// while the thin underline is raised to the floor of 0.02 em, 20.
TEST(FontFace, MetricsTakeDefaultsForWhatTheFontLeavesOut) {
  struct Case {
    const char* file;
    const char* what;
    std::function<double(const FontFace&)> get;
    double want;
  };
  const Case cases[] = {
      {"plain.ttf", "upem", [](auto& f) { return f.units_per_em; }, 1000},
      {"plain.ttf", "ascent", [](auto& f) { return f.ascent; }, 800},
      {"plain.ttf", "descent stored positive", [](auto& f) { return f.descent; }, 200},
      {"plain.ttf", "cap height", [](auto& f) { return f.cap_height; }, 700},
      {"plain.ttf", "x height", [](auto& f) { return f.x_height; }, 500},
      {"plain.ttf", "underline", [](auto& f) { return f.underline_position; }, -100},
      {"plain.ttf", "underline size", [](auto& f) { return f.underline_thickness; }, 50},
      {"plain.ttf", "strikeout", [](auto& f) { return f.strikeout_position; }, 300},
      {"zero_upem.ttf", "upem 0 read as 1", [](auto& f) { return f.units_per_em; }, 1},
      {"no_cap_no_underline.ttf", "no cap height", [](auto& f) { return f.cap_height; }, 0.72 * 800},
      {"no_cap_no_underline.ttf", "no x height", [](auto& f) { return f.x_height; }, 0.5 * 800},
      {"no_cap_no_underline.ttf", "no underline", [](auto& f) { return f.underline_position; }, -100},
      {"no_cap_no_underline.ttf", "no underline size", [](auto& f) { return f.underline_thickness; }, 60},
      {"cap_zero.ttf", "cap height 0", [](auto& f) { return f.cap_height; }, 0.72 * 800},
      {"cap_zero.ttf", "x height 0", [](auto& f) { return f.x_height; }, 0.5 * 800},
      {"thin_underline.ttf", "thin underline", [](auto& f) { return f.underline_thickness; }, 20},
  };
  for (const auto& c : cases) {
    auto face = load_fixture(c.file);
    // A failed ASSERT leaves the whole test, so the rows after a fixture that does not load are
    // not run; a failed EXPECT lets them go on.
    ASSERT_TRUE(face) << c.file;
    EXPECT_NEAR(c.get(*face), c.want, 1e-9) << c.file << ": " << c.what;
  }
}

// The order of sources matters here. The name sets the weight only when OS/2 stores 0, which is
// why "Bold ITALIC" stays at 400, yet the same name is enough to slant a face whose flags say
// upright.
TEST(FontFace, WeightAndSlantFromTablesThenName) {
  struct Case {
    const char* file;
    std::uint16_t weight;
    bool italic;
    const char* style;
  };
  const Case cases[] = {
      {"plain.ttf", 400, false, "Regular"},
      {"weight_zero.ttf", 600, false, "Semi Bold"},      // OS/2 weight 0: the name decides
      {"no_os2_bold.ttf", 700, true, "Regular"},         // head style flags: bold, italic
      {"short_os2.ttf", 700, false, "Regular"},          // OS/2 too short to trust: head flags
      {"name_italic.ttf", 400, true, "Bold ITALIC"},     // flags say upright, the name says italic
      {"oblique_flag.ttf", 400, true, "Regular"},        // oblique counts as italic
  };
  for (const auto& c : cases) {
    auto face = load_fixture(c.file);
    ASSERT_TRUE(face) << c.file;
    EXPECT_EQ(face->weight, c.weight) << c.file;
    EXPECT_EQ(face->italic, c.italic) << c.file;
    EXPECT_EQ(face->style, c.style) << c.file;
  }
}

TEST(FontFace, NamesPreferTypographicAndOverridesWin) {
  auto face = load_fixture("typographic.ttf");
  ASSERT_TRUE(face);
  EXPECT_EQ(face->family, "Test Display");
  EXPECT_EQ(face->style, "Light Condensed");

  // One shared buffer backs all the loads below, since from_shared copies the pointer and not the
  // bytes.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(read_fixture("no_style.ttf"));
  auto read = FontFace::load(FontData::from_shared(bytes), 0);
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)->style, "Regular");
  auto given = FontFace::load(FontData::from_shared(bytes), 0, "Given", "Black");
  ASSERT_TRUE(given);
  EXPECT_EQ((*given)->family, "Given");
  EXPECT_EQ((*given)->style, "Black");
  // Ids belong to loaded faces, not to files: the same bytes loaded twice get two ids.
  EXPECT_NE((*read)->id, (*given)->id);
  // Only index 0 exists in a single-font file.
  EXPECT_FALSE(FontFace::load(FontData::from_shared(bytes), 1));
}

TEST(FontFace, FeatureTagsSortedByLowByteFirstAndDeduplicated) {
  auto face = load_fixture("gsub_dup.ttf");
  ASSERT_TRUE(face);
  // Sorted as numbers whose lowest byte is the tag's first character.
  std::vector<std::uint32_t> want = {feature_tag("ss01"), feature_tag("liga"), feature_tag("case"),
                                     feature_tag("smcp")};
  // The last character sits in the highest byte and so decides first: '1' (0x31), 'a' (0x61), 'e'
  // (0x65), 'p' (0x70) gives ss01, liga, case, smcp.
  EXPECT_EQ(face->features, want);
  auto bad = load_fixture("gsub_bad.ttf");
  // A GSUB table that cannot be read costs the face its features, not the load.
  ASSERT_TRUE(bad);
  EXPECT_TRUE(bad->features.empty());
}

TEST(FontFace, CharmapHoldsOnlyCoveredCodePoints) {
  auto face = load_fixture("plain.ttf");
  ASSERT_TRUE(face);
  // size() counts entries(), which leaves out characters mapped to glyph 0, so it agrees with
  // contains().
  EXPECT_EQ(face->charmap.size(), 2u);
  EXPECT_EQ(face->charmap.at(U'A'), 1u);
  EXPECT_EQ(face->charmap.at(U'B'), 2u);
  EXPECT_FALSE(face->charmap.contains(U'C'));
}

TEST(FontFace, AxesAndInstances) {
  auto good = load_fixture("var_good.ttf");
  ASSERT_TRUE(good);
  // Has to be an ASSERT, because the checks below index both axes.
  ASSERT_EQ(good->axes.size(), 2u);
  // The default below the minimum is raised to it; a missing axis name falls
  // back to the tag; the hidden flag is bit 0.
  EXPECT_EQ(good->axes[0], (FontAxis{"wght", "Weight", 100, 100, 900, false}));
  EXPECT_EQ(good->axes[1], (FontAxis{"XHGT", "XHGT", 0, 0, 100, true}));
  // "SemiBold" repeats "Semi Bold" once normalised; a nameless instance is
  // left out.
  std::vector<NamedInstance> want = {{"Semi Bold", {600, 0}}, {"Bold", {700, 10}}};
  // Instances keep the order of the font's records, and of two names that normalise alike the
  // earlier one stays.
  EXPECT_EQ(good->instances, want);

  // One bad axis discards all axes and instances together, but the face itself still loads as a
  // static one.
  for (const char* file : {"var_min_gt_max.ttf", "var_bad_tag.ttf", "var_truncated.ttf"}) {
    auto face = load_fixture(file);
    ASSERT_TRUE(face) << file;
    EXPECT_TRUE(face->axes.empty()) << file;
    EXPECT_TRUE(face->instances.empty()) << file;
  }
}

// The accented row shows that lower-casing reaches beyond ASCII, and the last that an empty name
// stays empty.
TEST(FontFace, NormalizedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Semi Bold", "semibold"}, {"semi-bold", "semibold"}, {"SemiBold", "semibold"},
      {"Extra_Light Italic", "extralightitalic"}, {"ÉTROIT", "étroit"}, {"", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(normalize_font_name(in), want) << in;
}

TEST(FontFace, GlyphAdvanceIsCachedAndHasASubstitute) {
  auto face = load_fixture("plain.ttf");
  ASSERT_TRUE(face);
  VariationCoords none;
  EXPECT_EQ(face->glyph_advance(1, none), 600);
  EXPECT_EQ(face->glyph_advance(2, none), 640);
  EXPECT_EQ(face->glyph_advance(99, none), 500);  // no such glyph: half an em
  EXPECT_EQ(face->glyph_advance(1, none), 600);
  // Four calls leave three entries: glyphs 1, 2 and 99 each add one, the substitute for 99
  // included, and the repeat of glyph 1 is answered from the cache.
  EXPECT_EQ(face->advance_cache_size(), 3u);
  // 8192 is 0.5 in 2.14 fixed point.
  auto coords = std::make_shared<const std::vector<int>>(std::vector<int>{8192});
  EXPECT_EQ(face->glyph_advance(1, coords), 600);  // a static face ignores them
  // The coordinates are part of the cache key, so glyph 1 gets a second entry even though its
  // advance is the same.
  EXPECT_EQ(face->advance_cache_size(), 4u);
}

TEST(FontFace, NotAFontGivesNoFace) {
  // Each input stops at a different check: the first two are shorter than the 12-byte header, the
  // zeros have no known version, and the collection is 16 bytes long but places its only face at
  // offset 200.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {0, 1, 0, 0}, std::vector<std::uint8_t>(64, 0),
      {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 200},
  };
  for (const auto& in : inputs) EXPECT_FALSE(load_bytes(in)) << in.size();
}

TEST(BuiltinFonts, EveryRowLoadsAsItsFamilyAndStyle) {
  auto rows = builtin_fonts();
  ASSERT_EQ(rows.size(), kBuiltinFontCount);
  for (const auto& row : rows) {
    // Guards the byte reads below, and matches the smallest size that ParsedFace::parse accepts.
    ASSERT_GE(row.data.size(), 12u) << row.family;
    // Every file is TrueType (sfnt version 1.0).
    EXPECT_EQ(row.data[0], 0);
    EXPECT_EQ(row.data[1], 1);
    auto face = FontFace::load(FontData::from_static(row.data), 0, std::string(row.family), std::string(row.style));
    ASSERT_TRUE(face) << row.family << " " << row.style;
    EXPECT_FALSE((*face)->charmap.empty()) << row.family;
    // The Arabic and Thai families are probed with a letter of their own script, the others with a
    // Latin A.
    char32_t probe = row.family == "Noto Sans Arabic" ? U'\u0627' : row.family == "Noto Sans Thai" ? U'\u0E01' : U'A';
    EXPECT_TRUE((*face)->charmap.contains(probe)) << row.family;
  }
}

TEST(BuiltinFonts, InterWeightsAndVariableInstances) {
  auto rows = builtin_fonts();
  struct Want {
    std::size_t row;
    std::uint16_t weight;
    bool italic;
  };
  // The rows are picked by position, so reordering the first four built-in fonts means changing
  // this list.
  for (auto w : {Want{0, 400, false}, Want{1, 400, true}, Want{2, 600, false}, Want{3, 700, false}}) {
    auto face = FontFace::load(FontData::from_static(rows[w.row].data), 0, std::string(rows[w.row].family),
                               std::string(rows[w.row].style));
    ASSERT_TRUE(face);
    EXPECT_EQ((*face)->weight, w.weight) << rows[w.row].style;
    EXPECT_EQ((*face)->italic, w.italic) << rows[w.row].style;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].style != "Variable" && rows[i].style != "Italic Variable") continue;
    // No names are passed here, so family and style come from the font's own name table.
    auto face = FontFace::load(FontData::from_static(rows[i].data), 0);
    ASSERT_TRUE(face);
    const auto& f = **face;
    ASSERT_FALSE(f.axes.empty()) << rows[i].family;
    EXPECT_EQ(f.axes[0].tag, "wght") << rows[i].family;
    ASSERT_GE(f.instances.size(), 2u) << rows[i].family;
    // Instances are kept in file order, so this expects the font to list a lighter one first and a
    // heavier one last. Coordinate 0 is the weight, as the tag check above establishes.
    EXPECT_LT(f.instances.front().coords[0], f.instances.back().coords[0]) << rows[i].family;
    EXPECT_EQ(f.italic, rows[i].style == "Italic Variable") << rows[i].family;
  }
}

// A font file is untrusted: damaged copies of built-in fonts load or fail,
// but never crash, and what loads is usable.
TEST(BuiltinFonts, DamagedCopiesNeverCrash) {
  auto rows = builtin_fonts();
  for (std::size_t row : {0u, 12u, 32u, 55u}) {
    std::vector<std::uint8_t> whole(rows[row].data.begin(), rows[row].data.end());
    std::vector<std::vector<std::uint8_t>> copies;
    // The cuts run from one byte below the minimum header, through a bare header and a file cut
    // near its start, to a file that lacks just its last byte.
    for (std::size_t cut : {std::size_t(11), std::size_t(12), std::size_t(200), whole.size() / 3,
                            whole.size() - 1}) {
      copies.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    }
    // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int n = 0; n < 6; ++n) {
      auto copy = whole;
      // Flip bytes in the table directory and across the file.
      for (int k = 0; k < 40; ++k) {
        seed = seed * 1664525u + 1013904223u;
        // The first ten hits fall in bytes 12 to 267, the room of sixteen 16-byte directory
        // records; the other thirty can land anywhere in the file.
        std::size_t at = k < 10 ? 12 + seed % 256 : seed % copy.size();
        // Setting the lowest bit keeps the mask from being 0, so each hit really changes its byte.
        copy[at] ^= std::uint8_t(seed >> 24 | 1);
      }
      copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) {
      auto face = load_bytes(std::move(copy));
      // Failing to load is an accepted outcome; only faces that do load have to meet the checks
      // below.
      if (!face) continue;
      EXPECT_GT(face->units_per_em, 0);
      // The floor applied at load makes this hold whatever the damaged tables say.
      EXPECT_GE(face->underline_thickness, 0.02 * face->units_per_em);
      for (const auto& axis : face->axes) EXPECT_LE(axis.min, axis.max);
      (void)face->glyph_advance(3, nullptr);
    }
  }
}

}  // namespace
}  // namespace sketvane::text
