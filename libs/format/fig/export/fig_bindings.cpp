/*
 * Sorts a layer's map of bound keys into values the record writers can use. Each key is classified
 * by its shape: paint colours and gradient stops go to the paint tables, effect and grid fields to
 * their own tables, and the remaining keys are looked up in a fixed list and become entries. The
 * referenced variable is turned into an alias through the numbers in the export state, so
 * variables must be numbered before this runs. What can't be expressed is reported with note_loss,
 * and a final check over the paint tables notes colours whose paint turned out not to carry them.
 */
#include "format/fig/export/fig_bindings.hpp"

#include <array>
#include <charconv>
#include <variant>
#include <vector>

#include "format/fig/export/builtin_schema.hpp"

namespace sketvane::format {

namespace {

// One bound key and the record fields it stands for. A key can fan out: "padding" yields four
// entries, one for each side. The views point at string literals, so copies of them stay valid for
// the whole run.
struct WholeKey {
  std::string_view key;
  std::vector<std::pair<std::string_view, std::string_view>> fields;  // (VariableField, NodeChange field)
};

// Built on the first call and unchanged afterwards, so pointers to its rows stay valid. Width and
// height share the node field "size", and only the variable field tells the axes apart. Font
// family and style share "fontName" in the same way.
const std::vector<WholeKey>& whole_keys() {
  static const std::vector<WholeKey> keys = {
      {"gap", {{"STACK_SPACING", "stackSpacing"}}},
      {"crossGap", {{"STACK_COUNTER_SPACING", "stackCounterSpacing"}}},
      {"width", {{"WIDTH", "size"}}},
      {"height", {{"HEIGHT", "size"}}},
      {"minWidth", {{"MIN_WIDTH", "minSize"}}},
      {"maxWidth", {{"MAX_WIDTH", "maxSize"}}},
      {"minHeight", {{"MIN_HEIGHT", "minSize"}}},
      {"maxHeight", {{"MAX_HEIGHT", "maxSize"}}},
      {"padding",
       {{"STACK_PADDING_LEFT", "stackHorizontalPadding"},
        {"STACK_PADDING_TOP", "stackVerticalPadding"},
        {"STACK_PADDING_RIGHT", "stackPaddingRight"},
        {"STACK_PADDING_BOTTOM", "stackPaddingBottom"}}},
      {"paddingHorizontal",
       {{"STACK_PADDING_LEFT", "stackHorizontalPadding"}, {"STACK_PADDING_RIGHT", "stackPaddingRight"}}},
      {"paddingVertical", {{"STACK_PADDING_TOP", "stackVerticalPadding"}, {"STACK_PADDING_BOTTOM", "stackPaddingBottom"}}},
      {"paddingLeft", {{"STACK_PADDING_LEFT", "stackHorizontalPadding"}}},
      {"paddingTop", {{"STACK_PADDING_TOP", "stackVerticalPadding"}}},
      {"paddingRight", {{"STACK_PADDING_RIGHT", "stackPaddingRight"}}},
      {"paddingBottom", {{"STACK_PADDING_BOTTOM", "stackPaddingBottom"}}},
      {"opacity", {{"OPACITY", "opacity"}}},
      {"visible", {{"VISIBLE", "visible"}}},
      {"cornerRadius",
       {{"CORNER_RADIUS", "cornerRadius"},
        {"RECTANGLE_TOP_LEFT_CORNER_RADIUS", "rectangleTopLeftCornerRadius"},
        {"RECTANGLE_TOP_RIGHT_CORNER_RADIUS", "rectangleTopRightCornerRadius"},
        {"RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS", "rectangleBottomLeftCornerRadius"},
        {"RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS", "rectangleBottomRightCornerRadius"}}},
      {"topLeftRadius", {{"RECTANGLE_TOP_LEFT_CORNER_RADIUS", "rectangleTopLeftCornerRadius"}}},
      {"topRightRadius", {{"RECTANGLE_TOP_RIGHT_CORNER_RADIUS", "rectangleTopRightCornerRadius"}}},
      {"bottomLeftRadius", {{"RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS", "rectangleBottomLeftCornerRadius"}}},
      {"bottomRightRadius", {{"RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS", "rectangleBottomRightCornerRadius"}}},
      {"strokeWeight", {{"STROKE_WEIGHT", "strokeWeight"}}},
      {"strokeTopWeight", {{"BORDER_TOP_WEIGHT", "borderTopWeight"}}},
      {"strokeRightWeight", {{"BORDER_RIGHT_WEIGHT", "borderRightWeight"}}},
      {"strokeBottomWeight", {{"BORDER_BOTTOM_WEIGHT", "borderBottomWeight"}}},
      {"strokeLeftWeight", {{"BORDER_LEFT_WEIGHT", "borderLeftWeight"}}},
      {"characters", {{"TEXT_DATA", "textData"}}},
      {"fontFamily", {{"FONT_FAMILY", "fontName"}}},
      {"fontStyle", {{"FONT_STYLE", "fontName"}}},
      {"fontSize", {{"FONT_SIZE", "fontSize"}}},
      {"lineHeight", {{"LINE_HEIGHT", "lineHeight"}}},
      {"letterSpacing", {{"LETTER_SPACING", "letterSpacing"}}},
      {"paragraphSpacing", {{"PARAGRAPH_SPACING", "paragraphSpacing"}}},
      {"paragraphIndent", {{"PARAGRAPH_INDENT", "paragraphIndent"}}},
  };
  return keys;
}

// The third part that a key such as "effects/2/radius" or "layoutGrids/0/count" may have. A name
// outside these lists is noted and not stored.
constexpr std::array<std::string_view, 6> kEffectFields = {"color", "radius", "spread", "offsetX", "offsetY", "startRadius"};
constexpr std::array<std::string_view, 4> kGridFields = {"size", "count", "gutter", "offset"};

// The number of a NodeChange field, read from the built-in schema's line.
std::optional<std::uint32_t> node_field_number(std::string_view field) {
  const std::string_view text = kBuiltinFigSchema;
  // The leading newline ties the match to the start of a line, and the trailing space rules out
  // messages whose longer name begins with NodeChange. If no newline follows, line_end is npos and
  // substr cuts the length to the end of the text.
  const std::size_t line_start = text.find("\nmessage NodeChange ");
  if (line_start == std::string_view::npos) return std::nullopt;
  const std::size_t line_end = text.find('\n', line_start + 1);
  const std::string_view line = text.substr(line_start + 1, line_end - line_start - 1);
  // The space before and the "=" after the name make this a whole-name match, so a short field
  // such as "size" isn't found inside a longer one.
  const std::string needle = " " + std::string(field) + "=";
  const std::size_t at = line.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint32_t n = 0;
  const char* first = line.data() + at + needle.size();
  // Parsing stops at the first character that isn't a digit, so whatever follows the number on the
  // line does no harm. For "size" the result is 11, as the test for width expects.
  const auto [end, ec] = std::from_chars(first, line.data() + line.size(), n);
  if (ec != std::errc{} || end == first) return std::nullopt;
  return n;
}

// Accepts plain decimal digits and nothing else: "", "+1" and "x" give none, and so does a number
// too large for 64 bits. Leading zeros are allowed, so "01" and "1" name the same index.
std::optional<std::uint64_t> index_of(std::string_view part) {
  if (part.empty()) return std::nullopt;
  for (char c : part)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
  if (ec != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return n;
}

// Splits at each slash and keeps empty parts: "fills/0/color" gives three parts, "gap" one and
// "fills/" two. The result has at least one part, which lets the caller read parts[0] unchecked.
// The parts are views into `key` and must not outlive it.
std::vector<std::string_view> split(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = key.find('/', start);
    parts.push_back(key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

std::string_view fig_resolved_type_name(doc::VariableType type) {
  switch (type) {
    case doc::VariableType::Color: return "COLOR";
    case doc::VariableType::Number: return "FLOAT";
    case doc::VariableType::String: return "STRING";
    case doc::VariableType::Boolean: return "BOOLEAN";
  }
  // Reached only by a value that is none of the enumerators above.
  return "COLOR";
}

std::optional<FigValue> variable_alias_value(FigExportState& state, std::string_view reference) {
  const doc::Variable* found = nullptr;
  // Id and name are tested together in one pass, so an earlier variable matched by name wins over
  // a later one matched by id.
  for (const doc::Variable& v : state.document.variables.variables) {
    if (v.id == reference || v.name == reference) {
      found = &v;
      break;
    }
  }
  // An unknown variable and one without a number both end up as end(), so one check covers both.
  // Past that check `found` is not null, which the type lookup at the end relies on.
  const auto local = found ? state.variable_ids.find(found->id) : state.variable_ids.end();
  if (local == state.variable_ids.end()) {
    note_loss(state, kFigMissingVariableNote);
    return std::nullopt;
  }
  FigValue alias = FigValue::object();
  alias.add("guid", fig_guid({1, local->second}));
  FigValue value = FigValue::object();
  value.add("alias", std::move(alias));
  FigValue data = FigValue::object();
  data.add("value", std::move(value));
  data.add("dataType", FigValue::enumeration("ALIAS"));
  data.add("resolvedDataType", FigValue::enumeration(fig_resolved_type_name(found->resolved_type)));
  return data;
}

FigBindings fig_variable_bindings(FigExportState& state, const doc::Node& node) {
  FigBindings out;
  for (const auto& [key, reference] : node.rare().bound) {
    // The short forms all mean the first paint of their list. In key order "fill", "fills",
    // "fills/0" and "fills/0/color" follow one another and share one table slot, so the last one
    // that resolves wins.
    if (key == "fill" || key == "fills" || key == "fills/0" || key == "stroke") {
      if (auto alias = variable_alias_value(state, reference)) {
        const FigPaintList list = key == "stroke" ? FigPaintList::Stroke : FigPaintList::Fill;
        out.paints.colors.insert_or_assign({list, std::size_t{0}}, std::move(*alias));
      }
      continue;
    }
    const std::vector<std::string_view> parts = split(key);
    const bool paint_list = parts[0] == "fills" || parts[0] == "strokes";
    // Means something only when paint_list is true, since every other first part also ends up as
    // Stroke here.
    const FigPaintList list = parts[0] == "fills" ? FigPaintList::Fill : FigPaintList::Stroke;
    // The shape "fills/0/stops/1/color": paint index in parts[1], stop index in parts[3].
    if (paint_list && parts.size() == 5 && parts[2] == "stops" && parts[4] == "color") {
      auto alias = variable_alias_value(state, reference);
      const auto paint = index_of(parts[1]);
      const auto stop = index_of(parts[3]);
      if (alias && paint && stop) out.paints.stops.insert_or_assign({list, *paint, *stop}, std::move(*alias));
      continue;
    }
    if (paint_list && parts.size() == 3 && parts[2] == "color") {
      // The paint index is checked first, so that a bad one drops the
      // binding without resolving (and noting) its variable.
      if (const auto paint = index_of(parts[1]))
        if (auto alias = variable_alias_value(state, reference))
          out.paints.colors.insert_or_assign({list, *paint}, std::move(*alias));
      continue;
    }
    if (parts.size() == 3 && (parts[0] == "effects" || parts[0] == "layoutGrids")) {
      const bool effect = parts[0] == "effects";
      const auto index = index_of(parts[1]);
      const bool known = effect ? listed(kEffectFields, parts[2]) : listed(kGridFields, parts[2]);
      // The index and the field name are checked before the variable is looked up, so a key like
      // "effects/x/radius" gets the unbound-field note alone.
      if (!index || !known) {
        note_loss(state, kFigUnboundFieldNote);
        continue;
      }
      if (auto alias = variable_alias_value(state, reference))
        (effect ? out.effects : out.grids).insert_or_assign({*index, std::string(parts[2])}, std::move(*alias));
      continue;
    }
    const WholeKey* whole = nullptr;
    for (const WholeKey& w : whole_keys())
      if (w.key == key) whole = &w;
    if (!whole) {
      note_loss(state, kFigUnboundFieldNote);
      continue;
    }
    for (const auto& [variable_field, node_field] : whole->fields) {
      // The alias is made anew for each field because it is moved into the entry. With a missing
      // variable note_loss is therefore called once per field, five times for "cornerRadius", yet
      // the test sees a single note.
      auto alias = variable_alias_value(state, reference);
      if (!alias) continue;
      FigValue entry = FigValue::object();
      // When the schema has no number for the field, the entry is still written, without its
      // nodeField.
      if (const auto number = node_field_number(node_field)) entry.add("nodeField", FigValue::unsigned_integer(*number));
      entry.add("variableData", std::move(*alias));
      entry.add("variableField", FigValue::enumeration(variable_field));
      out.entries.push_back(std::move(entry));
    }
  }
  return out;
}

void note_unwritten_paint_bindings(FigExportState& state, std::span<const doc::Paint> fills,
                                   std::span<const doc::Paint> strokes, const FigPaintBindings& bindings) {
  // Finds the paint a table key points at, or null when the index lies past the end of its list.
  const auto paint = [&](FigPaintList list, std::size_t index) -> const doc::Paint* {
    const std::span<const doc::Paint> paints = list == FigPaintList::Fill ? fills : strokes;
    return index < paints.size() ? &paints[index] : nullptr;
  };
  // Gathered over both tables, so one call notes the loss at most once however many bindings miss
  // their paint.
  bool unwritten = false;
  for (const auto& [at, alias] : bindings.colors) {
    const doc::Paint* p = paint(at.first, at.second);
    unwritten = unwritten || p == nullptr || !std::holds_alternative<doc::SolidPaint>(p->kind);
  }
  for (const auto& [at, alias] : bindings.stops) {
    const doc::Paint* p = paint(std::get<0>(at), std::get<1>(at));
    const auto* gradient = p ? std::get_if<doc::Gradient>(&p->kind) : nullptr;
    // Stop indexes count from zero: with two stops, index 1 is written and index 2 is not.
    unwritten = unwritten || gradient == nullptr || std::get<2>(at) >= gradient->stops.size();
  }
  if (unwritten) note_loss(state, kFigUnboundFieldNote);
}

}  // namespace sketvane::format
