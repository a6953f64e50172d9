#pragma once

// Small changes of the vector edit selection on behalf of the pointer and
// of a few vector edit commands. Each acts on the active tab's live session
// (never a copy) and bumps the tab's change counter so that the canvas and
// the panels redraw; without an open document each fails with "no open
// document", and on a tab without a session it changes nothing but still
// bumps the counter. "Every selection" is the active layer's points,
// segments, handles, regions and region points, and the points and
// segments of every other edited layer (which stay edited).

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// Every selection emptied, then only the point (or the segment) selected.
[[nodiscard]] std::expected<void, CommandError> select_only_vertex(Engine& engine, std::uint64_t vertex);
[[nodiscard]] std::expected<void, CommandError> select_only_segment(Engine& engine, std::uint64_t segment);
// Every selection emptied.
[[nodiscard]] std::expected<void, CommandError> clear_vector_selection(Engine& engine);
// The segment's first occurrence removed from the selected segments, or
// the segment appended.
[[nodiscard]] std::expected<void, CommandError> toggle_segment_selection(Engine& engine, std::uint64_t segment);
// The selected handles replaced by the list.
[[nodiscard]] std::expected<void, CommandError> set_handle_selection(Engine& engine, std::vector<HandleRef> handles);
// Unless `keep`, every selection emptied first; the selected points become
// the list, the pressed point stops counting as a region point, no handle
// stays selected, and unless `additive` no segment either.
[[nodiscard]] std::expected<void, CommandError> set_point_selection(Engine& engine, bool keep,
                                                                    std::vector<std::uint64_t> vertices,
                                                                    std::uint64_t pressed, bool additive);
// The pen path continues from the point: it is the open end and the only
// selected point (the other selections stay).
[[nodiscard]] std::expected<void, CommandError> start_pen_from_vertex(Engine& engine, std::uint64_t vertex);
// The selected width point.
[[nodiscard]] std::expected<void, CommandError> set_width_point_selection(Engine& engine,
                                                                          std::optional<std::uint64_t> index);
// The new point alone selected, no segment.
[[nodiscard]] std::expected<void, CommandError> select_added_vertex(Engine& engine, std::uint64_t vertex);
// The points a cut made selected, no segment.
[[nodiscard]] std::expected<void, CommandError> select_cut_points(Engine& engine,
                                                                  const std::vector<std::uint64_t>& vertices);
// No segment selected.
[[nodiscard]] std::expected<void, CommandError> clear_segment_selection(Engine& engine);

// The edit of "vector.edit.setHandle" on a working document: the handle at
// that end of the segment is pointed from its point to (x, y) in the
// layer's units (its mirror following unless independent; a missing
// segment or point changes nothing), and the layer is refitted. "not a
// vector" for a missing layer or one of another kind.
[[nodiscard]] std::expected<void, CommandError> apply_set_handle(doc::Document& document, NodeId layer,
                                                                 std::uint64_t segment, bool start, double x,
                                                                 double y, bool independent);

}  // namespace vectoredit
}  // namespace sketvane::engine
