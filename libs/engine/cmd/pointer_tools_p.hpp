#pragma once

// The steps of the pointer entry that its three parts share: the presses,
// the drag step, the hover, and the live edit every editing drag uses.

#include <algorithm>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "engine/cmd/pointer_tools.hpp"
#include "engine/components/instance_edit_rules.hpp"

namespace sketvane::engine {

// Page units per screen point at the zoom.
inline double page_per_screen(double zoom) { return 1.0 / std::max(zoom, 0.000001); }

[[nodiscard]] std::expected<void, CommandError> select_tool_press(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> shape_tool_press(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> drag_node_edit(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> pointer_hover(Engine& engine, const PointerEvent& event);
// One drawing step of a shape tool from the drag's press point to the
// event's point (also the click's default-size step).
[[nodiscard]] std::expected<void, CommandError> draw_shape_to(Engine& engine, const PointerEvent& event,
                                                              DrawShapeDrag& drag);

// The label of an arc handle being dragged, placed at the handle for the
// drag's arc; none when the ellipse's arc frame is gone.
std::optional<ArcDragHint> arc_drag_hint(const doc::Document& document, const ArcHandleDrag& arc, double zoom);

using DocumentEdit = std::function<std::expected<void, CommandError>(doc::Document&)>;
// Applies the edit to a copy of the gesture's start document, commits it
// and installs it only when it or the shown selection differs from what
// the tab shows: the gesture's start selection, or `shown` as the edit
// left it.
[[nodiscard]] std::expected<void, CommandError> live_edit(Engine& engine, const DocumentEdit& edit,
                                                          const std::vector<NodeId>* shown = nullptr);

// With a gesture open, whether the document now breaks an instance rule
// (structure or locked property) against the gesture's start.
bool instance_rules_broken(const Engine& engine);

}  // namespace sketvane::engine
