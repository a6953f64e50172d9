/*
 * Copies components from a published library, or library copies held by another document, into a
 * target document. Both entry points reuse copies the target already has, give new layers their
 * ids, then clone the records, rewrite their references and insert them. The steps share a map
 * from source layer id to target layer id; a reference to a layer missing from it is not carried
 * over. The map must be filled before the first record is rewritten, because components can refer
 * to one another. New copies are recorded in the document's libraries, where later calls find
 * them.
 */
#include "engine/cmd/library/library_import.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <variant>

#include "doc/tree/tree.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/core/args.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/props/text_style_refs.hpp"
#include "engine/support/collectors.hpp"

namespace sketvane::engine {

namespace {

// More component roots than any design system holds: the search for what
// components need stops growing here.
constexpr std::size_t kMaxNeededComponents = 100000;

// Plugin data under this key is left out of copied layers, see `rewrite_copied_layer`.
constexpr std::string_view kThumbnailKey = "sketvane.thumbnail";

// No value means that the layer did not come along; callers use that to drop the reference.
std::optional<NodeId> mapped(const LayerIdMap& ids, NodeId id) {
  const auto it = ids.find(id);
  return it == ids.end() ? std::nullopt : std::optional<NodeId>(it->second);
}

// Null both for a missing layer and for one that isn't a component, so callers need a single test
// for either.
const doc::NodeKind::Component* component_defs(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  return n ? n->as<doc::NodeKind::Component>() : nullptr;
}

// What one layer needs: the component it shows and the components its
// instance-swap choices, definitions and slots name.
void gather_needs(const doc::Document& document, const doc::Node& layer, std::set<NodeId>& out) {
  if (const auto* instance = layer.as<doc::NodeKind::Instance>()) {
    out.insert(instance->component);
    // An instance stores its choices as plain values under property names, and the component's
    // definitions tell which of them name a component. Without definitions the component itself
    // has still been gathered.
    const auto* defs = component_defs(document, instance->component);
    if (!defs) return;
    for (const auto& [name, def] : defs->props) {
      if (!std::holds_alternative<doc::InstanceSwapProp>(def)) continue;
      const auto value = instance->props.find(name);
      // Without a choice of its own the instance shows the default, which is gathered when the
      // component's own layers are visited.
      if (value == instance->props.end()) continue;
      if (const std::optional<NodeId> chosen = value_as_node_id(value->second)) out.insert(*chosen);
    }
    return;
  }
  const auto* defs = layer.as<doc::NodeKind::Component>();
  if (!defs) return;
  for (const auto& [name, def] : defs->props) {
    if (const auto* swap = std::get_if<doc::InstanceSwapProp>(&def)) {
      out.insert(swap->default_value);
      out.insert(swap->preferred.begin(), swap->preferred.end());
    } else if (const auto* slot = std::get_if<doc::SlotProp>(&def)) {
      out.insert(slot->preferred.begin(), slot->preferred.end());
    }
  }
}

// Visits the layers under each root, the root included. Nested roots would have their shared
// layers visited twice, which does no harm to a caller that collects into sets.
template <class F>
void for_each_layer(const doc::Document& document, std::span<const NodeId> roots, F&& f) {
  for (NodeId root : roots) {
    for (NodeId id : doc::subtree_ids(document, root))
      if (const doc::Node* n = document.node(id)) f(*n);
  }
}

// Keeps the order of the list. With `ids` mapping 2 to 12 and 6 to 16, the list 2, 4, 6 becomes
// 12, 16.
std::vector<NodeId> filtered(const std::vector<NodeId>& list, const LayerIdMap& ids) {
  std::vector<NodeId> out;
  for (NodeId id : list)
    if (const std::optional<NodeId> to = mapped(ids, id)) out.push_back(*to);
  return out;
}

// Instance-swap definitions follow the copies: one whose default did not
// come along goes, and preferred components that did not are dropped.
void rewrite_definitions(doc::NodeKind::Component& defs, const LayerIdMap& ids) {
  for (auto it = defs.props.begin(); it != defs.props.end();) {
    if (auto* swap = std::get_if<doc::InstanceSwapProp>(&it->second)) {
      const std::optional<NodeId> to = mapped(ids, swap->default_value);
      if (!to) {
        // `erase` returns the next entry, so the increment at the end of the loop is skipped;
        // running it too would step over a definition.
        it = defs.props.erase(it);
        continue;
      }
      swap->default_value = *to;
      swap->preferred = filtered(swap->preferred, ids);
    } else if (auto* slot = std::get_if<doc::SlotProp>(&it->second)) {
      slot->preferred = filtered(slot->preferred, ids);
    }
    ++it;
  }
}

// An instance's swap choices name the copies as numbers; a choice that did
// not come along, or can't be read, goes and the default shows.
void rewrite_choices(doc::NodeKind::Instance& instance, const doc::NodeKind::Component* source_defs,
                     const LayerIdMap& ids) {
  // Without definitions nothing tells a swap choice from another value, so the props stay as they
  // are.
  if (!source_defs) return;
  // Walks the source's definitions and not the copy's, because `rewrite_definitions` can remove a
  // swap property from the copy while an instance still holds a choice for it.
  for (const auto& [name, def] : source_defs->props) {
    if (!std::holds_alternative<doc::InstanceSwapProp>(def)) continue;
    const auto value = instance.props.find(name);
    if (value == instance.props.end()) continue;
    const std::optional<NodeId> chosen = value_as_node_id(value->second);
    const std::optional<NodeId> to = chosen ? mapped(ids, *chosen) : std::nullopt;
    if (to) {
      value->second = base::json::Value(*to);
    } else {
      instance.props.erase(value);
    }
  }
}

// An unset id and one that was not copied both end as unset.
template <class Map>
std::optional<std::string> through(const Map& map, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  const auto it = map.find(*id);
  return it == map.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void rewrite_interactions(doc::Node& record, const LayerIdMap& ids) {
  // Checked through the read-only accessor first, so a layer without interactions never asks for a
  // writable record.
  if (record.rare().interactions.empty()) return;
  std::vector<doc::Interaction>& interactions = record.rare_mut().interactions;
  for (doc::Interaction& interaction : interactions) {
    std::erase_if(interaction.actions, [&](const doc::Action& a) { return !keep_action(a, ids); });
  }
  // Runs after the actions are pruned, because an interaction that lost its last action has
  // nothing left to do.
  std::erase_if(interactions, [](const doc::Interaction& i) { return i.actions.empty(); });
}

// A component missing from the manifest's list, such as one carried along because another needs
// it, gets the version of the whole library. In a library at version 2 that lists component 2 at
// version 1, id 2 gives 1 and an unlisted id 6 gives 2.
std::uint64_t published_component_version(const doc::LibraryManifest& manifest, NodeId id) {
  for (const doc::LibraryAsset& a : manifest.components)
    if (a.id == id) return a.version;
  return manifest.version;
}

// A fresh id for a new layer that no other layer of the copy has taken.
[[nodiscard]] std::expected<NodeId, CommandError> fresh_id(doc::Document& document, std::set<NodeId>& claimed) {
  auto id = document.new_node_id(claimed);
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  // The document doesn't contain the layer until its record is inserted, so `claimed` is what
  // keeps the next call from returning this id again.
  claimed.insert(*id);
  return *id;
}

// Returns copies of the records, so the rewriting that follows never touches the source document.
std::vector<doc::Node> cloned_subtree(const doc::Document& source, NodeId root) {
  std::vector<doc::Node> out;
  for (NodeId id : doc::subtree_ids(source, root))
    if (const doc::Node* n = source.node(id)) out.push_back(*n);
  return out;
}

[[nodiscard]] std::expected<NodeId, CommandError> store_page(doc::Document& document) {
  auto page = doc::library_components_page(document);
  if (!page) return std::unexpected(doc::command_error_from(page.error()));
  return *page;
}

struct ToCopy {
  // Id in the source document, not in the target.
  NodeId root;
  // The live copy it refreshes, if any.
  std::optional<doc::ImportedComponent> existing;
};

}  // namespace

// Walks depth first from `ids`, which should be component roots because they are kept as given.
// The reversed stack makes the first id come out first: for 2 and 4, where 2 needs 6, the result
// is 2, 6, 4. Components that need each other don't loop, because `in_out` stops the second visit.
std::vector<NodeId> collect_needed_components(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<NodeId> stack(ids.rbegin(), ids.rend());
  std::vector<NodeId> out;
  std::unordered_set<NodeId> in_out;
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    // An id can be pushed twice before it is first taken, so it is checked here as well as before
    // pushing. At the limit the rest of the stack is emptied without being visited.
    if (out.size() >= kMaxNeededComponents || in_out.contains(id)) continue;
    out.push_back(id);
    in_out.insert(id);
    std::set<NodeId> needs;
    for (NodeId layer : doc::subtree_ids(document, id))
      if (const doc::Node* n = document.node(layer)) gather_needs(document, *n, needs);
    for (NodeId need : needs) {
      // What gets copied is the root that `inside_component` finds for the need, not the named
      // layer alone. A need without such a root is skipped.
      const std::optional<NodeId> root = inside_component(document, need);
      if (root && !in_out.contains(*root)) stack.push_back(*root);
    }
  }
  return out;
}

// Bindings name variables, chosen modes name collections. A collection can be needed for a mode
// alone, with none of its variables bound.
void add_variables_used(const doc::Node& layer, VariablesUsed& out) {
  for (const auto& [path, variable] : layer.rare().bound) out.variables.insert(variable);
  for (const auto& [collection, mode] : layer.rare().var_modes) out.collections.insert(collection);
}

AssetIdSet styles_used_by(const doc::Document& document, std::span<const NodeId> roots) {
  const std::vector<std::string> ids = style_ids_of_layers(document, roots);
  return AssetIdSet(ids.begin(), ids.end());
}

VariablesUsed variables_used_by(const doc::Document& document, std::span<const NodeId> roots) {
  VariablesUsed out;
  for_each_layer(document, roots, [&](const doc::Node& n) { add_variables_used(n, out); });
  return out;
}

// A link to a style that wasn't copied is cleared, not left pointing at an id of the source. Text
// layers also hold style ids inside their text, which need a step of their own.
void rewrite_style_links(doc::Node& record, const AssetIdMap& styles) {
  if (record.rare().styles != doc::StyleRefs{}) {
    doc::StyleRefs& refs = record.rare_mut().styles;
    for (std::optional<std::string>* ref : {&refs.fill, &refs.stroke, &refs.effect, &refs.grid, &refs.text})
      *ref = through(styles, *ref);
  }
  if (auto* text = record.as<doc::NodeKind::Text>()) props::rebind_text_style_ids(*text, styles);
}

// Both maps are built anew, because a map's keys can't be changed in place and the remapping
// covers keys as well. An entry with no copied counterpart is left out.
void rewrite_bindings(doc::Node& record, const LinkedVariableCopies& copies) {
  if (record.rare().bound.empty() && record.rare().var_modes.empty()) return;
  doc::NodeRare& rare = record.rare_mut();
  std::map<std::string, std::string, std::less<>> bound;
  for (const auto& [path, variable] : rare.bound)
    if (auto copied = remap_through(path, variable, copies.variables)) bound.emplace(std::move(*copied));
  rare.bound = std::move(bound);
  std::map<std::string, std::string, std::less<>> modes;
  for (const auto& choice : rare.var_modes)
    if (auto copied = remap_key(choice, copies.collections)) modes.emplace(std::move(*copied));
  rare.var_modes = std::move(modes);
}


void rewrite_copied_layer(doc::Node& record, const doc::Document& source, const LayerIdMap& ids,
                          const CopiedAssets* assets) {
  // The main component stayed behind, so the instance becomes a plain frame. This comes first, so
  // that the steps below no longer see an instance.
  if (const auto* instance = record.as<doc::NodeKind::Instance>(); instance && !ids.contains(instance->component)) {
    record.kind = doc::NodeKind::of_type(doc::NodeType::Frame);
  }
  if (auto* defs = record.as<doc::NodeKind::Component>()) rewrite_definitions(*defs, ids);
  if (auto* instance = record.as<doc::NodeKind::Instance>()) {
    // `component` is still a source id here, which is why its definitions are looked up in
    // `source`.
    rewrite_choices(*instance, component_defs(source, instance->component), ids);
  }
  // The layers an instance shows copy layers of its main component, which
  // came along with it.
  if (record.cold().source) record.cold_mut().source = mapped(ids, *record.cold().source);
  // Null from `copy_foreign_layers`, where style links and variable bindings stay as they were.
  if (assets) {
    rewrite_style_links(record, assets->styles);
    rewrite_bindings(record, assets->variables);
  }
  if (record.rare().plugin_data.contains(kThumbnailKey)) record.rare_mut().plugin_data.erase(std::string(kThumbnailKey));
  rewrite_interactions(record, ids);
}

// Returns library layer ids mapped to document layer ids for what was asked for and what it needs,
// whether copied now or reused. Without `update` a live copy is reused whatever its version. A
// failure part-way leaves the changes made so far in `document`.
std::expected<LayerIdMap, CommandError> import_components(doc::Document& document,
                                                          const doc::PublishedLibrary& library,
                                                          std::span<const NodeId> ids, bool update) {
  if (!library.document) return std::unexpected(CommandError::failed(std::string(kNoSuchLibraryComponent)));
  const doc::Document& source = *library.document;
  const std::string& library_id = library.manifest.id;

  std::vector<NodeId> roots;
  // Ids that lie in no component are skipped; the call fails only when none is left.
  for (NodeId id : ids)
    if (const std::optional<NodeId> root = inside_component(source, id)) roots.push_back(*root);
  if (roots.empty()) return std::unexpected(CommandError::failed(std::string(kNoSuchLibraryComponent)));
  const std::vector<NodeId> needed = collect_needed_components(source, roots);
  auto store = store_page(document);
  if (!store) return std::unexpected(store.error());

  std::map<NodeId, doc::ImportedComponent> existing;
  // `try_emplace` keeps the first live copy when two have the same key.
  for (doc::ImportedComponent& c : live_imported_components(document, library_id))
    existing.try_emplace(c.key, std::move(c));

  std::vector<ToCopy> to_copy;
  LayerIdMap id_map;
  // A root is copied when it has no live copy, or when `update` is set and the library's version
  // is higher. A copy at version 1 is refreshed by version 2; at equal versions it is reused, and
  // its ids go straight into the map.
  for (NodeId root : needed) {
    const auto live = existing.find(root);
    if (live == existing.end()) {
      to_copy.push_back({root, std::nullopt});
    } else if (update && live->second.version < published_component_version(library.manifest, root)) {
      to_copy.push_back({root, live->second});
    } else {
      for (const auto& [from, to] : live->second.ids) id_map.emplace(from, to);
    }
  }

  std::set<NodeId> claimed;
  // Layers of reused copies keep their ids, so new layers can't have them.
  for (const auto& [from, to] : id_map) claimed.insert(to);
  for (const ToCopy& c : to_copy) {
    std::set<NodeId> old_subtree;
    if (c.existing) {
      // The old copy is still in the document at this point. Its ids are freed by the removal
      // further down, so they may be used again although the document still has them.
      const std::vector<NodeId> old = doc::subtree_ids(document, c.existing->root);
      old_subtree.insert(old.begin(), old.end());
    }
    for (NodeId layer : doc::subtree_ids(source, c.root)) {
      if (c.existing) {
        // A refreshed layer keeps its old id where it can, so references from elsewhere in the
        // document still hold. If library layer 5 was copied as 25, it becomes 25 again when 25 is
        // in the old copy or gone from the document; if 25 now sits somewhere else, the layer gets
        // a fresh id.
        const auto old = c.existing->ids.find(layer);
        if (old != c.existing->ids.end() && !claimed.contains(old->second) &&
            (old_subtree.contains(old->second) || !document.node(old->second))) {
          claimed.insert(old->second);
          id_map[layer] = old->second;
          continue;
        }
      }
      auto id = fresh_id(document, claimed);
      if (!id) return std::unexpected(id.error());
      id_map[layer] = *id;
    }
  }

  // Styles and variables are gathered for the newly copied roots alone; reused copies are not
  // rewritten and need none.
  std::vector<NodeId> copied_roots;
  for (const ToCopy& c : to_copy) copied_roots.push_back(c.root);
  const AssetIdMap styles = copy_library_styles(document, library, styles_used_by(source, copied_roots), update);
  const VariablesUsed used = variables_used_by(source, copied_roots);
  const LinkedVariableCopies variables =
      copy_library_variables(document, library, used.variables, used.collections, update);
  const CopiedAssets assets{styles, variables};

  // The old copies go after the ids are chosen, which needs their layers, and before the
  // insertion, which uses the same ids. One removal can take another old copy with it, hence the
  // check that the root still exists.
  for (const ToCopy& c : to_copy) {
    if (!c.existing || !document.node(c.existing->root)) continue;
    if (auto removed = doc::remove_node(document, c.existing->root); !removed)
      return std::unexpected(doc::command_error_from(removed.error()));
  }

  // Gathered over the copied records and used once after the loop, so an image shown by several
  // layers is named a single time.
  AssetIdSet image_keys;
  for (const ToCopy& c : to_copy) {
    std::vector<doc::Node> records = cloned_subtree(source, c.root);
    for (doc::Node& record : records) {
      rewrite_copied_layer(record, source, id_map, &assets);
      std::set<std::string, std::less<>> keys;
      record.image_refs(keys);
      image_keys.insert(keys.begin(), keys.end());
    }
    auto inserted = doc::copy_subtree_into(document, records, id_map, c.root, *store, std::nullopt);
    if (!inserted) return std::unexpected(doc::command_error_from(inserted.error()));
  }
  copy_library_images(document, source, image_keys);

  if (!to_copy.empty()) {
    std::vector<doc::ImportedComponent>& records = document.libraries.make_mut().components;
    for (const ToCopy& c : to_copy) {
      doc::ImportedComponent record{library_id, c.root, id_map.at(c.root),
                                    published_component_version(library.manifest, c.root), {}};
      // The next update reads this map to keep the ids. `at` can't miss, since the id loop above
      // went through the same layers.
      for (NodeId layer : doc::subtree_ids(source, c.root)) record.ids.emplace(layer, id_map.at(layer));
      // Library and key together identify a copy, so a refresh overwrites its record instead of
      // adding a second one.
      const auto same = std::find_if(records.begin(), records.end(), [&](const doc::ImportedComponent& r) {
        return r.library == record.library && r.key == record.key;
      });
      if (same != records.end()) {
        *same = std::move(record);
      } else {
        records.push_back(std::move(record));
      }
    }
  }
  return id_map;
}

// Brings along the library components behind layers that were already copied from `source`;
// `copied` maps those layers to their places in `target`. The result holds the library layers,
// while the internal map covers both. With null `roots` the records are not filtered.
std::expected<LayerIdMap, CommandError> copy_foreign_layers(doc::Document& target, const doc::Document& source,
                                                            const LayerIdMap& copied,
                                                            const std::set<NodeId>* roots) {
  LayerIdMap map = copied;
  LayerIdMap library_layers;
  // Points into `source`, which is not written to here, so the pointers stay valid while the
  // target's own list grows.
  std::vector<const doc::ImportedComponent*> queued;
  for (const doc::ImportedComponent& record : source.libraries->components) {
    if (!source.node(record.root) || (roots && !roots->contains(record.root))) continue;
    const doc::ImportedComponent* live = nullptr;
    // The target's own copy wins whatever its version: library and key are compared, versions are
    // not.
    for (const doc::ImportedComponent& mine : target.libraries->components) {
      if (mine.library == record.library && mine.key == record.key && target.node(mine.root)) {
        live = &mine;
        break;
      }
    }
    if (!live) {
      queued.push_back(&record);
      continue;
    }
    // The two copies are matched through the library's layer id. If library layer 5 is 25 in the
    // source and 40 in the target, 25 maps to 40. A layer that the target's copy lacks gets no
    // entry here.
    for (const auto& [key, local] : record.ids) {
      const auto theirs = live->ids.find(key);
      if (theirs == live->ids.end()) continue;
      map[local] = theirs->second;
      library_layers[local] = theirs->second;
    }
  }

  std::set<NodeId> claimed;
  for (const auto& [from, to] : map) claimed.insert(to);
  for (const doc::ImportedComponent* record : queued) {
    for (NodeId layer : doc::subtree_ids(source, record->root)) {
      auto id = fresh_id(target, claimed);
      if (!id) return std::unexpected(id.error());
      map[layer] = *id;
      library_layers[layer] = *id;
    }
  }

  if (!queued.empty()) {
    auto store = store_page(target);
    if (!store) return std::unexpected(store.error());
    AssetIdSet image_keys;
    for (const doc::ImportedComponent* record : queued) {
      std::vector<doc::Node> records = cloned_subtree(source, record->root);
      for (doc::Node& r : records) {
        rewrite_copied_layer(r, source, map, nullptr);
        std::set<std::string, std::less<>> keys;
        r.image_refs(keys);
        image_keys.insert(keys.begin(), keys.end());
      }
      auto inserted = doc::copy_subtree_into(target, records, map, record->root, *store, std::nullopt);
      if (!inserted) return std::unexpected(doc::command_error_from(inserted.error()));
      // The version is carried over unchanged, so a later update compares against the one this
      // copy was taken from.
      doc::ImportedComponent copy{record->library, record->key, map.at(record->root), record->version, {}};
      // A recorded layer that has since been deleted in the source was given no new id and is left
      // out.
      for (const auto& [key, local] : record->ids)
        if (const std::optional<NodeId> to = mapped(map, local)) copy.ids.emplace(key, *to);
      target.libraries.make_mut().components.push_back(std::move(copy));
    }
    // The copies show what they showed in their file.
    copy_library_images(target, source, image_keys);
  }

  // Links the layers in `copied` to the main components and parents that are now in place. The
  // links are read from the source record, whose ids the map understands: if 25 maps to 40, an
  // instance of 25 is pointed at 40.
  for (const auto& [from, to] : copied) {
    const doc::Node* before = source.node(from);
    if (!before || !target.node(to)) continue;
    const auto* instance = before->as<doc::NodeKind::Instance>();
    const std::optional<NodeId> main = instance ? mapped(map, instance->component) : std::nullopt;
    const std::optional<NodeId> parent = before->parent ? mapped(map, *before->parent) : std::nullopt;
    // With nothing to change, no writable layer is requested.
    if (!main && !parent) continue;
    doc::Node* layer = target.get_node_mut(to);
    if (main) {
      // The copy may no longer be an instance although its source is one, so its kind is checked
      // again.
      if (auto* now = layer->as<doc::NodeKind::Instance>()) now->component = *main;
    }
    // A layer whose parent has no entry in the map keeps the place it was given.
    if (parent) layer->parent = *parent;
  }
  return library_layers;
}

}  // namespace sketvane::engine
