// Range styling with the character-style edits, the font-style edits, the
// paragraph list setters and the shared-style reference upkeep.

#include "engine/props/text_style_edits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doc/text/text_edit.hpp"
#include "engine/props/text_lists.hpp"
#include "engine/props/text_style_refs.hpp"

namespace sketvane::engine::props {
namespace {

using doc::ListStyle;
using doc::ParaList;
using doc::StyleRun;
using doc::TextData;
using doc::TextStyle;

// The other fields keep their defaults, and 12 is the default size, so sized(12) equals an
// untouched base style.
TextStyle sized(double size) {
  TextStyle s;
  s.font_size = size;
  return s;
}

// Runs go in exactly as given, neither sorted nor cut, so tests can start from overlapping runs or
// runs past the end.
TextData text_of(std::string chars, std::vector<StyleRun> runs = {}) {
  TextData t;
  t.characters = std::move(chars);
  t.runs = std::move(runs);
  return t;
}

void size_range(TextData& t, std::uint64_t start, std::uint64_t end, double size) {
  doc::apply_text_range_style(t, start, end, [&](TextStyle& s) { set_font_size(s, size); });
}

// [start, end) and the size of each run.
std::vector<std::array<double, 3>> shape(const TextData& t) {
  // Only bounds and size are compared. A difference in link, fills or reference shows up only
  // through where the runs split.
  std::vector<std::array<double, 3>> out;
  for (const StyleRun& r : t.runs) out.push_back({double(r.start), double(r.end), r.style.font_size});
  return out;
}

using Shape = std::vector<std::array<double, 3>>;

// Partial ranges are stored as runs over an unchanged base style. [1, 3) and [3, 5) at size 20
// join into [1, 5), and setting that back to the base's 12 leaves no run at all.
TEST(TextRangeStyle, RangePathBuildsNormalRuns) {
  TextData t = text_of("abcde");
  size_range(t, 1, 3, 20);
  EXPECT_EQ(shape(t), (Shape{{1, 3, 20}}));
  EXPECT_EQ(t.style.font_size, 12);
  size_range(t, 3, 5, 20);
  EXPECT_EQ(shape(t), (Shape{{1, 5, 20}})) << "touching equal runs merge";
  size_range(t, 1, 5, 12);
  EXPECT_TRUE(t.runs.empty()) << "a run equal to the base style dissolves";

  TextData cut = text_of("abcde");
  // Starting at 1 keeps this off the whole-text path although the end lies far past the text; the
  // end is cut to 5.
  size_range(cut, 1, 100, 30);
  EXPECT_EQ(shape(cut), (Shape{{1, 5, 30}}));
  EXPECT_EQ(cut.style.font_size, 12) << "the range path never touches the base style";
}

// A range that covers all characters edits the base style and each run in place. The two red runs
// become identical at size 30 yet stay separate.
TEST(TextRangeStyle, WholeTextPathKeepsBoundaries) {
  TextStyle red = sized(20);
  red.fills = std::vector<doc::Paint>{doc::Paint{.kind = doc::SolidPaint{{1, 0, 0, 1}}}};
  TextStyle red24 = red;
  red24.font_size = 24;
  TextData whole = text_of("abcde", {{0, 2, red}, {2, 4, red24}});
  size_range(whole, 0, 5, 30);
  EXPECT_EQ(shape(whole), (Shape{{0, 2, 30}, {2, 4, 30}})) << "whole-text runs are not merged";
  EXPECT_EQ(whole.style.font_size, 30);

  // Character 4 is left out, so the same runs now take the range path and merge into one.
  TextData range = text_of("abcde", {{0, 2, red}, {2, 4, red24}});
  size_range(range, 0, 4, 30);
  EXPECT_EQ(shape(range), (Shape{{0, 4, 30}}));

  // Covers three clean-ups at once: [3, 9) is cut to the text's end at 5, [7, 9) starts past the
  // end and goes, and [1, 2) goes because it equals the base once its link is cleared.
  TextData past = text_of("abcde", {{3, 9, sized(20)}, {7, 9, sized(30)}, {1, 2, sized(12)}});
  // The link is all that sets this run apart from the base style before the edit.
  past.runs.back().style.link = "x";
  doc::apply_text_range_style(past, 0, 100, [](TextStyle& s) { s.link.reset(); });
  EXPECT_EQ(shape(past), (Shape{{3, 5, 20}})) << "runs equal to the base style go, ends are cut";

  // With no characters, even 7..9 counts as the whole text, so the base style takes the new size
  // and the leftover run is dropped.
  TextData empty = text_of("", {{0, 3, sized(40)}});
  size_range(empty, 7, 9, 16);
  EXPECT_EQ(empty.style.font_size, 16);
  EXPECT_TRUE(empty.runs.empty());
}

// Covers a zero-length range inside the text, one at its start, one wholly past the end and one
// that runs backwards. The starting runs are unsorted and overlapping on purpose: getting them
// back untouched shows that a range without characters does not even tidy them.
TEST(TextRangeStyle, EmptyRangesChangeNothing) {
  const std::vector<StyleRun> odd = {{3, 5, sized(20)}, {0, 4, sized(30)}};
  for (auto [s, e] : {std::pair<std::uint64_t, std::uint64_t>{3, 3}, {0, 0}, {7, 9}, {4, 2}}) {
    TextData t = text_of("abcde", odd);
    size_range(t, s, e, 50);
    EXPECT_EQ(t.runs, odd) << s << ".." << e;
  }
}

// The first run wins where two overlap, so the second keeps only [4, 6). Linking character 5 then
// splits that into two runs of equal size. The overlap is resolved even though the edit lies
// outside it.
TEST(TextRangeStyle, OverlapsResolveToTheFirstRunAndCountScalars) {
  TextData t = text_of("abcdef", {{0, 4, sized(20)}, {2, 6, sized(30)}});
  doc::apply_text_range_style(t, 5, 6, [](TextStyle& s) { s.link = "x"; });
  EXPECT_EQ(shape(t), (Shape{{0, 4, 20}, {4, 5, 30}, {5, 6, 30}}));

  TextData euro = text_of("a\u20ACb");
  size_range(euro, 1, 2, 20);
  EXPECT_EQ(shape(euro), (Shape{{1, 2, 20}})) << "three characters, five bytes";
}

// Each property is set and then put back to its default (false, no colour, auto), after which the
// look must be gone.
TEST(DecorationLook, DefaultLookIsNeverStored) {
  TextStyle s;
  set_decoration_skip_ink(s, true);
  ASSERT_TRUE(s.decoration_look.has_value());
  EXPECT_TRUE(s.decoration_look->skip_ink);
  set_decoration_skip_ink(s, false);
  EXPECT_FALSE(s.decoration_look.has_value());

  set_decoration_color(s, doc::Color{1, 0, 0, 1});
  set_decoration_color(s, std::nullopt);
  EXPECT_FALSE(s.decoration_look.has_value());

  set_decoration_measure(s, DecorationMeasure::Thickness, {doc::LineHeight::Pixels{2}});
  EXPECT_TRUE(s.decoration_look.has_value());
  set_decoration_measure(s, DecorationMeasure::Thickness, {doc::LineHeight::Auto{}});
  EXPECT_FALSE(s.decoration_look.has_value());
  // Two properties in a row: the second edit has to start from the stored look, or Wavy would be
  // lost.
  set_decoration_style(s, doc::DecorationStyle::Wavy);
  set_decoration_measure(s, DecorationMeasure::Offset, {doc::LineHeight::Percent{10}});
  ASSERT_TRUE(s.decoration_look.has_value());
  EXPECT_EQ(s.decoration_look->style, doc::DecorationStyle::Wavy);
  EXPECT_EQ(s.decoration_look->offset, (doc::LineHeight{doc::LineHeight::Percent{10}}));
}

// Size steps stop at the bounds: 4999.5 would become 5000.5 and is held at 5000, while 1.5 would
// become 0.5 and is held at 1.
TEST(StyleSteps, SizeLineHeightAndTracking) {
  TextStyle s = sized(4999.5);
  step_font_size(s, true);
  EXPECT_EQ(s.font_size, 5000);
  s.font_size = 1.5;
  step_font_size(s, false);
  EXPECT_EQ(s.font_size, 1);

  TextStyle lh = sized(10);  // auto: 12.1 px, rounded 12
  step_line_height(lh, true);
  EXPECT_EQ(lh.line_height, (doc::LineHeight{doc::LineHeight::Pixels{13}}));
  // A negative percentage reads as 0 pixels, and a step down from there stays at 0.
  lh.line_height = {doc::LineHeight::Percent{-5}};
  step_line_height(lh, false);
  EXPECT_EQ(lh.line_height, (doc::LineHeight{doc::LineHeight::Pixels{0}}));

  TextStyle ls = sized(20);
  // 2 pixels at size 20 are 10 percent, so one step down gives 9, now stored as a percentage.
  ls.letter_spacing = {doc::LetterSpacing::Pixels{2}};
  step_letter_spacing(ls, false);
  EXPECT_EQ(ls.letter_spacing, (doc::LetterSpacing{doc::LetterSpacing::Percent{9}}));
}

TEST(Variations, SettingsAndSetVariations) {
  TextStyle s;
  s.variations = {{"wght", 300}, {"opsz", 14}};
  // "wdth" appears twice to show that the later entry wins, and "wght" has no number to show where
  // the two functions part: the first skips the entry, the second removes the axis.
  const std::vector<AxisSetting> axes = {{"wdth", 85}, {"wght", std::nullopt}, {"wdth", 90}};
  set_variation_settings(s, axes);
  EXPECT_EQ(s.variations, (decltype(s.variations){{"wdth", 90}}));
  s.variations = {{"wght", 300}, {"opsz", 14}};
  // Without `replace`, "opsz" survives because no entry names it.
  set_variations(s, axes, false);
  EXPECT_EQ(s.variations, (decltype(s.variations){{"opsz", 14}, {"wdth", 90}}));
  set_variations(s, std::vector<AxisSetting>{{"slnt", -5}}, true);
  EXPECT_EQ(s.variations, (decltype(s.variations){{"slnt", -5}}));
}

// The comparator has to match that of TextStyle::variations for the map to be moved in.
TextStyle style(std::string name, std::map<std::string, double, std::less<>> axes = {}) {
  TextStyle s;
  s.font_style = std::move(name);
  s.variations = std::move(axes);
  return s;
}

// Runs each edit on one style and checks the resulting name. A "wght" axis outranks the name, and
// either an "ital" of 1 or a "slnt" of -10 makes an upright name count as italic.
TEST(FontStyleEdits, WeightStepsBoldAndItalic) {
  struct Case {
    TextStyle in;
    std::function<void(TextStyle&)> edit;
    std::string_view want;
  };
  const auto up = [](TextStyle& s) { step_font_weight(s, true); };
  const auto down = [](TextStyle& s) { step_font_weight(s, false); };
  // In the first case 449.5 rounds to 450, and 550 after the step falls in Semi Bold. Thin and
  // Black stay put at the ends of the scale, "Book" steps as Regular does, and the italic form of
  // "Regular" is plain "Italic".
  const Case cases[] = {
      {style("Regular", {{"wght", 449.5}}), up, "Semi Bold"},
      {style("Thin"), down, "Thin"},
      {style("Black"), up, "Black"},
      {style("Medium"), up, "Semi Bold"},
      {style("Medium"), down, "Regular"},
      {style("Book"), up, "Medium"},
      {style("Regular", {{"ital", 1}}), up, "Medium Italic"},
      {style("Bold Italic"), [](TextStyle& s) { toggle_bold(s, true); }, "Italic"},
      {style("Light"), [](TextStyle& s) { toggle_bold(s, false); }, "Bold"},
      {style("Semi Bold Italic"), [](TextStyle& s) { toggle_italic(s, true); }, "Semi Bold"},
      {style("Semi Bold"), [](TextStyle& s) { toggle_italic(s, false); }, "Semi Bold Italic"},
      {style("Light Italic"), [](TextStyle& s) { toggle_italic(s, false); }, "Light Italic"},
      {style("Regular", {{"wght", 340}}), [](TextStyle& s) { toggle_italic(s, false); }, "Light Italic"},
      {style("Light Italic"), [](TextStyle& s) { set_font_weight(s, "Bold"); }, "Bold Italic"},
      {style("Regular", {{"slnt", -10}}), [](TextStyle& s) { set_font_weight(s, "Bold"); }, "Bold Italic"},
      {style("Italic"), [](TextStyle& s) { set_font_weight(s, weight_style_name(700)); }, "Bold Italic"},
      {style("Italic"), [](TextStyle& s) { set_font_weight(s, weight_style_name(400)); }, "Italic"},
  };
  for (const Case& c : cases) {
    TextStyle s = c.in;
    c.edit(s);
    EXPECT_EQ(s.font_style, c.want) << c.in.font_style;
    // Checked after every edit, since a remaining axis could contradict the new name.
    EXPECT_FALSE(s.variations.contains("wght") || s.variations.contains("ital") || s.variations.contains("slnt"))
        << c.in.font_style;
  }
}

TEST(FontStyleEdits, StyleNameDropsOnlyTheFontAxes) {
  TextStyle s = style("Regular", {{"wght", 650}, {"wdth", 90}});
  set_font_style(s, "Bold");
  EXPECT_EQ(s.font_style, "Bold");
  EXPECT_EQ(s.variations, (decltype(s.variations){{"wdth", 90}}));
}

// Order matters in the list of faces, because ties go to the earlier name.
TEST(FontStyleEdits, FamilyPicksTheNearestListedStyle) {
  const std::vector<std::string> faces = {"Regular", "Italic", "Bold", "Bold Italic"};
  // Semi Bold is 600: Regular and Italic are 200 away, Bold and Bold Italic 100, so Bold wins by
  // coming first.
  TextStyle semi = style("Semi Bold Italic");
  set_font_family(semi, "Sans", faces);
  EXPECT_EQ(semi.font_family, "Sans");
  EXPECT_EQ(semi.font_style, "Bold") << "the earliest of two equally near faces; the italic is lost";

  // "Bold" is in the list, so the name is kept without comparing weights, and the 720 axis plays
  // no part.
  TextStyle bold = style("Bold", {{"wght", 720}});
  set_font_family(bold, "Sans", faces);
  EXPECT_EQ(bold.font_style, "Bold");
  EXPECT_TRUE(bold.variations.contains("wght")) << "the family change keeps the axes";

  // An empty list means the family's styles are not known, so the old name stays.
  TextStyle unknown = style("Semi Bold");
  set_font_family(unknown, "Nowhere", {});
  EXPECT_EQ(unknown.font_family, "Nowhere");
  EXPECT_EQ(unknown.font_style, "Semi Bold");

  const std::vector<std::string> two = {"Regular", "Bold"};
  TextStyle semi_upright = style("Semi Bold");
  set_font_family(semi_upright, "Sans", two);
  EXPECT_EQ(semi_upright.font_style, "Bold");
}

// Entries as (list, level) pairs, with the text-wide list.
struct Lists {
  // A uniform text keeps its style here and has no paragraph entries; a mixed one has an entry for
  // each paragraph.
  ListStyle list;
  std::vector<ParaList> paragraphs;
  friend bool operator==(const Lists&, const Lists&) = default;
};

Lists lists_of(const TextData& t) { return {t.list, t.paragraphs}; }

constexpr auto None = ListStyle::None;
constexpr auto Bullets = ListStyle::Bulleted;
constexpr auto Numbers = ListStyle::Numbered;

// Characters 2..3 are the "b" paragraph alone, so styling it makes the text mixed and produces
// three entries. Once all paragraphs agree again, the entries fold away into the text-wide style.
TEST(ParagraphLists, StylesFoldWhenUniform) {
  TextData t = text_of("a\nb\nc");
  set_paragraph_list_style(t, 2, 3, Bullets);
  EXPECT_EQ(lists_of(t), (Lists{None, {{None, 0}, {Bullets, 0}, {None, 0}}}));
  set_paragraph_list_style(t, 2, 3, None);
  EXPECT_EQ(lists_of(t), (Lists{None, {}}));
  set_paragraph_list_style(t, 0, 5, Bullets);
  EXPECT_EQ(lists_of(t), (Lists{Bullets, {}}));

  // A change of list style keeps the paragraph's level, here 5.
  TextData keep = text_of("a\nb");
  keep.paragraphs = {{Bullets, 5}, {None, 0}};
  set_paragraph_list_style(keep, 0, 1, Numbers);
  EXPECT_EQ(lists_of(keep), (Lists{None, {{Numbers, 5}, {None, 0}}}));
  // Level 12 is beyond the deepest level and comes back as 8.
  keep.paragraphs = {{Bullets, 12}, {None, 0}};
  set_paragraph_list_style(keep, 0, 1, Numbers);
  EXPECT_EQ(keep.paragraphs.front(), (ParaList{Numbers, 8}));

  // The range ends just after the newline and holds no character of "b", so that paragraph stays
  // unlisted.
  TextData ends_after_newline = text_of("a\nb");
  set_paragraph_list_style(ends_after_newline, 0, 2, Bullets);
  EXPECT_EQ(lists_of(ends_after_newline), (Lists{None, {{Bullets, 0}, {None, 0}}}));
}

TEST(ParagraphLists, LevelsInOutAndByNumber) {
  struct Case {
    ParaList in;
    bool deeper;
    ParaList want;
  };
  // Moving out from level 0 leaves the list, and a paragraph without a list ends at level 0. Level
  // 11 moves out to 8, not 7: the step comes first and the limit after it.
  const Case shifts[] = {
      {{Bullets, 8}, true, {Bullets, 8}}, {{Bullets, 0}, false, {None, 0}}, {{Bullets, 3}, false, {Bullets, 2}},
      {{Bullets, 11}, false, {Bullets, 8}}, {{None, 0}, true, {None, 0}}, {{None, 4}, false, {None, 0}},
  };
  for (const Case& c : shifts) {
    TextData t = text_of("a\nb");
    // The numbered second paragraph keeps the text mixed. If the entries folded away, front()
    // would be called on an empty vector.
    t.paragraphs = {c.in, {Numbers, 1}};
    shift_paragraph_levels(t, 0, 1, c.deeper);
    EXPECT_EQ(t.paragraphs.front(), c.want) << int(c.in.indent) << (c.deeper ? " deeper" : " out");
  }

  // Levels given as numbers lose their fraction and are held to 0..8, with NaN taken as 0.
  const std::pair<double, std::uint8_t> levels[] = {{3.9, 3}, {-2, 0}, {12, 8}, {std::nan(""), 0}};
  for (auto [level, want] : levels) {
    TextData t = text_of("a\nb");
    t.paragraphs = {{Bullets, 1}, {None, 0}};
    // The range covers both paragraphs, but the one without a list stays at level 0.
    set_paragraph_levels(t, 0, 3, level);
    EXPECT_EQ(t.paragraphs, (std::vector<ParaList>{{Bullets, want}, {None, 0}})) << level;
  }

  // The text starts with a text-wide list and no entries. Deepening one paragraph has to write out
  // all three, each starting as a bullet at level 0.
  TextData listed = text_of("a\nb\nc");
  listed.list = Bullets;
  shift_paragraph_levels(listed, 2, 3, true);
  EXPECT_EQ(lists_of(listed), (Lists{Bullets, {{Bullets, 0}, {Bullets, 1}, {Bullets, 0}}}));
}

// At the default size such a style differs from an untouched one only by its reference.
TextStyle linked(std::string id, double size = 12) {
  TextStyle s = sized(size);
  s.style_id = std::move(id);
  return s;
}

// Clearing "A" reaches the base style and the runs alike. The second run then equals the base and
// dissolves, while the first stays because of its size.
TEST(TextStyleRefs, ClearSwapRebind) {
  TextData t = text_of("abcd", {{0, 2, linked("A", 20)}, {2, 4, linked("A")}});
  t.style.style_id = "A";
  clear_text_style_id(t, "A");
  EXPECT_FALSE(t.style.style_id.has_value());
  EXPECT_EQ(shape(t), (Shape{{0, 2, 20}})) << "the run that differed only by its reference is gone";

  TextData ab = text_of("abcd", {{0, 2, linked("C", 20)}});
  ab.style.style_id = "A";
  // Copied before the swap, since both functions change the text in place. Swapping leaves an id
  // missing from the map alone, so "C" stays; rebinding removes it.
  TextData rebound = ab;
  swap_text_style_ids(ab, {{"A", "B"}});
  EXPECT_EQ(ab.style.style_id, "B");
  EXPECT_EQ(ab.runs.front().style.style_id, "C");
  rebind_text_style_ids(rebound, {{"A", "B"}});
  EXPECT_EQ(rebound.style.style_id, "B");
  EXPECT_FALSE(rebound.runs.front().style.style_id.has_value());
  // With an empty map no id has a target, so rebinding strips the last reference too.
  rebind_text_style_ids(rebound, {});
  EXPECT_FALSE(rebound.style.style_id.has_value());
}

// A reference is kept only while the run still matches the named style, here "A" at size 20. The
// run at 24 loses it, and "Z" goes because the table has no such style, whatever the run's size.
TEST(TextStyleRefs, DropStale) {
  TextStyle own_fill = linked("A", 20);
  // An empty list of paints still counts as a fill of the run's own, unlike no list at all.
  own_fill.fills = std::vector<doc::Paint>{};
  TextData t = text_of("abcdef", {{0, 2, linked("A", 24)}, {2, 4, own_fill}, {4, 6, linked("Z", 20)}});
  drop_stale_text_style_ids(t, {{"A", sized(20)}});
  // Stops the test here if a run is missing, before the lines below index into them.
  ASSERT_EQ(t.runs.size(), 3u);
  EXPECT_FALSE(t.runs[0].style.style_id.has_value()) << "its size was changed after the style was applied";
  EXPECT_EQ(t.runs[1].style.style_id, "A") << "an own fill keeps the reference";
  EXPECT_FALSE(t.runs[2].style.style_id.has_value()) << "no such style";
}

}  // namespace
}  // namespace sketvane::engine::props
