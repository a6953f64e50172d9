#pragma once

// Small queries that the library operations (swapping a library, listing
// updates, publishing, importing a design file) and the variable commands
// that remove modes or collections are built from. Each is a pure function
// of its inputs.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/support/collectors.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {

// ---- Layer queries: node-map order; layers on the excluded page left out ----

// An instance that no other instance encloses within its scope chain (see
// `instance_scope_chain`).
bool is_top_level_instance(const doc::Document& document, const doc::Node& layer);

// ---- Value queries ----

using ModeValues = std::vector<std::pair<std::string, doc::VariableValue>>;

// For each mode of the variable, in mode-id order, the override when the
// map holds the mode and the mode is in `modes`, otherwise the variable's
// own value.
ModeValues inherited_values(const doc::VariableValues& values, const doc::VariableValues& overrides,
                            const std::set<std::string, std::less<>>& modes);

// ---- Id mapping for a library swap ----

// (local collection id, new collection id): the local collection is the
// first of this document whose id or name is the record's `local`; the new
// one is the first collection of the new library's document with the local
// one's name that the library's manifest lists, under the same id, as
// published.
std::optional<std::pair<std::string, std::string>> match_collection(const doc::ImportedRecord& record,
                                                                    const doc::Document& document,
                                                                    const doc::PublishedLibrary& library);

// (a, map[b]); none when b is not a key.
template <class A, class B, class Map>
std::optional<std::pair<A, typename Map::mapped_type>> remap_value(const std::pair<A, B>& pair, const Map& map) {
  const auto it = map.find(pair.second);
  if (it == map.end()) return std::nullopt;
  return std::pair{pair.first, it->second};
}
// (map[a], b); none when a is not a key.
template <class A, class B, class Map>
std::optional<std::pair<typename Map::mapped_type, B>> remap_key(const std::pair<A, B>& pair, const Map& map) {
  const auto it = map.find(pair.first);
  if (it == map.end()) return std::nullopt;
  return std::pair{it->second, pair.second};
}
// (a, map[b]) as copies; none when b is not a key.
template <class A, class B, class Map>
std::optional<std::pair<A, typename Map::mapped_type>> remap_through(const A& a, const B& b, const Map& map) {
  const auto it = map.find(b);
  if (it == map.end()) return std::nullopt;
  return std::pair{a, it->second};
}

// ---- Update and merge tests ----

template <class T>
concept HasId = requires(const T& t) {
  { t.id } -> std::convertible_to<std::string_view>;
};
template <class T>
concept ManifestEntry = HasId<T> && requires(const T& t) {
  { t.version } -> std::convertible_to<std::uint64_t>;
};

// The record belongs to the library, its local copy still exists, and the
// manifest lists its key at a version above the one copied.
template <class Locals, class Entries>
  requires HasId<typename Locals::value_type> && ManifestEntry<typename Entries::value_type>
bool has_library_update(const doc::ImportedRecord& record, std::string_view library, const Locals& locals,
                        const Entries& manifest) {
  if (record.library != library) return false;
  if (std::none_of(locals.begin(), locals.end(), [&](const auto& l) { return l.id == record.local; })) return false;
  return std::any_of(manifest.begin(), manifest.end(),
                     [&](const auto& e) { return e.id == record.key && e.version > record.version; });
}

// Another document's record whose local copy this document holds but whose
// library and key no record of this document has: it is added to this
// document's records when that document is imported.
template <class Locals>
  requires HasId<typename Locals::value_type>
bool missing_import(const doc::ImportedRecord& record, const Locals& locals,
                    std::span<const doc::ImportedRecord> records) {
  if (std::none_of(locals.begin(), locals.end(), [&](const auto& l) { return l.id == record.local; })) return false;
  return std::none_of(records.begin(), records.end(), [&](const doc::ImportedRecord& r) {
    return r.library == record.library && r.key == record.key;
  });
}

// A library variable of a collection this document extends (by the
// library's collection key) that no local variable matches by id or by
// name: it is new to the document, and the update list offers it.
bool new_in_extended_collection(const doc::LibraryVariable& variable,
                                const std::set<std::string, std::less<>>& extended_collections,
                                std::span<const doc::Variable> locals);

// Whether the component's subtree differs from the published copy under the
// same id: other ids or another order, a layer missing on either side, or a
// layer that is not equal. The root is compared with this document's
// transform and parent, so moving or re-parenting the component is no
// change.
bool differs_from_published(const doc::Document& document, const doc::Document& published, NodeId id);

// A component of this document as a publish lists it.
struct ComponentChangeRow {
  NodeId id = 0;
  std::string name;
  bool set = false;
  // The id is among the given ids.
  bool selected = false;
  // Differs from the published library's copy (moving or re-parenting the
  // component itself does not count).
  bool changed = false;
  friend bool operator==(const ComponentChangeRow&, const ComponentChangeRow&) = default;
};
std::optional<ComponentChangeRow> component_change_row(const doc::Document& document,
                                                       const doc::PublishedLibrary* published, NodeId id,
                                                       const std::set<NodeId>& ids);

// Whether a prototype action survives when layers are copied in from
// another document: actions that lead to a layer only when it was copied
// too, back, close and open-URL always, variable actions and conditionals
// never.
bool keep_action(const doc::Action& action, const std::set<NodeId>& copied);
// The same with the copied layers as the keys of an id map.
bool keep_action(const doc::Action& action, const std::map<NodeId, NodeId>& copied);

}  // namespace sketvane::engine
