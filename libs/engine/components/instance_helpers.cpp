/*
 * Answers questions about the layers below an instance or another root, and makes two kinds of
 * edit to them. Both tree walks use an explicit stack and a set of entered layers, so deep trees
 * and cyclic children lists come to an end. `named_layers` records each layer with the index of
 * its parent's entry, and both path functions build their text from those entries. Only
 * `reinsert_node_record` and `unlink_layers_in_scope` write to the document; the rest just read
 * it, and no state is kept between calls.
 */
#include "engine/components/instance_helpers.hpp"

#include <algorithm>
#include <set>
#include <span>
#include <unordered_set>
#include <utility>
#include <variant>

#include "doc/tree/tree.hpp"
#include "engine/components/component_rules.hpp"

namespace sketvane::engine {

namespace {

// Marks a frame whose content was replaced. The walks list such a frame itself and decide with
// this whether to go below it.
bool holds_slot(const doc::Node& n) { return n.rare().overrides.contains("slot"); }

}  // namespace

std::string default_instance_name(const doc::Document& document, NodeId component_id) {
  const doc::Node* c = document.node(component_id);
  if (!c) return "Instance";
  if (c->parent) {
    // A parent that is missing or is not a component set falls through to the component's own
    // name. A variant "State=On" in the set "Button" gives "Button".
    const doc::Node* set = document.node(*c->parent);
    if (set && set->is(doc::NodeType::ComponentSet)) return set->name;
  }
  return c->name;
}

// When the main component is missing the default is "Instance", so an instance with any other name
// then counts as renamed.
bool instance_renamed(const doc::Document& document, const doc::Node& layer) {
  const auto* inst = layer.as<doc::NodeKind::Instance>();
  return inst && layer.name != default_instance_name(document, inst->component);
}

std::vector<NodeId> instance_layer_ids(const doc::Document& document, NodeId instance_id) {
  std::vector<NodeId> out;
  std::vector<NodeId> stack{instance_id};
  // A sound tree reaches each layer once; a children list that leads back
  // into the tree is not followed again.
  std::unordered_set<NodeId> entered{instance_id};
  while (!stack.empty()) {
    const doc::Node* n = document.node(stack.back());
    stack.pop_back();
    if (!n) continue;
    for (NodeId child : n->children) {
      // Added before the lookup, so ids without a node are listed too. Repeats go in as well and
      // count towards the cap until they are dropped at the end.
      out.push_back(child);
      // Past the cap each layer still on the stack adds its first child
      // and nothing more.
      if (out.size() > kMaxInstanceLayers) break;
      const doc::Node* c = document.node(child);
      if (c && !holds_slot(*c) && entered.insert(child).second) stack.push_back(child);
    }
  }
  // `unique` drops only neighbouring repeats, so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<NamedLayer> named_layers(const doc::Document& document, NodeId root_id, bool use_source_names,
                                     bool into_instances) {
  std::vector<NamedLayer> out;
  // Each layer to walk below, with the entry it was met at.
  std::vector<std::pair<NodeId, std::optional<std::size_t>>> stack;
  stack.emplace_back(root_id, std::nullopt);
  // A sound tree reaches each layer once. A children list that leads back
  // into the tree is not followed again: its paths would grow without end.
  std::unordered_set<NodeId> entered{root_id};
  // Distinct layers counted towards the cap; a layer met again adds an entry but does not count
  // twice.
  std::unordered_set<NodeId> named;
  while (!stack.empty()) {
    // Copied out, not bound by reference, because `pop_back` destroys the element.
    const auto [id, at] = stack.back();
    stack.pop_back();
    const doc::Node* n = document.node(id);
    if (!n) continue;
    // Starts afresh for each parent, so only siblings are numbered against each other. The views
    // point into names held by the document, which does not change during the walk.
    std::unordered_map<std::string_view, std::size_t> counts;
    for (NodeId child_id : n->children) {
      const doc::Node* child = document.node(child_id);
      if (!child) continue;
      std::string_view name = child->name;
      if (use_source_names && child->cold().source) {
        const auto* inst = child->as<doc::NodeKind::Instance>();
        // An instance whose source is its own main component keeps its own name, and so does a
        // layer whose source is missing.
        const doc::Node* src = !inst || inst->component != *child->cold().source
                                   ? document.node(*child->cold().source)
                                   : nullptr;
        if (src) name = src->name;
      }
      std::size_t& count = counts[name];
      // The first of a name stays bare and later ones get the number of those before: "Button",
      // "Button#1", "Button#2".
      std::string key = count == 0 ? std::string(name) : std::string(name) + "#" + std::to_string(count);
      ++count;
      out.push_back({child_id, at, std::move(key)});
      named.insert(child_id);
      if (named.size() > kMaxInstanceLayers) return out;
      if (!into_instances && child->is(doc::NodeType::Instance)) continue;
      // `out.size() - 1` is the entry just added for this child, so its own children will point
      // back to it. Parents therefore always stand before their children in the result.
      if (!(use_source_names && holds_slot(*child)) && entered.insert(child_id).second)
        stack.emplace_back(child_id, out.size() - 1);
    }
  }
  return out;
}

std::string named_layer_path(std::span<const NamedLayer> layers, std::size_t index) {
  std::vector<std::size_t> chain{index};
  // `index` must be within `layers`. The step limit ends the climb even if the parent links formed
  // a loop.
  for (std::size_t step = 0; layers[chain.back()].parent && step < layers.size(); ++step)
    chain.push_back(*layers[chain.back()].parent);
  std::string path;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (!path.empty()) path += '/';
    path += layers[*at].key;
  }
  return path;
}

NamePaths layer_name_paths(const doc::Document& document, NodeId root_id, bool use_source_names) {
  const std::vector<NamedLayer> layers = named_layers(document, root_id, use_source_names);
  std::vector<std::string> paths(layers.size());
  NamePaths out;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& parent = layers[i].parent;
    // One forward pass is enough because a parent's entry comes earlier. An empty parent path adds
    // no slash, as in `named_layer_path`.
    paths[i] = !parent || paths[*parent].empty() ? layers[i].key : paths[*parent] + "/" + layers[i].key;
    // Assigned, not emplaced, so the last entry of a layer met twice wins.
    out[layers[i].id] = paths[i];
  }
  return out;
}

PropValues default_property_values(const doc::Node& layer) {
  PropValues out;
  const auto* component = layer.as<doc::NodeKind::Component>();
  if (!component) return out;
  for (const auto& [name, def] : component->props) {
    // A slot property matches no branch and so gets no value.
    std::visit(
        [&](const auto& d) {
          using D = std::decay_t<decltype(d)>;
          if constexpr (std::is_same_v<D, doc::BooleanProp>) {
            out.emplace(name, base::json::Value(d.default_value));
          } else if constexpr (std::is_same_v<D, doc::TextProp> || std::is_same_v<D, doc::VariantProp>) {
            out.emplace(name, base::json::Value(d.default_value));
          } else if constexpr (std::is_same_v<D, doc::InstanceSwapProp>) {
            out.emplace(name, base::json::Value(static_cast<std::uint64_t>(d.default_value)));
          }
        },
        def);
  }
  return out;
}

std::expected<void, doc::DocError> reinsert_node_record(doc::Document& document, const doc::Node& record) {
  if (!record.parent) return std::unexpected(doc::DocError::other("no parent"));
  doc::Node bare = record;
  bare.children = {};
  if (auto id = doc::insert_node(document, std::move(bare), *record.parent); !id) return std::unexpected(id.error());
  // Set only after the insertion succeeded. The children are ids alone; their nodes are not put
  // back here.
  document.get_node_mut(record.id)->children = record.children;
  doc::Node* parent = document.get_node_mut(*record.parent);
  // When the parent already listed the id, the insertion leaves it there twice. Keeping the first
  // of each turns [a, b, c, slot, b] into [a, b, c, slot], which preserves the old place.
  std::set<NodeId> seen;
  std::vector<NodeId> once;
  for (NodeId c : parent->children)
    if (seen.insert(c).second) once.push_back(c);
  if (once.size() != parent->children.size()) parent->children = std::move(once);
  return {};
}

std::vector<NodeId> unlink_layers_in_scope(doc::Document& document, NodeId root, std::optional<NodeId> scope) {
  struct Selected {
    NodeId id;
    bool instance;
  };
  // The selection is finished before the first edit, so each scope is worked out on the unchanged
  // document.
  std::vector<Selected> selected;
  const std::vector<NodeId> subtree = doc::subtree_ids(document, root);
  // Starts at 1 to leave out the root itself.
  for (std::size_t i = 1; i < subtree.size(); ++i) {
    const NodeId id = subtree[i];
    const std::vector<NodeId> chain = instance_scope_chain(document, id);
    std::optional<NodeId> nearest;
    // Starts at 1 to skip the layer itself: a nested instance belongs to the scope around it, not
    // to its own.
    for (std::size_t k = 1; k < chain.size() && !nearest; ++k) {
      const doc::Node* n = document.node(chain[k]);
      if (n && n->is(doc::NodeType::Instance)) nearest = chain[k];
    }
    if (nearest != scope) continue;
    const doc::Node* n = document.node(id);
    selected.push_back({id, n && n->is(doc::NodeType::Instance)});
  }
  std::vector<NodeId> instances;
  for (const Selected& s : selected) {
    doc::Node* n = document.get_node_mut(s.id);
    if (!n) continue;
    if (!n->rare().prop_refs.empty()) n->rare_mut().prop_refs.clear();
    // An instance loses its property references above but keeps its source and overrides.
    if (s.instance) {
      instances.push_back(s.id);
      continue;
    }
    n->cold_mut().source.reset();
    if (!n->rare().overrides.empty()) n->rare_mut().overrides.clear();
  }
  return instances;
}

}  // namespace sketvane::engine
