/*
 * Brings styles, variables, collections and images into a document under local ids and answers
 * maps from source id to local id. There are two routes: from a published library, where the
 * records in document.libraries tell which copies exist and how new they are, and from another
 * file, where place_asset settles whether an asset the target already holds will serve or a copy
 * is made. Variables pass through the same stages on both: gather everything they alias, settle
 * the collections, give each variable its local id, and only then point aliases at the copies.
 * Styles are handled one at a time, and the images they show are fetched at the end.
 */
#include "engine/cmd/library/linked_copies.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "doc/tree/record_ids.hpp"
#include "engine/library/library_rules.hpp"

namespace sketvane::engine {

namespace {

// More variables than any library holds: the alias walk stops growing here.
constexpr std::size_t kMaxGatheredVariables = 100000;

template <class Entries>
std::uint64_t entry_version(const doc::LibraryManifest& manifest, const Entries& entries, std::string_view id) {
  // An asset without an entry counts as being as new as the whole library: in a library at version
  // 5 it gets 5, so a copy recorded at 4 is refreshed by an update.
  for (const auto& e : entries)
    if (e.id == id) return e.version;
  return manifest.version;
}

template <class Items>
AssetIdSet ids_of(const Items& items) {
  // This is a snapshot that does not follow the list, so callers insert the ids they hand out
  // afterwards themselves.
  AssetIdSet out;
  for (const auto& item : items) out.insert(item.id);
  return out;
}

// The local id of the first record of the library and key whose copy the
// document still has.
template <class Live>
const doc::ImportedRecord* live_record(std::span<const doc::ImportedRecord> records, std::string_view library,
                                       std::string_view key, const Live& live) {
  // Records whose copy is gone from the document are passed over, so such an asset counts as not
  // imported and is copied again. The result points into the record list and must not be used once
  // that list has changed.
  for (const doc::ImportedRecord& r : records)
    if (r.library == library && r.key == key && live(r.local)) return &r;
  return nullptr;
}

const doc::Variable* library_variable_by_id_or_name(const doc::Document& library, std::string_view text) {
  // List order decides: the first variable that matches by id or by name is taken, and an id match
  // has no precedence over an earlier name match.
  for (const doc::Variable& v : library.variables.variables.items())
    if (v.id == text || v.name == text) return &v;
  return nullptr;
}

void add_style_image_keys(const doc::Style& style, AssetIdSet& keys) {
  const auto* paint = std::get_if<doc::StyleKind::Paint>(&style.kind.value);
  if (!paint) return;
  for (const doc::Paint& p : paint->paints)
    if (const auto* image = std::get_if<doc::ImagePaint>(&p.kind)) keys.insert(image->image);
}

// Gathers the variables asked for and every variable they alias, in
// ascending id order.
AssetIdSet gather_variables(const doc::Document& library, const AssetIdSet& variable_ids) {
  // Filled in reverse so that the smallest id is popped first. For {V:a, V:b} with V:a aliasing
  // V:z, the walk visits V:a, V:z and V:b; the set then holds them sorted.
  std::vector<std::string> stack(variable_ids.rbegin(), variable_ids.rend());
  AssetIdSet gathered;
  while (!stack.empty()) {
    const std::string text = std::move(stack.back());
    stack.pop_back();
    const doc::Variable* v = library_variable_by_id_or_name(library, text);
    // The contains check ends alias cycles and keeps a shared target from being walked twice. At
    // the limit the loop still empties the stack but adds nothing more, so it ends with a partial
    // set.
    if (!v || gathered.size() >= kMaxGatheredVariables || gathered.contains(v->id)) continue;
    gathered.insert(v->id);
    for (const auto& [mode, value] : v->values)
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) stack.push_back(alias->id);
  }
  return gathered;
}

// The copy's values: aliases point to the copies of their targets, or the
// mode's value is left out when the target was not copied.
doc::VariableValues copied_values(const doc::VariableValues& values, const doc::Document& library,
                                  const AssetIdMap& variable_map) {
  doc::VariableValues out;
  for (const auto& [mode, value] : values) {
    const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value);
    if (!alias) {
      out.emplace(mode, value);
      continue;
    }
    // An alias may name its target by id or by name, while the map is keyed by id. An alias to
    // "Gap" therefore finds the variable V:gap first and then the local id stored for V:gap.
    const doc::Variable* target = library_variable_by_id_or_name(library, alias->id);
    if (!target) continue;
    const auto local = variable_map.find(target->id);
    if (local == variable_map.end()) continue;
    out.emplace(mode, doc::VariableValue{doc::VariableValue::Alias{local->second}});
  }
  return out;
}

// The record that marks `local` as a linked copy of a library asset.
const doc::ImportedRecord* record_of_copy(std::span<const doc::ImportedRecord> records, std::string_view local) {
  // Null marks an asset of the file's own, which place_asset then compares by content.
  for (const doc::ImportedRecord& r : records)
    if (r.local == local) return &r;
  return nullptr;
}

// Where one asset of the source file goes in the target: an id the target
// already uses for it, or none when it is to be copied. `record` marks the
// asset as a linked library copy, which the target's copy keeps.
struct Placement {
  std::optional<std::string> reused;
  // Points into the source file's records, so it stays valid while the target's records are
  // edited.
  const doc::ImportedRecord* record = nullptr;
};

template <class Items, class Item>
Placement place_asset(const Item& item, const Items& target_items, std::span<const doc::ImportedRecord> source_records,
                      std::span<const doc::ImportedRecord> target_records) {
  Placement out;
  out.record = record_of_copy(source_records, item.id);
  // A linked copy is matched by library and key, and its content is not compared: the source's L:K
  // may go to a target copy named L:K#2. When the target has no live copy, the result has a record
  // but no reused id, which leads to a copy that keeps the record.
  if (out.record) {
    const auto live = [&](std::string_view id) {
      return std::any_of(target_items.begin(), target_items.end(), [&](const Item& i) { return i.id == id; });
    };
    if (const doc::ImportedRecord* mine = live_record(target_records, out.record->library, out.record->key, live))
      out.reused = mine->local;
    return out;
  }
  // An asset of the file's own must match in both id and content. The same id with other content
  // is taken as a different asset and gets a copy under a new id.
  for (const Item& mine : target_items)
    if (mine.id == item.id && mine == item) out.reused = item.id;
  return out;
}

// Taken ids are read from target_items as it stands now, so each copy must be in that list before
// the next id is asked for. A linked copy's id is built anew from library and key, because the
// source's local id may carry a number the target does not need.
template <class Items>
std::string copy_asset_id(const Placement& placed, const Items& target_items, const std::function<std::string()>& fresh) {
  if (!placed.record) return fresh();
  return new_local_asset_id(placed.record->library, placed.record->key, [&](std::string_view id) {
    return std::any_of(target_items.begin(), target_items.end(), [&](const auto& i) { return i.id == id; });
  });
}

void keep_record(std::vector<doc::ImportedRecord>& records, const Placement& placed, const std::string& local) {
  // The version comes from the source's record, because the content copied is the source's copy
  // and not the library's latest. A later update can then still see that the library has something
  // newer.
  if (placed.record) upsert_imported_record(records, {placed.record->library, placed.record->key, local, placed.record->version});
}

}  // namespace

// A record matches whether or not its copy still exists, so importing an asset again after its
// copy was deleted overwrites the stale record instead of adding a second one.
void upsert_imported_record(std::vector<doc::ImportedRecord>& records, doc::ImportedRecord record) {
  for (doc::ImportedRecord& r : records) {
    if (r.library == record.library && r.key == record.key) {
      r = std::move(record);
      return;
    }
  }
  records.push_back(std::move(record));
}

std::uint64_t published_style_version(const doc::LibraryManifest& manifest, std::string_view id) {
  return entry_version(manifest, manifest.styles, id);
}
std::uint64_t published_collection_version(const doc::LibraryManifest& manifest, std::string_view id) {
  return entry_version(manifest, manifest.collections, id);
}
std::uint64_t published_variable_version(const doc::LibraryManifest& manifest, std::string_view id) {
  return entry_version(manifest, manifest.variables, id);
}

std::string new_local_asset_id(std::string_view library, std::string_view asset,
                               const std::function<bool(std::string_view)>& taken) {
  // Different pairs can give the same text: "a:b" with "c" and "a" with "b:c" both make "a:b:c".
  // The second one asked for then becomes "a:b:c#2", provided the caller has marked the first as
  // taken.
  std::string plain = fmt::format("{}:{}", library, asset);
  if (!taken(plain)) return plain;
  // Numbers past 9999 only when every form up to it is in use: a fresh id
  // is worth more than a short one, and the document holds finitely many.
  for (std::uint64_t n = 2;; ++n) {
    std::string numbered = fmt::format("{}#{}", plain, n);
    if (!taken(numbered)) return numbered;
  }
}

AssetIdMap copy_library_styles(doc::Document& document, const doc::PublishedLibrary& library,
                               const AssetIdSet& style_ids, bool update) {
  AssetIdMap out;
  if (!library.document) return out;
  const doc::Document& source = *library.document;
  const std::string& library_id = library.manifest.id;
  // The insert further down keeps this set in step with document.styles. `live` captures it by
  // reference and serves both to find existing copies and to tell which ids are taken.
  AssetIdSet local_ids = ids_of(document.styles);
  const auto live = [&](std::string_view id) { return local_ids.contains(id); };
  AssetIdSet image_keys;
  for (const std::string& id : style_ids) {
    const doc::Style* style = item_by_id(source.styles, id);
    if (!style) continue;
    const std::uint64_t version = published_style_version(library.manifest, id);
    if (const doc::ImportedRecord* record = live_record(document.libraries->styles, library_id, id, live)) {
      // Copied out because the record sits in a list that the upsert below changes, while the id
      // is still needed for the map.
      const std::string local = record->local;
      // With the update flag, a record at 1 and an entry at 2 replace the whole content of the
      // copy. Equal versions, or no flag, leave the copy as it is; the map gets its id either way.
      if (update && version > record->version) {
        doc::Style copy = *style;
        // The copy takes its old id back, so references to it still hold. The lookup in the next
        // statement finds that id because `live` has just confirmed it.
        copy.id = local;
        *item_by_id(document.styles.mut(), local) = std::move(copy);
        upsert_imported_record(document.libraries.make_mut().styles, {library_id, id, local, version});
      }
      out.emplace(id, local);
    } else {
      std::string local = new_local_asset_id(library_id, id, live);
      doc::Style copy = *style;
      copy.id = local;
      document.styles.mut().push_back(std::move(copy));
      local_ids.insert(local);
      upsert_imported_record(document.libraries.make_mut().styles, {library_id, id, local, version});
      out.emplace(id, std::move(local));
    }
    // This runs for reused copies too, so an image entry the document lacks is filled in even when
    // the style itself is not touched.
    add_style_image_keys(*style, image_keys);
  }
  copy_library_images(document, source, image_keys);
  return out;
}

LinkedVariableCopies copy_library_variables(doc::Document& document, const doc::PublishedLibrary& library,
                                            const AssetIdSet& variable_ids, const AssetIdSet& collection_ids,
                                            bool update) {
  LinkedVariableCopies out;
  if (!library.document) return out;
  const doc::Document& source = *library.document;
  const std::string& library_id = library.manifest.id;

  const AssetIdSet gathered = gather_variables(source, variable_ids);
  AssetIdSet needed_collections = collection_ids;
  for (const std::string& id : gathered)
    if (const doc::Variable* v = library_variable_by_id_or_name(source, id)) needed_collections.insert(v->collection);

  AssetIdSet local_collections = ids_of(document.variables.collections);
  const auto collection_live = [&](std::string_view id) { return local_collections.contains(id); };
  for (const std::string& id : needed_collections) {
    const doc::Collection* collection = item_by_id(source.variables.collections, id);
    if (!collection) continue;
    const std::uint64_t version = published_collection_version(library.manifest, id);
    doc::Collection copy = *collection;
    // No id map is applied to `extends`, so it is cleared instead of being carried over as it
    // stands in the source.
    copy.extends.reset();
    const doc::ImportedRecord* record =
        live_record(document.libraries->collections, library_id, id, collection_live);
    if (record) {
      const std::string local = record->local;
      if (update && version > record->version) {
        copy.id = local;
        *item_by_id(document.variables.collections.mut(), local) = std::move(copy);
        upsert_imported_record(document.libraries.make_mut().collections, {library_id, id, local, version});
      }
      out.collections.emplace(id, local);
      continue;
    }
    copy.id = new_local_asset_id(library_id, id, collection_live);
    // The id goes into the set, the record and the map before the push at the end moves the copy
    // away.
    local_collections.insert(copy.id);
    upsert_imported_record(document.libraries.make_mut().collections, {library_id, id, copy.id, version});
    out.collections.emplace(id, copy.id);
    document.variables.collections.mut().push_back(std::move(copy));
  }

  // Every variable has its local id before any is written, so that aliases
  // between them point to copies whatever their order.
  struct Queued {
    // Points into the library document, which is only read here, so it stays valid while the
    // target's list grows.
    const doc::Variable* variable;
    std::string local;
    std::uint64_t version;
    // True overwrites the copy already held under `local`; false appends a new one.
    bool refresh;
  };
  std::vector<Queued> queued;
  AssetIdSet local_variables = ids_of(document.variables.variables.items());
  const auto variable_live = [&](std::string_view id) { return local_variables.contains(id); };
  for (const std::string& id : gathered) {
    const doc::Variable* variable = item_by_id(source.variables.variables.items(), id);
    // A variable whose collection the library lacks is dropped here, so the at() in the writing
    // loop finds a collection for each queued one.
    if (!variable || !out.collections.contains(variable->collection)) continue;
    const std::uint64_t version = published_variable_version(library.manifest, id);
    if (const doc::ImportedRecord* record =
            live_record(document.libraries->variables, library_id, id, variable_live)) {
      // An existing copy is queued only when its content is to be replaced, but it gets its map
      // entry regardless, so aliases of other variables can reach it. Records are not written
      // before the next loop, so the pointer stays good here.
      if (update && version > record->version) queued.push_back({variable, record->local, version, true});
      out.variables.emplace(id, record->local);
      continue;
    }
    std::string local = new_local_asset_id(library_id, id, variable_live);
    local_variables.insert(local);
    out.variables.emplace(id, local);
    queued.push_back({variable, std::move(local), version, false});
  }

  for (const Queued& q : queued) {
    doc::Variable copy = *q.variable;
    copy.id = q.local;
    copy.collection = out.collections.at(q.variable->collection);
    copy.extends.reset();
    copy.overrides.clear();
    // With V:link aliasing V:gap in library L, the copy's alias names L:V:gap, or L:V:gap#2 if
    // that is the id V:gap was given, even when V:gap is written later in this loop.
    copy.values = copied_values(q.variable->values, source, out.variables);
    if (q.refresh) {
      *item_by_id(document.variables.variables.edit(), q.local) = std::move(copy);
    } else {
      document.variables.variables.push_back(std::move(copy));
    }
    upsert_imported_record(document.libraries.make_mut().variables, {library_id, q.variable->id, q.local, q.version});
  }
  return out;
}

// The answer serves as variable ids for copy_file_variables, whose variable map copy_file_styles
// then needs. Style ids the source lacks add nothing.
AssetIdSet variables_bound_to_styles(const doc::Document& source, const AssetIdSet& style_ids) {
  AssetIdSet out;
  for (const std::string& id : style_ids)
    if (const doc::Style* style = item_by_id(source.styles, id))
      for (const auto& [field, variable] : style->bound) out.insert(variable);
  return out;
}

AssetIdMap copy_file_styles(doc::Document& document, const doc::Document& source, const AssetIdSet& style_ids,
                            const AssetIdMap& variables) {
  AssetIdMap out;
  AssetIdSet image_keys;
  for (const std::string& id : style_ids) {
    const doc::Style* style = item_by_id(source.styles, id);
    if (!style) continue;
    Placement placed =
        place_asset(*style, document.styles.get(), source.libraries->styles, document.libraries->styles);
    // This file's equal style shows the same only when its variables are
    // the same ones here.
    const bool same_variables = std::all_of(style->bound.begin(), style->bound.end(), [&](const auto& b) {
      const auto it = variables.find(b.second);
      return it != variables.end() && it->second == b.second;
    });
    // A style bound to V:1 is reused when the map sends V:1 to V:1. If it sends V:1 to V:9, or has
    // no entry for it, the style is copied. A style without bindings passes the test, and a linked
    // copy is exempt from it.
    if (placed.reused && !placed.record && !same_variables) placed.reused.reset();
    if (placed.reused) {
      out.emplace(id, *placed.reused);
      continue;
    }
    doc::Style copy = *style;
    copy.bound.clear();
    for (const auto& [field, variable] : style->bound)
      if (auto copied = remap_through(field, variable, variables)) copy.bound.emplace(std::move(*copied));
    copy.id = copy_asset_id(placed, document.styles.get(), [&] { return doc::new_style_id(document); });
    if (placed.record) keep_record(document.libraries.make_mut().styles, placed, copy.id);
    out.emplace(id, copy.id);
    // The copy must be in the document before the next turn, since no separate set of taken ids is
    // kept on this route.
    document.styles.mut().push_back(std::move(copy));
    // Reached only for copied styles; a reused one adds no image keys.
    add_style_image_keys(*style, image_keys);
  }
  copy_library_images(document, source, image_keys);
  return out;
}

LinkedVariableCopies copy_file_variables(doc::Document& document, const doc::Document& source,
                                         const AssetIdSet& variable_ids, const AssetIdSet& collection_ids) {
  LinkedVariableCopies out;
  const AssetIdSet gathered = gather_variables(source, variable_ids);
  AssetIdSet needed_collections = collection_ids;
  for (const std::string& id : gathered)
    if (const doc::Variable* v = library_variable_by_id_or_name(source, id)) needed_collections.insert(v->collection);

  for (const std::string& id : needed_collections) {
    const doc::Collection* collection = item_by_id(source.variables.collections, id);
    if (!collection) continue;
    const Placement placed = place_asset(*collection, document.variables.collections.get(),
                                         source.libraries->collections, document.libraries->collections);
    if (placed.reused) {
      out.collections.emplace(id, *placed.reused);
      continue;
    }
    doc::Collection copy = *collection;
    copy.extends.reset();
    copy.id = copy_asset_id(placed, document.variables.collections.get(),
                            [&] { return doc::new_collection_id(document); });
    if (placed.record) keep_record(document.libraries.make_mut().collections, placed, copy.id);
    out.collections.emplace(id, copy.id);
    document.variables.collections.mut().push_back(std::move(copy));
  }

  // A variable of this file with the same id and content is used as it is
  // only when its collection and everything it aliases are too: otherwise
  // the pasted layers would show values other than they did.
  std::map<std::string, Placement, std::less<>> placements;
  for (const std::string& id : gathered) {
    const doc::Variable* variable = item_by_id(source.variables.variables.items(), id);
    // With this check, each placed variable exists in the source and has a collection in the map,
    // which the copying loop relies on when it dereferences the one and calls at() for the other.
    if (!variable || !out.collections.contains(variable->collection)) continue;
    Placement placed = place_asset(*variable, document.variables.variables.items(), source.libraries->variables,
                                   document.libraries->variables);
    // If C:1 was copied as C:4, this file's own V:1 belongs to a different C:1, so V:1 has to be
    // copied into C:4 even though the two variables are equal.
    if (placed.reused && !placed.record && out.collections.at(variable->collection) != variable->collection)
      placed.reused.reset();
    placements.emplace(id, placed);
  }
  // Repeats until a pass changes nothing, because losing one reuse can undo another. With V:a
  // aliasing V:b, V:b aliasing V:c, and V:c to be copied, the first pass resets V:b, the second
  // V:a, and the third ends the loop. Each further pass needs at least one reset, so it cannot run
  // forever. Variables that only alias each other in a ring all stay reused.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [id, placed] : placements) {
      if (!placed.reused || placed.record) continue;
      const doc::Variable* variable = item_by_id(source.variables.variables.items(), id);
      for (const auto& [mode, value] : variable->values) {
        const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value);
        if (!alias) continue;
        const doc::Variable* target = library_variable_by_id_or_name(source, alias->id);
        const auto it = target ? placements.find(target->id) : placements.end();
        // Reuse under another id is not enough: a linked target L:K that goes to L:K#2 here still
        // forces a copy, since this file's equal variable names L:K. An alias whose target is
        // missing or was not placed forces one too.
        if (it != placements.end() && it->second.reused && it->second.reused == target->id) continue;
        placed.reused.reset();
        changed = true;
        break;
      }
    }
  }

  // Each copy is added as soon as it has its id, so the next new id is
  // another; its aliases are pointed at the copies once all have theirs.
  std::vector<std::pair<const doc::Variable*, std::string>> copied;
  for (const auto& [id, placed] : placements) {
    if (placed.reused) {
      out.variables.emplace(id, *placed.reused);
      continue;
    }
    const doc::Variable* variable = item_by_id(source.variables.variables.items(), id);
    doc::Variable copy = *variable;
    copy.id = copy_asset_id(placed, document.variables.variables.items(),
                            [&] { return doc::new_variable_id(document); });
    copy.collection = out.collections.at(variable->collection);
    copy.extends.reset();
    copy.overrides.clear();
    if (placed.record) keep_record(document.libraries.make_mut().variables, placed, copy.id);
    out.variables.emplace(id, copy.id);
    // Keeps the local id and not a pointer to the copy, because later pushes may move the target's
    // variables in memory.
    copied.emplace_back(variable, copy.id);
    document.variables.variables.push_back(std::move(copy));
  }
  // Until this loop the copies still hold the source's values, with aliases naming source ids.
  // Reused variables are not in the list and keep their values.
  for (const auto& [variable, local] : copied)
    item_by_id(document.variables.variables.edit(), local)->values = copied_values(variable->values, source, out.variables);
  return out;
}

void copy_library_images(doc::Document& document, const doc::Document& library_document, const AssetIdSet& keys) {
  for (const std::string& key : keys) {
    // An entry under the same key is taken to be the same image and is not compared. A key that
    // neither document holds is skipped, and the copied paint goes on naming it.
    if (document.images.contains(key)) continue;
    const auto it = library_document.images.find(key);
    if (it != library_document.images.end()) document.images.emplace(key, it->second);
  }
}

}  // namespace sketvane::engine
