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
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {

// ---- Layer queries: node-map order; layers on the excluded page left out ----

// Answers "which page is this layer on?" for many layers of one document:
// the first page upwards from the layer, itself included, looking at 10,000
// layers at most; none when the walk breaks off (a missing record, no
// parent, or the limit). What each walk finds is kept for the layers it
// passed, so asking for every layer of a document looks at each about once.
class PageOfLayers {
 public:
  explicit PageOfLayers(const doc::Document& document) : document_(document) {}
  std::optional<NodeId> page_of(NodeId id);
  // Whether the layer lies on the excluded page; never without one.
  bool on_page(NodeId id, std::optional<NodeId> excluded) {
    return excluded && page_of(id) == excluded;
  }

 private:
  struct Found {
    std::optional<NodeId> page;
    std::size_t distance = 0;
  };
  const doc::Document& document_;
  std::unordered_map<NodeId, Found> found_;
  std::vector<NodeId> path_;
};

// Every layer not on the excluded page (every layer without one).
std::vector<NodeId> nodes_off_page(const doc::Document& document, std::optional<NodeId> excluded_page);

// An instance that no other instance encloses within its scope chain (see
// `instance_scope_chain`).
bool is_top_level_instance(const doc::Document& document, const doc::Node& layer);

// Some top-level instance off the excluded page has a main component that
// is, or lies inside, a component or component set of the other document.
bool uses_components_of(const doc::Document& document, std::optional<NodeId> excluded_page,
                        const doc::Document& other);

// The first top-level instance off the excluded page whose main component
// is one of the ids.
std::optional<NodeId> find_instance_of(const doc::Document& document, std::optional<NodeId> excluded_page,
                                       const std::set<NodeId>& component_ids);

// The first layer whose `var_modes` sets the collection to the mode.
std::optional<NodeId> find_mode_user(const doc::Document& document, std::string_view collection,
                                     std::string_view mode);
// The first layer whose `var_modes` sets any mode of the collection.
std::optional<NodeId> find_collection_user(const doc::Document& document, std::string_view collection);

// ---- Value queries ----

using ModeValues = std::vector<std::pair<std::string, doc::VariableValue>>;

// For each mode of the variable, in mode-id order, the override when the
// map holds the mode, otherwise the variable's own value.
ModeValues values_with_overrides(const doc::VariableValues& values, const doc::VariableValues& overrides);
// The same, but an override counts only for a mode in `modes`.
ModeValues inherited_values(const doc::VariableValues& values, const doc::VariableValues& overrides,
                            const std::set<std::string, std::less<>>& modes);

// ---- Id mapping for a library swap ----

// (copied id, new id) for the first published item whose name equals the
// copied item's, byte for byte.
std::optional<std::pair<std::string, std::string>> match_by_name(const NameRow& copied,
                                                                 std::span<const NameRow> published);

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

using ModeRemap = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;
// Each entry's mode replaced by its new id where the table holds both its
// collection and, under it, the mode; other entries unchanged.
doc::ModeSelection remap_var_modes(const doc::ModeSelection& var_modes, const ModeRemap& table);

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

// A library variable of a collection this document extends that no local
// variable matches by id or by name.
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
