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

namespace {

// The facts that each selected layer adds on its own, for the layers
// `added`.
void add_layer_facts(const doc::Document& document, std::span<const doc::NodeId> added, SelectionFacts& out) {
  out.bounds.reserve(out.bounds.size() + added.size());
  for (const doc::NodeId id : added) {
    out.component_related = out.component_related || is_component_related(document, id);
    out.locked = out.locked || engine::node_is_locked(document, id);
    out.bounds.push_back(document.node(id) ? doc::world_bounds(document, id) : std::nullopt);
  }
}

// `list` followed by the entries of `more` it does not hold yet, in order.
void append_new(std::vector<doc::NodeId>& list, const std::vector<doc::NodeId>& more) {
  const std::set<doc::NodeId> known(list.begin(), list.end());
  for (const doc::NodeId id : more)
    if (!known.contains(id)) list.push_back(id);
}

}  // namespace

SelectionFacts selection_facts(const doc::Document& document, std::span<const doc::NodeId> ids) {
  SelectionFacts out;
  add_layer_facts(document, ids, out);
  out.box = engine::oriented_selection_box(document, ids);
  out.sorted_ids.assign(ids.begin(), ids.end());
  std::sort(out.sorted_ids.begin(), out.sorted_ids.end());
  out.slot_owners = slot_owners(document, ids);
  out.boolean_operands = engine::props::boolean_operands_of(document, ids, std::nullopt);
  return out;
}

SelectionFacts grown_selection_facts(const doc::Document& document, const SelectionFacts& before,
                                     std::span<const doc::NodeId> ids) {
  const std::span<const doc::NodeId> added = ids.subspan(std::min(before.bounds.size(), ids.size()));
  SelectionFacts out = before;
  add_layer_facts(document, added, out);
  out.box = engine::oriented_selection_box(document, ids);
  const auto middle = static_cast<std::ptrdiff_t>(out.sorted_ids.size());
  out.sorted_ids.insert(out.sorted_ids.end(), added.begin(), added.end());
  std::sort(out.sorted_ids.begin() + middle, out.sorted_ids.end());
  std::inplace_merge(out.sorted_ids.begin(), out.sorted_ids.begin() + middle, out.sorted_ids.end());
  append_new(out.slot_owners, slot_owners(document, added));
  out.boolean_operands = operands_with(before, document, added);
  return out;
}

std::vector<doc::NodeId> operands_with(const SelectionFacts& facts, const doc::Document& document,
                                       std::span<const doc::NodeId> more) {
  std::vector<doc::NodeId> operands = facts.boolean_operands;
  if (!more.empty()) append_new(operands, engine::props::boolean_operands_of(document, more, std::nullopt));
  return operands;
}

std::shared_ptr<const SelectionFacts> cached_selection_facts(WidgetMemory& memory, const engine::DocHandle& document,
                                                             const std::vector<doc::NodeId>& ids) {
  const WidgetId key = widget_id("canvas_selection_facts");
  using CachePtr = std::shared_ptr<const FactsCache>;
  std::shared_ptr<const SelectionFacts> grown_from;
  if (const std::optional<CachePtr> cache = memory.get<CachePtr>(key); cache && *cache) {
    const FactsCache& kept = **cache;
    if (kept.document.same_record(document)) {
      if (kept.ids == ids) return kept.facts;
      if (!kept.ids.empty() && kept.ids.size() < ids.size() && std::equal(kept.ids.begin(), kept.ids.end(), ids.begin()))
        grown_from = kept.facts;
    }
  }
  auto facts = std::make_shared<const SelectionFacts>(grown_from ? grown_selection_facts(*document, *grown_from, ids)
                                                                 : selection_facts(*document, ids));
  memory.store<CachePtr>(key, std::make_shared<const FactsCache>(FactsCache{document, ids, facts}));
  return facts;
}

}  // namespace sketvane::ui
