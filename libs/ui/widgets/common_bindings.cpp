/*
 * Works out which variable bindings a list of layers has in common and keeps the results in the
 * current toolkit context's memory. A lookup first searches the lists kept for the same document
 * record; on a miss it computes the whole property map once and stores it, so later lookups of
 * other properties reuse it. Empty results are kept too.
 */
#include "ui/widgets/common_bindings.hpp"

#include <imgui.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "doc/variables/variable.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// The lists of one frame: the selection and the few subsets of it that
// sections edit (its text layers, its ellipses).
constexpr std::size_t kKeptLists = 4;

// The ids are the key and are compared in order, so {a, b} and {b, a} are separate entries.
struct ListBindings {
  std::vector<doc::NodeId> ids;
  CommonBindings bindings;
};

// Holding the document handle keeps its record alive while the cache refers to it, so identity is
// enough to tell whether the lists still apply.
struct BindingCache {
  engine::DocHandle document;
  std::vector<std::shared_ptr<const ListBindings>> lists;  // newest last
};

}  // namespace

CommonBindings common_bindings(const doc::Document& document, const std::vector<doc::NodeId>& ids) {
  if (ids.empty()) return {};
  std::vector<const doc::Node*> nodes;
  nodes.reserve(ids.size());
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) return {};
    nodes.push_back(node);
  }
  // Variable ids first: the first layer's bindings, less those another
  // layer does not share.
  std::map<std::string, std::string, std::less<>> shared = nodes.front()->rare().bound;
  for (std::size_t i = 1; i < nodes.size() && !shared.empty(); ++i) {
    const auto& bound = nodes[i]->rare().bound;
    // Values are compared as stored strings. If the first layer binds rowGap and width and the
    // next binds only rowGap to the same id, width is erased; erase returns the next iterator,
    // which keeps the walk valid.
    for (auto it = shared.begin(); it != shared.end();) {
      const auto other = bound.find(it->first);
      it = other == bound.end() || other->second != it->second ? shared.erase(it) : std::next(it);
    }
  }
  CommonBindings out;
  for (auto& [property, variable_id] : shared) {
    if (const doc::Variable* variable = doc::variable_by_id(document.variables, variable_id))
      out.emplace(property, variable->name);
  }
  return out;
}

std::optional<std::string> cached_property_binding(const engine::DocHandle& document,
                                                   const std::vector<doc::NodeId>& ids,
                                                   std::string_view property) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId key = widget_id("property_bindings");
  std::shared_ptr<const ListBindings> found;
  std::shared_ptr<const BindingCache> cache = memory.get<std::shared_ptr<const BindingCache>>(key).value_or(nullptr);
  // Another record discards every kept list at once, since any of its bindings may differ.
  if (cache && !cache->document.same_record(document)) cache = nullptr;
  if (cache) {
    for (const auto& list : cache->lists)
      if (list->ids == ids) found = list;
  }
  if (!found) {
    found = std::make_shared<const ListBindings>(ListBindings{ids, common_bindings(*document, ids)});
    BindingCache next{document, {}};
    if (cache) {
      // The cached object is const, so a miss builds a new one that shares the newest three lists
      // and adds its own: A B C D, then E, leaves B C D E. A hit does not move a list, so the one
      // computed earliest goes first.
      const std::size_t keep = std::min(cache->lists.size(), kKeptLists - 1);
      next.lists.assign(cache->lists.end() - static_cast<std::ptrdiff_t>(keep), cache->lists.end());
    }
    next.lists.push_back(found);
    memory.store<std::shared_ptr<const BindingCache>>(key, std::make_shared<const BindingCache>(std::move(next)));
  }
  const auto it = found->bindings.find(property);
  if (it == found->bindings.end()) return std::nullopt;
  return it->second;
}

}  // namespace sketvane::ui
