/*
 * Turns a number typed or dragged in a property field into a command on the selected layers. The
 * builders clamp and scale the number into JSON arguments, and commit_field_edit and
 * commit_field_command then choose between a single run and a drag step. Drag steps go through
 * scrub, which shares one FieldScrub record in the window's widget memory with end_field_edits.
 * That record ties the open gesture to a tab, a list of layers and a command, so panels must
 * report their fields first and end_field_edits must run after them in the same frame.
 */
#include "ui/right/field_edit.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/arithmetic_edit.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The limits are applied in the order written; a number that is not finite
// passes both and is written as null.
double at_least(double x, double lo) { return x < lo ? lo : x; }
// Both comparisons are false for NaN, so NaN comes through the two limits unchanged, while an
// infinity is replaced by the limit on its side: +∞ held within 0..1 gives 1.
double at_most(double x, double hi) { return x > hi ? hi : x; }

json::Value args_of(std::span<const doc::NodeId> ids, std::string_view key, double value) {
  return engine::node_set_args(ids, key, json::Value::f64_or_null(value));
}

// {"ids": [...], "props": props}.
json::Value props_args(std::span<const doc::NodeId> ids, json::Value props) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(json::Object{{"ids", json::Value(std::move(list))}, {"props", std::move(props)}});
}

// Dash and gap travel as one array under one key, so an edit of either has to send the other along
// with it.
json::Value dash_args(std::span<const doc::NodeId> ids, std::string_view key, double dash, double gap) {
  json::Array pair;
  pair.push_back(json::Value::f64_or_null(dash));
  pair.push_back(json::Value::f64_or_null(gap));
  return engine::node_set_args(ids, key, json::Value(std::move(pair)));
}

// A brush the writer cannot write gives null arguments, which the engine
// refuses: a null brush would clear the layer's brush instead.
json::Value brush_value_args(std::span<const doc::NodeId> ids, const doc::Brush& brush) {
  auto args = engine::brush_args(ids, brush);
  return args ? std::move(*args) : json::Value();
}

// The drag a field is scrubbing: the tab and layers it edits and the last
// frame it reported. Kept in the window's widget memory.
struct FieldScrub {
  // 0 is also what scrub records when there is no active tab.
  engine::TabId tab = 0;
  std::vector<doc::NodeId> ids;
  std::string command;
  // Compared with the current frame number in end_field_edits to tell a live drag from an
  // abandoned one.
  int frame = 0;
};

// One fixed id for all fields, so a window holds at most one open drag; a second field that starts
// scrubbing meets the first one's record.
WidgetId scrub_memory_id() { return widget_id("field_scrub"); }

int frame_number() { return ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0; }

WidgetMemory& window_memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Finishes the gesture on the tab the drag began on, wherever the active
// tab is now.
void finish_on_tab(engine::Engine& engine, engine::TabId tab) {
  // finish_gesture is given only the engine, so the drag's tab is made active for the call and the
  // former index put back afterwards. When no tab has the id any more, nothing is finished.
  const std::size_t active = engine.active;
  for (std::size_t i = 0; i < engine.tabs.size(); ++i) {
    if (engine.tabs[i].id != tab) continue;
    engine.active = i;
    (void)engine::finish_gesture(engine);
    engine.active = active;
    return;
  }
}

// The ids of a node.set argument object, for telling whose drag it is.
std::vector<doc::NodeId> ids_of(const json::Value& args) {
  // A missing or non-array "ids" gives an empty list, and elements of another kind than U64 are
  // skipped.
  std::vector<doc::NodeId> out;
  const json::Value* ids = args.find("ids");
  if (!ids || !ids->is_array()) return out;
  for (const json::Value& id : ids->as_array()) {
    if (id.kind() == json::Kind::U64) out.push_back(id.as_u64());
  }
  return out;
}

// One frame of a drag: check the step against the open record, begin the gesture, run the command,
// then either finish on release or store the record again. The command comes before the finish, so
// the value of the release frame still belongs to the gesture.
void scrub(EditorApp& app, const FieldEdit& edit, std::string_view command, const std::optional<json::Value>& args,
           std::string_view gesture) {
  WidgetMemory& memory = window_memory();
  const engine::OpenDoc* tab = app.engine.active_tab();
  const engine::TabId tab_id = tab ? tab->id : 0;
  const auto open = memory.get<FieldScrub>(scrub_memory_id());
  // A step that changes nothing edits what the drag edits.
  std::vector<doc::NodeId> ids = args ? ids_of(*args) : open ? open->ids : std::vector<doc::NodeId>{};
  if (open) {
    // The lists are compared in order, so layers {1, 2} and then {2, 1} count as a different drag.
    // The gesture's title is not compared.
    if (open->tab != tab_id || open->ids != ids || open->command != command) {
      // The drag no longer edits what it began on: it ends here, and the
      // field lets go of the pointer so that it does not start again.
      finish_on_tab(app.engine, open->tab);
      memory.remove<FieldScrub>(scrub_memory_id());
      if (ImGui::GetCurrentContext()) ImGui::ClearActiveID();
      // This step's value is dropped: its command has not run yet and no new gesture is begun for
      // it.
      return;
    }
  }
  (void)engine::begin_gesture(app.engine, std::string(gesture));
  if (args) (void)engine::execute_command(app.engine, command, *args);
  if (edit.released) {
    (void)engine::finish_gesture(app.engine);
    // Without this, end_field_edits would find the old record on a later frame and finish a
    // gesture on that tab a second time.
    memory.remove<FieldScrub>(scrub_memory_id());
    return;
  }
  // Stored anew on each step to refresh the frame number; with an old number, end_field_edits
  // would end the drag in this very frame.
  memory.store<FieldScrub>(scrub_memory_id(),
                           FieldScrub{tab_id, std::move(ids), std::string(command), frame_number()});
}

}  // namespace

void set_node_props(EditorApp& app, std::span<const doc::NodeId> ids, json::Value props) {
  if (ids.empty()) return;
  (void)app.run_command("node.set", props_args(ids, std::move(props)));
}

void set_node_prop(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key, json::Value value) {
  json::Object props;
  props.insert(key, std::move(value));
  set_node_props(app, ids, json::Value(std::move(props)));
}

json::Value node_ids_value(std::span<const doc::NodeId> ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

json::Value node_set_args_non_negative(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_least(x, 0));
}
json::Value node_set_args_plain(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, x);
}
// 45 gives 0.45, and 150 gives 1.5, which is cut to 1.
json::Value node_set_args_percent(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_most(at_least(x / 100, 0), 1));
}
// The limit applies to the percentage, before the conversion: 25 gives 90 degrees, and 150 is cut
// to 100 and gives 360.
json::Value node_set_args_sweep(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_most(at_least(x, -100), 100) * 3.6);
}
json::Value node_set_args_arc_inner(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_most(at_least(x / 100, 0), 0.99));
}
// Rounding comes before the limits, so 2.5 becomes 3 and 2.4 becomes 2, which is then raised to 3.
json::Value node_set_args_point_count(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_most(at_least(std::round(x), 3), 120));
}
// The lower limit keeps the ratio above zero: 0 gives 0.001.
json::Value node_set_args_star_ratio(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_most(at_least(x / 100, 0.001), 1));
}
json::Value node_set_args_at_least_one(std::span<const doc::NodeId> ids, std::string_view key, double x) {
  return args_of(ids, key, at_least(x, 1));
}
json::Value node_set_args_dash(std::span<const doc::NodeId> ids, std::string_view key, double x, double gap) {
  return dash_args(ids, key, at_least(x, 0), gap);
}
json::Value node_set_args_dash_gap(std::span<const doc::NodeId> ids, std::string_view key, double x,
                                   double dash) {
  return dash_args(ids, key, dash, at_least(x, 0));
}
// The key goes unused in the four brush builders because the brush is sent whole. Each changes one
// setting on a copy, so the caller's brush stays as it was.
json::Value node_set_args_brush_spacing(std::span<const doc::NodeId> ids, std::string_view /*key*/, double x,
                                        const doc::Brush& brush) {
  doc::Brush b = brush;
  b.spacing = x;
  return brush_value_args(ids, b);
}
json::Value node_set_args_brush_scatter(std::span<const doc::NodeId> ids, std::string_view /*key*/, double x,
                                        const doc::Brush& brush) {
  doc::Brush b = brush;
  b.scatter = x;
  return brush_value_args(ids, b);
}
// The field shows a percentage and the brush stores a fraction: 25 is stored as 0.25.
json::Value node_set_args_brush_size_jitter(std::span<const doc::NodeId> ids, std::string_view /*key*/, double x,
                                            const doc::Brush& brush) {
  doc::Brush b = brush;
  b.size_jitter = x / 100;
  return brush_value_args(ids, b);
}
json::Value node_set_args_brush_rotation_jitter(std::span<const doc::NodeId> ids, std::string_view /*key*/,
                                                double x, const doc::Brush& brush) {
  doc::Brush b = brush;
  b.rotation_jitter = x / 100;
  return brush_value_args(ids, b);
}

// Column 1 is sent as 0 and column 3 as 2; a typed 0 would be −1 and is raised to 0.
json::Value grid_cell_args(doc::NodeId id, double column, double row) {
  const doc::NodeId one[] = {id};
  json::Object props;
  props.insert("gridColumn", json::Value::f64_or_null(at_least(column - 1, 0)));
  props.insert("gridRow", json::Value::f64_or_null(at_least(row - 1, 0)));
  return props_args(one, json::Value(std::move(props)));
}

// Both properties go in one argument object, so the gap and the alignment change in a single
// command.
json::Value cross_gap_args(std::span<const doc::NodeId> ids, double value) {
  json::Object props;
  props.insert("crossGap", json::Value::f64_or_null(at_least(value, 0)));
  props.insert("contentAlign", json::Value("auto"));
  return props_args(ids, json::Value(std::move(props)));
}

// Other keys of the base are carried over. A base that is not an object contributes nothing, and
// the result then holds just the two keys set here.
json::Value track_sizing_args(const json::Value& base, bool fill, double value) {
  json::Object out;
  if (base.is_object()) {
    for (const auto& m : base.as_object()) {
      if (m.key != "sizing" && m.key != "value") out.insert(m.key, m.value);
    }
  }
  out.insert("sizing", json::Value(fill ? "fill" : "fixed"));
  // NaN is tested separately because at_least would let it through and it would be written as
  // null.
  out.insert("value", json::Value::f64_or_null(std::isnan(value) ? 0.0 : at_least(value, 0)));
  return json::Value(std::move(out));
}

json::Value layout_grids_args(std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                              std::size_t index, const GridApplier& applier, double value) {
  std::vector<doc::LayoutGrid> list(grids.begin(), grids.end());
  // An index past the end leaves the list as it is, and an empty applier is skipped because
  // calling an empty std::function throws.
  if (index < list.size() && applier) applier(value, list[index]);
  // The grids were read from the document, so they write; null is never
  // sent in practice.
  auto args = engine::grids_args(ids, list);
  return args ? std::move(*args) : engine::node_set_args(ids, "grids", json::Value());
}

void apply_grid_count(double value, doc::LayoutGrid& grid) {
  double count = std::round(value);
  // NaN would pass both limits below, and converting it to an unsigned integer is undefined
  // behaviour. For a stretched grid, 0.4 rounds to 0 and is raised to 1.
  if (std::isnan(count)) count = 0;
  count = at_most(at_least(count, grid.align == doc::GridAlign::Stretch ? 1.0 : 0.0), 1000.0);
  grid.count = static_cast<std::uint32_t>(count);
}

void apply_grid_opacity(double value, doc::LayoutGrid& grid) {
  const double alpha = std::isnan(value) ? 0.0 : at_most(at_least(value / 100, 0), 1);
  grid.color.a = static_cast<float>(alpha);
}

GridApplier apply_grid_field(std::function<void(double, doc::LayoutGrid&)> setter) { return setter; }

std::optional<FieldEdit> direct_edit(const FieldResponse& response) {
  if (const auto* edit = std::get_if<FieldEdit>(&response)) return *edit;
  // With both flags false, commit_field_command runs the result once as a set instead of taking it
  // for a drag step.
  if (const auto* op = std::get_if<FieldArithmetic>(&response); op && op->op == ArithOp::Add) {
    return FieldEdit{op->value, false, false};
  }
  return std::nullopt;
}

void commit_field_command(EditorApp& app, const FieldResponse& response, std::string_view command,
                          const std::function<std::optional<json::Value>(double)>& build,
                          std::string_view gesture) {
  const std::optional<FieldEdit> edit = direct_edit(response);
  if (!edit) return;
  const std::optional<json::Value> args = build(edit->value);
  if (!edit->scrubbing) {
    if (args) (void)app.run_command(command, *args);
    return;
  }
  scrub(app, *edit, command, args, gesture);
}

void commit_field_edit(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key,
                       NodeSetBuilder rule, const FieldResponse& response) {
  // A drag whose selection has become empty reports no step from here, so its record grows old and
  // end_field_edits finishes the gesture.
  if (ids.empty()) return;
  // For a key that takes no arithmetic the response falls through to direct_edit, which keeps an
  // add and drops the other operations.
  if (const auto* op = std::get_if<FieldArithmetic>(&response); op && takes_arithmetic(key)) {
    apply_arithmetic_edit(app, ids, key, rule, *op);
    return;
  }
  // The lambda refers to this call's parameters, which is sound because commit_field_command calls
  // it before returning and does not keep it.
  commit_field_command(app, response, "node.set", [&](double x) { return rule(ids, key, x); });
}

void end_field_edits(EditorApp& app) {
  WidgetMemory& memory = window_memory();
  const auto open = memory.get<FieldScrub>(scrub_memory_id());
  // A step stored in frame 42 matches when this runs in frame 42 and the drag stays open. If frame
  // 43 brings no step, 42 no longer matches and the gesture is finished. Run ahead of the panels,
  // this would see the previous frame's number and cut each drag short.
  if (!open || open->frame == frame_number()) return;
  finish_on_tab(app.engine, open->tab);
  memory.remove<FieldScrub>(scrub_memory_id());
}

}  // namespace sketvane::ui
