/*
 * Lists what a document can offer as a library, then narrows that to a default selection for
 * publishing. One function walks the page trees for component roots and gathers style and
 * collection ids; the other looks each of these ids up again and filters it by its present name
 * and its entry in the last manifest. Both only read the document and keep the order in which
 * items were found.
 */
#include "engine/library/library_contents.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/tree/walk_limits.hpp"

namespace sketvane::engine {

namespace {

bool hidden_by_name(std::string_view name) { return name.starts_with('.') || name.starts_with('_'); }

bool is_component_root_kind(const doc::Node& n) {
  return n.is(doc::NodeType::Component) || n.is(doc::NodeType::ComponentSet);
}

// Whether the last publication leaves the item out by default: it listed it
// without offering it, under a name that did not hide it.
template <class Entries, class Key>
bool held_back(const Entries& entries, const Key& id) {
  for (const auto& e : entries) {
    if (e.id != id) continue;
    // The first entry with this id decides. Unpublished as "_Draft" gives false, so an item since
    // renamed to "Draft" is offered again; unpublished as "Draft" gives true.
    return !e.published && !hidden_by_name(e.name);
  }
  return false;
}

}  // namespace

PublishCandidates library_contents(const doc::Document& document) {
  PublishCandidates out;
  std::vector<NodeId> stack;
  // Shared by all pages: once the cap is reached, later pages are not walked either.
  std::size_t seen = 0;
  for (NodeId page : document.pages) {
    stack.assign(1, page);
    while (!stack.empty() && seen < doc::kMaxSubtreeIds) {
      const NodeId id = stack.back();
      stack.pop_back();
      const doc::Node* n = document.node(id);
      if (!n) continue;
      ++seen;
      if (is_component_root_kind(*n)) {
        out.components.push_back(id);
        // Children are not pushed, so nested components and the variants of a set do not become
        // candidates.
        continue;
      }
      // The stack pops from the back: children A, B go on as B, A, so A is visited first.
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
    }
  }
  for (const doc::Style& s : document.styles) out.styles.push_back(s.id);
  for (const doc::Collection& c : document.variables.collections) out.collections.push_back(c.id);
  return out;
}

PublishSelection default_publish_selection(const doc::Document& document,
                                           const doc::PublishedLibrary* published) {
  const PublishCandidates contents = library_contents(document);
  const doc::LibraryManifest* last = published ? &published->manifest : nullptr;
  PublishSelection out;
  for (NodeId id : contents.components) {
    const doc::Node* n = document.node(id);
    if (!n || hidden_by_name(n->name)) continue;
    if (last && held_back(last->components, id)) continue;
    out.components.push_back(id);
  }
  for (const std::string& id : contents.styles) {
    const doc::Style* s = doc::style_by_name(document.styles, id);
    if (!s || hidden_by_name(s->name)) continue;
    if (last && held_back(last->styles, id)) continue;
    out.styles.push_back(id);
  }
  for (const std::string& id : contents.collections) {
    const doc::Collection* c = doc::collection_by_id_or_name(document.variables.collections, id);
    if (!c || hidden_by_name(c->name)) continue;
    if (last && held_back(last->collections, id)) continue;
    out.collections.push_back(id);
  }
  return out;
}

}  // namespace sketvane::engine
