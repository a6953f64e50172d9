#pragma once

// Linked copies of a team library's shared styles, variable collections,
// variables and images. A file that uses one of them holds its own copy
// under a local id ("<library id>:<asset id>", with "#2", "#3"… when that
// id is taken) and a record of where it came from; a second use finds the
// live record and reuses the copy, and only a run with the update flag
// (accepting library updates) refreshes a copy whose library entry has
// grown newer, in place and under the same id.
//
// None of these fails: an asset the library document lacks is simply left
// out of the maps, and the caller names its own failure when the asset it
// asked for is missing there.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::engine {

using AssetIdSet = std::set<std::string, std::less<>>;
// Library asset id -> local id of its copy.
using AssetIdMap = std::map<std::string, std::string, std::less<>>;

// The first style, collection or variable of the list with the id; null
// when none has it.
template <class Items>
auto item_by_id(Items& items, std::string_view id) -> decltype(&*items.begin()) {
  for (auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// Replaces in place the first record with the same library and key, or
// appends the record.
void upsert_imported_record(std::vector<doc::ImportedRecord>& records, doc::ImportedRecord record);

// The library's version of one asset: its manifest entry's, else the
// manifest's own.
std::uint64_t published_style_version(const doc::LibraryManifest& manifest, std::string_view id);
std::uint64_t published_collection_version(const doc::LibraryManifest& manifest, std::string_view id);
std::uint64_t published_variable_version(const doc::LibraryManifest& manifest, std::string_view id);

// The library id, ":" and the asset id; when `taken` says that text is in
// use, the first free form with "#" and a number from 2 on.
std::string new_local_asset_id(std::string_view library, std::string_view asset,
                               const std::function<bool(std::string_view)>& taken);

// Copies the styles (ids of the library document's styles), the image
// entries their image paints show included, and answers the style map.
AssetIdMap copy_library_styles(doc::Document& document, const doc::PublishedLibrary& library,
                               const AssetIdSet& style_ids, bool update);

struct LinkedVariableCopies {
  AssetIdMap variables;
  AssetIdMap collections;
};

// Copies the variables (by id or name), every variable they alias,
// transitively, their collections and the collections given.
LinkedVariableCopies copy_library_variables(doc::Document& document, const doc::PublishedLibrary& library,
                                            const AssetIdSet& variable_ids, const AssetIdSet& collection_ids,
                                            bool update);

// The styles and variables of another open file that layers pasted from it
// use, brought into `document` so that the pasted layers look as they did
// and no later style or variable of this file takes them over. A style,
// collection or variable this file holds under the same id with the same
// content is used as it is; a linked library copy goes to this file's live
// copy of the same library asset, or is copied with its record; anything
// else is copied under a new id of this file. Ids the source file lacks
// are left out of the maps. The variables come first: a copied style's
// bindings follow `variables` (source id -> id here) or go.
LinkedVariableCopies copy_file_variables(doc::Document& document, const doc::Document& source,
                                         const AssetIdSet& variable_ids, const AssetIdSet& collection_ids);
AssetIdMap copy_file_styles(doc::Document& document, const doc::Document& source, const AssetIdSet& style_ids,
                            const AssetIdMap& variables);
// The variables the source file's styles bind their fields to.
AssetIdSet variables_bound_to_styles(const doc::Document& source, const AssetIdSet& style_ids);

// Shares the library document's image entries under the same content keys;
// a key the document already holds keeps its own entry.
void copy_library_images(doc::Document& document, const doc::Document& library_document, const AssetIdSet& keys);

}  // namespace sketvane::engine
