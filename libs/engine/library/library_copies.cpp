/*
 * Compares a document with the libraries it takes copies from, and with what it offers itself. The
 * import records tie the parts together: each pairs a library's key with the local copy and the
 * version taken, so updates, use counts and removals all start from them. Publishing goes the
 * other way and leaves out what the records mark as linked in. Only the dropping functions change
 * the document; they run from components to styles, variables and collections, because each kind
 * can keep the next one in use.
 */
#include "engine/library/library_copies.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "doc/tree/tree.hpp"
#include "doc/variables/expr_eval.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/support/collectors.hpp"

namespace sketvane::engine {

namespace {

bool hidden_by_name(std::string_view name) { return name.starts_with('.') || name.starts_with('_'); }

// Whether the last publication keeps the item out of a default selection:
// it listed the item, not as published, under a name that was not hidden.
template <class Entries, class Key>
bool left_out_before(const Entries& entries, const Key& key) {
  for (const auto& e : entries) {
    if (e.id != key) continue;
    // The recorded name is tested, not the present one: an item unpublished as "_Base" and now
    // called "Base" gives false and is offered again.
    return !e.published && !hidden_by_name(e.name);
  }
  return false;
}

// The result points into `entries`, or is null when no entry has the key, so it lasts only as long
// as that list stays unchanged.
template <class Entries, class Key>
const auto* entry_by_id(const Entries& entries, const Key& key) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == key; });
  return it == entries.end() ? nullptr : &*it;
}

}  // namespace

PublishCandidates library_contents(const doc::Document& document) {
  PublishCandidates out;
  // What the file took from other libraries is theirs to publish: the
  // copies on the hidden store page, and the styles and collections linked
  // in, are left out, as are components inside an instance's own layers.
  const std::optional<NodeId> store = hidden_library_page(document);
  document.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    if (n->is(doc::NodeType::Component)) {
      const doc::Node* parent = n->parent ? document.node(*n->parent) : nullptr;
      // A variant is offered through its set.
      if (parent && parent->is(doc::NodeType::ComponentSet)) return;
    } else if (!n->is(doc::NodeType::ComponentSet)) {
      return;
    }
    if (store && on_library_page(document, id, store)) return;
    const std::vector<NodeId> chain = instance_scope_chain(document, id);
    // Starts at 1, so the first entry of the chain is not tested; an instance anywhere further
    // along it rules the component out.
    for (std::size_t i = 1; i < chain.size(); ++i) {
      const doc::Node* up = document.node(chain[i]);
      if (up && up->is(doc::NodeType::Instance)) return;
    }
    // A component inside another one is published with it, not on its own.
    if (inside_component(document, id) == id) out.components.push_back(id);
  });
  const doc::Libraries& records = *document.libraries;
  // A record's `local` is the id the copy has in this file, so it is compared with the file's own
  // ids and not with the library's key.
  const auto linked = [](std::span<const doc::ImportedRecord> list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const doc::ImportedRecord& r) { return r.local == id; });
  };
  for (const doc::Style& s : document.styles)
    if (!linked(records.styles, s.id)) out.styles.push_back(s.id);
  for (const doc::Collection& c : document.variables.collections)
    if (!linked(records.collections, c.id)) out.collections.push_back(c.id);
  return out;
}

PublishSelection default_publish_selection(const doc::Document& document, const doc::PublishedLibrary* last) {
  const PublishCandidates candidates = library_contents(document);
  const doc::LibraryManifest* manifest = last ? &last->manifest : nullptr;
  PublishSelection out;
  for (NodeId id : candidates.components) {
    const doc::Node* layer = document.node(id);
    // Here the present name counts, so renaming an item to start with "_" takes it out even if it
    // was published last time.
    if (!layer || hidden_by_name(layer->name)) continue;
    if (manifest && left_out_before(manifest->components, id)) continue;
    out.components.push_back(id);
  }
  for (const std::string& key : candidates.styles) {
    const doc::Style* style = doc::style_by_name(document.styles, key);
    if (!style || hidden_by_name(style->name)) continue;
    if (manifest && left_out_before(manifest->styles, key)) continue;
    out.styles.push_back(key);
  }
  for (const std::string& key : candidates.collections) {
    const doc::Collection* collection = doc::collection_by_id_or_name(document.variables.collections, key);
    if (!collection || hidden_by_name(collection->name)) continue;
    if (manifest && left_out_before(manifest->collections, key)) continue;
    out.collections.push_back(key);
  }
  return out;
}

// Goes through the records first, for copies that are behind the manifest, and then through the
// library's own document, for variables that this file has no copy of yet.
PendingUpdates pending_library_updates(const doc::Document& document, const doc::PublishedLibrary& library) {
  const doc::LibraryManifest& manifest = library.manifest;
  const std::string& id = manifest.id;
  const doc::Libraries& records = *document.libraries;
  PendingUpdates out;
  for (const doc::ImportedComponent& c : records.components) {
    // A record can outlive its layer; without a copy there is nothing to update.
    if (c.library != id || !document.node(c.root)) continue;
    const doc::LibraryAsset* entry = entry_by_id(manifest.components, c.key);
    // `published` is not asked here, so a withdrawn component still counts if its version rose. A
    // copy at version 1 with an entry at 3 is pending; a copy at 2 with an entry at 2 is not.
    if (entry && entry->version > c.version) out.components.push_back(c);
  }
  for (const doc::ImportedRecord& r : records.styles)
    if (has_library_update(r, id, document.styles, manifest.styles)) out.styles.push_back(r);
  for (const doc::ImportedRecord& r : records.collections)
    if (has_library_update(r, id, document.variables.collections, manifest.collections))
      out.collections.push_back(r);
  for (const doc::ImportedRecord& r : records.variables)
    if (has_library_update(r, id, document.variables.variables, manifest.variables)) out.variables.push_back(r);

  // New variables are found by walking the library's document, so without one the result holds
  // only updates to existing copies.
  if (!library.document) return out;
  // Library collections that a collection of this file extends, by their
  // library id: their new variables come in with the updates.
  std::set<std::string, std::less<>> extended;
  for (const doc::Collection& c : document.variables.collections) {
    if (!c.extends) continue;
    // `extends` holds a local id, while the manifest speaks in library keys; the record translates
    // one into the other.
    for (const doc::ImportedRecord& r : records.collections)
      if (r.library == id && r.local == *c.extends) extended.insert(r.key);
  }
  if (extended.empty()) return out;
  const std::vector<doc::Variable>& locals = document.variables.variables.items();
  for (const doc::Variable& v : library.document->variables.variables) {
    const doc::LibraryVariable* entry = entry_by_id(manifest.variables, v.id);
    if (!entry || !entry->published) continue;
    // A copy this file keeps a record of is an update, not a new variable.
    const bool copied = std::any_of(records.variables.begin(), records.variables.end(), [&](const auto& r) {
      // The record alone is not enough: if the local variable has been deleted, the library's
      // variable is treated as one without a copy.
      return r.library == id && r.key == v.id && doc::variable_by_id(document.variables, r.local);
    });
    if (!copied && new_in_extended_collection(*entry, extended, locals))
      out.variables.push_back({.library = id, .key = v.id, .local = {}, .version = 0});
  }
  return out;
}

LibraryLocalState library_use_report(const doc::Document& document, std::string_view library_id) {
  LibraryLocalState report{.name = document.name, .components = {}};
  // Keyed by root because each instance is resolved to a root below; a set's record therefore
  // serves all of its variants.
  std::unordered_map<NodeId, std::uint64_t> key_of_root;
  for (const doc::ImportedComponent& c : document.libraries->components)
    if (c.library == library_id) key_of_root.emplace(c.root, c.key);
  // Without a matching record the report still carries the document's name, and the walk over all
  // layers is spared.
  if (key_of_root.empty()) return report;

  // Ordered by the numeric key. The keys become text only on output, where sorting them as text
  // would put "10" before "9".
  std::map<std::uint64_t, std::uint32_t> counts;
  document.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    const auto* instance = n->as<doc::NodeKind::Instance>();
    if (!instance) return;
    // The store page's copies use one another; only the file's own layers
    // count as uses.
    if (doc::in_library_components_page(document, id)) return;
    const std::optional<NodeId> root = inside_component(document, instance->component);
    if (!root) return;
    const auto key = key_of_root.find(*root);
    if (key == key_of_root.end()) return;
    std::uint32_t& count = counts[key->second];
    // Stops at the largest value instead of wrapping round to 0.
    if (count < UINT32_MAX) ++count;
  });
  for (const auto& [key, count] : counts) {
    // The map is in ascending order, so when there are too many keys the lowest ones are the ones
    // reported.
    if (report.components.size() == kUseReportMaxPairs) break;
    report.components.emplace_back(std::to_string(key), count);
  }
  return report;
}

namespace {

using IdSet = std::set<std::string, std::less<>>;

// One pass over the component copies; false when every copy is in use.
std::expected<bool, CommandError> drop_unused_components_once(doc::Document& document,
                                                              std::string_view library_id) {
  // Gathered for copies of every library; the filter by library comes only when the unused ones
  // are picked.
  std::set<NodeId> roots_in_use;
  document.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    const auto* instance = n->as<doc::NodeKind::Instance>();
    if (!instance) return;
    const std::optional<NodeId> root = inside_component(document, instance->component);
    // An instance inside the very component it shows does not keep it.
    if (root && !doc::is_ancestor_or_self(document, *root, id)) roots_in_use.insert(*root);
  });
  std::vector<NodeId> unused;
  for (const doc::ImportedComponent& c : document.libraries->components)
    if (c.library == library_id && !roots_in_use.contains(c.root)) unused.push_back(c.root);
  if (unused.empty()) return false;

  for (NodeId root : unused) {
    // An earlier removal may have taken this one with it.
    if (!document.node(root) || !doc::in_library_components_page(document, root)) continue;
    auto removed = doc::remove_node(document, root);
    if (!removed) return std::unexpected(doc::command_error_from(removed.error()));
  }
  const std::set<NodeId> gone(unused.begin(), unused.end());
  // Records go for every unused root, including those whose layer was left alone above. Otherwise
  // such a root would turn up as unused again in each pass, and the caller's loop would run on to
  // its pass limit.
  std::erase_if(document.libraries.make_mut().components, [&](const doc::ImportedComponent& c) {
    return c.library == library_id && gone.contains(c.root);
  });
  return true;
}

void drop_unused_styles(doc::Document& document, std::string_view library_id) {
  // A layer may name a style by its name; the style's id is what counts.
  IdSet in_use;
  for (const std::string& ref : style_ids_of_document(document))
    if (const doc::Style* s = doc::style_by_name(document.styles, ref)) in_use.insert(s->id);
  IdSet unused;
  for (const doc::ImportedRecord& r : document.libraries->styles)
    if (r.library == library_id && !in_use.contains(r.local)) unused.insert(r.local);
  // Leaves before asking for write access, so a document with nothing to drop is not edited.
  if (unused.empty()) return;
  // The style and its record go together, so that no record is left pointing at a removed style.
  std::erase_if(document.styles.mut(), [&](const doc::Style& s) { return unused.contains(s.id); });
  std::erase_if(document.libraries.make_mut().styles, [&](const doc::ImportedRecord& r) {
    return r.library == library_id && unused.contains(r.local);
  });
}

// The variables in use: bound by layers and styles, named by prototype
// actions, extended by others, or aliased by the file's own variables; then
// whatever those alias in turn, up to kMaxVariablesInUse.
IdSet variables_in_use(const doc::Document& document) {
  const doc::Variables& variables = document.variables;
  IdSet in_use;
  std::vector<std::string> queue;
  auto use = [&](std::string_view ref) {
    if (in_use.size() >= kMaxVariablesInUse) return;
    // `ref` may not match the id's text, so the id of the variable found is what is stored. Only a
    // first insertion is queued, which ends alias cycles: with a naming b and b naming a, the
    // second visit to a adds nothing.
    const doc::Variable* v = doc::variable_by_id(variables, ref);
    if (v && in_use.insert(v->id).second) queue.push_back(v->id);
  };
  auto use_aliases = [&](const doc::Variable& v) {
    // An alias in any one mode is enough to keep its target, whichever mode is active.
    for (const auto& [mode, value] : v.values)
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) use(alias->id);
  };
  document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) {
    const doc::NodeRare& rare = n->rare();
    for (const auto& [field, variable] : rare.bound) use(variable);
    for (const doc::Interaction& i : rare.interactions)
      for (const std::string& ref : doc::action_variable_refs(i.actions)) use(ref);
  });
  // A style that stays keeps the variables its fields are bound to.
  for (const doc::Style& s : document.styles)
    for (const auto& [field, variable] : s.bound) use(variable);
  // The local ids of variables copied from any library, used to tell the file's own variables from
  // copies.
  const IdSet copies = [&] {
    IdSet out;
    for (const doc::ImportedRecord& r : document.libraries->variables) out.insert(r.local);
    return out;
  }();
  for (const doc::Variable& v : variables.variables) {
    if (v.extends) use(*v.extends);
    // A copy's aliases must not count just because the copy exists, or an unused copy would keep
    // its targets. They are followed in the loop below once the copy itself is found to be in use.
    // The file's own variables are never dropped here, so theirs count at once.
    if (!copies.contains(v.id)) use_aliases(v);
  }
  while (!queue.empty()) {
    // Moved out before the pop, because use_aliases may push to the queue while this id is still
    // needed.
    const std::string id = std::move(queue.back());
    queue.pop_back();
    if (const doc::Variable* v = doc::variable_by_id(variables, id)) use_aliases(*v);
  }
  return in_use;
}

// The whole set in use is worked out before anything is erased, since the alias walk has to look
// up variables that may themselves be about to go.
void drop_unused_variables(doc::Document& document, std::string_view library_id) {
  const IdSet in_use = variables_in_use(document);
  IdSet unused;
  for (const doc::ImportedRecord& r : document.libraries->variables)
    if (r.library == library_id && !in_use.contains(r.local)) unused.insert(r.local);
  if (unused.empty()) return;
  std::erase_if(document.variables.variables.edit(), [&](const doc::Variable& v) { return unused.contains(v.id); });
  std::erase_if(document.libraries.make_mut().variables,
                [&](const doc::ImportedRecord& r) { return unused.contains(r.local); });
}

// A collection stays if a variable belongs to it, another collection extends it, or a layer sets a
// mode for it. References may be by id or by name, so each is resolved to the id first.
void drop_unused_collections(doc::Document& document, std::string_view library_id) {
  const doc::Variables& variables = document.variables;
  IdSet in_use;
  auto use = [&](std::string_view ref) {
    if (const doc::Collection* c = doc::collection_by_id_or_name(variables.collections, ref)) in_use.insert(c->id);
  };
  // Only variables that survived drop_unused_variables are still in this list, so a collection
  // that held nothing but dropped ones has no claim left from here.
  for (const doc::Variable& v : variables.variables) use(v.collection);
  for (const doc::Collection& c : variables.collections)
    if (c.extends) use(*c.extends);
  document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) {
    for (const auto& [collection, mode] : n->rare().var_modes) use(collection);
  });
  IdSet unused;
  for (const doc::ImportedRecord& r : document.libraries->collections)
    if (r.library == library_id && !in_use.contains(r.local)) unused.insert(r.local);
  if (unused.empty()) return;
  std::erase_if(document.variables.collections.mut(), [&](const doc::Collection& c) { return unused.contains(c.id); });
  std::erase_if(document.libraries.make_mut().collections, [&](const doc::ImportedRecord& r) {
    return r.library == library_id && unused.contains(r.local);
  });
}

}  // namespace

std::expected<void, CommandError> drop_unused_library_copies(doc::Document& document, std::string_view library_id) {
  // Each pass that returns true erases at least one record, so the loop ends by itself; the limit
  // only caps the work.
  for (std::size_t pass = 0; pass < kMaxDropPasses; ++pass) {
    auto dropped = drop_unused_components_once(document, library_id);
    // A failed removal ends the whole operation, and styles, variables and collections are then
    // not looked at.
    if (!dropped) return std::unexpected(std::move(dropped.error()));
    if (!*dropped) break;
  }
  // The order matters. Removed component layers no longer name styles or variables, removed styles
  // no longer hold the variables bound to their fields, and removed variables no longer hold their
  // collections. Run the other way round, a collection used only by an unused variable would still
  // look used and stay behind.
  drop_unused_styles(document, library_id);
  drop_unused_variables(document, library_id);
  drop_unused_collections(document, library_id);
  return {};
}

}  // namespace sketvane::engine
