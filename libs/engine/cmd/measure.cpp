// "measure.distances" and "measure.padding": the dimension lines that
// Alt-hovering and Shift+Alt-hovering show on the canvas, for scripts and
// agents. Both read the active tab only; the lines come from the canvas's
// own measurement helpers, so a command and the canvas never disagree.

#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/canvas/measure_lines.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

constexpr std::string_view kDistances = "measure.distances";
constexpr std::string_view kPadding = "measure.padding";

// Each line in its overlay form, "dashed" written only for extension lines.
json::Value lines_value(const std::vector<MeasureLine>& lines) {
  json::Array out;
  out.reserve(lines.size());
  for (const MeasureLine& line : lines) {
    json::Value v = measure_line_to_value(line);
    if (!line.dashed) v.mut_object().erase("dashed");
    out.push_back(std::move(v));
  }
  return json::Value(std::move(out));
}

// The layer measured against: a "to" that reads as a node id (a number or
// an "a:b" text); any other form counts as not given.
std::optional<NodeId> given_target(const json::Value& args) {
  const json::Value* to = arg_value(args, "to");
  return to ? value_as_node_id(*to) : std::nullopt;
}

CommandResult measure_distances(Engine& engine, const json::Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kDistances, kNothingSelected));
  for (NodeId id : ids)
    if (!document.node(id)) return std::unexpected(CommandError::no_such_node(id));
  const NodeId page = tab->page.value_or(0);
  NodeId target = 0;
  if (const std::optional<NodeId> to = given_target(args)) {
    if (!document.node(*to)) return std::unexpected(CommandError::no_such_node(*to));
    target = *to;
  } else {
    const doc::Node* first = document.node(ids.front());
    const doc::Node* parent = first->parent ? document.node(*first->parent) : nullptr;
    if (!parent || *first->parent == page || parent->kind.type() == doc::NodeType::Page)
      return std::unexpected(
          CommandError::invalid_params(kDistances, "pass `to` (the selection is at the top level)"));
    target = *first->parent;
  }
  const MeasureResult measured = distance_lines(document, page, ids, MeasureLayer{target});
  return json::Value(json::Object{{"lines", lines_value(measured.lines)}});
}

CommandResult measure_padding(Engine& engine, const json::Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(
        CommandError::invalid_params(kPadding, "pass `id` (an auto layout frame or one of its children)"));
  const std::optional<NodeId> frame = auto_layout_frame_of(*tab->document, ids.front());
  if (!frame) return std::unexpected(CommandError::invalid_params(kPadding, "not in an auto layout frame"));
  return json::Value(json::Object{{"frame", json::Value(static_cast<std::uint64_t>(*frame))},
                                  {"lines", lines_value(padding_lines(*tab->document, *frame))}});
}

}  // namespace

void register_measure_commands(CommandRegistry& r) {
  r.add({.id = kDistances,
         .label = "Measure distances",
         .params_help = "{ids? (default selection), to? (layer id; default the parent)} → {lines: [{x0, y0, x1, y1, "
                        "label, dashed}]} (page space; what Alt-hover shows)",
         .handler = measure_distances});
  r.add({.id = kPadding,
         .label = "Measure auto layout padding",
         .params_help = "{id? (an auto layout frame or a child; default the selection)} → {frame, lines} (padding "
                        "and gaps; what Shift+Alt-hover shows)",
         .handler = measure_padding});
}

}  // namespace sketvane::engine
