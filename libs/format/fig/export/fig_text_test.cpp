/*
 * Checks the text export by writing small texts and reading the resulting fields back. The helper
 * write runs one export on a fresh document and state and keeps the fields and loss notes; the
 * readers after it pull the characters, style numbers and line records out of textData in a form
 * that is easy to compare. The tests go through field order, resizing, limits, style numbers,
 * override fills, lists and dropped features, mostly as tables of inputs and wanted results.
 */
#include "format/fig/export/fig_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "format/fig/export/fig_export_test_support.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

struct Written {
  FigObject fields;
  std::vector<std::string> notes;
};

// No resize is passed, so the text's own mode is written. The notes are copied out because the
// state ends with this call.
Written write(const doc::TextData& text, std::span<const doc::Paint> fills = {}) {
  doc::Document d("Doc");
  FigExportState state(d);
  Written out;
  fig_text_fields(state, text, fills, out.fields);
  out.notes = state.notes;
  return out;
}

// Refers into w, which must outlive the result. The pointer is not checked, which relies on
// textData being written even for an empty text.
const FigValue& data_of(const Written& w) { return *field(w.fields, "textData"); }

// Comes back empty when the field is missing, which is how a text without overrides is written.
std::vector<std::uint64_t> style_ids(const Written& w) {
  std::vector<std::uint64_t> out;
  if (const FigValue* ids = field(data_of(w), "characterStyleIDs"))
    for (const FigValue& v : *ids->as_array()) out.push_back(std::get<std::uint64_t>(v.kind));
  return out;
}

std::string characters(const Written& w) { return std::get<std::string>(field(data_of(w), "characters")->kind); }

// (lineType, indentationLevel, isFirstLineOfList) of each line.
std::vector<std::string> lines(const Written& w) {
  std::vector<std::string> out;
  for (const FigValue& line : *field(data_of(w), "lines")->as_array())
    out.push_back(enum_of(field(line, "lineType")) + " " +
                  std::to_string(std::get<std::int64_t>(field(line, "indentationLevel")->kind)) +
                  (std::get<bool>(field(line, "isFirstLineOfList")->kind) ? " first" : ""));
  return out;
}

doc::TextStyle bold() {
  doc::TextStyle s;
  s.font_style = "Bold";
  return s;
}

// Truncate and a line limit are set so that the two optional fields, textTruncation and maxLines,
// take their places in the order too.
TEST(FigText, FieldsInOrderWithFixedValues) {
  doc::TextData text;
  text.auto_resize = doc::TextAutoResize::Truncate;
  text.max_lines = 3;
  const Written w = write(text);
  EXPECT_EQ(field_names(w.fields),
            (std::vector<std::string>{"fontName", "fontSize", "lineHeight", "letterSpacing", "textCase",
                                      "textDecoration", "textAlignHorizontal", "textAlignVertical", "textAutoResize",
                                      "paragraphSpacing", "paragraphIndent", "autoRename",
                                      "fontVariantCommonLigatures", "fontVariantContextualLigatures", "fontVersion",
                                      "textUserLayoutVersion", "textExplicitLayoutVersion", "textBidiVersion",
                                      "textTracking", "textDecorationSkipInk", "emojiImageSet", "textTruncation",
                                      "maxLines", "textData"}));
  EXPECT_EQ(enum_of(field(w.fields, "textAutoResize")), "NONE");
  EXPECT_EQ(enum_of(field(w.fields, "textTruncation")), "ENDING");
  // An empty text: no style numbers, one plain line.
  EXPECT_EQ(field_names(*data_of(w).as_object()), (std::vector<std::string>{"characters", "lines"}));
  EXPECT_EQ(lines(w), (std::vector<std::string>{"PLAIN 0"}));
  EXPECT_TRUE(w.notes.empty());
}

// A reader makes a text hug on every axis it resizes itself on: only an
// axis of fixed size takes the resizing away; hugging and filling keep it.
TEST(FigText, ResizingIsWrittenFixedOnlyOnAxesOfFixedSize) {
  using R = doc::TextAutoResize;
  using S = doc::Sizing;
  // A fixed height alone leaves WidthAndHeight as it is, as the Hug and Fixed row shows, while the
  // same height turns Height into None. Truncate is passed through even with both axes fixed.
  const struct {
    R own;
    S h, v;
    R written;
  } cases[] = {
      {R::WidthAndHeight, S::Hug, S::Hug, R::WidthAndHeight},
      {R::WidthAndHeight, S::Fixed, S::Fixed, R::None},
      {R::WidthAndHeight, S::Fixed, S::Hug, R::Height},
      {R::WidthAndHeight, S::Fill, S::Hug, R::WidthAndHeight},
      {R::WidthAndHeight, S::Hug, S::Fixed, R::WidthAndHeight},
      {R::Height, S::Fixed, S::Hug, R::Height},
      {R::Height, S::Fill, S::Fixed, R::None},
      {R::Height, S::Fixed, S::Fill, R::Height},
      {R::None, S::Hug, S::Hug, R::None},
      {R::Truncate, S::Fixed, S::Fixed, R::Truncate},
  };
  for (const auto& c : cases) {
    const doc::ChildLayout sizing{.sizing_h = c.h, .sizing_v = c.v};
    EXPECT_EQ(fig_text_resize(c.own, sizing), c.written)
        << static_cast<int>(c.own) << " " << static_cast<int>(c.h) << "/" << static_cast<int>(c.v);
  }
  doc::TextData text;
  text.auto_resize = R::Height;
  FigObject fields;
  doc::Document d("Doc");
  FigExportState state(d);
  // The given None wins over the text's Height in textAutoResize but does not bring in
  // textTruncation, which follows the text's own mode.
  fig_text_fields(state, text, {}, fields, R::None);
  EXPECT_EQ(enum_of(field(fields, "textAutoResize")), "NONE");
  EXPECT_EQ(field(fields, "textTruncation"), nullptr);
}

TEST(FigText, MaxLinesIsCappedAndZeroWritesNone) {
  struct Row {
    std::uint32_t max_lines;
    // No value stands for a missing field, which is what a limit of 0 must give. 4,000,000,000
    // fits the unsigned input but not a signed 32-bit number, so it comes back capped.
    std::optional<std::int64_t> written;
  } rows[] = {{0, std::nullopt}, {7, 7}, {4'000'000'000u, 2'147'483'647}};
  for (const Row& r : rows) {
    doc::TextData text;
    text.max_lines = r.max_lines;
    const Written w = write(text);
    const FigValue* v = field(w.fields, "maxLines");
    if (!r.written) {
      EXPECT_EQ(v, nullptr) << r.max_lines;
    } else {
      ASSERT_NE(v, nullptr) << r.max_lines;
      EXPECT_EQ(std::get<std::int64_t>(v->kind), *r.written);
    }
  }
}

// The NUL row gives its length of 4, as a plain literal would end at the NUL. There a, NUL, b and
// c are characters 0 to 3, so the run {2, 3} styles b and the numbers are 0, 1, 0. The emoji
// literal is split before b, which would otherwise be read as another hex digit of the escape.
TEST(FigText, StyleNumbersCountUtf16UnitsAndSkipNuls) {
  struct Row {
    std::string chars;
    // A run holds its start, its end and its style, counted in characters with the end left out:
    // {2, 3} covers the third character alone.
    std::vector<doc::StyleRun> runs;
    std::string written;
    std::vector<std::uint64_t> ids;
    std::size_t overrides;
  } rows[] = {
      // One run in the base style adds no override.
      {"abc", {{0, 2, doc::TextStyle{}}}, "abc", {}, 0},
      // Two runs of one bold style share number 1.
      {"abcd", {{0, 1, bold()}, {2, 3, bold()}}, "abcd", {1, 0, 1, 0}, 1},
      // A character beyond the Basic Multilingual Plane takes two numbers.
      {"a\xF0\x9F\x98\x80" "b", {{0, 3, bold()}}, "a\xF0\x9F\x98\x80" "b", {1, 1, 1, 1}, 1},
      // A NUL is in neither the characters nor the numbers, but counts.
      {std::string("a\0bc", 4), {{2, 3, bold()}}, "abc", {0, 1, 0}, 1},
  };
  for (const Row& r : rows) {
    doc::TextData text;
    text.characters = r.chars;
    text.runs = r.runs;
    const Written w = write(text);
    EXPECT_EQ(characters(w), r.written) << r.written;
    EXPECT_EQ(style_ids(w), r.ids) << r.written;
    const FigValue* table = field(data_of(w), "styleOverrideTable");
    EXPECT_EQ(table ? table->as_array()->size() : 0, r.overrides) << r.written;
  }
}

// Base and layer fills are red and the run's own are blue, so the blue channel tells whose paint
// was written: 0 for the layer's, 1 for the run's. With fills on neither style there is no
// fillPaints, although the layer has red.
TEST(FigText, OverrideEntriesTakeFillsByTheRule) {
  const doc::Paint red{doc::SolidPaint{{1, 0, 0, 1}}};
  const doc::Paint blue{doc::SolidPaint{{0, 0, 1, 1}}};
  struct Row {
    bool base_fills;
    bool run_fills;
    std::optional<float> blue_channel;  // of the entry's first fill, none without fillPaints
  } rows[] = {{false, false, std::nullopt}, {true, false, 0.0f}, {false, true, 1.0f}, {true, true, 1.0f}};
  for (const Row& r : rows) {
    doc::TextData text;
    text.characters = "ab";
    if (r.base_fills) text.style.fills = std::vector<doc::Paint>{red};
    doc::TextStyle run = bold();
    if (r.run_fills) run.fills = std::vector<doc::Paint>{blue};
    text.runs = {{0, 1, run}};
    const std::vector<doc::Paint> layer{red};
    const Written w = write(text, layer);
    const FigValue& entry = field(data_of(w), "styleOverrideTable")->as_array()->front();
    EXPECT_EQ(std::get<std::uint64_t>(field(entry, "styleID")->kind), 1u);
    const FigValue* fills = field(entry, "fillPaints");
    if (!r.blue_channel) {
      EXPECT_EQ(fills, nullptr);
      continue;
    }
    ASSERT_NE(fills, nullptr);
    EXPECT_EQ(float_of(field(*field(fills->as_array()->front(), "color"), "b")), *r.blue_channel);
  }

  // A run's own empty list goes out as one hidden paint: a reader takes an
  // empty override list for the text's fills, which would draw them.
  for (const bool base_fills : {false, true}) {
    doc::TextData text;
    text.characters = "ab";
    if (base_fills) text.style.fills = std::vector<doc::Paint>{red};
    doc::TextStyle run = bold();
    // An empty list is a value, unlike no list at all: the run says that it draws nothing.
    run.fills = std::vector<doc::Paint>{};
    text.runs = {{0, 1, run}};
    const std::vector<doc::Paint> layer{red};
    const Written w = write(text, layer);
    const FigValue& entry = field(data_of(w), "styleOverrideTable")->as_array()->front();
    const FigValue* fills = field(entry, "fillPaints");
    ASSERT_NE(fills, nullptr) << base_fills;
    ASSERT_EQ(fills->as_array()->size(), 1u) << base_fills;
    // The layer's single red paint would pass the size check above, so it is this check that rules
    // it out.
    EXPECT_FALSE(std::get<bool>(field(fills->as_array()->front(), "visible")->kind)) << base_fills;
  }
}

// The first row has no paragraphs, so both lines take the text's bulleted list. In the second the
// change from bulleted to numbered starts a new list, and the last line carries it on.
TEST(FigText, LineRecordsFollowTheListStyles) {
  struct Row {
    std::string chars;
    doc::ListStyle list;
    std::vector<doc::ListStyle> paragraphs;
    std::vector<std::string> want;
  } rows[] = {
      {"a\nb", doc::ListStyle::Bulleted, {}, {"UNORDERED_LIST 1 first", "UNORDERED_LIST 1"}},
      {"a\nb\nc\nd",
       doc::ListStyle::None,
       {doc::ListStyle::None, doc::ListStyle::Bulleted, doc::ListStyle::Numbered, doc::ListStyle::Numbered},
       {"PLAIN 0", "UNORDERED_LIST 1 first", "ORDERED_LIST 1 first", "ORDERED_LIST 1"}},
  };
  for (const Row& r : rows) {
    doc::TextData text;
    text.characters = r.chars;
    text.list = r.list;
    for (doc::ListStyle s : r.paragraphs) text.paragraphs.push_back({s, 0});
    EXPECT_EQ(lines(write(text)), r.want) << r.chars;
  }
}

TEST(FigText, LongTextIsCutWhileLinesFollowTheWholeText) {
  doc::TextData text;
  // 1,048,575 letters and two newlines are one character over the limit: the cut drops the last
  // newline, yet the line records still count three lines.
  text.characters = std::string(kFigMaxTextChars - 1, 'x') + "\n\n";
  // Style numbers are written only with an override present, so one bold character is needed to
  // see their count.
  text.runs = {{0, 1, bold()}};
  const Written w = write(text);
  EXPECT_EQ(w.notes, (std::vector<std::string>{std::string(kFigLongTextNote)}));
  // The letters and the newline take one byte each, so the byte size is the character count.
  EXPECT_EQ(characters(w).size(), kFigMaxTextChars);
  EXPECT_EQ(style_ids(w).size(), kFigMaxTextChars);
  EXPECT_EQ(lines(w).size(), 3u);
}

// Each row changes one thing, and the notes must then be that one note and no other.
TEST(FigText, DroppedFeaturesAreNoted) {
  struct Row {
    std::function<void(doc::TextData&)> change;
    std::string_view note;
  } rows[] = {
      {[](doc::TextData& t) { t.paragraphs = {{doc::ListStyle::Bulleted, 2}}; }, kFigNestedListNote},
      {[](doc::TextData& t) { t.style.decoration_look = doc::DecorationLook{}; }, kFigDecorationLookNote},
      {[](doc::TextData& t) {
         // Puts the variation on a run and leaves the base style alone, so the check over the runs
         // is what finds it.
         doc::TextStyle s = bold();
         s.variations["wght"] = 550;
         t.runs = {{0, 1, s}};
       },
       kFigDecorationLookNote},
      {[](doc::TextData& t) { t.path = doc::TextPath{}; }, kFigTextPathNote},
      {[](doc::TextData& t) { t.list_spacing = std::nan(""); }, kFigListSpacingNote},
      {[](doc::TextData& t) { t.features["liga"] = false; }, kFigListSpacingNote},
      {[](doc::TextData& t) { t.leading_trim = doc::LeadingTrim::CapHeight; }, kFigListSpacingNote},
  };
  for (const Row& r : rows) {
    doc::TextData text;
    text.characters = "ab";
    r.change(text);
    EXPECT_EQ(write(text).notes, (std::vector<std::string>{std::string(r.note)})) << r.note;
  }
}

}  // namespace
}  // namespace sketvane::format
