/*
 * Turns document values such as colours, transforms, layout grids and text styles into the named
 * fields of the .fig format. Most functions build one FigValue object and return it, while
 * fig_text_style_fields appends to a record that the caller owns. Document enums are translated by
 * position through constant tables, with a fixed name for a value past the table's end. None of
 * the functions keeps state between calls.
 */
#include "format/fig/export/fig_fields.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <variant>

#include "format/fig/fig_font_style.hpp"

namespace sketvane::format {

FigValue fig_color(const doc::Color& color) {
  FigValue v = FigValue::object();
  v.add("r", FigValue::number(color.r));
  v.add("g", FigValue::number(color.g));
  v.add("b", FigValue::number(color.b));
  v.add("a", FigValue::number(color.a));
  return v;
}

// The table is indexed by the enum's value, so inserting or moving a mode in the document's enum
// means changing it here at the same place. A count raised without a new name would leave an empty
// string at the end, which the range check doesn't catch.
std::string_view fig_blend_mode_name(doc::BlendMode mode) {
  // The document's modes in their order map one to one onto the format's.
  static constexpr std::array<std::string_view, doc::kBlendModeCount> kNames = {
      "PASS_THROUGH", "NORMAL",       "DARKEN",      "MULTIPLY", "LINEAR_BURN", "COLOR_BURN", "LIGHTEN",
      "SCREEN",       "LINEAR_DODGE", "COLOR_DODGE", "OVERLAY",  "SOFT_LIGHT",  "HARD_LIGHT", "DIFFERENCE",
      "EXCLUSION",    "HUE",          "SATURATION",  "COLOR",    "LUMINOSITY",
  };
  const auto index = static_cast<std::size_t>(mode);
  return index < kNames.size() ? kNames[index] : "NORMAL";
}

// The format names cells by row and column, while the transform lists its values column by column,
// hence c before b. With a to f as 1 to 6, the first row is 1 3 5 and the second 2 4 6.
FigValue fig_matrix(const geom::Transform& t) {
  FigValue v = FigValue::object();
  v.add("m00", FigValue::number(t.a));
  v.add("m01", FigValue::number(t.c));
  v.add("m02", FigValue::number(t.e));
  v.add("m10", FigValue::number(t.b));
  v.add("m11", FigValue::number(t.d));
  v.add("m12", FigValue::number(t.f));
  return v;
}

FigValue fig_str(std::string_view text) { return FigValue::text(std::string(text)); }

FigValue fig_layout_grid(const doc::LayoutGrid& grid, std::uint64_t index, const FigFieldBindings& bindings) {
  static constexpr std::array<std::string_view, 4> kAlign = {"STRETCH", "MIN", "CENTER", "MAX"};
  const auto align = static_cast<std::size_t>(grid.align);
  FigValue v = FigValue::object();
  v.add("type", FigValue::enumeration(align < kAlign.size() ? kAlign[align] : "STRETCH"));
  // A uniform grid has no direction and gets "X" like columns; the pattern field is what tells the
  // two apart.
  v.add("axis", FigValue::enumeration(grid.kind == doc::GridKind::Rows ? "Y" : "X"));
  v.add("visible", FigValue::boolean(grid.visible));
  // The document's count is unsigned and the field is signed, so a count of 4,000,000,000 is
  // written as 2,147,483,647 rather than wrapping to a negative number.
  constexpr std::uint32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
  v.add("numSections", FigValue::integer(std::min(grid.count, kMaxInt)));
  v.add("offset", FigValue::number(grid.offset));
  v.add("sectionSize", FigValue::number(grid.size));
  v.add("gutterSize", FigValue::number(grid.gutter));
  v.add("color", fig_color(grid.color));
  v.add("pattern", FigValue::enumeration(grid.kind == doc::GridKind::Grid ? "GRID" : "STRIPES"));
  static constexpr std::pair<std::string_view, std::string_view> kBound[] = {
      {"count", "numSectionsVar"}, {"offset", "offsetVar"}, {"size", "sectionSizeVar"}, {"gutter", "gutterSizeVar"}};
  // Bindings are keyed by the grid's index together with the property name, so several grids can
  // share one map. A bound property gets its variable field in addition to the plain value written
  // above.
  for (const auto& [binding, field] : kBound)
    if (const auto it = bindings.find({index, std::string(binding)}); it != bindings.end()) v.add(field, it->second);
  return v;
}

// Fields are pushed at the end without looking for existing ones, so calling this twice on one
// record would repeat them.
void fig_text_style_fields(const doc::TextStyle& style, FigObject& fields) {
  FigValue font = FigValue::object();
  font.add("family", fig_str(style.font_family));
  font.add("style", FigValue::text(canonical_font_style(style.font_style)));
  font.add("postscript", FigValue::text(""));
  fields.push_back({"fontName", std::move(font)});
  fields.push_back({"fontSize", FigValue::number(style.font_size)});
  FigValue line = FigValue::object();
  if (const auto* px = std::get_if<doc::LineHeight::Pixels>(&style.line_height.value)) {
    line.add("value", FigValue::number(px->value));
    line.add("units", FigValue::enumeration("PIXELS"));
  } else if (const auto* pct = std::get_if<doc::LineHeight::Percent>(&style.line_height.value)) {
    // Percentages become a plain factor: 150 is written as 1.5 with units "RAW". The "PERCENT"
    // unit is used for the remaining case, a line height given neither in pixels nor in percent,
    // written as 100.
    line.add("value", FigValue::number(pct->value / 100));
    line.add("units", FigValue::enumeration("RAW"));
  } else {
    line.add("value", FigValue::number(100.0));
    line.add("units", FigValue::enumeration("PERCENT"));
  }
  fields.push_back({"lineHeight", std::move(line)});
  FigValue spacing = FigValue::object();
  if (const auto* px = std::get_if<doc::LetterSpacing::Pixels>(&style.letter_spacing.value)) {
    spacing.add("value", FigValue::number(px->value));
    spacing.add("units", FigValue::enumeration("PIXELS"));
  } else {
    // Unlike line height, the percentage is written undivided, so 5 stays 5. std::get throws if
    // the variant holds neither pixels nor percent, so a new alternative would need its own
    // branch.
    spacing.add("value", FigValue::number(std::get<doc::LetterSpacing::Percent>(style.letter_spacing.value).value));
    spacing.add("units", FigValue::enumeration("PERCENT"));
  }
  fields.push_back({"letterSpacing", std::move(spacing)});
  static constexpr std::array<std::string_view, 5> kCase = {"ORIGINAL", "UPPER", "LOWER", "TITLE", "SMALL_CAPS"};
  const auto text_case = static_cast<std::size_t>(style.text_case);
  fields.push_back({"textCase", FigValue::enumeration(text_case < kCase.size() ? kCase[text_case] : "ORIGINAL")});
  static constexpr std::array<std::string_view, 3> kDecoration = {"NONE", "UNDERLINE", "STRIKETHROUGH"};
  const auto decoration = static_cast<std::size_t>(style.decoration);
  fields.push_back(
      {"textDecoration", FigValue::enumeration(decoration < kDecoration.size() ? kDecoration[decoration] : "NONE")});
  // A style without a link gets no hyperlink field at all, rather than one with an empty address.
  if (style.link) {
    FigValue link = FigValue::object();
    link.add("url", fig_str(*style.link));
    fields.push_back({"hyperlink", std::move(link)});
  }
}

FigValue fig_vector(double x, double y) {
  FigValue v = FigValue::object();
  v.add("x", FigValue::number(x));
  v.add("y", FigValue::number(y));
  return v;
}

// Returns a new list on each call, so a caller can add to its copy without affecting other
// canvases.
FigObject canvas_default_fields() {
  return {
      {"visible", FigValue::boolean(true)},
      {"opacity", FigValue::number(1.0)},
      {"transform", fig_matrix(geom::Transform::identity())},
      {"strokeWeight", FigValue::number(0.0)},
      {"strokeAlign", FigValue::enumeration("CENTER")},
      {"strokeJoin", FigValue::enumeration("BEVEL")},
  };
}

}  // namespace sketvane::format
