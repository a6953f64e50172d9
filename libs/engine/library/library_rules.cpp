/*
 * Answers yes-or-no and lookup questions about instances, variable modes, collections, published
 * components and prototype actions. A layer or collection that cannot be found leads to an early
 * answer, not an error, and which answer that is differs from function to function.
 * `component_change_row` gathers what a publish shows for one component and calls
 * `differs_from_published` only when there is a published document and the manifest lists the
 * component. Both `keep_action` overloads go through one template, so they cannot disagree.
 */
#include "engine/library/library_rules.hpp"

#include "base/overloaded.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/component_rules.hpp"

namespace sketvane::engine {

// Climbs the parent links until something settles the answer. A missing parent, the top of the
// tree or a parent with the "slot" override gives true; an instance above gives false.
bool is_top_level_instance(const doc::Document& document, const doc::Node& layer) {
  if (!layer.is(doc::NodeType::Instance)) return false;
  // The walk of `instance_scope_chain`, stopped at the first instance above.
  const doc::Node* n = &layer;
  // `length` counts the layer itself, so at most `kMaxAncestors` - 1 parents are looked at. The
  // bound also ends the walk on a cycle of parents, which then counts as top level.
  for (std::size_t length = 1; n->parent && length < doc::kMaxAncestors; ++length) {
    const doc::Node* parent = document.node(*n->parent);
    // Must come before the instance test: a slot starts a new scope, so an instance placed in a
    // slot is top level even with another instance further up.
    if (!parent || parent->rare().overrides.contains("slot")) return true;
    if (parent->is(doc::NodeType::Instance)) return false;
    n = parent;
  }
  return true;
}

ModeValues inherited_values(const doc::VariableValues& values, const doc::VariableValues& overrides,
                            const std::set<std::string, std::less<>>& modes) {
  ModeValues out;
  out.reserve(values.size());
  for (const auto& [mode, value] : values) {
    const auto o = overrides.find(mode);
    // Both conditions are needed. With overrides m2 = 20 and m3 = 30 and `modes` {m1, m3}, m1 has
    // no override and m2 is not in `modes`, so both keep their own values; m3 becomes 30.
    const bool take = o != overrides.end() && modes.contains(mode);
    out.emplace_back(mode, take ? o->second : value);
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> match_collection(const doc::ImportedRecord& record,
                                                                    const doc::Document& document,
                                                                    const doc::PublishedLibrary& library) {
  const doc::Collection* local = doc::collection_by_id_or_name(document.variables.collections, record.local);
  if (!local || !library.document) return std::nullopt;
  const auto& listed = library.manifest.collections;
  for (const doc::Collection& c : library.document->variables.collections) {
    // Names may repeat in the library, so an unpublished collection with the right name does not
    // end the search.
    if (c.name != local->name) continue;
    const bool published = std::any_of(listed.begin(), listed.end(), [&](const doc::LibraryCollection& l) {
      return l.id == c.id && l.published;
    });
    // Returns the local collection's id, not `record.local`, which may hold a name.
    if (published) return std::pair{local->id, c.id};
  }
  return std::nullopt;
}

bool new_in_extended_collection(const doc::LibraryVariable& variable,
                                const std::set<std::string, std::less<>>& extended_collections,
                                std::span<const doc::Variable> locals) {
  if (!extended_collections.contains(variable.collection)) return false;
  // Either match is enough, so a local variable renamed since the import is still found by id. The
  // collection of the local variables is not compared; the caller decides through `locals` how
  // wide the search is.
  return std::none_of(locals.begin(), locals.end(),
                      [&](const doc::Variable& l) { return l.id == variable.id || l.name == variable.name; });
}

bool differs_from_published(const doc::Document& document, const doc::Document& published, NodeId id) {
  const std::vector<NodeId> ours = doc::subtree_ids(document, id);
  const std::vector<NodeId> theirs = doc::subtree_ids(published, id);
  // Once the lists are equal, one index means the same layer on both sides. Two empty lists count
  // as a difference.
  if (ours != theirs || ours.empty()) return true;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const doc::Node* a = document.node(ours[i]);
    const doc::Node* b = published.node(theirs[i]);
    if (!a || !b) return true;
    // Layers below the root are compared whole, so moving a child is a change.
    if (i > 0) {
      if (!(*a == *b)) return true;
      continue;
    }
    // Works on a copy of the published root, so that its transform and parent can be replaced
    // without touching the published document.
    doc::Node root = *b;
    root.transform = a->transform;
    root.parent = a->parent;
    if (!(root == *a)) return true;
  }
  return false;
}

std::optional<ComponentChangeRow> component_change_row(const doc::Document& document,
                                                       const doc::PublishedLibrary* published, NodeId id,
                                                       const std::set<NodeId>& ids) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  ComponentChangeRow row{.id = id,
                         .name = n->name,
                         .set = n->is(doc::NodeType::ComponentSet),
                         .selected = ids.contains(id),
                         .changed = false};
  if (!published || !published->document) return row;
  const auto& listed = published->manifest.components;
  // A component that the manifest does not list is returned with `changed` still false, as there
  // is nothing to compare it with.
  if (std::none_of(listed.begin(), listed.end(), [&](const doc::LibraryAsset& a) { return a.id == id; })) return row;
  row.changed = differs_from_published(document, *published->document, id);
  return row;
}

namespace {

template <class Copied>
bool keep_action_in(const doc::Action& action, const Copied& copied) {
  using A = doc::Action;
  // Each kind of action is named and there is no catch-all, so a new kind does not compile until a
  // choice is made for it here.
  return std::visit(base::Overloaded{
                        [&](const A::Navigate& a) { return copied.contains(a.dest); },
                        [&](const A::ScrollTo& a) { return copied.contains(a.dest); },
                        [&](const A::OpenOverlay& a) { return copied.contains(a.dest); },
                        [&](const A::SwapOverlay& a) { return copied.contains(a.dest); },
                        [&](const A::ChangeTo& a) { return copied.contains(a.dest); },
                        [](const A::Back&) { return true; },
                        [](const A::CloseOverlay&) { return true; },
                        [](const A::OpenUrl&) { return true; },
                        [](const A::SetVariable&) { return false; },
                        [](const A::SetVariableMode&) { return false; },
                        [](const A::Conditional&) { return false; },
                    },
                    action.value);
}

}  // namespace

bool keep_action(const doc::Action& action, const std::set<NodeId>& copied) {
  return keep_action_in(action, copied);
}
// Looks at the keys of the map only, so `dest` must still hold the id from before the copy when
// this is called.
bool keep_action(const doc::Action& action, const std::map<NodeId, NodeId>& copied) {
  return keep_action_in(action, copied);
}

}  // namespace sketvane::engine
