#pragma once

// Names of layer properties as "node.set" and the bound-variable maps use
// them: the property group of a key, and the paths that name one field of
// one entry of a layer's fill, stroke, effect or layout-grid list
// ("fills/2/color", "layoutGrids/0/size", "fills/0/stops/1/color").

#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace sketvane::engine
