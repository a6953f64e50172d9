#pragma once

// The one way commands move, scale and turn a layer, and the handlers of the
// align, distribute and arrange commands that the arrange list registers.

#include <expected>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

// Moves the layer by (dx, dy) in page coordinates: its transform T becomes
// M⁻¹ · Translate(dx, dy) · M · T, M being its parent's page transform.
// Neither auto layout nor constraints are applied.
[[nodiscard]] std::expected<void, CommandError> move_by_page_offset(doc::Document& document, NodeId id, double dx,
                                                                    double dy);

// Scales the layer and everything under it by the factor, as the scale tool
// does: sizes, positions inside it, strokes, corners, effects, grids, guides,
// auto-layout spacing, text sizes and vector points. The layer keeps its own
// position; rotation and skew never change. A factor that is not a finite
// number above 0 changes nothing.
[[nodiscard]] std::expected<void, CommandError> scale_layer(doc::Document& document, NodeId id, double factor);

// Turns the layer about the page point (px, py); positive degrees turn
// counter-clockwise on the page.
[[nodiscard]] std::expected<void, CommandError> rotate_layer_about(doc::Document& document, NodeId id, double px,
                                                                   double py, double degrees);

// Align, distribute, pack, tidy, round to pixels and stacking (align.cpp).
namespace arrange_cmd {

using base::json::Value;

[[nodiscard]] CommandResult align_left(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_hcenter(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_right(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_top(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_vcenter(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_bottom(Engine& engine, const Value& args);
[[nodiscard]] CommandResult distribute_horizontal(Engine& engine, const Value& args);
[[nodiscard]] CommandResult distribute_vertical(Engine& engine, const Value& args);
[[nodiscard]] CommandResult tidy(Engine& engine, const Value& args);
[[nodiscard]] CommandResult pack_horizontal(Engine& engine, const Value& args);
[[nodiscard]] CommandResult pack_vertical(Engine& engine, const Value& args);
[[nodiscard]] CommandResult round_to_pixels(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bring_to_front(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bring_forward(Engine& engine, const Value& args);
[[nodiscard]] CommandResult send_backward(Engine& engine, const Value& args);
[[nodiscard]] CommandResult send_to_back(Engine& engine, const Value& args);

}  // namespace arrange_cmd

}  // namespace sketvane::engine
