/*
 * Maps property keys to their groups, splits list paths into list, index and field, and writes
 * variable values into layout grids. `parse_paint_path` is the base of the path handling:
 * `paint_binding_key` runs it over the keys of a layer's `bound` map, and the field it returns may
 * be a stop path for `parse_stop_path`. The parsers hand out views into the text they are given,
 * so that text must outlive the result. Grid values go through `apply_grid_values`, which edits a
 * copy with `set_grid_field` and touches the layer only when the copy differs.
 */
#include "engine/support/prop_paths.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace sketvane::engine {

namespace {

// Both views point at string literals, so a group name returned from the table stays valid for the
// whole run.
struct KeyGroup {
  std::string_view key;
  std::string_view group;
};

// Keys compared exactly first; a key not listed may still be a text style
// key by its prefix.
constexpr std::array<KeyGroup, 75> kKeyGroups{{
    {"w", "size"},
    {"h", "size"},
    {"width", "size"},
    {"height", "size"},
    {"sizingH", "size"},
    {"sizingV", "size"},
    {"name", "name"},
    {"visible", "visible"},
    {"opacity", "opacity"},
    {"blend", "opacity"},
    {"blendMode", "opacity"},
    {"fill", "fills"},
    {"fills", "fills"},
    {"stroke", "strokes"},
    {"strokes", "strokes"},
    {"strokeWeight", "strokes"},
    {"strokeTopWeight", "strokes"},
    {"strokeRightWeight", "strokes"},
    {"strokeBottomWeight", "strokes"},
    {"strokeLeftWeight", "strokes"},
    {"strokeAlign", "strokes"},
    {"strokeCap", "strokes"},
    {"startCap", "strokes"},
    {"endCap", "strokes"},
    {"strokeJoin", "strokes"},
    {"strokeSides", "strokes"},
    {"miterLimit", "strokes"},
    {"miterAngle", "strokes"},
    {"dashes", "strokes"},
    {"widthProfile", "strokes"},
    {"brush", "strokes"},
    {"strokeBrush", "strokes"},
    {"effects", "effects"},
    {"cornerRadius", "corners"},
    {"cornerSmoothing", "corners"},
    {"topLeftRadius", "corners"},
    {"topRightRadius", "corners"},
    {"bottomRightRadius", "corners"},
    {"bottomLeftRadius", "corners"},
    {"padding", "padding"},
    {"paddingTop", "padding"},
    {"paddingRight", "padding"},
    {"paddingBottom", "padding"},
    {"paddingLeft", "padding"},
    {"paddingVertical", "padding"},
    {"paddingHorizontal", "padding"},
    {"gap", "gap"},
    {"columnGap", "gap"},
    {"itemSpacing", "gap"},
    {"crossGap", "gap"},
    {"rowGap", "gap"},
    {"counterAxisSpacing", "gap"},
    {"mainAlign", "alignment"},
    {"crossAlign", "alignment"},
    {"contentAlign", "alignment"},
    {"primaryAxisAlignItems", "alignment"},
    {"counterAxisAlignItems", "alignment"},
    {"counterAxisAlignContent", "alignment"},
    {"grids", "grids"},
    {"layoutGrids", "grids"},
    {"gridStyle", "grids"},
    {"features", "textStyle"},
    {"openTypeFeatures", "textStyle"},
    {"variationSettings", "textStyle"},
    {"maxLines", "textStyle"},
    {"indentation", "textStyle"},
    {"listStyle", "textStyle"},
    {"listSpacing", "textStyle"},
    {"hangingList", "textStyle"},
    {"hangingPunctuation", "textStyle"},
    {"characters", "characters"},
    {"text", "characters"},
    {"exports", "exports"},
    {"exportSettings", "exports"},
    {"interactions", "interactions"},
}};

// Digits only, read in decimal, fitting 64 bits.
std::optional<std::uint64_t> parse_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t out = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 10);
  // Only digits get this far, so what can still fail is the range: 18446744073709551615 is read,
  // one more is refused. Leading zeros are fine, "007" is 7.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

}  // namespace

// The table has to be searched before the prefixes: "text" is listed as "characters", while the
// unlisted "textAlign" falls through to the prefix "text" and gives "textStyle".
std::string_view node_prop_name(std::string_view key) {
  for (const KeyGroup& g : kKeyGroups)
    if (g.key == key) return g.group;
  // The shortest prefixes have four letters, so a shorter key cannot match one.
  if (key.size() >= 4) {
    for (std::string_view prefix : {"font", "text", "line", "letter", "paragraph"})
      if (key.starts_with(prefix)) return "textStyle";
  }
  return "other";
}

std::string_view list_kind_word(ListKind kind) {
  switch (kind) {
    case ListKind::Fills: return "fills";
    case ListKind::Strokes: return "strokes";
    case ListKind::Effects: return "effects";
    case ListKind::LayoutGrids: return "layoutGrids";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

std::optional<PaintPath> parse_paint_path(std::string_view path) {
  // "fills/0" is matched whole because it has no second "/" and would be refused below. Strokes
  // have no such form: "strokes" and "strokes/0" both give none.
  if (path == "fill" || path == "fills" || path == "fills/0") return PaintPath{ListKind::Fills, 0, "color"};
  if (path == "stroke") return PaintPath{ListKind::Strokes, 0, "color"};
  const std::size_t first = path.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view word = path.substr(0, first);
  std::optional<ListKind> list;
  // The words come from `list_kind_word`, so a new list kind must be added both there and to this
  // list before its paths can be parsed.
  for (ListKind k : {ListKind::Fills, ListKind::Strokes, ListKind::Effects, ListKind::LayoutGrids})
    if (list_kind_word(k) == word) list = k;
  if (!list) return std::nullopt;
  const std::string_view rest = path.substr(first + 1);
  const std::size_t second = rest.find('/');
  if (second == std::string_view::npos) return std::nullopt;
  const auto index = parse_digits(rest.substr(0, second));
  if (!index) return std::nullopt;
  // Everything after the second "/" belongs to the field, further slashes included:
  // "fills/1/stops/0/color" gives index 1 and the field "stops/0/color".
  const std::string_view field = rest.substr(second + 1);
  if (field.empty()) return std::nullopt;
  return PaintPath{*list, *index, field};
}

std::optional<std::uint64_t> parse_stop_path(std::string_view field) {
  constexpr std::string_view kHead = "stops/";
  constexpr std::string_view kTail = "/color";
  // Head and tail take 6 characters each, so a field needs at least 13. "stops/color" has 11 and
  // passes both the head and the tail test by sharing one "/"; without the size test the
  // subtraction below would wrap around.
  if (field.size() <= kHead.size() + kTail.size() || !field.starts_with(kHead) || !field.ends_with(kTail))
    return std::nullopt;
  // For "stops/12/color" this takes 14 - 12 = 2 characters from position 6, "12". A middle such as
  // "1/2" fails the digit test.
  return parse_digits(field.substr(kHead.size(), field.size() - kHead.size() - kTail.size()));
}

std::optional<std::string_view> paint_binding_key(const doc::Node& node, bool fill, std::uint64_t index) {
  const ListKind list = fill ? ListKind::Fills : ListKind::Strokes;
  // The entry is taken by reference, so the returned view points at the map's own key; use it
  // before the map is changed.
  for (const auto& entry : node.rare().bound) {
    const std::optional<PaintPath> path = parse_paint_path(entry.first);
    if (path && path->list == list && path->index == index && path->field == "color") return entry.first;
  }
  return std::nullopt;
}

void set_grid_field(std::vector<doc::LayoutGrid>& grids, std::uint64_t index, std::string_view field,
                    double value) {
  // Refusing NaN and infinity here also keeps them away from the integer cast for "count".
  if (index >= grids.size() || !std::isfinite(value)) return;
  doc::LayoutGrid& grid = grids[index];
  if (field == "size") {
    grid.size = std::max(value, 0.0);
  } else if (field == "gutter") {
    grid.gutter = std::max(value, 0.0);
  } else if (field == "offset") {
    grid.offset = value;
  } else if (field == "count") {
    // Halves round away from zero, so 2.5 gives 3. The clamp comes before the cast, since a
    // negative or too large double has no defined unsigned value: -7 gives 1 and 5000 gives 1000.
    grid.count = static_cast<std::uint32_t>(std::clamp(std::round(value), 1.0, 1000.0));
  }
}

void apply_grid_values(doc::Document& document, doc::NodeId node, std::span<const GridFieldValue> values) {
  const doc::Node* seen = document.node(node);
  if (!seen) return;
  std::vector<doc::LayoutGrid> grids = seen->rare().grids;
  // The tuple holds the field before the index, while `set_grid_field` takes the index first.
  for (const auto& [field, index, value] : values) set_grid_field(grids, index, field, value);
  // Writing the same grids back would still mark the layer as changed.
  if (doc::grid_list_eq(grids, seen->rare().grids)) return;
  doc::Node* n = document.get_node_mut(node);
  if (n) n->rare_mut().grids = std::move(grids);
}

}  // namespace sketvane::engine
