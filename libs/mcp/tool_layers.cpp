// The layer tools: making one layer, reading one, setting properties,
// choosing the selection and reading the document summary.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/json/writer.hpp"
#include "engine/core/args.hpp"
#include "mcp/shorthands.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

// Caps only the layers read back for the answer, each costing a backend call of its own. The
// command itself still gets the full list of ids.
constexpr std::size_t kSetPropertiesAnswerLayers = 20;
constexpr double kMaxDepth = 64;

std::string finite_number(std::string_view key) { return "`" + std::string(key) + "` must be a finite number"; }

// A depth argument: `fallback` when absent, else clamped to 0..64 and cut
// to a whole number.
std::expected<std::uint64_t, std::string> depth_arg(const Arguments& args, std::uint64_t fallback) {
  // The outer result tells a wrong value from a good one, the inner optional an absent one from a
  // given one. The clamp has to come before the cast, since converting a negative or too large
  // double to an unsigned integer is undefined: -3 gives 0, 2.9 gives 2 and 1000 gives 64.
  auto depth = tool_arg_number(args, "depth");
  if (!depth) return std::unexpected(depth.error());
  if (!*depth) return fallback;
  return static_cast<std::uint64_t>(std::clamp(**depth, 0.0, kMaxDepth));
}

}  // namespace

ToolOutcome create_node(McpBackend& backend, const Arguments& args) {
  auto type = tool_arg_str_required(args, "type");
  if (!type) return std::unexpected(type.error());
  // Checked before anything reaches the backend. The converted number is thrown away here; the
  // loop below forwards the caller's own value.
  for (std::string_view key : {"x", "y", "width", "height"}) {
    const Value* v = arg_present(args, key);
    if (v && !engine::value_as_number(*v)) return std::unexpected(finite_number(key));
  }
  if (const Value* props = arg_present(args, "props"); props && !props->is_object()) {
    return std::unexpected(std::string("`props` must be an object"));
  }
  // Only the listed arguments go on to the command. A null one is dropped like an absent one, so
  // `parent: null` and no `parent` at all send the same params.
  Object params;
  for (std::string_view key : {"type", "x", "y", "width", "height", "parent", "index", "name", "text", "path", "points",
                               "closed", "props", "select"}) {
    if (const Value* v = arg_present(args, key)) params.insert(json::Key(key), *v);
  }
  // Expands the copy held in `params`; the caller's arguments are const and stay as they were.
  if (Value* props = params.find("props")) expand_paint_lists(*props);
  auto made = backend_execute(backend, "node.create", Value(std::move(params)));
  if (!made) return std::unexpected(std::move(made.error()));
  // The command has already succeeded here, so an error from this point on doesn't mean that no
  // layer was made.
  const Value* id = made->is_object() ? made->find("id") : nullptr;
  if (!id) return std::unexpected(std::string("node.create returned no id"));
  const Value new_id = *id;
  auto node = backend.call("node.get", Value(Object{{"depth", Value(0)}, {"id", new_id}}));
  if (!node) return std::unexpected(std::move(node.error()));
  return json_result(Value(Object{{"id", new_id}, {"node", std::move(*node)}}));
}

ToolOutcome get_node(McpBackend& backend, const Arguments& args) {
  // Looked up with `find`, not `arg_present`, so a null id gets past this test and is reported
  // below as "null is not a layer id" instead of as missing.
  const Value* given = args.find("id");
  if (!given) return std::unexpected(std::string("`id` is required"));
  const std::optional<doc::NodeId> id = layer_id_of(*given);
  if (!id) return std::unexpected(not_a_layer_id(*given));
  auto depth = depth_arg(args, 1);
  if (!depth) return std::unexpected(depth.error());
  auto node = backend.call("node.get", Value(Object{{"depth", Value(*depth)}, {"id", Value(*id)}}));
  if (!node) return std::unexpected(std::move(node.error()));
  // The backend call can succeed and still answer null; that becomes an error here so that the
  // caller isn't handed null as if it were a layer.
  if (node->is_null()) return std::unexpected("no such layer " + std::to_string(*id));
  return json_result(*node);
}

ToolOutcome set_properties(McpBackend& backend, const Arguments& args) {
  const Value* props = args.find("props");
  if (!props || !props->is_object() || props->as_object().empty()) {
    return std::unexpected(std::string("`props` must be a non-empty object"));
  }
  // A copy, because the expansion works in place and the arguments are const.
  Value expanded = *props;
  expand_paint_lists(expanded);
  Object params{{"props", std::move(expanded)}};
  auto ids = tool_arg_ids(args);
  // Absent and empty lists are kept apart: without `ids` none are sent and the current selection
  // is reported below, while an empty array is an error.
  if (!ids) return std::unexpected(ids.error());
  if (*ids && (*ids)->empty()) return std::unexpected(std::string("`ids` is empty"));
  if (*ids) params.insert("ids", ids_json(**ids));
  auto set = backend_execute(backend, "node.set", Value(std::move(params)));
  if (!set) return std::unexpected(std::move(set.error()));
  // The layers are read only after the command has run, so the answer shows their state with the
  // change applied.
  std::vector<doc::NodeId> targets;
  if (*ids) {
    targets = **ids;
  } else {
    auto document = backend.call("document.inspect", Value(Object{{"depth", Value(0)}}));
    if (!document) return std::unexpected(std::move(document.error()));
    const Value* selection = document->is_object() ? document->find("selection") : nullptr;
    if (selection && selection->is_array()) {
      for (const Value& id : selection->as_array())
        if (id.kind() == json::Kind::U64) targets.push_back(id.as_u64());
    }
  }
  json::Array nodes;
  for (std::size_t i = 0; i < targets.size() && i < kSetPropertiesAnswerLayers; ++i) {
    // A layer that can't be read is left out of the answer but still uses up one of the 20 places,
    // as the limit counts targets: with 25 targets and 2 failures among the first 20, 18 nodes
    // come back. The change has been made by then, so `ok` stays true.
    if (auto node = fetch_node_json(backend, targets[i])) nodes.push_back(std::move(*node));
  }
  return json_result(Value(Object{{"nodes", Value(std::move(nodes))}, {"ok", Value(true)}}));
}

ToolOutcome select(McpBackend& backend, const Arguments& args) {
  auto ids = tool_arg_ids(args);
  if (!ids) return std::unexpected(ids.error());
  if (!*ids) return std::unexpected(std::string("`ids` is required (an empty array deselects)"));
  // An empty list has its own command, so `ids: []` clears the selection, whereas a missing or
  // null `ids` was refused above.
  auto done = (*ids)->empty() ? backend_execute(backend, "select.none", Value(Object{}))
                              : backend_execute(backend, "select.set", Value(Object{{"ids", ids_json(**ids)}}));
  if (!done) return std::unexpected(std::move(done.error()));
  // The answer holds the selection as the document now reports it, not an echo of the ids asked
  // for. It is null if the summary has no such member.
  auto document = backend.call("document.inspect", Value(Object{{"depth", Value(0)}}));
  if (!document) return std::unexpected(std::move(document.error()));
  const Value* selection = document->is_object() ? document->find("selection") : nullptr;
  return json_result(Value(Object{{"selection", selection ? *selection : Value()}}));
}

ToolOutcome inspect_document(McpBackend& backend, const Arguments& args) {
  auto depth = depth_arg(args, 4);
  if (!depth) return std::unexpected(depth.error());
  bool all_pages = false;
  if (const Value* given = arg_present(args, "allPages")) {
    if (!given->is_bool()) return std::unexpected(std::string("`allPages` must be a boolean"));
    all_pages = given->as_bool();
  }
  auto document =
      backend.call("document.inspect", Value(Object{{"allPages", Value(all_pages)}, {"depth", Value(*depth)}}));
  if (!document) return std::unexpected(std::move(document.error()));
  return json_result(*document);
}

}  // namespace sketvane::mcp::tools
