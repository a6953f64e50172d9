#pragma once

// What the parts of the vector edit pointer share: the layer's page space,
// the hit tolerance, the press context handed from the entry to the tool
// presses, the drag set-ups several presses use, and the steps by event
// kind.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/vectoredit/transform.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// The pointer's reach for hits, regions and the nearness of layers.
inline constexpr double kPressScreenPoints = 6;
// The eraser's reach and the radius of its circle, in screen points.
inline constexpr double kEraserScreenPoints = 8;
// The empty-canvas margin around the edited layers, in hit tolerances.
inline constexpr double kNearLayerTolerances = 4;

// A layer's page transform (its own and its ancestors') and its inverse.
struct LayerSpace {
  geom::Transform world;
  geom::Transform inverse;
  geom::Point to_local(geom::Point page) const { return inverse.apply(page); }
  // A page vector in the layer's units (the inverse's linear part).
  geom::Point vector_to_local(geom::Point page) const {
    return {inverse.a * page.x + inverse.c * page.y, inverse.b * page.x + inverse.d * page.y};
  }
};
LayerSpace layer_space(const doc::Document& document, NodeId layer);

// The box of selected points under the pointer (the vector hit there
// taking precedence), and its handle kind in the transform box's counting
// (0 corner, 1 edge, 2 rotation zone) when it is a handle.
std::pair<BoxHit, std::uint8_t> points_box_hit(const doc::Document& document, const VectorEditSession& session,
                                               const std::optional<VectorHover>& hit, const PointerEvent& event);
std::uint8_t box_handle_kind(BoxHit hit);
bool is_box_handle(BoxHit hit);

// The filled region under the pointer, and whether a press there acts on
// regions rather than on the box of selected points.
struct RegionPress {
  bool region_hit = false;
  std::optional<std::uint64_t> region;
};
RegionPress region_press(const doc::Document& document, const VectorEditSession& session,
                         const std::optional<VectorHover>& hit, const PointerEvent& event);

// What the entry has worked out for the tool presses.
struct PressContext {
  // The tab's document when the press began; every hit test reads it.
  DocHandle document;
  VectorEditSession session;
  std::optional<VectorHover> hit;
  RegionPress region;
  bool region_selected = false;
  double tolerance = 0;
};

// The press of the move tool (true: consumed).
[[nodiscard]] std::expected<bool, CommandError> move_tool_press(Engine& engine, PressContext& press,
                                                                const PointerEvent& event);

// The width tool's press and the step of its drag.
[[nodiscard]] std::expected<bool, CommandError> width_tool_press(Engine& engine, const PressContext& press,
                                                                 const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> width_drag_step(Engine& engine, NodeId layer, WidthDrag& drag,
                                                                const PointerEvent& event);

// Every edited layer's selection with no segments, and no points unless
// `keep_vertices`.
std::vector<EditedLayer> marquee_base_selections(const VectorEditSession& session, bool keep_vertices);

// A points drag from the pointer: the moving points' page positions and
// the one nearest the pointer, and the snap targets without them.
[[nodiscard]] std::expected<MovePointsDrag, CommandError> move_points_drag(
    Engine& engine, NodeId layer, geom::Point pointer, std::vector<std::uint64_t> vertices,
    std::vector<LayerPoints> others, std::optional<std::pair<std::uint64_t, double>> split, bool from_box);

// A handle drag of the segment's start (or end) tangent with the other
// selected handles following it.
[[nodiscard]] std::expected<EditHandleDrag, CommandError> edit_handle_drag(Engine& engine, NodeId layer,
                                                                           std::uint64_t segment, bool start,
                                                                           bool break_mirroring,
                                                                           std::span<const HandleRef> selected);

// Each other edited layer's touched points (selected points and the ends of
// selected segments), for the layers that have some.
std::vector<LayerPoints> other_layers_points(const doc::Document& document, const VectorEditSession& session);

// Drops the previous drag and records this one.
void start_vector_drag(Engine& engine, VectorDrag drag);

// The steps by event kind, on a tab in vector edit mode.
[[nodiscard]] std::expected<bool, CommandError> vector_pointer(Engine& engine, VectorEditSession session,
                                                               const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> vector_drag_step(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> vector_drag_release(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> vector_edit_hover(Engine& engine, const PointerEvent& event);
[[nodiscard]] std::expected<void, CommandError> vector_edit_double_click(Engine& engine, const PointerEvent& event);

}  // namespace vectoredit
}  // namespace sketvane::engine
