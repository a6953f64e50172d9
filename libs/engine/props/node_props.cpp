// The property setter's frame: the key table built from the groups' tables,
// the order of application, the unknown-keys report and the override
// bookkeeping of layers that come from a component.

#include "engine/props/node_props.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "engine/components/instance_scope.hpp"
#include "engine/props/prop_handler_p.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine::props {

namespace {

// "start" and "end" bound the characters that text keys style; the frame
// itself skips them.
bool is_range_key(std::string_view key) { return key == "start" || key == "end"; }

// The union of the groups' tables, sorted by key for lookup.
const std::vector<PropHandler>& key_table() {
  static const std::vector<PropHandler> table = [] {
    std::vector<PropHandler> all;
    for (auto group : {geometry_prop_handlers, stroke_prop_handlers, auto_layout_prop_handlers,
                       layout_child_prop_handlers, paint_prop_handlers, kind_prop_handlers, text_prop_handlers})
      for (const PropHandler& h : group()) all.push_back(h);
    std::stable_sort(all.begin(), all.end(), [](const PropHandler& a, const PropHandler& b) { return a.key < b.key; });
    return all;
  }();
  return table;
}

const PropHandler* find_handler(std::string_view key) {
  const auto& table = key_table();
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const PropHandler& h, std::string_view k) { return h.key < k; });
  return it != table.end() && it->key == key ? &*it : nullptr;
}

// Size first, so that position and rotation see the new box; rotation before
// position, so that x and y place the rotated layer.
int application_rank(std::string_view key) {
  if (key == "width" || key == "height" || key == "w" || key == "h") return 0;
  if (key == "rotation") return 2;
  if (key == "x" || key == "y") return 3;
  return 1;
}

std::string joined(const std::vector<std::string_view>& keys) {
  std::string out;
  for (std::string_view k : keys) {
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}

[[nodiscard]] std::expected<void, CommandError> record_overrides(doc::Document& document, NodeId node,
                                                                 const json::Value& props) {
  doc::Node* n = document.get_node_mut(node);
  if (!n) return std::unexpected(CommandError::no_such_node(node));
  if (!n->cold().source) return {};
  // A top-level instance's own prototype links and export settings are its
  // own, not overrides of its component.
  const bool top = n->is(doc::NodeType::Instance) && !is_inside_instance(document, node);
  n = document.get_node_mut(node);
  for (const auto& m : props.as_object()) {
    const std::string_view group = node_prop_name(m.key);
    if (group == "other") continue;
    if (top && (group == "interactions" || group == "exports")) continue;
    if (!n->rare().overrides.contains(group)) n->rare_mut().overrides.insert(std::string(group));
  }
  return {};
}

}  // namespace

bool is_node_prop_key(std::string_view key) { return !is_range_key(key) && find_handler(key) != nullptr; }

std::expected<void, CommandError> apply_node_props(std::string_view command_id, doc::Document& document,
                                                   NodeId node, const json::Value& props) {
  std::vector<std::pair<std::string_view, const json::Value*>> pairs;
  if (props.is_object()) {
    pairs.reserve(props.as_object().size());
    for (const auto& m : props.as_object()) pairs.emplace_back(m.key, &m.value);
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return application_rank(a.first) < application_rank(b.first);
  });
  std::vector<std::string_view> unknown;
  for (const auto& [key, value] : pairs) {
    if (is_range_key(key)) continue;
    const PropHandler* h = find_handler(key);
    if (!h) {
      unknown.push_back(key);
      continue;
    }
    PropContext ctx{.command_id = command_id, .document = document, .node = node, .key = key, .props = &props};
    if (auto r = h->handler(ctx, *value); !r) return r;
  }
  if (!unknown.empty())
    return std::unexpected(CommandError::invalid_params_with(
        command_id,
        fmt::format("unknown properties: {} (known: {})", base::quote_input(joined(unknown)), kNodeSetHelp)));
  if (!props.is_object()) {
    if (!document.get_node_mut(node)) return std::unexpected(CommandError::no_such_node(node));
    return {};
  }
  return record_overrides(document, node, props);
}

}  // namespace sketvane::engine::props
