// Duplicating layers next to themselves, each copy offset and optionally
// renumbered, the copies becoming the selection.

#include "engine/cmd/layer_tree_p.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::engine::layer_tree_cmd {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeType;

std::string renumbered_name(std::string_view name) {
  const auto space = name.rfind(' ');
  if (space != std::string_view::npos) {
    std::string_view digits = name.substr(space + 1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint64_t n = 0;
    const bool all_digits =
        !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    if (all_digits) {
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      // The next number must fit as well; the largest one gets " 2" instead.
      if (ec == std::errc() && end == digits.data() + digits.size() && n < UINT64_MAX)
        return std::string(name.substr(0, space)) + " " + std::to_string(n + 1);
    }
  }
  return std::string(name) + " 2";
}

namespace {

std::optional<double> offset_arg(const Value& args, std::string_view name) {
  const Value* v = arg_value(args, name);
  return v ? value_as_number(*v) : std::nullopt;
}

bool offset_by_default(const doc::Document& d, const doc::Node& n) {
  const doc::Node* parent = n.parent ? d.node(*n.parent) : nullptr;
  return parent && parent->is(NodeType::Page) && doc::is_frame_like(n.type());
}

}  // namespace

CommandResult edit_duplicate(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "edit.duplicate";
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const bool rename = engine.prefs.rename_duplicates;
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& doc = **d;
  const std::optional<double> dx = offset_arg(args, "dx");
  const std::optional<double> dy = offset_arg(args, "dy");
  const std::vector<NodeId> sources = in_layer_order(doc, topmost_ids(doc, *targets));

  // Each copy goes right above its layer. The sources come in layer order,
  // so a source's place is its place before the command moved up by the
  // copies already put into the same parent; that guess is checked, and
  // only a wrong one searches the child list. Looking each one up would
  // cost a whole child list per layer: a select-all and duplicate of a long
  // list would cost its length squared.
  SiblingPositions before;
  std::unordered_map<NodeId, std::size_t> copies_in;
  const auto place_of = [&](NodeId id, NodeId parent) -> std::optional<std::size_t> {
    const doc::Node* p = doc.node(parent);
    if (!p) return std::nullopt;
    if (const auto was = before.position(*p, parent, id)) {
      const std::size_t now = *was + copies_in[parent];
      if (now < p->children.size() && p->children[now] == id) return now;
    }
    return doc::child_index(doc, id);
  };
  Array made;
  std::vector<NodeId> copies;
  for (NodeId id : sources) {
    const doc::Node* n = doc.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (!n->parent) return std::unexpected(CommandError::invalid_params(kCmd, "pages are duplicated with page.duplicate"));
    const bool by_default = offset_by_default(doc, *n);
    const double width = n->width;
    const NodeId parent = *n->parent;
    std::optional<std::size_t> at;
    if (auto index = place_of(id, parent)) at = *index + 1;
    auto copy = doc::duplicate_subtree(doc, id, parent, at);
    if (!copy) return std::unexpected(doc::command_error_from(copy.error()));
    ++copies_in[parent];
    double ox = 0;
    double oy = 0;
    if (dx) {
      ox = *dx;
      oy = dy.value_or(0);
    } else if (dy) {
      oy = *dy;
    } else if (by_default) {
      ox = width + 100;
    }
    doc::Node* w = doc.get_node_mut(*copy);
    if (!w) return std::unexpected(CommandError::no_such_node(*copy));
    w->transform.e += ox;
    w->transform.f += oy;
    if (!std::isfinite(w->transform.e) || !std::isfinite(w->transform.f))
      return std::unexpected(CommandError::invalid_params(kCmd, "the offset would move the copy out of range"));
    if (rename) w->name = renumbered_name(w->name);
    copies.push_back(*copy);
    made.push_back(Value(*copy));
  }
  set_selection(engine, std::move(copies));
  return Value(Object{{"ids", Value(std::move(made))}});
}

}  // namespace sketvane::engine::layer_tree_cmd
