#pragma once

// The selected points of the vector being edited, treated as one group: the
// points a selection touches, their box, moving them by a page-space matrix,
// and the flips, turns and joins that act on them in vector edit mode.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/tab_state.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// The given vertices plus both ends of every given segment that exists,
// ascending without repeats (vertex indices are not checked).
std::vector<std::uint64_t> collect_touched_vertices(const doc::VectorNetwork& network,
                                                    std::span<const std::uint64_t> vertices,
                                                    std::span<const std::uint64_t> segments);

// The points a vector-edit selection (the active layer's session or one of
// the other edited layers) touches, read from the copy of the selection
// that the pointer handling holds, so that a press that changes the tab's
// selection afterwards still moves the points it started with.
template <class Selection>
std::vector<std::uint64_t> snapshot_touched_vertices(const doc::VectorNetwork& network,
                                                     const Selection& selection) {
  return collect_touched_vertices(network, selection.vertices, selection.segments);
}

// The touched points' box: `frame` maps box coordinates (0..width,
// 0..height) onto the page, its axes those of the layer.
struct TouchedVertices {
  std::vector<std::uint64_t> vertices;
  geom::Transform frame;
  double width = 0;
  double height = 0;
};

// None when the edited layer is missing or not a vector, or no touched
// point has a usable position.
std::optional<TouchedVertices> touched_vertices(const doc::Document& document, const VectorEditSession& session);

// The refusal of a move of points whose result would not be finite.
inline constexpr std::string_view kPointsOutOfRange = "the move would take the points out of range";

// Moves the listed vertices of the layer by the page-space matrix (their
// handles turn with them) and refits the layer. A matrix that cannot be
// taken into the layer's space (a layer scaled to nothing) changes no
// point; one that would take a point or handle out of the finite numbers
// is refused, "the move would take the points out of range".
[[nodiscard]] std::expected<void, CommandError> transform_touched_vertices(doc::Document& document, NodeId id,
                                                                           std::span<const std::uint64_t> vertices,
                                                                           const geom::Transform& page_matrix);

// For the flip and turn commands: none (not handled) when the arguments name
// layers, no tab is in vector edit mode or no point is touched; otherwise the
// points are mirrored about their box's centre line (a side of 1e-9 or less
// is not mirrored) or turned by `degrees` about its centre.
std::optional<CommandResult> flip_touched_points(Engine& engine, const base::json::Value& args, bool horizontal);
std::optional<CommandResult> rotate_touched_points(Engine& engine, const base::json::Value& args, double degrees);

// Joins the touched points of the edited vector: {"joins": n}. None when the
// tab is not in vector edit mode, so the caller joins layers instead.
std::optional<CommandResult> join_vertices(Engine& engine, bool smooth);

}  // namespace vectoredit
}  // namespace sketvane::engine
