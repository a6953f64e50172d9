/*
 * Moves a document from one team library to another: for the old copies in use it finds the
 * published asset of the same name and kind in the new library, copies that in and re-points what
 * used the old one. A run of Swap drops unused copies, matches components, styles and variables,
 * re-points layers and aliases, and then drops the old copies that are no longer needed. The steps
 * share maps from old ids to new ones, so matching must come before re-pointing. Assets without a
 * counterpart are reported, and their users are left as they were.
 */
#include "engine/cmd/library/library_swap.hpp"

#include "base/quote_input.hpp"
#include "engine/cmd/library/library_commands_p.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_refs.hpp"
#include "engine/cmd/library/library_versions.hpp"
#include "engine/cmd/library/linked_copies.hpp"
#include "engine/canvas/canvas_rules.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_swap.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_copies.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/props/text_style_refs.hpp"
#include "engine/support/collectors.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kSwap = "library.swap";

using IdMap = std::map<NodeId, NodeId>;
using TextMap = std::map<std::string, std::string, std::less<>>;
using TextSet = std::set<std::string, std::less<>>;

// Old collection copy id -> the new copy's id and, per old mode id, the new
// collection's mode of the same name.
struct CollectionSwap {
  std::string id;
  // A mode without a namesake is absent: with old modes Light and Dark and a new collection
  // holding just Light, there is one pair, and layers set to Dark keep the old collection.
  TextMap modes;
};

// The instances off the store page whose main component is the file's
// choice, in id order: the top-level ones, and those inside an instance
// that were swapped to another component there (their "component"
// override), which the synchronisation would otherwise keep pointing at
// the old library's copy.
std::vector<NodeId> chosen_instances(const doc::Document& document, std::optional<NodeId> store) {
  std::vector<NodeId> out;
  PageOfLayers pages(document);
  for (const auto& [id, n] : document.nodes()) {
    const bool chosen = is_top_level_instance(document, *n) ||
                        (n->is(doc::NodeType::Instance) && n->rare().overrides.contains("component"));
    if (chosen && !pages.on_page(id, store)) out.push_back(id);
  }
  return out;
}

// Each layer under `root` (itself left out) by the names from `root` down,
// joined by "/", in the order of a depth-first walk; a path that two layers
// share keeps the first.
std::map<std::string, NodeId, std::less<>> layers_by_name_path(const doc::Document& document, NodeId root) {
  std::map<std::string, NodeId, std::less<>> out;
  std::vector<std::pair<NodeId, std::string>> stack{{root, ""}};
  std::set<NodeId> seen{root};
  while (!stack.empty() && out.size() < doc::kMaxSubtreeIds) {
    const auto [id, path] = std::move(stack.back());
    stack.pop_back();
    const doc::Node* n = document.node(id);
    if (!n) continue;
    for (std::size_t i = n->children.size(); i-- > 0;) {
      const NodeId child = n->children[i];
      const doc::Node* c = document.node(child);
      if (!c || !seen.insert(child).second) continue;
      // The root's own name stays out of the path, so "Row/Label" under one main matches
      // "Row/Label" under another, whatever the two mains are called.
      std::string child_path = path.empty() ? c->name : path + "/" + c->name;
      out.try_emplace(child_path, child);
      stack.emplace_back(child, std::move(child_path));
    }
  }
  return out;
}

// The layers of an instance name the main component's layers they copy;
// once the instance shows another main component those links lead nowhere,
// and the synchronisation would fall back on the instance layers' own
// names, which lose a layer renamed in the instance (a nested instance
// swapped to another component takes that component's name) together with
// its overrides. Each link into the old main is carried to the new main's
// layer at the same name path there. A nested instance that shows what its
// main's layer shows is pointed at what the new main's layer shows, and
// the same is done inside it, as the synchronisation after the commit will
// do: until then it would hold on to the old library's copies, which the
// swap's clean-up would keep as used.
std::expected<void, CommandError> carry_source_links(doc::Document& document, NodeId instance, NodeId old_main,
                                                     NodeId new_main) {
  // Each entry is an instance, the main component its layers were copied from and the one it shows
  // now. Nested instances are appended as they are re-pointed, so nesting needs no recursion.
  std::vector<std::array<NodeId, 3>> work{{instance, old_main, new_main}};
  // Shared by all entries of `work`, so a layer is handled once and the limit counts the whole
  // instance, not one level of it.
  std::set<NodeId> seen{instance};
  while (!work.empty() && seen.size() < doc::kMaxSubtreeIds) {
    const auto [top, from_main, to_main] = work.back();
    work.pop_back();
    std::map<NodeId, std::string> old_paths;
    // Turned round to id -> path, because a layer's source link gives an id in the old main and
    // the path is then looked up in the new one. A source of 12 at the path "Row/Label" becomes
    // the new main's layer at "Row/Label", say 57.
    for (auto& [path, id] : layers_by_name_path(document, from_main)) old_paths.emplace(id, path);
    const std::map<std::string, NodeId, std::less<>> new_layers = layers_by_name_path(document, to_main);
    std::vector<NodeId> stack{top};
    while (!stack.empty() && seen.size() < doc::kMaxSubtreeIds) {
      const doc::Node* n = document.node(stack.back());
      stack.pop_back();
      if (!n) continue;
      for (NodeId child : n->children) {
        const doc::Node* c = document.node(child);
        if (!c || !seen.insert(child).second) continue;
        const std::optional<NodeId> source = c->cold().source;
        // A layer without a source, or with one outside the old main, gets no target and keeps
        // what it has.
        const auto path = source ? old_paths.find(*source) : old_paths.end();
        const auto target = path == old_paths.end() ? new_layers.end() : new_layers.find(path->second);
        const auto* nested = c->as<doc::kinds::Instance>();
        // A nested instance's layers copy a different main, so they are not walked with these two
        // maps but, if at all, as a `work` entry of their own.
        if (!nested) stack.push_back(child);
        // Comes after the push above: a layer that gets no target is left alone, but its children
        // are still looked at.
        if (target == new_layers.end()) continue;
        auto layer = document.node_mut(child);
        if (!layer) return std::unexpected(command_error_from(layer.error()));
        (*layer)->cold_mut().source = target->second;
        // A nested instance swapped in the file is re-pointed on its own.
        const doc::Node* mirrored = document.node(target->second);
        const auto* shows = mirrored ? mirrored->as<doc::kinds::Instance>() : nullptr;
        if (!nested || !shows || c->rare().overrides.contains("component")) continue;
        auto* kind = (*layer)->as<doc::kinds::Instance>();
        // Saved before the overwrite: the layers inside still link into this component, and the
        // queued entry needs it as their old main.
        const NodeId before = kind->component;
        kind->component = shows->component;
        work.push_back({child, before, shows->component});
      }
    }
  }
  return {};
}

template <class Entries>
bool listed_as_published(const Entries& entries, std::string_view id) {
  return std::ranges::any_of(entries, [&](const auto& e) { return e.id == id && e.published; });
}

std::optional<NodeId> component_value(const json::Value& v) {
  if (v.kind() == json::Kind::U64) return v.as_u64();
  if (const auto text = v.if_string())
    if (auto id = doc::parse_node_id(*text)) return *id;
  return std::nullopt;
}

// Holds the state of one swap: the id maps that the matching steps fill and the re-pointing steps
// read. Built for a single run(), which moves `result` out at its end.
struct Swap {
  Swap(doc::Document& d, std::string_view f, const doc::PublishedLibrary& t) : document(d), from(f), to(t) {}

  doc::Document& document;
  // A view, so its text must outlive the run. It must not point into the document's enabled entry,
  // because run() may erase that entry while comparing against it.
  std::string_view from;
  const doc::PublishedLibrary& to;
  SwapResult result;
  std::optional<NodeId> store;

  // Old copy's root -> the new copy's root, whole sets included; `variants` maps the single
  // components that instances can show.
  IdMap components;
  IdMap variants;
  TextMap styles;
  TextMap variables;
  std::map<std::string, CollectionSwap, std::less<>> collections;
  // Local ids of variable copies from every library, not just the old one; filled by
  // swap_variables and read again by repoint_aliases.
  TextSet library_variable_copies;

  const doc::Libraries& records() const { return *document.libraries; }

  // ---- Components ----

  std::expected<void, CommandError> swap_components() {
    // Instances show a variant, while the import records name the copied root, so each main is
    // traced to its root first: an instance of "State=Hover" marks its whole set as used.
    std::set<NodeId> roots_in_use;
    for (NodeId id : chosen_instances(document, store)) {
      const auto* instance = document.node(id)->as<doc::kinds::Instance>();
      if (auto root = inside_component(document, instance->component)) roots_in_use.insert(*root);
    }
    std::vector<std::pair<NodeId, NodeId>> pairs;
    for (const doc::ImportedComponent& c : records().components) {
      if (c.library != from || !roots_in_use.contains(c.root)) continue;
      const doc::Node* root = document.node(c.root);
      if (!root) continue;
      const auto& offered = to.manifest.components;
      const auto match = std::ranges::find_if(
          offered, [&](const doc::LibraryAsset& a) { return a.published && a.name == root->name; });
      if (match == offered.end()) {
        result.unmatched.push_back("component " + root->name);
        continue;
      }
      pairs.emplace_back(c.root, match->id);
    }
    if (pairs.empty()) return {};

    std::vector<NodeId> library_ids;
    for (const auto& [old_root, key] : pairs) library_ids.push_back(key);
    auto imported = import_components(document, to, library_ids, false);
    if (!imported) return std::unexpected(std::move(imported.error()));
    for (const auto& [old_root, key] : pairs) {
      const auto it = imported->find(key);
      if (it != imported->end()) map_variants(old_root, it->second);
    }
    return repoint_instances();
  }

  // Pairs the old asset's variants with the new one's. Set to set goes by variant name:
  // "State=Hover" finds "State=Hover", and a variant with no namesake is reported. If the new
  // asset is a single component, it stands for all the old variants; if only the old one is
  // single, it becomes the new set's default variant.
  void map_variants(NodeId old_root, NodeId next) {
    components[old_root] = next;
    const doc::Node* old_layer = document.node(old_root);
    const doc::Node* new_layer = document.node(next);
    std::vector<NodeId> olds;
    if (old_layer && old_layer->is(doc::NodeType::ComponentSet))
      olds = old_layer->children.to_vector();
    else
      olds.push_back(old_root);
    // Lets the asset be counted once however many of its variants matched, and not at all if none
    // did: a set with two of three variants matched adds 1.
    const std::size_t before = variants.size();
    for (NodeId v : olds) {
      const doc::Node* variant = document.node(v);
      if (!variant) continue;
      std::optional<NodeId> target;
      if (new_layer && v != old_root && new_layer->is(doc::NodeType::ComponentSet)) {
        for (NodeId child : new_layer->children) {
          const doc::Node* c = document.node(child);
          if (c && c->is(doc::NodeType::Component) && c->name == variant->name) {
            target = child;
            break;
          }
        }
      } else if (new_layer && new_layer->is(doc::NodeType::Component)) {
        target = next;
      } else if (new_layer && new_layer->is(doc::NodeType::ComponentSet)) {
        target = default_variant(document, next);
      }
      if (target)
        variants[v] = *target;
      else
        result.unmatched.push_back("variant " + variant->name);
    }
    if (variants.size() > before) ++result.components;
  }

  std::expected<void, CommandError> repoint_instances() {
    for (NodeId id : chosen_instances(document, store)) {
      const auto* instance = document.node(id)->as<doc::kinds::Instance>();
      const auto mapped = variants.find(instance->component);
      if (mapped == variants.end()) continue;
      const NodeId main = mapped->second;
      // Read before swap_instance, since carry_source_links still needs to know which main the
      // layers were copied from.
      const NodeId old_main = instance->component;
      if (auto swapped = swap_instance(document, id, main); !swapped)
        return std::unexpected(CommandError::failed(std::move(swapped.error())));
      if (auto carried = carry_source_links(document, id, old_main, main); !carried) return carried;
      const doc::Node* main_layer = document.node(main);
      const auto* defs = main_layer ? main_layer->as<doc::kinds::Component>() : nullptr;
      auto layer = document.node_mut(id);
      if (!layer) return std::unexpected(command_error_from(layer.error()));
      auto* values = (*layer)->as<doc::kinds::Instance>();
      if (!defs || !values) continue;
      for (const auto& [name, def] : defs->props) {
        const auto value = values->props.find(name);
        if (value == values->props.end()) continue;
        const std::optional<NodeId> named = component_value(value->second);
        if (!named) continue;
        if (auto v = variants.find(*named); v != variants.end())
          value->second = json::Value(v->second);
        else if (auto c = components.find(*named); c != components.end())
          value->second = json::Value(c->second);
      }
    }
    return {};
  }

  // ---- Styles, variables and collections ----

  // The copies of `from`'s styles that layers off the store page use.
  void swap_styles() {
    const std::vector<std::string> used = style_ids_off_library_page(document);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const doc::ImportedRecord& r :
         imported_records_in_use(records().styles, from, TextSet(used.begin(), used.end()))) {
      const doc::Style* style = doc::style_by_name(document.styles, r.local);
      if (!style) continue;
      const std::string_view type = library_style_type(*style);
      const auto& offered = to.manifest.styles;
      // The type has to agree as well: a paint style "Red" is no match for a text style "Red".
      const auto match = std::ranges::find_if(offered, [&](const doc::LibraryStyle& s) {
        return s.published && s.name == style->name && s.type == type;
      });
      if (match == offered.end()) {
        result.unmatched.push_back("style " + style->name);
        continue;
      }
      pairs.emplace_back(r.local, match->id);
    }
    // Two old styles may share one counterpart; the set asks for it once, and both old ids then
    // map to the same new copy.
    AssetIdSet wanted;
    for (const auto& [local, key] : pairs) wanted.insert(key);
    const AssetIdMap copied = copy_library_styles(document, to, wanted, false);
    // Pairs go old copy -> library id, and `copied` goes library id -> new copy; joined, they give
    // old copy -> new copy. A pair whose id was not copied is left out and not counted.
    for (const auto& pair : pairs)
      if (auto swapped = remap_value(pair, copied)) styles.insert_or_assign(swapped->first, swapped->second);
    result.styles = styles.size();
  }

  // The counterpart of a variable copy in `to`: the variable of the same
  // name and type in the published collection of its collection's name.
  std::optional<std::string> variable_counterpart(const doc::Variable& variable,
                                                  std::string& collection_name) const {
    const doc::Collection* collection =
        doc::collection_by_id_or_name(document.variables.collections, variable.collection);
    // Set before any return, because the caller puts this name into its report when there is no
    // counterpart; it is empty if the variable's collection is not found.
    collection_name = collection ? collection->name : std::string();
    if (!to.document) return std::nullopt;
    const doc::Document& lib = *to.document;
    const doc::Collection* target = nullptr;
    for (const doc::Collection& c : lib.variables.collections) {
      if (c.name == collection_name && listed_as_published(to.manifest.collections, c.id)) {
        target = &c;
        break;
      }
    }
    if (!target) return std::nullopt;
    for (const doc::Variable& v : lib.variables.variables)
      if (v.collection == target->id && v.name == variable.name &&
          v.resolved_type == variable.resolved_type && listed_as_published(to.manifest.variables, v.id))
        return v.id;
    return std::nullopt;
  }

  // The copies of `from`'s variables in use: bound off the store page, or
  // the target of an alias held by a variable that is no library copy.
  void swap_variables() {
    // Taken before the new library's copies are made, so it holds just the copies that were there
    // at the start.
    for (const doc::ImportedRecord& r : records().variables) library_variable_copies.insert(r.local);
    const std::vector<std::string> used = variable_ids_in_use(document, library_variable_copies);

    std::vector<std::pair<std::string, std::string>> pairs;
    for (const doc::ImportedRecord& r :
         imported_records_in_use(records().variables, from, TextSet(used.begin(), used.end()))) {
      const doc::Variable* variable = doc::variable_by_id(document.variables, r.local);
      if (!variable) continue;
      std::string collection_name;
      if (auto key = variable_counterpart(*variable, collection_name))
        pairs.emplace_back(r.local, std::move(*key));
      else
        result.unmatched.push_back("variable " + collection_name + "/" + variable->name);
    }
    // Collections are matched on their own as well, not through the variables: a layer may select
    // a mode of a collection without being bound to a variable in it.
    std::vector<std::pair<std::string, std::string>> collection_pairs;
    for (const doc::ImportedRecord& r : records().collections) {
      if (r.library != from) continue;
      if (auto pair = match_collection(r, document, to)) collection_pairs.push_back(std::move(*pair));
    }

    AssetIdSet wanted_variables;
    AssetIdSet wanted_collections;
    for (const auto& [local, key] : pairs) wanted_variables.insert(key);
    for (const auto& [local, key] : collection_pairs) wanted_collections.insert(key);
    const LinkedVariableCopies copied =
        copy_library_variables(document, to, wanted_variables, wanted_collections, false);
    for (const auto& pair : pairs)
      if (auto swapped = remap_value(pair, copied.variables))
        variables.insert_or_assign(swapped->first, swapped->second);
    result.variables = variables.size();

    const auto& all = document.variables.collections;
    for (const auto& [old_id, key] : collection_pairs) {
      const auto it = copied.collections.find(key);
      if (it == copied.collections.end()) continue;
      const doc::Collection* old_collection = doc::collection_by_id_or_name(all, old_id);
      if (!old_collection) continue;
      CollectionSwap swap{.id = it->second, .modes = {}};
      if (const doc::Collection* next = doc::collection_by_id_or_name(all, it->second)) {
        // Mode ids need not agree between libraries, so names join them: an old "Dark" is paired
        // with the new "Dark", wherever each stands in its list.
        for (const doc::Mode& m : old_collection->modes) {
          const auto same =
              std::ranges::find_if(next->modes, [&](const doc::Mode& n) { return n.name == m.name; });
          if (same != next->modes.end()) swap.modes.emplace(m.id, same->id);
        }
      }
      collections[old_id] = std::move(swap);
    }
  }

  // An extended collection built on an old copy is only reported, by its own name; its `extends`
  // is left as it is, since no step here re-points it.
  void report_extended_collections() {
    TextSet old_collections;
    for (const doc::ImportedRecord& r : records().collections)
      if (r.library == from) old_collections.insert(r.local);
    for (const doc::Collection& c : document.variables.collections)
      if (c.extends && old_collections.contains(*c.extends))
        result.unmatched.push_back("extended collection " + c.name);
  }

  // ---- Re-pointing ----

  std::expected<void, CommandError> repoint_layers() {
    const std::vector<NodeId> layers = nodes_off_page(document, store);
    const auto through = [](std::optional<std::string>& ref, const TextMap& map) {
      if (!ref) return;
      if (auto it = map.find(*ref); it != map.end()) ref = it->second;
    };
    TextSet swapped_styles;
    for (const auto& entry : styles) swapped_styles.insert(entry.first);
    // Only the layers whose references change are taken for writing: the
    // commit after the swap works on what changed, and would otherwise
    // lay out and resolve the whole file.
    for (NodeId id : layers) {
      const doc::Node* read = document.node(id);
      if (!read) continue;
      const doc::NodeRare& seen = read->rare();
      // Decided on the read-only node. A selected mode counts by its collection alone, so a layer
      // may be taken for writing although its mode has no namesake and ends up unchanged.
      const bool rare_changes =
          uses_any_style(*read, swapped_styles) ||
          std::ranges::any_of(seen.bound, [&](const auto& b) { return variables.contains(b.second); }) ||
          std::ranges::any_of(seen.var_modes, [&](const auto& m) { return collections.contains(m.first); });
      std::optional<doc::TextData> text;
      // Text is tried on a copy and compared: the copy is kept only when a swapped id really
      // changed it. With no styles to swap, the copy is never made.
      if (const auto* t = styles.empty() ? nullptr : read->as<doc::kinds::Text>()) {
        text.emplace(*t);
        props::swap_text_style_ids(*text, styles);
        if (*text == *t) text.reset();
      }
      if (!rare_changes && !text) continue;
      auto layer = document.node_mut(id);
      if (!layer) return std::unexpected(command_error_from(layer.error()));
      doc::Node& n = **layer;
      if (rare_changes) {
        doc::NodeRare& rare = n.rare_mut();
        for (std::optional<std::string>* ref : {&rare.styles.fill, &rare.styles.stroke, &rare.styles.effect,
                                                &rare.styles.grid, &rare.styles.text})
          through(*ref, styles);
        for (auto& [path, variable] : rare.bound)
          if (auto it = variables.find(variable); it != variables.end()) variable = it->second;
        // Built anew because the key itself changes: a selection of old collection and old mode
        // becomes new collection and new mode. Without a namesake for the mode the old pair is
        // kept whole, since the new collection has no mode to match it.
        doc::ModeSelection modes;
        for (const auto& [collection, mode] : rare.var_modes) {
          const auto swap = collections.find(collection);
          if (swap != collections.end()) {
            if (auto next = swap->second.modes.find(mode); next != swap->second.modes.end()) {
              modes.insert_or_assign(swap->second.id, next->second);
              continue;
            }
          }
          modes.insert_or_assign(collection, mode);
        }
        rare.var_modes = std::move(modes);
      }
      if (text)
        if (auto* t = n.as<doc::kinds::Text>()) static_cast<doc::TextData&>(*t) = std::move(*text);
    }
    return {};
  }

  void repoint_aliases() {
    // Returns before edit(), so the variable list is not taken for writing when nothing would
    // change.
    if (variables.empty()) return;
    for (doc::Variable& v : document.variables.variables.edit()) {
      // Library copies present before the swap keep their aliases, so the old library's own links
      // between its variables are not bent towards the new one.
      if (library_variable_copies.contains(v.id)) continue;
      for (auto& [mode, value] : v.values)
        if (auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value))
          if (auto it = variables.find(alias->id); it != variables.end()) alias->id = it->second;
    }
  }

  bool library_still_used() const {
    const doc::Libraries& r = records();
    const auto of_from = [&](const auto& record) { return record.library == from; };
    return std::ranges::any_of(r.components, of_from) || std::ranges::any_of(r.styles, of_from) ||
           std::ranges::any_of(r.variables, of_from) || std::ranges::any_of(r.collections, of_from);
  }

  std::expected<SwapResult, CommandError> run() {
    if (to.manifest.id == from) return std::unexpected(CommandError::failed("that is the same library"));
    // Pruned first so that copies no longer used are neither matched nor reported as unmatched.
    if (auto dropped = drop_unused_library_copies(document, from); !dropped)
      return std::unexpected(std::move(dropped.error()));
    store = doc::hidden_store_page(document);
    if (auto done = swap_components(); !done) return std::unexpected(std::move(done.error()));
    swap_styles();
    swap_variables();
    report_extended_collections();
    if (auto done = repoint_layers(); !done) return std::unexpected(std::move(done.error()));
    repoint_aliases();
    // Runs again once the swapped copies have lost their users: before repoint_layers and
    // repoint_aliases, layers and aliases would still refer to them.
    if (auto dropped = drop_unused_library_copies(document, from); !dropped)
      return std::unexpected(std::move(dropped.error()));
    // The enabled entry goes only with the last record, so copies that stay still have their
    // library listed.
    if (!library_still_used()) {
      std::erase_if(document.libraries.make_mut().enabled,
                    [&](const doc::LibraryLink& l) { return l.id == from; });
      result.removed = true;
    }
    return std::move(result);
  }
};

json::Value swap_answer(const SwapResult& r) {
  json::Array unmatched;
  for (const std::string& u : r.unmatched) unmatched.emplace_back(u);
  return json::Value(json::Object{{"components", r.components},
                                  {"styles", r.styles},
                                  {"variables", r.variables},
                                  {"unmatched", json::Value(std::move(unmatched))},
                                  {"removed", r.removed}});
}

}  // namespace

std::expected<SwapResult, CommandError> swap_library(doc::Document& document, std::string_view from,
                                                     const doc::PublishedLibrary& to) {
  return Swap(document, from, to).run();
}

// Both names are resolved before the document is taken for writing, so a wrong argument or a
// failed fetch leaves it unchanged. The old library is looked up in the enabled list only and not
// fetched here, so this command does not need its file to be readable.
CommandResult library_swap(Engine& engine, const json::Value& args) {
  auto from = arg_str_required(kSwap, args, "from");
  if (!from) return std::unexpected(std::move(from.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::LibraryLink* found = find_enabled_library(tab->document->libraries->enabled, *from);
  if (!found)
    return std::unexpected(
        CommandError::invalid_params_with(kSwap, "no enabled library `" + base::quote_input(*from) + "`"));
  // An owned copy: the swap takes a view of this id and may erase the entry that `found` points
  // to.
  const std::string from_id = found->id;

  auto to = arg_str_required(kSwap, args, "to");
  if (!to) return std::unexpected(std::move(to.error()));
  // resolve_library reads the key "library", so `to` is handed over under that name.
  auto resolved = resolve_library(engine, kSwap, json::Value(json::Object{{"library", *to}}));
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  // Compared by id, as the two arguments may name one library differently, for example one by its
  // name and the other by its path.
  if (resolved->link.id == from_id)
    return std::unexpected(CommandError::invalid_params(kSwap, "`from` and `to` are the same library"));

  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(std::move(document.error()));
  auto swapped = swap_library(**document, from_id, *resolved->library);
  if (!swapped) return std::unexpected(std::move(swapped.error()));
  return swap_answer(*swapped);
}

}  // namespace sketvane::engine
