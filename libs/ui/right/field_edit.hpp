#pragma once

// How the property panels change layers: one "node.set" with {"ids",
// "props"} through the command runner for a value committed at once, and
// one command per frame inside a gesture titled "Edit" while a field is
// dragged, so that a drag is one undo step. The argument builders turn a
// field's number (in its display unit) into the argument object, bringing
// it into the property's range on the way.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/widgets/field_number.hpp"

namespace sketvane::ui {

class EditorApp;

// Runs "node.set" {"ids", "props"} through the command runner; nothing at
// all for an empty id list. The result is dropped: a failure was reported
// by the runner.
void set_node_props(EditorApp& app, std::span<const doc::NodeId> ids, base::json::Value props);
// The same with one property.
void set_node_prop(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key, base::json::Value value);
// The ids as a JSON array of unsigned integers, for command arguments.
base::json::Value node_ids_value(std::span<const doc::NodeId> ids);

// ---- argument builders: {"ids": ids, "props": {key: value}}, the value
// computed from the field's number; a value that is not finite is null.

using NodeSetBuilder = base::json::Value (*)(std::span<const doc::NodeId> ids, std::string_view key,
                                             double x);

// x, at least 0.
base::json::Value node_set_args_non_negative(std::span<const doc::NodeId> ids, std::string_view key,
                                             double x);
// x unchanged.
base::json::Value node_set_args_plain(std::span<const doc::NodeId> ids, std::string_view key, double x);
// x ÷ 100 within 0..1.
base::json::Value node_set_args_percent(std::span<const doc::NodeId> ids, std::string_view key, double x);
// Percent of a full turn within −100..100, as degrees.
base::json::Value node_set_args_sweep(std::span<const doc::NodeId> ids, std::string_view key, double x);
// x ÷ 100 within 0..0.99.
base::json::Value node_set_args_arc_inner(std::span<const doc::NodeId> ids, std::string_view key, double x);
// x rounded (halves away from zero) within 3..120.
base::json::Value node_set_args_point_count(std::span<const doc::NodeId> ids, std::string_view key, double x);
// x ÷ 100 within 0.001..1.
base::json::Value node_set_args_star_ratio(std::span<const doc::NodeId> ids, std::string_view key, double x);
// x, at least 1.
base::json::Value node_set_args_at_least_one(std::span<const doc::NodeId> ids, std::string_view key,
                                             double x);
// [dash, gap]: the edited one at least 0, the other as given.
base::json::Value node_set_args_dash(std::span<const doc::NodeId> ids, std::string_view key, double x,
                                     double gap);
base::json::Value node_set_args_dash_gap(std::span<const doc::NodeId> ids, std::string_view key, double x,
                                         double dash);
// The whole brush with one setting changed (the jitters from percent), all
// four settings then brought into range.
base::json::Value node_set_args_brush_spacing(std::span<const doc::NodeId> ids, std::string_view key,
                                              double x, const doc::Brush& brush);
base::json::Value node_set_args_brush_scatter(std::span<const doc::NodeId> ids, std::string_view key,
                                              double x, const doc::Brush& brush);
base::json::Value node_set_args_brush_size_jitter(std::span<const doc::NodeId> ids, std::string_view key,
                                                  double x, const doc::Brush& brush);
base::json::Value node_set_args_brush_rotation_jitter(std::span<const doc::NodeId> ids, std::string_view key,
                                                      double x, const doc::Brush& brush);

// ---- builders of the layout fields; clamping comes first and the finite
// check second, so −∞ is brought into range while +∞ is sent as null.

// {"ids": [id], "props": {"gridColumn": max(column − 1, 0), "gridRow":
// max(row − 1, 0)}} from the 1-based cell the fields show; both keys always.
base::json::Value grid_cell_args(doc::NodeId id, double column, double row);
// {"ids", "props": {"crossGap": max(value, 0), "contentAlign": "auto"}}: a
// typed line gap turns the automatic line gap off.
base::json::Value cross_gap_args(std::span<const doc::NodeId> ids, double value);
// A copy of `base` with "sizing" ("fill" or "fixed") and "value"
// (max(value, 0); NaN gives 0) set, replacing keys of those names.
base::json::Value track_sizing_args(const base::json::Value& base, bool fill, double value);

// Changes one layout grid by an edited value.
using GridApplier = std::function<void(double value, doc::LayoutGrid& grid)>;
// {"ids", "props": {"grids": [...]}}: the whole list, the grid at `index`
// changed by `applier` when there is one (else the list unchanged).
base::json::Value layout_grids_args(std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                                    std::size_t index, const GridApplier& applier, double value);
// The count rounded (halves away from zero), at least 1 for a stretched
// grid (else at least 0), at most 1000.
void apply_grid_count(double value, doc::LayoutGrid& grid);
// The colour's alpha from a percentage, within 0..1; NaN gives 0.
void apply_grid_opacity(double value, doc::LayoutGrid& grid);
// Hands the value and the grid to the caller's setter.
GridApplier apply_grid_field(std::function<void(double, doc::LayoutGrid&)> setter);

// ---- field edits

// What a field without an arithmetic edit of its own makes of a response:
// the edit it carries; an arithmetic add of n as a set to n; nothing for a
// multiplication, a division or no change.
std::optional<FieldEdit> direct_edit(const FieldResponse& response);

// The edit protocol for one field's report of this frame. A set runs the
// command once through the command runner (one undo step); a scrub begins
// the gesture (titled "Edit" unless given; kept when open), runs the
// command straight through the dispatcher (no notice, no undo step of its
// own) and finishes the gesture on the frame of the release. A scrub of
// other layers than the open drag's (the selection changed) ends that drag
// instead. A value for which `build` gives nothing changes nothing: no
// command runs, and a drag's step keeps its gesture open all the same (its
// release finishes it), so that one drag stays one undo step.
void commit_field_command(EditorApp& app, const FieldResponse& response, std::string_view command,
                          const std::function<std::optional<base::json::Value>(double)>& build,
                          std::string_view gesture = "Edit");
// "node.set" of one property of the layers, the value written by `rule`;
// nothing for an empty id list. An operation typed over "Mixed" on a
// property that takes arithmetic is applied to each layer's own value.
void commit_field_edit(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key,
                       NodeSetBuilder rule, const FieldResponse& response);

// After every panel of the frame: a drag's gesture whose field reported
// nothing this frame (it vanished, lost the pointer or was ended) is
// finished, so that later edits get undo steps of their own.
void end_field_edits(EditorApp& app);

}  // namespace sketvane::ui
