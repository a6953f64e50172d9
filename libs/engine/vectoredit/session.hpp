#pragma once

// Vector edit mode of a tab: entering it (shapes become vector layers in one
// undo step), leaving it, the escape step, switching the vector tool, the
// lookup every vector edit command starts with, and the small operations
// over the session that those commands share.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/core/vector_session.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// The pen click targets (`PenTarget`) are declared with the drags that
// hold them (engine/core/pointer_state.hpp).

// The reason of the mode error, given for the name "vector".
inline constexpr std::string_view kNotInVectorEditMode = "not in vector edit mode";

// A copy of the active tab's session; no open document, or the mode error
// when the tab is not in vector edit mode.
[[nodiscard]] std::expected<VectorEditSession, CommandError> vector_edit_session(const Engine& engine);
// The mode error itself.
CommandError not_in_vector_edit_mode();

// Opens vector edit mode on the active tab for the first 500 ids at most
// (repeats count and are skipped): every layer that can be converted
// becomes a vector layer, the first is the active one, the layer selection
// becomes the entered ids, and one undo step "Edit vector" is recorded.
// Layers that fail while others succeed are dropped; with none entered the
// first failure is returned, or "select a shape" for an empty list.
[[nodiscard]] std::expected<void, CommandError> enter_vector_edit(Engine& engine, std::span<const NodeId> ids);

// Turns one shape into a vector layer with the network of its outline (a
// boolean group's operands are removed with it); vector layers need
// nothing. Other kinds: "<Kind> layers can't be edited as vectors".
[[nodiscard]] std::expected<void, CommandError> convert_to_vector_layer(doc::Document& document, NodeId id);

// The ids when the list is not empty and every id names a rectangle,
// ellipse, polygon, star, line, vector or boolean group; none otherwise.
std::optional<std::vector<NodeId>> vector_editable_ids(const doc::Document& document, std::span<const NodeId> ids);

// Drops the session (also when there is none) and empties the engine's
// tool overlay; no open document is the only error.
[[nodiscard]] std::expected<void, CommandError> exit_vector_edit(Engine& engine);

// With a pen path open, ends it and stays in the mode; otherwise leaves.
[[nodiscard]] std::expected<void, CommandError> escape_vector_edit(Engine& engine);

// Empties the tool overlay, sets the tool, clears the region hover and,
// unless the tool is the pen, the open pen path.
[[nodiscard]] std::expected<void, CommandError> set_vector_tool(Engine& engine, VectorTool tool);

// The active layer with its selected vertices and segments, then a copy of
// each other edited layer, in session order.
std::vector<EditedLayer> edited_layers(const VectorEditSession& session);

// A session for that layer alone, with the session's tool: used to hit-test
// the other edited layers with their own selection.
VectorEditSession layer_session(const VectorEditSession& session, const EditedLayer& layer);

// Makes the layer the active one when it is one of the other edited layers:
// the two swap their selected points and segments, and what belongs to the
// active layer alone (handles, pen path, width point, regions, region
// hover) is cleared.
void switch_active_layer(VectorEditSession& session, NodeId layer);

// The points of the active layer's selection, top-left, in the layer's
// parent's coordinates (its own transform applied); none when no touched
// point has finite coordinates or the layer is not a vector.
std::optional<geom::Point> points_top_left(const doc::Document& document, const VectorEditSession& session);

// The points a point command acts on, per layer: the "vertices" argument
// (an array) on the active layer, else each edited layer's selected points,
// with the ends of its selected segments when `with_segment_ends`. Layers
// whose list comes out empty are left out.
[[nodiscard]] std::expected<std::vector<std::pair<NodeId, std::vector<std::uint64_t>>>, CommandError>
point_targets(const Engine& engine, const base::json::Value& params, bool with_segment_ends);

// A required index 0 <= v < 1e9, truncated; "`name` out of range" otherwise.
[[nodiscard]] std::expected<std::uint64_t, CommandError> arg_index_required(std::string_view command,
                                                                          const base::json::Value& params,
                                                                          std::string_view name);

// The vertices of the layer whose page positions lie inside the polygon by
// the even-odd rule, ascending; none for fewer than three points or a layer
// that is missing or not a vector.
std::vector<std::uint64_t> lasso_hits(const doc::Document& document, NodeId id, std::span<const geom::Point> polygon);

// The target of a pen click at the local point (x, y) with `hit` there
// (`session` is the tab's session as the click found it). A hit point joins
// the open end to it; with no open end it becomes the open end and the only
// selected point, and a click on the open end itself ends the path: both
// change only the tab's session and give nothing to edit. A hit segment is
// split; anything else adds a point, which `snap` turns about the open end
// onto the nearest 45° direction at the same distance. Nothing without a
// tab or when the active layer is missing or not a vector.
std::optional<PenTarget> pen_target_node(Engine& engine, const VectorEditSession& session,
                                         const std::optional<VectorHover>& hit, double x, double y, bool snap);

// The pen's selection: the one vertex (or none), no segments; the open end
// moves there with the pen handle unless the path is finished.
[[nodiscard]] std::expected<void, CommandError> set_vector_selection(
    Engine& engine, std::optional<std::uint64_t> vertex, bool finished,
    std::optional<std::pair<double, double>> pen_handle);

// Clears the point selection of every edited layer: the active layer's
// points, segments, handles, regions and region points, and the others'
// points and segments; with `pen_path`, the open pen path as well.
void clear_vector_selection(VectorEditSession& session, bool pen_path);

// Lenient list readers of the vector edit commands: entries that do not fit
// are skipped. Indices are numbers 0 <= n < 1e9, truncated; handle pairs are
// [index, boolean]; points are [x, y]. Handle and point lists stop at
// `kListCap` entries.
inline constexpr std::size_t kListCap = 100'000;
std::vector<std::uint64_t> index_list(const base::json::Value* value);
std::vector<HandleRef> handle_list(const base::json::Value* value);
std::vector<geom::Point> point_list(const base::json::Value* value, std::size_t cap = kListCap);
// The paint bucket's points stop earlier.
inline constexpr std::size_t kPaintPointCap = 10'000;

}  // namespace vectoredit
}  // namespace sketvane::engine
