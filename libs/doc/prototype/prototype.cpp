#include "doc/prototype/prototype.hpp"

namespace sketvane::doc {

// Out of line: comparing the blocks compares every action and expression
// inside them, which would otherwise be compiled into every file that sees
// a layer.
bool operator==(const Action::Conditional& a, const Action::Conditional& b) { return a.blocks == b.blocks; }

void prune_actions(std::vector<Action>& actions, const std::function<bool(const Action&)>& keep,
                   std::size_t depth) {
  std::vector<Action> kept;
  kept.reserve(actions.size());
  for (auto& action : actions) {
    if (!keep(std::as_const(action))) continue;
    if (auto* c = std::get_if<Action::Conditional>(&action.value)) {
      if (depth > kMaxConditionalDepth) continue;
      bool any = false;
      for (auto& block : c->blocks) {
        prune_actions(block.actions, keep, depth + 1);
        any = any || !block.actions.empty();
      }
      if (!any) continue;
    }
    kept.push_back(std::move(action));
  }
  actions = std::move(kept);
}

}  // namespace sketvane::doc
