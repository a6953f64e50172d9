/*
 * Answers slot questions by walking a subtree with an explicit stack and a cap on the ids taken,
 * so a deep tree cannot exhaust the call stack and a cycle cannot run forever. Both walks begin
 * with the children of the given layer and pass over ids the document does not hold.
 */
#include "engine/components/slot_queries.hpp"

#include "engine/components/instance_rules.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kMaxSlotSearch = 1'000'000;
constexpr std::size_t kMaxExposedSearch = 100'000;

// Pushed last to first, so the first child is popped first: children 3, 4 go on as 4, 3 and come
// off as 3, 4.
void push_children(const doc::Node& n, std::vector<NodeId>& stack) {
  for (std::size_t i = n.children.size(); i-- > 0;) stack.push_back(n.children[i]);
}

}  // namespace

bool closed_to_drops(const doc::Document& document, NodeId id, bool parent_closed) {
  const doc::Node* n = document.node(id);
  if (n && n->is(doc::NodeType::Instance)) return true;
  // Under an open parent even a missing layer counts as open; only a closed one makes the slot
  // lookup necessary.
  if (!parent_closed) return false;
  if (!n) return true;
  return !containing_slot(document, id).has_value();
}

std::vector<std::pair<NodeId, std::string>> find_slots(const doc::Document& document, NodeId root) {
  std::vector<std::pair<NodeId, std::string>> out;
  const doc::Node* top = document.node(root);
  if (!top) return out;
  std::vector<NodeId> stack;
  push_children(*top, stack);
  std::size_t taken = 0;
  while (!stack.empty() && taken < kMaxSlotSearch) {
    const NodeId id = stack.back();
    stack.pop_back();
    ++taken;
    const doc::Node* n = document.node(id);
    if (!n) continue;
    if (auto slot = containing_slot(document, id)) out.emplace_back(id, std::move(slot->name));
    // Comes after the slot was recorded, so a replaced slot frame is itself listed though its
    // content is not searched.
    if (n->is(doc::NodeType::Instance) || n->rare().overrides.contains("slot")) continue;
    push_children(*n, stack);
  }
  return out;
}

std::vector<NodeId> exposed_instances(const doc::Document& document, NodeId layer) {
  std::vector<NodeId> out;
  const doc::Node* top = document.node(layer);
  if (!top) return out;
  std::vector<NodeId> stack;
  push_children(*top, stack);
  for (std::size_t taken = 0; !stack.empty() && taken < kMaxExposedSearch; ++taken) {
    const NodeId id = stack.back();
    stack.pop_back();
    const doc::Node* n = document.node(id);
    if (!n) continue;
    if (n->is(doc::NodeType::Instance)) {
      const doc::Node* source = n->cold().source ? document.node(*n->cold().source) : nullptr;
      // Skips the push below too, so nothing under a rejected instance is found.
      if (!n->visible || !source || !source->exposed) continue;
      out.push_back(id);
    }
    push_children(*n, stack);
  }
  return out;
}

}  // namespace sketvane::engine
