#include "ui/overlays/selection_facts.hpp"

#include <algorithm>
#include <set>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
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

std::vector<doc::NodeId> slot_owners(std::span<const SelectedLayer> layers) {
  std::vector<doc::NodeId> owners;
  std::set<doc::NodeId> seen;
  for (const SelectedLayer& layer : layers) {
    const doc::Node* n = layer.node;
    if (!n) continue;
    std::optional<doc::NodeId> owner;
    if (n->is(doc::NodeType::Component) || n->is(doc::NodeType::ComponentSet) || n->is(doc::NodeType::Instance)) {
      owner = layer.id;
    } else if (layer.enclosing_instance) {
      owner = layer.enclosing_instance;
    } else {
      owner = layer.owning_component;
    }
    if (owner && seen.insert(*owner).second) owners.push_back(*owner);
  }
  return owners;
}

namespace {

// The facts that each selected layer adds on its own, for the layers
// `added`.
void add_layer_facts(std::span<const SelectedLayer> added, SelectionFacts& out) {
  // With room for a few more, so that the layers added next fit in place.
  if (const std::size_t needed = out.bounds.size() + added.size(); needed > out.bounds.capacity())
    out.bounds.reserve(needed + needed / 16);
  for (const SelectedLayer& layer : added) {
    const doc::Node* n = layer.node;
    // As `is_component_related`.
    out.component_related =
        out.component_related || (n && (n->is(doc::NodeType::ComponentSet) || layer.owning_component.has_value() ||
                                         layer.enclosing_instance.has_value()));
    out.locked = out.locked || layer.locked;
    out.bounds.push_back(layer.bounds);
  }
}

// The visible operands of the boolean groups the layers are in, each once,
// `list` first: each group is read once however many of its operands are
// selected.
void add_boolean_operands(const doc::Document& document, std::span<const SelectedLayer> layers,
                          std::vector<doc::NodeId>& list) {
  std::set<doc::NodeId> seen(list.begin(), list.end());
  std::set<doc::NodeId> groups;
  for (const SelectedLayer& layer : layers) {
    if (!layer.boolean_group || !groups.insert(*layer.boolean_group).second) continue;
    for (const doc::NodeId child : document.node(*layer.boolean_group)->children) {
      const doc::Node* operand = document.node(child);
      if (operand && operand->visible && seen.insert(child).second) list.push_back(child);
    }
  }
}

// `list` followed by the entries of `more` it does not hold yet, in order.
void append_new(std::vector<doc::NodeId>& list, const std::vector<doc::NodeId>& more) {
  const std::set<doc::NodeId> known(list.begin(), list.end());
  for (const doc::NodeId id : more)
    if (!known.contains(id)) list.push_back(id);
}

// The box of the layers that no other selected layer holds (by
// `out.sorted_ids`), whose ancestors are looked at once per parent.
std::optional<engine::TransformBox> selection_box(const doc::Document& document, std::span<const SelectedLayer> layers,
                                                  const SelectionFacts& out) {
  std::vector<engine::BoxedLayer> top;
  top.reserve(layers.size());
  std::optional<doc::NodeId> parent_seen;
  bool have_parent = false, nested = false;
  for (const SelectedLayer& layer : layers) {
    if (layer.node) {
      if (!have_parent || parent_seen != layer.node->parent) {
        const std::vector<doc::NodeId> ancestors = doc::ancestor_ids(document, layer.id);
        nested = std::any_of(ancestors.begin(), ancestors.end(), [&](doc::NodeId a) { return out.selected(a); });
        parent_seen = layer.node->parent;
        have_parent = true;
      }
      if (nested) continue;
    }
    top.push_back({layer.node, &layer.world, &layer.bounds});
  }
  return engine::oriented_box_of_topmost(top);
}

}  // namespace

SelectionFacts selection_facts(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return selection_facts(document, ids, selected_layers(document, ids));
}

SelectionFacts selection_facts(const doc::Document& document, std::span<const doc::NodeId> ids,
                               std::span<const SelectedLayer> layers) {
  SelectionFacts out;
  add_layer_facts(layers, out);
  out.sorted_ids.reserve(ids.size() + ids.size() / 16);
  out.sorted_ids.assign(ids.begin(), ids.end());
  // The layers of a page selected all at once come in the order of their
  // ids, mostly: a look through the list is cheaper than the sort.
  if (!std::is_sorted(out.sorted_ids.begin(), out.sorted_ids.end()))
    std::sort(out.sorted_ids.begin(), out.sorted_ids.end());
  out.box = selection_box(document, layers, out);
  out.slot_owners = slot_owners(layers);
  add_boolean_operands(document, layers, out.boolean_operands);
  return out;
}

SelectionFacts grown_selection_facts(const doc::Document& document, const SelectionFacts& before,
                                     std::span<const doc::NodeId> ids) {
  return grown_selection_facts(document, before, ids, selected_layers(document, ids));
}

SelectionFacts grown_selection_facts(const doc::Document& document, SelectionFacts before,
                                     std::span<const doc::NodeId> ids, std::span<const SelectedLayer> layers) {
  const std::size_t kept = std::min(before.bounds.size(), ids.size());
  const std::span<const doc::NodeId> added = ids.subspan(kept);
  const std::span<const SelectedLayer> added_layers = layers.subspan(kept);
  SelectionFacts out = std::move(before);
  add_layer_facts(added_layers, out);
  const auto middle = static_cast<std::ptrdiff_t>(out.sorted_ids.size());
  out.sorted_ids.insert(out.sorted_ids.end(), added.begin(), added.end());
  // As above; and added ids above all the kept ones need no merge.
  if (!std::is_sorted(out.sorted_ids.begin() + middle, out.sorted_ids.end()))
    std::sort(out.sorted_ids.begin() + middle, out.sorted_ids.end());
  if (middle > 0 && middle < static_cast<std::ptrdiff_t>(out.sorted_ids.size()) &&
      out.sorted_ids[static_cast<std::size_t>(middle)] < out.sorted_ids[static_cast<std::size_t>(middle) - 1])
    std::inplace_merge(out.sorted_ids.begin(), out.sorted_ids.begin() + middle, out.sorted_ids.end());
  // An added layer holding a selected one changes the box as a whole.
  out.box = selection_box(document, layers, out);
  append_new(out.slot_owners, slot_owners(added_layers));
  add_boolean_operands(document, added_layers, out.boolean_operands);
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
  const std::shared_ptr<const std::vector<SelectedLayer>> layers = cached_selected_layers(memory, document, ids);
  std::shared_ptr<const SelectionFacts> facts;
  if (grown_from) {
    // The kept facts grow in place when nothing but the memory holds them
    // (no frame keeps them past its end), instead of copying the bounds of
    // every selected layer; the memory's entry goes first, so that no one
    // else can take them meanwhile.
    memory.store<CachePtr>(key, nullptr);
    SelectionFacts before = grown_from.use_count() == 1
                                ? std::move(*std::const_pointer_cast<SelectionFacts>(std::move(grown_from)))
                                : *grown_from;
    facts = std::make_shared<SelectionFacts>(grown_selection_facts(*document, std::move(before), ids, *layers));
  } else {
    // Made writable, and kept as read-only: see the growth above.
    facts = std::make_shared<SelectionFacts>(selection_facts(*document, ids, *layers));
  }
  memory.store<CachePtr>(key, std::make_shared<const FactsCache>(FactsCache{document, ids, facts}));
  return facts;
}

}  // namespace sketvane::ui
