// Characters that the chosen font lacks come from the families this system
// gives their script: one line per script, shaped with the installed fonts
// that set-up brings, shows no missing glyph, and emoji come from the colour
// emoji font as pictures.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.hpp"
#include "platform/font_folders.hpp"
#include "platform/script_fonts.hpp"
#include "text/font_database.hpp"
#include "text/outlines.hpp"
#include "text/script_lines_test_support.hpp"
#include "text/shape_paragraphs.hpp"
#include "text/shape_paragraphs_p.hpp"
#include "text/test_fonts_p.hpp"

namespace sketvane::text {
namespace {

using testing::script_lines;

doc::TextData text_of(const std::string& characters) {
  doc::TextData t;
  t.characters = characters;
  t.style.font_size = 24;
  return t;
}

// A database of the built-in faces and every installed font, as the
// programs see it when system fonts are on (the process-wide one is kept
// to the built-in faces in these tests).
FontDatabase installed_database() {
  FontDatabase db = FontDatabase::new_builtin();
  PendingMap scan;
  for (const auto& root : platform::font_folders()) scan_font_dir(root, 0, scan);
  db.merge_index(std::move(scan));
  return db;
}

bool has_family(const FontDatabase& db, const std::string& family) {
  const std::string key = base::utf8::to_lower(family);
  return db.families.contains(key) || db.pending.contains(key);
}

TEST(ScriptFallback, EveryScriptOfTheTableHasItsGlyphs) {
  FontDatabase db = installed_database();
  // The font packages that set-up installs for the scripts the built-in
  // faces lack.
  const std::pair<const char*, const char*> needed[] = {
      {"Noto Color Emoji", "fonts-noto-color-emoji"}, {"Noto Sans CJK SC", "fonts-noto-cjk"},
      {"NanumGothic", "fonts-nanum"},                 {"Noto Sans Devanagari", "fonts-noto-core"},
      {"Noto Sans Hebrew", "fonts-noto-core"}};
  for (const auto& [family, package] : needed) {
    if (!has_family(db, family)) GTEST_SKIP() << "the font " << family << " is not installed (Debian package "
                                              << package << "; scripts/setup.sh installs it)";
  }
  const auto rows = script_lines();
  ASSERT_EQ(rows.size(), 11u);
  for (const auto& [script, characters] : rows) {
    const TextLayout layout = shape_paragraphs(db, text_of(characters), std::nullopt, std::nullopt);
    ASSERT_FALSE(layout.glyphs.empty()) << script;
    for (const LayoutGlyph& g : layout.glyphs) {
      EXPECT_NE(g.glyph_id, 0u) << script << ": character " << g.start << " has no glyph in " << g.face()->family;
    }
  }
}

TEST(ScriptFallback, EmojiSequencesAreOnePictureEach) {
  FontDatabase db = installed_database();
  if (!has_family(db, "Noto Color Emoji")) {
    GTEST_SKIP() << "the font Noto Color Emoji is not installed (Debian package fonts-noto-color-emoji; "
                    "scripts/setup.sh installs it)";
  }
  // A thumbs-up with a skin tone, a family joined by zero-width joiners, a
  // heart asked to show as a picture and a flag.
  const std::string characters = "\U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F "
                                 "\U0001F1EF\U0001F1F5";
  const TextLayout layout = shape_paragraphs(db, text_of(characters), std::nullopt, std::nullopt);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pictures;
  for (const LayoutGlyph& g : layout.glyphs) {
    EXPECT_NE(g.glyph_id, 0u) << "character " << g.start;
    if (g.face()->family != "Noto Color Emoji") continue;
    const auto placed = placed_picture(g);
    if (!placed) continue;
    pictures.emplace_back(g.start, g.end);
    EXPECT_GT(placed->picture->width, 16u);
    // The picture sits on the baseline about one em high.
    const geom::Point top = placed->to_layout.apply({0, 0});
    const geom::Point bottom = placed->to_layout.apply({double(placed->picture->width), double(placed->picture->height)});
    EXPECT_NEAR(bottom.y - top.y, 24, 8) << g.start;
    EXPECT_LT(top.y, g.y);
    EXPECT_GT(bottom.y, g.y);
  }
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> clusters = {{0, 2}, {3, 8}, {9, 11}, {12, 14}};
  EXPECT_EQ(pictures, clusters) << "each sequence is one picture";

  // The text selector keeps a heart text when a text face has one.
  const TextLayout text_heart = shape_paragraphs(db, text_of("\u2764\uFE0E"), std::nullopt, std::nullopt);
  ASSERT_FALSE(text_heart.glyphs.empty());
  EXPECT_NE(text_heart.glyphs[0].face()->family, "Noto Color Emoji");
}

// Without installed fonts the built-in faces still serve their scripts:
// Thai comes from its built-in family although it is in no fallback list.
TEST(ScriptFallback, BuiltinFacesServeTheirScripts) {
  FontDatabase db = FontDatabase::new_builtin();
  const TextLayout thai = shape_paragraphs(db, text_of("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"), std::nullopt,
                                           std::nullopt);
  ASSERT_FALSE(thai.glyphs.empty());
  for (const LayoutGlyph& g : thai.glyphs) {
    EXPECT_EQ(g.face()->family, "Noto Sans Thai");
    EXPECT_NE(g.glyph_id, 0u);
  }
  const TextLayout emoji = shape_paragraphs(db, text_of("\U0001F44D"), std::nullopt, std::nullopt);
  ASSERT_EQ(emoji.glyphs.size(), 1u);
  EXPECT_EQ(emoji.glyphs[0].glyph_id, 0u) << "no emoji face: the primary face's missing glyph";
  EXPECT_FALSE(placed_picture(emoji.glyphs[0]));
}

TEST(ScriptFallback, ScriptsOfTheTextOnceEachWithEmoji) {
  auto codes = [](std::string_view s) {
    std::vector<std::string> out;
    const auto none = [](std::size_t) { return false; };
    for (const auto& script : detail::fallback_scripts(detail::decode_chars(s), none)) out.push_back(script.code);
    return out;
  };
  EXPECT_TRUE(codes("plain ASCII").empty());
  EXPECT_EQ(codes("\u0928\u092E\u0938\u094D\u0924\u0947 \u0928"), std::vector<std::string>{"Deva"})
      << "the virama and vowel signs are the script's own";
  EXPECT_EQ(codes("a\u0301 \uAC00 \u3042\u6F22"), (std::vector<std::string>{"Hang", "Hira", "Hani"}))
      << "a combining accent follows its letter";
  EXPECT_EQ(codes("1\uFE0F\u20E3"), std::vector<std::string>{"Zsye"}) << "a keycap asks for the emoji faces";
  EXPECT_EQ(codes("\U0001F600!"), (std::vector<std::string>{"Zsye", "Zyyy"}));
  // Characters a face at hand has need no script faces; emoji always do.
  const auto all = [](std::size_t) { return true; };
  const auto covered = detail::fallback_scripts(detail::decode_chars("\u00E9\u2764\uFE0F"), all);
  ASSERT_EQ(covered.size(), 1u);
  EXPECT_EQ(covered[0].code, "Zsye");
  EXPECT_EQ(covered[0].chars, (std::vector<char32_t>{0x2764, 0xFE0F}));
  // Scripts the table does not name get Noto's family for them.
  EXPECT_EQ(platform::script_fallback_families("Beng", "Bengali"), std::vector<std::string>{"Noto Sans Bengali"});
  EXPECT_EQ(platform::script_fallback_families("Ital", "Old_Italic"),
            std::vector<std::string>{"Noto Sans Old Italic"});
  EXPECT_EQ(platform::script_fallback_families("Hang", "Hangul").front(), "Noto Sans CJK KR");
}

}  // namespace
}  // namespace sketvane::text
