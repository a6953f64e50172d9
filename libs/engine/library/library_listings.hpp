#pragma once

// Listings that the component and team-library commands answer with, and
// the small lookups behind them:
// - the entries of what this file can publish, each flagged when it is
//   among the chosen items ("library.list" with its assets);
// - the pairing of a collection with the collection it extends;
// - whether a layer binds any of a set of variables;
// - "component.list": every main component and component set;
// - a team library's published contents.
//
// Listings over many keys or layers build their lookups once per call, so
// their work grows with what they list, not with what they look through.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

using TextSet = std::set<std::string, std::less<>>;

// ---- Entries of what this file can publish: {"id", "name", "selected"} ----

// A component's entry ("id" a number); none when the id names no layer, so
// an item deleted since it was chosen is left out.
std::optional<base::json::Object> component_listing_entry(const doc::Document& document,
                                                          const std::set<NodeId>& selected, NodeId id);

// The first record, in list order, whose id or name is a key: both texts of
// a record are entered before the next record's, and an entry once made is
// kept, so an earlier record wins over a later one with the same text.
// Built once for a listing of many keys.
template <class T>
class FirstByIdOrName {
 public:
  explicit FirstByIdOrName(std::span<const T> records) : records_(records) {
    index_.reserve(records.size() * 2);
    for (std::size_t i = 0; i < records.size(); ++i) {
      index_.emplace(records[i].id, i);
      index_.emplace(records[i].name, i);
    }
  }
  const T* find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &records_[it->second];
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::span<const T> records_;
  std::unordered_map<std::string_view, std::size_t, Hash, std::equal_to<>> index_;
};

// The first style, in list order, whose id or name is the key, written with
// its own id and name; "selected" tells whether the key itself is selected.
// None when no style matches.
std::optional<base::json::Object> style_listing_entry(const FirstByIdOrName<doc::Style>& styles,
                                                      const TextSet& selected, std::string_view key);
// The same over the document's variable collections.
std::optional<base::json::Object> collection_listing_entry(
    const FirstByIdOrName<doc::Collection>& collections, const TextSet& selected, std::string_view key);

// The entries of many keys in their order, keys that find nothing left out.
base::json::Array component_listing(const doc::Document& document, const std::set<NodeId>& selected,
                                    std::span<const NodeId> ids);
base::json::Array style_listing(const doc::Document& document, const TextSet& selected,
                                std::span<const std::string> keys);
base::json::Array collection_listing(const doc::Document& document, const TextSet& selected,
                                     std::span<const std::string> keys);

// ---- Variable lookups ----

// A collection that extends another: its id and a copy of the first
// collection of the list with the extended id (none when the list has
// none). Nothing for a collection that extends nothing.
std::optional<std::pair<std::string, std::optional<doc::Collection>>> extended_collection(
    std::span<const doc::Collection> collections, const doc::Collection& collection);

// Whether some binding of the layer names one of the variables.
bool binds_any_variable(const doc::Node& layer, const TextSet& variable_ids);
// The layers, in id order, that bind any of the variables.
std::vector<NodeId> layers_binding_any(const doc::Document& document, const TextSet& variable_ids);

// ---- Assets-panel folders ----

struct AssetFolderPath {
  // The names of the layer's ancestors from its page inwards, then the parts
  // of its own name split at "/" but the last.
  std::vector<std::string> folder;
  // The last part of the name, or the whole name when it has no part.
  std::string label;
  friend bool operator==(const AssetFolderPath&, const AssetFolderPath&) = default;
};
// Parts are cut at "/", trimmed of spaces and dropped when empty. Empty for
// a missing layer.
AssetFolderPath asset_folder_path(const doc::Document& document, NodeId id);

// ---- "component.list" ----


// The `library` text of the imported-component record of the layer's
// outermost component, for a layer on the hidden page of library copies;
// none for any other layer.
std::optional<std::string> library_name_of_component(const doc::Document& document, NodeId id);

// What the component entries need from the whole document, gathered in one
// walk.
struct ComponentListIndex {
  // Instances per main component id.
  std::unordered_map<NodeId, std::uint64_t> instances;
  std::optional<NodeId> hidden_page;
  // The library of the first imported-component record per root layer.
  std::unordered_map<NodeId, std::string> imported_roots;
};
ComponentListIndex component_list_index(const doc::Document& document);

// {"id", "name", "type", "page", "instances", "folder", "label"} and, for a
// library copy whose imported record is found, "library" (and "page" null).
// None for a layer that is neither a main component nor a component set.
std::optional<base::json::Object> component_list_entry(const doc::Document& document, const doc::Node& layer,
                                                       const ComponentListIndex& index);
// The entries of every layer in ascending id order.
base::json::Array component_list(const doc::Document& document);

// ---- A team library's published contents ----

// The entry of one manifest record; none when it is not published.
std::optional<base::json::Object> library_asset_json(const doc::LibraryAsset& record,
                                                     const doc::PublishedLibrary& library);
std::optional<base::json::Object> library_style_json(const doc::LibraryStyle& record,
                                                     const doc::PublishedLibrary& library);
std::optional<base::json::Object> library_variable_json(const doc::LibraryVariable& record,
                                                        const doc::PublishedLibrary& library);
// "modes" lists the modes of the library document's first collection whose
// id or name is the record's id; null when none is.
std::optional<base::json::Object> library_collection_json(const doc::LibraryCollection& record,
                                                          const doc::PublishedLibrary& library);
// {"components", "styles", "collections", "variables"}: each the entries of
// that manifest list, in its order.
base::json::Object library_contents_json(const doc::PublishedLibrary& library);

}  // namespace sketvane::engine
