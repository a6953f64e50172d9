// Moving layers into another parent or to another place among their
// siblings by id, and asking the layers panel to collapse.

#include "engine/cmd/layer_tree_p.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/node_json.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::engine::layer_tree_cmd {

using base::json::Object;
using base::json::Value;

CommandResult layers_collapse_all(Engine& engine, const Value&) {
  request_ui(engine, "layers.collapseAll", Value(Object{}));
  return ok_result();
}

// The layer with its direct children, each child summarised by its own
// child count; null for an id that names no layer.
CommandResult node_get(Engine& engine, const Value& args) {
  auto id = arg_node_id_required("node.get", args, "id");
  if (!id) return std::unexpected(id.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return node_json(*tab->document, *id, 1);
}

CommandResult node_reparent(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "node.reparent";
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto parent = arg_node_id_required(kCmd, args, "parent");
  if (!parent) return std::unexpected(parent.error());
  const Value* given = arg_value(args, "index");
  // A boolean is no position here: `"index": true` places at the end.
  const bool readable = given && given->kind() != base::json::Kind::Bool;
  const std::optional<double> index = readable ? value_as_number(*given) : std::nullopt;
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& doc = **d;
  const std::vector<NodeId> topmost = topmost_ids(doc, *targets);
  const std::vector<NodeId> layers = in_layer_order(doc, topmost);

  // The layers land directly before the first child at or after `index` that
  // is not itself moving, or at the front when there is none.
  std::optional<NodeId> anchor;
  if (index) {
    if (const doc::Node* p = doc.node(*parent)) {
      const std::uint64_t from = list_position(*index);
      for (std::size_t i = from < p->children.size() ? from : p->children.size(); i < p->children.size(); ++i) {
        if (std::ranges::find(layers, p->children[i]) == layers.end()) {
          anchor = p->children[i];
          break;
        }
      }
    }
  }
  for (NodeId id : layers) {
    std::optional<std::size_t> at;
    if (anchor) {
      if (const doc::Node* p = doc.node(*parent)) {
        auto it = std::ranges::find(p->children, *anchor);
        if (it != p->children.end()) at = static_cast<std::size_t>(it - p->children.begin());
      }
    }
    if (auto moved = doc::move_node(doc, id, *parent, at); !moved)
      return std::unexpected(doc::command_error_from(moved.error()));
  }
  return ok_result();
}

CommandResult node_reorder(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "node.reorder";
  auto id = arg_node_id_required(kCmd, args, "id");
  if (!id) return std::unexpected(id.error());
  auto index = arg_number_required(kCmd, args, "index");
  if (!index) return std::unexpected(index.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const std::uint64_t at = list_position(*index);
  const std::size_t position = at > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(at);
  if (auto r = doc::reorder_node(**d, *id, position); !r) return std::unexpected(doc::command_error_from(r.error()));
  return ok_result();
}

}  // namespace sketvane::engine::layer_tree_cmd
