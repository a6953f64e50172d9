/*
 * Collects the components that the menus can offer and caches that list between frames. A lookup
 * first compares the tab and its change counter, then compares the cached document with the
 * present one, and walks the whole tree if neither shows that the old list still holds. The test
 * for changes has to cover everything the builder looks at: a new condition in the builder needs a
 * matching one there, or stale lists will be kept.
 */
#include "ui/component_panel/local_components.hpp"

#include <utility>

#include "doc/tree/tree.hpp"
#include "engine/components/component_rules.hpp"
#include "ui/editor_app.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::component_panel {

namespace {

bool lists_component(const doc::Node& node) {
  return node.is(doc::NodeType::Component) || node.is(doc::NodeType::ComponentSet);
}

bool marks_slot(const doc::Node& node) { return node.rare().overrides.contains("slot"); }

// A layer inside an instance of its own scope: components there are copies.
bool inside_instance_scope(const doc::Document& document, doc::NodeId id) {
  // The loop starts at the second entry, so the chain's first entry is not tested.
  const std::vector<doc::NodeId> chain = engine::instance_scope_chain(document, id);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const doc::Node* node = document.node(chain[i]);
    if (node && node->is(doc::NodeType::Instance)) return true;
  }
  return false;
}

// Whether the change of one layer can move, add, drop or rename an entry.
bool change_matters(const doc::Node* before, const doc::Node* after) {
  // A layer present on one side only was added or removed.
  if (!before || !after) return true;
  if (before->type() != after->type() || before->parent != after->parent) return true;
  if (marks_slot(*before) != marks_slot(*after)) return true;
  if (!(before->children == after->children)) return true;
  // The types are already known to be equal here, so testing the later node is enough. Renaming a
  // plain frame passes as no change, while renaming a component rebuilds the list.
  return lists_component(*after) && before->name != after->name;
}

// The document is held along with the list so that the next lookup has something to compare with;
// this keeps that snapshot alive until the entry is replaced.
struct CachedList {
  engine::TabId tab = 0;
  std::uint64_t change_counter = 0;
  std::shared_ptr<const doc::Document> document;
  LocalComponentList list;
};

// A single key serves all tabs, so switching tabs replaces the entry and switching back builds the
// list again.
WidgetId cache_id() { return widget_id("component_panel_local_components"); }

}  // namespace

std::vector<LocalComponent> build_local_components(const doc::Document& document) {
  std::vector<LocalComponent> out;
  for (const doc::NodeId page : document.pages) {
    for (const doc::NodeId id : doc::subtree_ids(document, page)) {
      const doc::Node* node = document.node(id);
      if (!node || !lists_component(*node)) continue;
      if (node->is(doc::NodeType::Component) && node->parent) {
        const doc::Node* parent = document.node(*node->parent);
        // Skips a variant, because its set is listed in its place: a set with three variants gives
        // one entry, not four.
        if (parent && parent->is(doc::NodeType::ComponentSet)) continue;
      }
      if (inside_instance_scope(document, id)) continue;
      out.push_back({.id = id, .name = node->name});
    }
  }
  return out;
}

bool local_components_unchanged(const doc::Document& before, const doc::Document& after) {
  if (before.pages != after.pages) return false;
  bool unchanged = true;
  before.nodes().diff(after.nodes(), [&](const doc::NodeId&, const doc::NodeRef* was, const doc::NodeRef* now) {
    // The flag is overwritten on every call, so the answer relies on the comparison stopping at
    // the first false that is returned.
    unchanged = !change_matters(was ? &was->get() : nullptr, now ? &now->get() : nullptr);
    return unchanged;
  });
  return unchanged;
}

LocalComponentList local_components(EditorApp& app, WidgetMemory& memory) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Without an open tab both keys are 0 and an empty list is cached under them, so callers get a
  // valid pointer in that case too.
  const engine::TabId tab_id = tab ? tab->id : 0;
  const std::uint64_t counter = tab ? tab->change_counter : 0;
  std::optional<CachedList> cached = memory.get<CachedList>(cache_id());
  if (cached && cached->tab == tab_id && cached->change_counter == counter) return cached->list;
  CachedList next{.tab = tab_id, .change_counter = counter, .document = nullptr, .list = nullptr};
  if (tab) next.document = tab->document.shared();
  if (cached && cached->tab == tab_id && cached->document && next.document &&
      local_components_unchanged(*cached->document, *next.document)) {
    // Sharing the pointer avoids a copy. The entry is still stored with the new counter and
    // document, so the next frame returns early and the next edit is compared with this state.
    next.list = cached->list;
  } else {
    next.list = std::make_shared<const std::vector<LocalComponent>>(
        next.document ? build_local_components(*next.document) : std::vector<LocalComponent>{});
  }
  memory.store(cache_id(), next);
  return next.list;
}

}  // namespace sketvane::ui::component_panel
