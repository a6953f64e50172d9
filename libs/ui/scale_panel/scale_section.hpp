#pragma once

// The Design tab's "Scale" section, shown with the Scale tool: scales the
// selected layers uniformly (sizes, strokes, effects and text together) by
// "transform.scale" about the point of their union bounds that the anchor
// grid picks. The factor is typed, or follows from a new width or height.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"

namespace sketvane::ui {

class EditorApp;

// The union of the page bounds of the layers that have bounds; none
// without any.
std::optional<geom::Bounds> scale_union_bounds(const doc::Document& document, std::span<const doc::NodeId> ids);

// "tl", "t", "tr", "l", "c", "r", "bl", "b", "br" by row and column (each
// taken as at most 2).
std::string_view scale_anchor_name(std::uint8_t column, std::uint8_t row);

// The "transform.scale" arguments for a committed factor, or none when the
// factor is 0, negative, not finite or within 1e-9 of 1. The factor is
// brought within 0.01..100; the pivot is the anchor's point of the bounds.
std::optional<base::json::Value> scale_args(std::span<const doc::NodeId> ids, const geom::Bounds& bounds,
                                            double factor, std::uint8_t column, std::uint8_t row);

// The 48-point grid of nine anchor dots at the layout cursor, the current
// one marked; (clicked, column, row) of a dot clicked this frame.
struct AnchorClick {
  bool clicked = false;
  std::uint8_t column = 0, row = 0;
};
AnchorClick scale_anchor_grid(std::uint8_t column, std::uint8_t row);

void scale_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
