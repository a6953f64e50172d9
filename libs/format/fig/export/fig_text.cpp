/*
 * Turns a text into named fields appended to a list the caller owns. The base style and the
 * settings of the whole text go first; the characters, their style numbers, the override styles
 * and the line records are then packed into one textData object. Style numbers tie these parts
 * together: 0 stands for the base style and n for the n-th override, so numbering and table
 * building must agree. What cannot be carried over is reported as a note on the export state.
 */
#include "format/fig/export/fig_text.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "base/utf8.hpp"
#include "format/fig/export/fig_fields.hpp"
#include "format/fig/export/fig_paint.hpp"

namespace sketvane::format {

namespace {

std::string_view align_h_name(doc::TextAlignH a) {
  switch (a) {
    case doc::TextAlignH::Left: return "LEFT";
    case doc::TextAlignH::Center: return "CENTER";
    case doc::TextAlignH::Right: return "RIGHT";
    case doc::TextAlignH::Justified: return "JUSTIFIED";
  }
  return "LEFT";
}

std::string_view align_v_name(doc::TextAlignV a) {
  switch (a) {
    case doc::TextAlignV::Top: return "TOP";
    case doc::TextAlignV::Middle: return "CENTER";
    case doc::TextAlignV::Bottom: return "BOTTOM";
  }
  return "TOP";
}

std::string_view auto_resize_name(doc::TextAutoResize r) {
  switch (r) {
    case doc::TextAutoResize::WidthAndHeight: return "WIDTH_AND_HEIGHT";
    case doc::TextAutoResize::Height: return "HEIGHT";
    case doc::TextAutoResize::None:
    // Truncating shares NONE with no resizing; the textTruncation field that fig_text_fields adds
    // tells the two apart.
    case doc::TextAutoResize::Truncate: return "NONE";
  }
  return "NONE";
}

std::string_view line_type(doc::ListStyle s) {
  switch (s) {
    case doc::ListStyle::None: return "PLAIN";
    case doc::ListStyle::Bulleted: return "UNORDERED_LIST";
    case doc::ListStyle::Numbered: return "ORDERED_LIST";
  }
  return "PLAIN";
}

bool drops_look(const doc::TextStyle& s) { return s.decoration_look.has_value() || !s.variations.empty(); }

// The characters written and one style number per UTF-16 unit; the
// override styles in order of first appearance.
struct NumberedText {
  std::string characters;
  FigArray style_ids;
  // The pointers are still used after the span list they come from is gone, so they must point at
  // styles that outlive it.
  std::vector<const doc::TextStyle*> overrides;
};

// Works in two passes: the first gives each style span a number, the second walks the characters
// and looks up the span they fall in. For "abcd" with a and c in one bold style the numbers are 1,
// 0, 1, 0 with one override.
NumberedText number_characters(const doc::TextData& text) {
  const std::vector<doc::StyleSpan> spans = doc::style_spans(text);
  NumberedText out;
  std::vector<std::uint64_t> span_numbers;
  span_numbers.reserve(spans.size());
  // The number of each distinct override style, found by its hash: a text
  // may hold a million characters, each in a style of its own.
  std::unordered_multimap<std::size_t, std::uint64_t> numbers;
  for (const doc::StyleSpan& span : spans) {
    if (*span.style == text.style) {
      span_numbers.push_back(0);
      continue;
    }
    const std::size_t hash = doc::text_style_hash(*span.style);
    std::uint64_t number = 0;
    // Different styles may share a hash, so a hit counts only once the styles themselves compare
    // equal. Numbers start at 1, hence the - 1 into overrides, and a 0 after the loop means no
    // match was found.
    for (auto [it, end] = numbers.equal_range(hash); it != end && number == 0; ++it)
      if (*out.overrides[it->second - 1] == *span.style) number = it->second;
    if (number == 0) {
      out.overrides.push_back(span.style);
      number = out.overrides.size();
      numbers.emplace(hash, number);
    }
    span_numbers.push_back(number);
  }
  const std::string_view chars = text.characters;
  // A code point takes at most 4 bytes in UTF-8, so the characters kept fit in 4,194,304 bytes
  // however long the input is.
  out.characters.reserve(std::min(chars.size(), kFigMaxTextChars * 4));
  std::size_t span = 0;
  std::uint64_t index = 0;
  for (std::size_t pos = 0; pos < chars.size() && index < kFigMaxTextChars; ++index) {
    const base::utf8::Decoded d = base::utf8::decode(chars, pos);
    // Steps on by at least one byte, so a decoded length of 0 cannot hold the loop in place.
    pos += std::max<std::size_t>(d.length, 1);
    // A NUL is left out but index still moves on, because the span ends count it too; otherwise
    // the styles of the characters after it would shift.
    if (d.code_point == 0) continue;
    base::utf8::append(out.characters, d.code_point);
    while (span < spans.size() && !(spans[span].end > index)) ++span;
    // Characters past the last span fall back to the base style. The span position only moves
    // forward, which relies on the spans being in text order.
    const std::uint64_t number = span < spans.size() ? span_numbers[span] : 0;
    out.style_ids.push_back(FigValue::unsigned_integer(number));
    // Beyond U+FFFF a character is a surrogate pair in UTF-16, so its number is written twice.
    if (d.code_point >= 0x10000) out.style_ids.push_back(FigValue::unsigned_integer(number));
  }
  return out;
}

FigValue line_record(std::string_view type, std::int64_t level, bool first) {
  FigValue line = FigValue::object();
  line.add("lineType", FigValue::enumeration(type));
  line.add("styleId", FigValue::integer(0));
  line.add("indentationLevel", FigValue::integer(level));
  line.add("sourceDirectionality", FigValue::enumeration("AUTO"));
  line.add("listStartOffset", FigValue::integer(0));
  line.add("isFirstLineOfList", FigValue::boolean(first));
  return line;
}

// Paragraph m describes line m; lines beyond the paragraph list take the list style of the text as
// a whole.
FigArray line_records(const doc::TextData& text, std::size_t count) {
  FigArray lines;
  lines.reserve(count);
  const auto list_of = [&](std::size_t m) {
    return m < text.paragraphs.size() ? text.paragraphs[m].list : text.list;
  };
  for (std::size_t m = 0; m < count; ++m) {
    const doc::ListStyle style = list_of(m);
    if (style == doc::ListStyle::None) {
      lines.push_back(line_record("PLAIN", 0, false));
      continue;
    }
    // A list starts where the style differs from the line above: Bulleted, Numbered, Numbered
    // gives first, first, not first. The m == 0 test has to come first, as m - 1 would wrap around
    // there.
    const bool first = m == 0 || list_of(m - 1) != style;
    lines.push_back(line_record(line_type(style), 1, first));
  }
  return lines;
}

}  // namespace

doc::TextAutoResize fig_text_resize(doc::TextAutoResize own, const doc::ChildLayout& sizing) {
  const bool fixed_h = sizing.sizing_h == doc::Sizing::Fixed;
  const bool fixed_v = sizing.sizing_v == doc::Sizing::Fixed;
  // A fixed width takes away the resizing in width, leaving Height unless the height is fixed too.
  // A fixed height alone does not match here, so WidthAndHeight is then returned unchanged.
  if (own == doc::TextAutoResize::WidthAndHeight && fixed_h)
    return fixed_v ? doc::TextAutoResize::None : doc::TextAutoResize::Height;
  if (own == doc::TextAutoResize::Height && fixed_v) return doc::TextAutoResize::None;
  return own;
}

void fig_text_fields(FigExportState& state, const doc::TextData& text, std::span<const doc::Paint> layer_fills,
                     FigObject& fields, std::optional<doc::TextAutoResize> resize) {
  fig_text_style_fields(text.style, fields);
  fields.push_back({"textAlignHorizontal", FigValue::enumeration(align_h_name(text.align_h))});
  fields.push_back({"textAlignVertical", FigValue::enumeration(align_v_name(text.align_v))});
  // A given resize replaces the mode in this field alone; truncation below is still decided by the
  // text's own mode.
  fields.push_back({"textAutoResize", FigValue::enumeration(auto_resize_name(resize.value_or(text.auto_resize)))});
  fields.push_back({"paragraphSpacing", FigValue::number(text.paragraph_spacing)});
  fields.push_back({"paragraphIndent", FigValue::number(text.paragraph_indent)});
  fields.push_back({"autoRename", FigValue::boolean(false)});
  fields.push_back({"fontVariantCommonLigatures", FigValue::boolean(true)});
  fields.push_back({"fontVariantContextualLigatures", FigValue::boolean(true)});
  fields.push_back({"fontVersion", FigValue::text("")});
  fields.push_back({"textUserLayoutVersion", FigValue::unsigned_integer(5)});
  fields.push_back({"textExplicitLayoutVersion", FigValue::unsigned_integer(1)});
  fields.push_back({"textBidiVersion", FigValue::unsigned_integer(1)});
  fields.push_back({"textTracking", FigValue::number(0.0)});
  fields.push_back({"textDecorationSkipInk", FigValue::boolean(true)});
  fields.push_back({"emojiImageSet", FigValue::enumeration("APPLE")});
  if (text.auto_resize == doc::TextAutoResize::Truncate)
    fields.push_back({"textTruncation", FigValue::enumeration("ENDING")});
  if (text.max_lines != 0) {
    // The cap is the largest signed 32-bit value, so 4,000,000,000 is written as 2,147,483,647. A
    // limit of 0 writes no field.
    constexpr std::uint32_t kMax = std::numeric_limits<std::int32_t>::max();
    fields.push_back({"maxLines", FigValue::integer(std::min(text.max_lines, kMax))});
  }

  if (base::utf8::char_count(text.characters) > kFigMaxTextChars) note_loss(state, kFigLongTextNote);
  NumberedText numbered = number_characters(text);
  FigValue data = FigValue::object();
  data.add("characters", FigValue::text(std::move(numbered.characters)));
  // Without overrides the numbers would be 0 throughout, so both they and the table are left out.
  if (!numbered.overrides.empty()) {
    data.add("characterStyleIDs", FigValue::array(std::move(numbered.style_ids)));
    FigArray table;
    const FigPaintBindings none;
    for (std::size_t i = 0; i < numbered.overrides.size(); ++i) {
      const doc::TextStyle& style = *numbered.overrides[i];
      FigObject entry;
      entry.push_back({"styleID", FigValue::unsigned_integer(i + 1)});
      fig_text_style_fields(style, entry);
      // An override can't clear a link: a reader takes the text's.
      if (!style.link && text.style.link) note_loss(state, kFigUnlinkedPartNote);
      // A reader takes an override's empty list as the text's fills: where
      // these characters draw nothing, one hidden paint says so to both.
      doc::Paint hidden{doc::SolidPaint{{0, 0, 0, 1}}};
      hidden.visible = false;
      if (style.fills && style.fills->empty()) {
        entry.push_back({"fillPaints", fig_paint_list(state, std::span(&hidden, 1), FigPaintList::Fill, none)});
      } else if (style.fills) {
        entry.push_back({"fillPaints", fig_paint_list(state, *style.fills, FigPaintList::Fill, none)});
      } else if (text.style.fills && !text.style.fills->empty() && layer_fills.empty()) {
        // These characters draw with the layer's fills, which are none.
        entry.push_back({"fillPaints", fig_paint_list(state, std::span(&hidden, 1), FigPaintList::Fill, none)});
      } else if (text.style.fills) {
        // Reached when the base style has fills and this style has none of its own: the characters
        // take the layer's fills. If neither style has fills, the entry gets no fillPaints.
        entry.push_back({"fillPaints", fig_paint_list(state, layer_fills, FigPaintList::Fill, none)});
      }
      table.push_back(FigValue::object(std::move(entry)));
    }
    data.add("styleOverrideTable", FigValue::array(std::move(table)));
  }
  // Counted on the whole text even when the characters were cut, so there may be more records than
  // written lines.
  const std::size_t line_count = text.line_count();
  data.add("lines", FigValue::array(line_records(text, line_count)));
  fields.push_back({"textData", std::move(data)});

  for (std::size_t m = 0; m < std::min(line_count, text.paragraphs.size()); ++m)
    if (text.paragraphs[m].indent != 0) {
      note_loss(state, kFigNestedListNote);
      break;
    }
  if (drops_look(text.style) ||
      std::any_of(text.runs.begin(), text.runs.end(), [](const doc::StyleRun& r) { return drops_look(r.style); }))
    note_loss(state, kFigDecorationLookNote);
  if (text.path) note_loss(state, kFigTextPathNote);
  if (!(text.list_spacing == 0) || text.hanging_punctuation || text.hanging_list ||
      text.leading_trim != doc::LeadingTrim::None || !text.features.empty())
    note_loss(state, kFigListSpacingNote);
}

}  // namespace sketvane::format
