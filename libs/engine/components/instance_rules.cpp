/*
 * Answers which main component owns a layer, whether it is slot content and whether an instance
 * locks it. containing_slot tests a single layer and calls owning_component to reach the property
 * definitions; is_in_slot repeats that test up the parents, and is_instance_locked combines its
 * result with enclosing_instance. The document is only read, and the walks written here have a
 * step limit, so looped parent or source links end in none.
 */
#include "engine/components/instance_rules.hpp"

#include <variant>

#include "doc/tree/walk_limits.hpp"
#include "engine/components/component_rules.hpp"

namespace sketvane::engine {

namespace {

// The layer and 16 layers it copies.
constexpr int kSourceLookups = 17;

bool is_instance(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  return n && n->is(doc::NodeType::Instance);
}

}  // namespace

std::optional<NodeId> owning_component(const doc::Document& document, NodeId id) {
  NodeId at = id;
  // Looks at the layer and at most kMaxAncestors layers above it.
  for (std::size_t step = 0; step <= doc::kMaxAncestors; ++step) {
    const doc::Node* n = document.node(at);
    if (!n) return std::nullopt;
    if (n->is(doc::NodeType::Component)) return at;
    if (!n->parent) return std::nullopt;
    at = *n->parent;
  }
  return std::nullopt;
}

std::optional<SlotBinding> containing_slot(const doc::Document& document, NodeId id) {
  NodeId at = id;
  for (int lookup = 0; lookup < kSourceLookups; ++lookup) {
    const doc::Node* n = document.node(at);
    if (!n || !n->is(doc::NodeType::Frame)) return std::nullopt;
    const auto& refs = n->rare().prop_refs;
    if (auto it = refs.find("slot"); it != refs.end()) {
      // Searched from the layer that holds the reference, not from `id`: a copy inside an instance
      // can lie outside the component that defines the property.
      const std::optional<NodeId> owner = owning_component(document, at);
      const doc::Node* c = owner ? document.node(*owner) : nullptr;
      const auto* defs = c ? c->as<doc::NodeKind::Component>() : nullptr;
      if (!defs) return std::nullopt;
      auto prop = defs->props.find(it->second);
      if (prop == defs->props.end()) return std::nullopt;
      const auto* slot = std::get_if<doc::SlotProp>(&prop->second);
      if (!slot) return std::nullopt;
      return SlotBinding{.name = it->second, .preferred = slot->preferred};
    }
    if (!n->cold().source) return std::nullopt;
    at = *n->cold().source;
  }
  return std::nullopt;
}

std::optional<NodeId> is_in_slot(const doc::Document& document, NodeId id) {
  NodeId at = id;
  for (std::size_t step = 0; step <= doc::kMaxAncestors; ++step) {
    const doc::Node* n = document.node(at);
    // Tested before the slot check, so an instance placed in a slot does not itself count as in
    // one.
    if (!n || n->is(doc::NodeType::Instance)) return std::nullopt;
    if (containing_slot(document, at)) return at;
    if (!n->parent) return std::nullopt;
    at = *n->parent;
  }
  return std::nullopt;
}

bool is_instance_locked(const doc::Document& document, NodeId id) {
  if (!enclosing_instance(document, id)) return false;
  return !is_in_slot(document, id);
}

std::optional<NodeId> enclosing_instance(const doc::Document& document, NodeId id) {
  for (NodeId at : instance_scope_chain(document, id))
    if (is_instance(document, at)) return at;
  return std::nullopt;
}

}  // namespace sketvane::engine
