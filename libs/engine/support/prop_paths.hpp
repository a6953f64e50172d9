#pragma once

// Names of layer properties as "node.set" and the bound-variable maps use
// them: the property group of a key, and the paths that name one field of
// one entry of a layer's fill, stroke, effect or layout-grid list
// ("fills/2/color", "layoutGrids/0/size", "fills/0/stops/1/color").

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::engine {

// The group a "node.set" property key belongs to: "size", "name",
// "visible", "opacity", "fills", "strokes", "effects", "corners",
// "padding", "gap", "alignment", "grids", "textStyle", "characters",
// "exports", "interactions", or "other" for any key it does not know.
// Instance overrides are kept per group.
std::string_view node_prop_name(std::string_view key);

// The list a property path names, in this order.
enum class ListKind : std::uint8_t { Fills, Strokes, Effects, LayoutGrids };
// "fills", "strokes", "effects", "layoutGrids".
std::string_view list_kind_word(ListKind kind);

struct PaintPath {
  ListKind list = ListKind::Fills;
  std::uint64_t index = 0;  // 0 is the first (bottom) entry
  std::string_view field;   // never empty; a view into the path text
  friend bool operator==(const PaintPath&, const PaintPath&) = default;
};

// A list path: "fill", "fills" and "fills/0" stand for {fills, 0, "color"}
// and "stroke" for {strokes, 0, "color"}; otherwise a list word, "/", a
// decimal index (digits only, fitting 64 bits), "/" and a non-empty field.
// Bytes compare exactly. Allocates nothing.
std::optional<PaintPath> parse_paint_path(std::string_view path);

// The stop index of a field "stops/<digits>/color".
std::optional<std::uint64_t> parse_stop_path(std::string_view field);

// The key of the layer's `bound` map that binds a variable to the colour of
// fill (or stroke) `index`: the first key, in the map's order, that names
// that colour ("fill", "fills", "fills/0" and "fills/0/color" all name fill
// 0's). None when no key does.
std::optional<std::string_view> paint_binding_key(const doc::Node& node, bool fill, std::uint64_t index);

// Writes one numeric field of layout grid `index` from a variable's value:
// "size" and "gutter" (raised to 0), "offset" (as it is) and "count" (the
// nearest whole number in 1..1000). An index past the list, a value that is
// not finite and any other field change nothing.
void set_grid_field(std::vector<doc::LayoutGrid>& grids, std::uint64_t index, std::string_view field,
                    double value);

// One value for `set_grid_field`: (field, grid index, value).
using GridFieldValue = std::tuple<std::string_view, std::uint64_t, double>;

// Applies the values, in order, to the layer's layout grids. The layer is
// taken for editing only when its grids change; a missing layer is passed
// over.
void apply_grid_values(doc::Document& document, doc::NodeId node, std::span<const GridFieldValue> values);

}  // namespace sketvane::engine
