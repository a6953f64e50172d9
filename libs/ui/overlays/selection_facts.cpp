#include "ui/overlays/selection_facts.hpp"

#include <algorithm>
#include <set>

#include "doc/tree/geometry.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/props/node_props.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

struct FactsCache {
  engine::DocHandle document;
  std::vector<doc::NodeId> ids;
  std::shared_ptr<const SelectionFacts> facts;
};

}  // namespace

bool SelectionFacts::selected(doc::NodeId id) const {
  return std::binary_search(sorted_ids.begin(), sorted_ids.end(), id);
}

std::vector<doc::NodeId> slot_owners(const doc::Document& document, std::span<const doc::NodeId> layers) {
  std::vector<doc::NodeId> owners;
  std::set<doc::NodeId> seen;
  for (const doc::NodeId id : layers) {
    const doc::Node* n = document.node(id);
    if (!n) continue;
    std::optional<doc::NodeId> owner;
    if (n->is(doc::NodeType::Component) || n->is(doc::NodeType::ComponentSet) || n->is(doc::NodeType::Instance)) {
      owner = id;
    } else if (auto inst = engine::enclosing_instance(document, id)) {
      owner = inst;
    } else {
      owner = engine::owning_component(document, id);
    }
    if (owner && seen.insert(*owner).second) owners.push_back(*owner);
  }
  return owners;
}

SelectionFacts selection_facts(const doc::Document& document, std::span<const doc::NodeId> ids) {
  SelectionFacts out;
  out.bounds.reserve(ids.size());
  for (const doc::NodeId id : ids) {
    out.component_related = out.component_related || is_component_related(document, id);
    out.locked = out.locked || engine::node_is_locked(document, id);
    out.bounds.push_back(document.node(id) ? doc::world_bounds(document, id) : std::nullopt);
  }
  out.box = engine::oriented_selection_box(document, ids);
  out.sorted_ids.assign(ids.begin(), ids.end());
  std::sort(out.sorted_ids.begin(), out.sorted_ids.end());
  out.slot_owners = slot_owners(document, ids);
  out.boolean_operands = engine::props::boolean_operands_of(document, ids, std::nullopt);
  return out;
}

std::vector<doc::NodeId> operands_with(const SelectionFacts& facts, const doc::Document& document,
                                       std::span<const doc::NodeId> more) {
  std::vector<doc::NodeId> operands = facts.boolean_operands;
  if (more.empty()) return operands;
  const std::set<doc::NodeId> known(operands.begin(), operands.end());
  for (const doc::NodeId id : engine::props::boolean_operands_of(document, more, std::nullopt))
    if (!known.contains(id)) operands.push_back(id);
  return operands;
}

std::shared_ptr<const SelectionFacts> cached_selection_facts(WidgetMemory& memory, const engine::DocHandle& document,
                                                             const std::vector<doc::NodeId>& ids) {
  const WidgetId key = widget_id("canvas_selection_facts");
  using CachePtr = std::shared_ptr<const FactsCache>;
  if (const std::optional<CachePtr> cache = memory.get<CachePtr>(key)) {
    if (*cache && (*cache)->document.same_record(document) && (*cache)->ids == ids) return (*cache)->facts;
  }
  auto facts = std::make_shared<const SelectionFacts>(selection_facts(*document, ids));
  memory.store<CachePtr>(key, std::make_shared<const FactsCache>(FactsCache{document, ids, facts}));
  return facts;
}

}  // namespace sketvane::ui
