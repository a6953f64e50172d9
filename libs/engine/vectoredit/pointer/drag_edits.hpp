#pragma once

// The edits of the vector edit drags. Every edit of a network goes through
// `gesture_step`: the whole edit for the current pointer is rebuilt on a
// fresh copy of the document the open gesture started from, committed, and
// installed only when the result differs from what the tab shows, so the
// document always shows the press-to-pointer result and one drag stays one
// undo step. Four further operations change only the point selection of
// the tab's vector edit session.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/tab_state.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// An edit of the layer's network inside the working copy; it refreshes the
// layer itself once its network changed.
using NetworkEdit = std::function<std::expected<void, CommandError>(doc::Document&, doc::VectorNetwork&)>;

// The one procedure of every network edit of a drag: no open document; "no
// gesture in progress"; "not a vector" when the layer is missing or is not
// a vector in the gesture's start document; the edit's own error. On any
// failure nothing is installed and the tab keeps the last good step.
[[nodiscard]] std::expected<void, CommandError> gesture_step(Engine& engine, NodeId layer, const NetworkEdit& edit);

// Inserts the split point when given, moves the listed points (each once)
// by the local delta when it is finite, refits the layer, then moves each
// other layer's points by the page delta taken into that layer's units.
[[nodiscard]] std::expected<void, CommandError> apply_move_points(
    Engine& engine, NodeId layer, std::optional<std::pair<std::uint64_t, double>> split,
    std::span<const std::uint64_t> points, std::span<const LayerPoints> others, geom::Point local_delta,
    geom::Point page_delta);

// Puts the grabbed handle at the local pointer (its mirror following
// unless independent); the other handles keep their offsets at the press
// plus the same change.
[[nodiscard]] std::expected<void, CommandError> apply_edit_handle(Engine& engine, NodeId layer,
                                                                  std::uint64_t segment, bool at_start,
                                                                  geom::Point local_pointer, geom::Point grab_offset,
                                                                  std::span<const HandleAtPress> others,
                                                                  bool independent);

// The listed points through the page-space matrix.
[[nodiscard]] std::expected<void, CommandError> apply_vertex_transform(Engine& engine, NodeId layer,
                                                                       std::span<const std::uint64_t> points,
                                                                       const geom::Transform& page_matrix);

// The segment reshaped to pass through the local pointer at t.
[[nodiscard]] std::expected<void, CommandError> apply_bend_segment(Engine& engine, NodeId layer,
                                                                   std::uint64_t segment, double t,
                                                                   geom::Point local_pointer);

// Smooth handles pulled out of the point along the local delta.
[[nodiscard]] std::expected<void, CommandError> apply_bend_vertex(Engine& engine, NodeId layer,
                                                                  std::uint64_t vertex, geom::Point local_delta);

// Every handle that meets the point becomes (0, 0) and its mirroring is
// unset.
[[nodiscard]] std::expected<void, CommandError> apply_sharpen_vertex(Engine& engine, NodeId layer,
                                                                     std::uint64_t vertex);
// The same on a network: every segment end at the vertex loses its
// handle, also both ends of a segment from the vertex to itself.
void sharpen_vertex(doc::VectorNetwork& network, std::uint64_t vertex);

// One pen click at the target, the segment from the open end leaving it
// with the pen handle, and with `handle` as the new point's outgoing
// handle when given; the point that is now the pen's end, none when the
// click made nothing.
[[nodiscard]] std::expected<std::optional<std::uint64_t>, CommandError> apply_pen_drag(
    Engine& engine, NodeId layer, const PenTarget& target, std::optional<std::pair<double, double>> pen_tangent,
    std::optional<std::pair<double, double>> handle);

// The paint bucket over the local points: the first one in a closed area
// fills or empties it, the later ones do the same; "click inside a closed
// area" when none lies in one.
[[nodiscard]] std::expected<void, CommandError> apply_paint_bucket(Engine& engine, NodeId layer,
                                                                   std::span<const geom::Point> points);
// The eraser along the local points, its reach in the layer's units.
[[nodiscard]] std::expected<void, CommandError> apply_eraser(Engine& engine, NodeId layer,
                                                             std::span<const geom::Point> points, double tolerance);
// A cut click: at the point when `vertex`, else inside the segment at t;
// the points the cut made (none when there was nothing to cut).
[[nodiscard]] std::expected<std::vector<std::uint64_t>, CommandError> apply_cut_click(Engine& engine, NodeId layer,
                                                                                      const VectorHover& hit);

// Splits the segment at t; the new point, none when the segment is not
// there.
[[nodiscard]] std::expected<std::optional<std::uint64_t>, CommandError> apply_add_point(Engine& engine,
                                                                                        NodeId layer,
                                                                                        std::uint64_t segment,
                                                                                        double t);

// Each base layer's points whose page position p has min ≤ p < max on both
// axes are appended to its base points (those already there skipped); the
// result replaces the selected points of that layer in the session.
[[nodiscard]] std::expected<void, CommandError> marquee_select_points(Engine& engine,
                                                                      std::span<const EditedLayer> bases,
                                                                      const std::array<double, 4>& rect);
// The same with the points inside the page polygon (even-odd).
[[nodiscard]] std::expected<void, CommandError> lasso_select_points(Engine& engine,
                                                                    std::span<const EditedLayer> bases,
                                                                    std::span<const geom::Point> polygon);
// Empties the active layer's selected points and segments.
[[nodiscard]] std::expected<void, CommandError> clear_point_selection(Engine& engine);
// Removes the point from the selected points, or appends it.
[[nodiscard]] std::expected<void, CommandError> toggle_point_selection(Engine& engine, std::uint64_t vertex);

}  // namespace vectoredit
}  // namespace sketvane::engine
