/*
 * Exercises the range edits of a text and its letter-case transformation on small in-memory texts.
 * Styles are reduced to their face name, so runs and resolved spans can be compared as short
 * strings such as "0-5:A"; where the face alone cannot tell styles apart, fields are checked
 * directly. Replacement and letter case are driven by tables of cases, while binding, detaching
 * and updating shared styles are followed step by step, since later checks there build on the text
 * left by earlier edits.
 */
#include "doc/text/text_edit.hpp"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

// Styles told apart by their face name; the base style is "Regular".
TextStyle named(std::string face) {
  // The other fields keep their defaults, so two styles with the same face compare equal, and a
  // run of face "Regular" equals the default base style and would be dropped by normalisation.
  TextStyle s;
  s.font_style = std::move(face);
  return s;
}

StyleRun run(std::uint64_t start, std::uint64_t end, std::string face) { return {start, end, named(std::move(face))}; }

// The runs are stored exactly as given, overlaps included, and `paragraphs` stays empty, so a
// replacement skips the paragraph step unless a test fills that list.
TextData text_of(std::string characters, std::vector<StyleRun> runs = {}) {
  TextData t;
  t.characters = std::move(characters);
  t.runs = std::move(runs);
  return t;
}

// Runs as "start-end:face", the spans of the text likewise.
std::vector<std::string> runs_of(const TextData& t) {
  // Shows the stored positions, so overlapping runs remain visible here, while `spans_of` shows
  // which run wins.
  std::vector<std::string> out;
  for (const StyleRun& r : t.runs) out.push_back(fmt::format("{}-{}:{}", r.start, r.end, r.style.font_style));
  return out;
}
std::vector<std::string> spans_of(const TextData& t) {
  // The spans point at styles inside `t`, which outlives the loop, so reading through the pointer
  // is valid.
  std::vector<std::string> out;
  for (const StyleSpan& s : style_spans(t)) out.push_back(fmt::format("{}-{}:{}", s.start, s.end, s.style->font_style));
  return out;
}

using Strings = std::vector<std::string>;

// Stored runs and resolved spans are both compared because a replacement may leave runs
// overlapping. Typing "xy" at 3 between A 0-3 and B 3-6 stretches A to 5, while B keeps start 3
// and ends at 8; the spans then give 3-5 to A, the earlier run.
TEST(TextEdit, ReplaceTextRangeKeepsRunsInStep) {
  struct Case {
    std::string name;
    TextData text;
    std::uint64_t start, end;
    std::string insert;
    std::string want_chars;
    Strings want_runs;
    Strings want_spans;
  };
  // Replacing 2-4 by one character puts the end of the new text at 3: a run edge strictly inside
  // the range lands on 3, and an end of 6 moves to 6 - 4 + 3 = 5. In the accented case é takes two
  // bytes and the emoji four, so positions computed in bytes would give different runs.
  const std::vector<Case> cases = {
      {"typing at a run boundary: the run before grows over it",
       text_of("abcdef", {run(0, 3, "A"), run(3, 6, "B")}), 3, 3, "xy", "abcxydef",
       {"0-5:A", "3-8:B"}, {"0-5:A", "5-8:B"}},
      {"typing after a base character: a run starting there takes it",
       text_of("abc", {run(1, 3, "B")}), 1, 1, "x", "axbc", {"1-4:B"}, {"0-1:Regular", "1-4:B"}},
      {"typing at the end of a run that ends the text", text_of("abc", {run(0, 3, "A")}), 3, 3, "x", "abcx",
       {"0-4:A"}, {"0-4:A"}},
      {"replacing across a boundary", text_of("abcdef", {run(0, 3, "A"), run(3, 6, "B")}), 2, 4, "x", "abxef",
       {"0-3:A", "3-5:B"}, {"0-3:A", "3-5:B"}},
      {"deleting everything removes every run", text_of("abcdef", {run(0, 3, "A"), run(2, 6, "B")}), 0, 6, "", "",
       {}, {"0-0:Regular"}},
      {"deleting a run's characters removes the run", text_of("abcdef", {run(2, 4, "A")}), 1, 5, "", "af", {},
       {"0-2:Regular"}},
      {"positions past the end act as the end", text_of("abc", {run(1, 3, "A")}), 10, 20, "de", "abcde",
       {"1-5:A"}, {"0-1:Regular", "1-5:A"}},
      {"end before start inserts at start", text_of("abcdef", {run(0, 2, "A"), run(4, 6, "B")}), 4, 1, "x",
       "abcdxef", {"0-2:A", "4-7:B"}, {"0-2:A", "2-4:Regular", "4-7:B"}},
      {"a run inside the replaced range is gone", text_of("abcdef", {run(2, 3, "A"), run(4, 6, "B")}), 1, 4,
       "XYZW", "aXYZWef", {"5-7:B"}, {"0-5:Regular", "5-7:B"}},
      {"characters count, not bytes", text_of("h\u00e9\u00e9llo", {run(1, 3, "A"), run(3, 5, "B")}), 2, 4,
       "\U0001F600", "h\u00e9\U0001F600lo", {"1-3:A", "3-4:B"},
       {"0-1:Regular", "1-3:A", "3-4:B", "4-5:Regular"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextData t = c.text;
    replace_text_range(t, c.start, c.end, c.insert);
    EXPECT_EQ(t.characters, c.want_chars);
    EXPECT_EQ(runs_of(t), c.want_runs);
    EXPECT_EQ(spans_of(t), c.want_spans);
  }
}

// The paragraph holding the start of the edit supplies the settings for every inserted newline,
// and the entries of removed newlines are erased after it. The list is first brought to one entry
// per paragraph, so a wrong length going in still comes out right.
TEST(TextEdit, ReplaceTextRangeKeepsParagraphSettingsInStep) {
  const ParaList bullet{ListStyle::Bulleted, 0};
  const ParaList numbered{ListStyle::Numbered, 2};
  const ParaList plain{ListStyle::None, 0};
  struct Case {
    std::string name;
    std::string chars;
    std::vector<ParaList> paragraphs;
    std::uint64_t start, end;
    std::string insert;
    std::vector<ParaList> want;
  };
  // Replacing all of "a\nb\nc" by "x\ny" starts in paragraph 0, erases two entries and inserts one
  // copy of the bullet. Pasting at 3 has one newline before it, so entry 1, the numbered one, is
  // copied twice.
  const std::vector<Case> cases = {
      {"typed newline copies its paragraph's settings", "a\nb", {bullet, numbered}, 1, 1, "\n",
       {bullet, bullet, numbered}},
      {"deleted newline merges into the paragraph before", "a\nb", {bullet, numbered}, 1, 2, "", {bullet}},
      {"pasting two lines into the second paragraph", "a\nb", {bullet, numbered}, 3, 3, "\nc\nd",
       {bullet, numbered, numbered, numbered}},
      {"replacing newlines by newlines", "a\nb\nc", {bullet, numbered, plain}, 0, 5, "x\ny",
       {bullet, bullet}},
      {"too few entries are completed before the edit", "a\nb\nc", {numbered}, 4, 4, "\n",
       {numbered, plain, plain, plain}},
      {"too many entries are cut before the edit", "ab", {bullet, numbered, numbered}, 1, 1, "\n",
       {bullet, bullet}},
      {"no entries stay none", "a\nb", {}, 1, 1, "\n\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextData t = text_of(c.chars);
    t.paragraphs = c.paragraphs;
    replace_text_range(t, c.start, c.end, c.insert);
    EXPECT_EQ(t.paragraphs, c.want);
    // An empty list is a valid state meaning that every paragraph uses the text's own list style,
    // so the count is compared only when entries exist.
    if (!t.paragraphs.empty()) {
      EXPECT_EQ(t.paragraphs.size(), t.line_count());
    }
  }
}

// Link and fills are set on purpose although binding must not carry them over. The fills are an
// empty list rather than none, so copying them would still show up in `has_value`. The face stays
// "Regular".
TextStyle shared_heading() {
  TextStyle s;
  s.font_family = "Serif";
  s.font_size = 24;
  s.link = "https://ignored.example";
  s.fills = std::vector<Paint>{};
  return s;
}

TEST(TextEdit, ApplyStyleToWholeTextBindsEveryStyle) {
  // 6 is exactly the length and 99 lies past it; both count as the whole text, which changes the
  // base style and keeps run boundaries instead of rebuilding the runs.
  for (const std::uint64_t end : {6u, 99u}) {
    SCOPED_TRACE(end);
    TextData t = text_of("abcdef", {run(0, 2, "A"), {2, 4, named("Regular")}});
    t.runs[1].style.font_size = 30;  // differs from the base only by its size
    // Once both styles take the shared face, this link is the one difference left between run A
    // and the base style.
    t.runs[0].style.link = "https://kept.example";
    apply_style_to_range(t, 0, end, shared_heading(), "S:1");
    EXPECT_EQ(t.style.style_id, "S:1");
    EXPECT_EQ(t.style.font_family, "Serif");
    EXPECT_EQ(t.style.font_size, 24);
    EXPECT_FALSE(t.style.link.has_value());
    EXPECT_FALSE(t.style.fills.has_value());
    // The run that differed only in size now equals the base style and goes.
    // Run A takes the shared face and keeps its own link, so it stays.
    ASSERT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.runs[0].start, 0u);
    EXPECT_EQ(t.runs[0].end, 2u);
    EXPECT_EQ(t.runs[0].style.font_style, "Regular");
    EXPECT_EQ(t.runs[0].style.link, "https://kept.example");
    EXPECT_EQ(t.runs[0].style.style_id, "S:1");
  }

  // With no characters the base style is bound before the range is looked at, so even the reversed
  // range 5 to 2 takes effect.
  TextData empty;
  apply_style_to_range(empty, 5, 2, shared_heading(), "S:9");
  EXPECT_EQ(empty.style.style_id, "S:9");
}

TEST(TextEdit, ApplyStyleToRangeRebuildsRuns) {
  TextData t = text_of("abcdef");
  apply_style_to_range(t, 2, 4, shared_heading(), "S:1");
  ASSERT_EQ(t.runs.size(), 1u);
  EXPECT_EQ(t.runs[0].start, 2u);
  EXPECT_EQ(t.runs[0].end, 4u);
  EXPECT_EQ(t.runs[0].style.style_id, "S:1");
  EXPECT_EQ(t.runs[0].style.font_family, "Serif");
  // A partial range leaves the base style alone; only the run carries the binding.
  EXPECT_FALSE(t.style.style_id.has_value());

  // Equal neighbours merge into one run.
  apply_style_to_range(t, 4, 6, shared_heading(), "S:1");
  ASSERT_EQ(t.runs.size(), 1u);
  EXPECT_EQ(t.runs[0].start, 2u);
  EXPECT_EQ(t.runs[0].end, 6u);

  // An empty range, or one starting at or past the end, changes nothing.
  const TextData before = t;
  // The face "X" and id "S:2" occur nowhere else in this text, so a change to even one character
  // would break the comparison with the copy.
  apply_style_to_range(t, 3, 3, named("X"), "S:2");
  apply_style_to_range(t, 6, 9, named("X"), "S:2");
  apply_style_to_range(t, 4, 1, named("X"), "S:2");
  EXPECT_EQ(t, before);

  // Overlapping runs resolve to the first run in list order, and each
  // character keeps its own fills while taking the shared typography.
  TextData o = text_of("abcdef", {run(0, 4, "A"), run(2, 6, "B")});
  // The fills keep characters 3 and 4 apart. Character 3 belongs to A and character 4 to B; both
  // take the same typography and id, and without this difference they would merge into one run
  // 3-5.
  o.runs[1].style.fills = std::vector<Paint>{Paint{}};
  apply_style_to_range(o, 3, 5, shared_heading(), "S:1");
  ASSERT_EQ(o.runs.size(), 4u);
  EXPECT_EQ(runs_of(o), (Strings{"0-3:A", "3-4:Regular", "4-5:Regular", "5-6:B"}));
  EXPECT_FALSE(o.runs[1].style.fills.has_value());
  EXPECT_TRUE(o.runs[2].style.fills.has_value());
  EXPECT_EQ(o.runs[1].style.style_id, "S:1");
  EXPECT_EQ(o.runs[2].style.style_id, "S:1");
}

TEST(TextEdit, RemoveStyleFromRangeClearsOnlyTheBinding) {
  TextStyle bound = named("Bold");
  bound.style_id = "S:1";
  TextData t = text_of("abcdef", {{0, 3, bound}});
  remove_style_from_range(t, 1, 2);
  // One bold run becomes three because styles are compared with their id; the faces look alike, so
  // the ids are checked one by one below.
  EXPECT_EQ(runs_of(t), (Strings{"0-1:Bold", "1-2:Bold", "2-3:Bold"}));
  EXPECT_EQ(t.runs[0].style.style_id, "S:1");
  EXPECT_FALSE(t.runs[1].style.style_id.has_value());
  EXPECT_EQ(t.runs[2].style.style_id, "S:1");

  // A run that differed from the base only by its binding stops being a run.
  TextStyle only_bound;
  only_bound.style_id = "S:2";
  TextData u = text_of("abc", {{0, 3, only_bound}});
  remove_style_from_range(u, 0, 3);
  EXPECT_TRUE(u.runs.empty());
  // No runs are left here, so this covers clearing the binding on the base style itself.
  u.style.style_id = "S:2";
  remove_style_from_range(u, 0, 3);
  EXPECT_FALSE(u.style.style_id.has_value());
}

TEST(TextEdit, UpdateStyleRunsCarriesNewValuesIntoBoundStyles) {
  TextStyle s1 = named("Bold");
  s1.style_id = "S:1";
  TextStyle s2 = named("Italic");
  s2.style_id = "S:2";
  TextData t = text_of("abcdef", {{0, 2, s1}, {2, 4, s2}});
  t.style.style_id = "S:1";
  t.style.link = "https://kept.example";
  // The link matches the base style's on purpose: an update keeps each style's own link, so a
  // different one would stop this run from becoming equal to the base and being dropped.
  t.runs[0].style.link = "https://kept.example";

  // The new values carry no id of their own; the id to match and to keep is passed separately.
  TextStyle changed = named("Light");
  changed.font_size = 40;
  update_style_runs(t, "S:1", changed);
  EXPECT_EQ(t.style.font_style, "Light");
  EXPECT_EQ(t.style.font_size, 40);
  EXPECT_EQ(t.style.link, "https://kept.example");
  // Run S:1 now equals the base style and goes; S:2 is untouched.
  EXPECT_EQ(runs_of(t), (Strings{"2-4:Italic"}));
  EXPECT_EQ(t.runs[0].style, s2);
}

TEST(TextEdit, ApplyTextCase) {
  struct Case {
    std::string in;
    TextCase text_case;
    // The character before the piece, or none at the start of the text. After 'k' or an apostrophe
    // "ing" continues a word and stays as it is; after a space it becomes "Ing".
    std::optional<char32_t> previous;
    std::string want;
  };
  // Title case raises only the first letter or digit of a word and leaves the rest untouched,
  // hence "McDONALD" and "2nd". An apostrophe does not open a word, so "'tis" is unchanged, but a
  // bracket does. Case mapping can change the length, as ß becomes "SS", and a sigma ending a word
  // lowers to its final form.
  const std::vector<Case> cases = {
      {"hello world", TextCase::Title, std::nullopt, "Hello World"},
      {"o'neill", TextCase::Title, std::nullopt, "O'neill"},
      {"don\u2019t stop", TextCase::Title, std::nullopt, "Don\u2019t Stop"},
      {"'tis", TextCase::Title, std::nullopt, "'tis"},
      {"2nd place", TextCase::Title, std::nullopt, "2nd Place"},
      {"(hello", TextCase::Title, std::nullopt, "(Hello"},
      {"mcDONALD", TextCase::Title, std::nullopt, "McDONALD"},
      {"ing", TextCase::Title, U'k', "ing"},
      {"ing", TextCase::Title, U'\'', "ing"},
      {"ing", TextCase::Title, U' ', "Ing"},
      {"\u00dfig \u00e9t\u00e9", TextCase::Title, std::nullopt, "SSig \u00c9t\u00e9"},
      {"stra\u00dfe", TextCase::Upper, std::nullopt, "STRASSE"},
      {"\u039f\u0394\u039f\u03a3", TextCase::Lower, std::nullopt, "\u03bf\u03b4\u03bf\u03c2"},
      {"MiXeD", TextCase::Original, std::nullopt, "MiXeD"},
      {"MiXeD", TextCase::SmallCaps, std::nullopt, "MiXeD"},
      {"", TextCase::Title, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(apply_text_case(c.in, c.text_case, c.previous), c.want);
  }
}

}  // namespace
}  // namespace sketvane::doc
