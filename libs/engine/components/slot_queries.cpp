#include "engine/components/slot_queries.hpp"

#include "engine/components/instance_rules.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kMaxSlotSearch = 1'000'000;

}  // namespace

bool closed_to_drops(const doc::Document& document, NodeId id, bool parent_closed) {
  const doc::Node* n = document.node(id);
  if (n && n->is(doc::NodeType::Instance)) return true;
  if (!parent_closed) return false;
  if (!n) return true;
  return !containing_slot(document, id).has_value();
}

std::vector<std::pair<NodeId, std::string>> find_slots(const doc::Document& document, NodeId root) {
  std::vector<std::pair<NodeId, std::string>> out;
  const doc::Node* top = document.node(root);
  if (!top) return out;
  std::vector<NodeId> stack;
  auto push_children = [&](const doc::Node& n) {
    for (std::size_t i = n.children.size(); i-- > 0;) stack.push_back(n.children[i]);
  };
  push_children(*top);
  std::size_t taken = 0;
  while (!stack.empty() && taken < kMaxSlotSearch) {
    const NodeId id = stack.back();
    stack.pop_back();
    ++taken;
    const doc::Node* n = document.node(id);
    if (!n) continue;
    if (auto slot = containing_slot(document, id)) out.emplace_back(id, std::move(slot->name));
    if (n->is(doc::NodeType::Instance) || n->rare().overrides.contains("slot")) continue;
    push_children(*n);
  }
  return out;
}

}  // namespace sketvane::engine
