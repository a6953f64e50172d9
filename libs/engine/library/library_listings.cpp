/*
 * Builds the JSON answers for listings of components, styles, collections and a library's
 * published contents, along with the lookups they need. The functions read the document and change
 * nothing in it. Functions for one entry return nothing for an item that is missing or doesn't
 * qualify, and the list functions drop those, so an answer can be shorter than its input. Listings
 * over many items first build an index and pass it to each entry call; such an index describes the
 * document as it was then and must be rebuilt after an edit.
 */
#include "engine/library/library_listings.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/support/collectors.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {
namespace json = base::json;
namespace {

// "selected" is tested with the key as asked, not with the id of the record found. For a style
// with id "s1" and name "Red", a selection of "s1" and the key "Red" give an entry with id "s1"
// and "selected" false.
template <class T>
std::optional<json::Object> keyed_entry(const FirstByIdOrName<T>& index, const TextSet& selected,
                                        std::string_view key) {
  const T* found = index.find(key);
  if (!found) return std::nullopt;
  return json::Object{{"id", found->id}, {"name", found->name}, {"selected", selected.contains(key)}};
}

// The page above the layer (itself included), looking at 10,000 layers at
// most; none when the walk breaks off.
json::Value page_value(const doc::Document& document, NodeId id) {
  const std::optional<NodeId> page = doc::page_of(document, id);
  return page ? json::Value(*page) : json::Value();
}

json::Object library_entry(const doc::LibraryStyle& r) {
  return json::Object{{"id", r.id}, {"name", r.name}, {"type", r.type}, {"version", r.version}};
}

}  // namespace

std::optional<json::Object> component_listing_entry(const doc::Document& document, const std::set<NodeId>& selected,
                                                    NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  return json::Object{{"id", id}, {"name", n->name}, {"selected", selected.contains(id)}};
}

std::optional<json::Object> style_listing_entry(const FirstByIdOrName<doc::Style>& styles,
                                                const TextSet& selected, std::string_view key) {
  return keyed_entry(styles, selected, key);
}

std::optional<json::Object> collection_listing_entry(const FirstByIdOrName<doc::Collection>& collections,
                                                     const TextSet& selected, std::string_view key) {
  return keyed_entry(collections, selected, key);
}

json::Array component_listing(const doc::Document& document, const std::set<NodeId>& selected,
                              std::span<const NodeId> ids) {
  json::Array out;
  // The order of `ids` is kept and nothing is merged: an id given twice gives two entries.
  for (NodeId id : ids) {
    if (auto entry = component_listing_entry(document, selected, id)) out.emplace_back(std::move(*entry));
  }
  return out;
}

json::Array style_listing(const doc::Document& document, const TextSet& selected, std::span<const std::string> keys) {
  // The index holds views of the styles' ids and names and a span over the records, so
  // `document.styles` must stay unchanged while it is in use.
  const FirstByIdOrName<doc::Style> styles(document.styles);
  json::Array out;
  for (const std::string& key : keys) {
    if (auto entry = style_listing_entry(styles, selected, key)) out.emplace_back(std::move(*entry));
  }
  return out;
}

json::Array collection_listing(const doc::Document& document, const TextSet& selected,
                               std::span<const std::string> keys) {
  const FirstByIdOrName<doc::Collection> collections(document.variables.collections);
  json::Array out;
  for (const std::string& key : keys) {
    if (auto entry = collection_listing_entry(collections, selected, key))
      out.emplace_back(std::move(*entry));
  }
  return out;
}

std::optional<std::pair<std::string, std::optional<doc::Collection>>> extended_collection(
    std::span<const doc::Collection> collections, const doc::Collection& collection) {
  if (!collection.extends) return std::nullopt;
  const auto it = std::find_if(collections.begin(), collections.end(),
                               [&](const doc::Collection& c) { return c.id == *collection.extends; });
  std::optional<doc::Collection> base;
  if (it != collections.end()) base = *it;
  return std::pair{collection.id, std::move(base)};
}

bool binds_any_variable(const doc::Node& layer, const TextSet& variable_ids) {
  const auto& bound = layer.rare().bound;
  return std::any_of(bound.begin(), bound.end(), [&](const auto& b) { return variable_ids.contains(b.second); });
}

std::vector<NodeId> layers_binding_any(const doc::Document& document, const TextSet& variable_ids) {
  std::vector<NodeId> out;
  // No layer can match an empty set, so the walk over the whole document is spared.
  if (variable_ids.empty()) return out;
  document.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    if (binds_any_variable(*n, variable_ids)) out.push_back(id);
  });
  return out;
}

AssetFolderPath asset_folder_path(const doc::Document& document, NodeId id) {
  AssetFolderPath out;
  const doc::Node* layer = document.node(id);
  if (!layer) return out;
  const std::vector<NodeId> ancestors = doc::ancestor_ids(document, id);
  // The ancestors come nearest first; walking them backwards puts the page at the front of the
  // folder. Their names are trimmed but not split at "/", and an empty one still takes its place.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    if (const doc::Node* a = document.node(*it)) out.folder.emplace_back(base::utf8::trim_white_space(a->name));
  }
  std::vector<std::string_view> parts;
  std::string_view rest = layer->name;
  // The name "Icons / Arrow//Left" gives the parts "Icons", "Arrow" and "Left": the first two join
  // the folder and "Left" becomes the label. Without a further slash, `substr` takes all that is
  // left, so the last part is stored before the loop ends. The parts are views into the layer's
  // name and are copied only below.
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = base::utf8::trim_white_space(rest.substr(0, slash));
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    // After a trailing slash `rest` is empty, and the next round adds nothing and stops. "Icons/"
    // therefore has the label "Icons".
    rest.remove_prefix(slash + 1);
  }
  // A name such as "" or " / " leaves no part; the label is then the name as it stands, untrimmed.
  if (parts.empty()) {
    out.label = layer->name;
    return out;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) out.folder.emplace_back(parts[i]);
  out.label = std::string(parts.back());
  return out;
}

std::optional<std::string> library_name_of_component(const doc::Document& document, NodeId id) {
  // This test has to come first: `document.libraries` is read below only for a layer on the
  // library page.
  if (!on_library_page(document, id)) return std::nullopt;
  const std::optional<NodeId> root = inside_component(document, id);
  if (!root) return std::nullopt;
  for (const doc::ImportedComponent& c : document.libraries->components)
    if (c.root == *root) return c.library;
  return std::nullopt;
}

ComponentListIndex component_list_index(const doc::Document& document) {
  ComponentListIndex index;
  document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) {
    // Counts start at zero on first use. A component without instances gets no entry here, and
    // `component_list_entry` writes 0 for it.
    if (const auto* instance = n->as<doc::NodeKind::Instance>()) ++index.instances[instance->component];
  });
  index.hidden_page = hidden_library_page(document);
  if (index.hidden_page) {
    // `emplace` keeps the first record of a root, which matches the first hit that
    // `library_name_of_component` returns.
    for (const doc::ImportedComponent& c : document.libraries->components) index.imported_roots.emplace(c.root, c.library);
  }
  return index;
}

// The index must come from the same document as the layer, since the counts and the library
// records are looked up in it by id.
std::optional<json::Object> component_list_entry(const doc::Document& document, const doc::Node& layer,
                                                 const ComponentListIndex& index) {
  const bool is_set = layer.is(doc::NodeType::ComponentSet);
  if (!is_set && !layer.is(doc::NodeType::Component)) return std::nullopt;
  const auto count = index.instances.find(layer.id);
  AssetFolderPath path = asset_folder_path(document, layer.id);
  json::Array folder;
  folder.reserve(path.folder.size());
  for (std::string& part : path.folder) folder.emplace_back(std::move(part));

  json::Object entry{
      {"id", layer.id},
      {"name", layer.name},
      {"type", is_set ? "COMPONENT_SET" : "COMPONENT"},
      {"page", page_value(document, layer.id)},
      {"instances", count == index.instances.end() ? std::uint64_t{0} : count->second},
      {"folder", std::move(folder)},
      {"label", std::move(path.label)},
  };
  // Passes on the hidden page found once for the index. From here on, each failed step returns the
  // entry as an ordinary one, without "library" and with the page it already has.
  if (!on_library_page(document, layer.id, index.hidden_page)) return entry;
  const std::optional<NodeId> root = inside_component(document, layer.id);
  if (!root) return entry;
  // Records are kept by root, so a component inside an imported set is found through the root's id
  // and not through its own.
  const auto record = index.imported_roots.find(*root);
  if (record == index.imported_roots.end()) return entry;
  entry.insert("library", record->second);
  // Takes the place of the page written above, so that a library copy doesn't report the hidden
  // page as its own.
  entry.insert("page", json::Value());
  return entry;
}

json::Array component_list(const doc::Document& document) {
  // Built once before the walk: each component then needs one lookup for its instance count
  // instead of a walk of its own.
  const ComponentListIndex index = component_list_index(document);
  json::Array out;
  document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) {
    if (auto entry = component_list_entry(document, *n, index)) out.emplace_back(std::move(*entry));
  });
  return out;
}

// The library isn't needed here; the parameter gives the four writers the same shape, so `list` in
// `library_contents_json` can call each of them alike.
std::optional<json::Object> library_asset_json(const doc::LibraryAsset& record, const doc::PublishedLibrary&) {
  if (!record.published) return std::nullopt;
  return json::Object{{"id", record.id}, {"name", record.name}, {"set", record.set}, {"version", record.version}};
}

std::optional<json::Object> library_style_json(const doc::LibraryStyle& record, const doc::PublishedLibrary&) {
  if (!record.published) return std::nullopt;
  return library_entry(record);
}

std::optional<json::Object> library_variable_json(const doc::LibraryVariable& record, const doc::PublishedLibrary&) {
  if (!record.published) return std::nullopt;
  return json::Object{{"id", record.id},
                      {"name", record.name},
                      {"type", record.type},
                      {"collection", record.collection},
                      {"version", record.version}};
}

std::optional<json::Object> library_collection_json(const doc::LibraryCollection& record,
                                                    const doc::PublishedLibrary& library) {
  if (!record.published) return std::nullopt;
  // The modes are taken from the library's document, not from the manifest record. The value stays
  // null when the library has no document or no collection in it matches.
  json::Value modes;
  const doc::Collection* match =
      library.document ? doc::collection_by_id_or_name(library.document->variables.collections, record.id) : nullptr;
  if (match) {
    std::vector<NameRow> rows;
    rows.reserve(match->modes.size());
    for (const doc::Mode& m : match->modes) rows.push_back({m.id, m.name});
    modes = json::Value(name_rows(rows));
  }
  return json::Object{
      {"id", record.id}, {"name", record.name}, {"modes", std::move(modes)}, {"version", record.version}};
}

json::Object library_contents_json(const doc::PublishedLibrary& library) {
  // Generic because the four manifest lists hold different record types. A writer returns nothing
  // for an unpublished record, which is how those drop out while the others keep their order.
  auto list = [&](const auto& records, auto write) {
    json::Array out;
    for (const auto& r : records) {
      if (auto entry = write(r, library)) out.emplace_back(std::move(*entry));
    }
    return out;
  };
  const doc::LibraryManifest& m = library.manifest;
  return json::Object{
      {"components", list(m.components, library_asset_json)},
      {"styles", list(m.styles, library_style_json)},
      {"collections", list(m.collections, library_collection_json)},
      {"variables", list(m.variables, library_variable_json)},
  };
}

}  // namespace sketvane::engine
