/*
 * Turns a publish selection into a self-contained library document and a manifest of per-item
 * versions. The document is built first: component layers keep their file ids on a fresh page,
 * then come the styles, variables and collections they need, then the images that result refers
 * to. The manifest is derived from that finished document by comparing each item with the previous
 * publication. Any step can return an error, which discards the partial library, since nothing is
 * written back to the source document or the previous publication.
 */
#include "engine/cmd/library/library_versions.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/core/default_document.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/library/variable_edits.hpp"
#include "format/image_store.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kPublish = "library.publish";
// Caps the gathered set. Once it is full, the keys still waiting are dropped without an error and
// publishing goes on with the variables found so far.
constexpr std::size_t kMaxGatheredVariables = 100'000;

// ---- The library document ----

const doc::Variable* variable_by_id_then_name(const doc::Variables& variables, std::string_view key) {
  // Two full passes, so an id match anywhere beats a name match that comes earlier. If the first
  // variable is named "x" and the third has the id "x", key "x" gives the third. Among equal names
  // the first in document order wins.
  for (const doc::Variable& v : variables.variables)
    if (v.id == key) return &v;
  for (const doc::Variable& v : variables.variables)
    if (v.name == key) return &v;
  return nullptr;
}

// The ids of the variables that travel: those the selected collections offer
// and those the published layers bind, with every variable they alias.
AssetIdSet gathered_variables(const doc::Document& document, const AssetIdSet& selected_collections,
                              const AssetIdSet& bound) {
  AssetIdSet offered;
  // Hiding a variable only stops it from being offered. It still travels if a published layer
  // binds it or a gathered variable aliases it.
  for (const doc::Variable& v : document.variables.variables)
    if (selected_collections.contains(v.collection) && !v.hidden_from_publishing) offered.insert(v.id);
  std::vector<std::string> work(offered.begin(), offered.end());
  work.insert(work.end(), bound.begin(), bound.end());

  AssetIdSet gathered;
  while (!work.empty()) {
    const std::string key = std::move(work.back());
    work.pop_back();
    const doc::Variable* v = variable_by_id_then_name(document.variables, key);
    if (!v || gathered.size() >= kMaxGatheredVariables) continue;
    // The set holds resolved ids, not the keys looked up, so a variable reached by both id and
    // name is expanded once. This also ends alias cycles: with A aliasing B and B aliasing A, the
    // second visit to A fails to insert and pushes nothing.
    if (!gathered.insert(v->id).second) continue;
    // Each mode can alias a different variable, so all the values are followed, not just one.
    for (const auto& [mode, value] : v->values)
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) work.push_back(alias->id);
  }
  return gathered;
}

// ---- Versions ----

template <class Entries, class Key>
std::optional<std::uint64_t> previous_version(const Entries& entries, const Key& id) {
  // An empty result means the item was not in the previous manifest, so it counts as new.
  for (const auto& e : entries)
    if (e.id == id) return e.version;
  return std::nullopt;
}

std::uint64_t now_nanoseconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock set before the epoch gives a negative count, which the cast would wrap to a huge
  // number; it becomes 0 instead.
  return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

std::expected<std::string, CommandError> first_library_id(const doc::Document& document,
                                                          std::uint64_t tab_id) {
  // Name, tab and layer count can coincide between two files, so the current time is mixed in to
  // keep their ids apart.
  const std::string seed =
      fmt::format("{}|{}|{}|{}", document.name, now_nanoseconds(), tab_id, document.nodes().size());
  auto hash = format::image_hash(std::span(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()));
  if (!hash) return std::unexpected(CommandError::failed(hash.error().text()));
  return hash->substr(0, 16);
}

// Leaves out the publication's version and time, which move on with each attempt and would hide
// the fact that nothing else changed.
bool same_lists(const doc::LibraryManifest& a, const doc::LibraryManifest& b) {
  return a.id == b.id && a.name == b.name && a.description == b.description && a.components == b.components &&
         a.styles == b.styles && a.collections == b.collections && a.variables == b.variables;
}

}  // namespace

std::string_view library_style_type(const doc::Style& style) {
  static constexpr std::string_view kTypes[] = {"paint", "text", "effect", "grid"};
  // The variant's index picks the word, so kTypes must follow the order of the alternatives in the
  // style's kind and grow with them.
  return kTypes[style.kind.value.index()];
}

std::expected<doc::PublishedLibrary, CommandError> library_changes(
    const doc::Document& document, const doc::PublishedLibrary* previous, const PublishSelection& selection,
    const std::optional<std::string>& description, std::uint64_t tab_id, std::uint64_t now) {
  // Looks only at what was explicitly selected, before any needed items are gathered.
  if (selection.components.empty() && selection.styles.empty() && selection.collections.empty())
    return std::unexpected(
        CommandError::not_available(std::string(kPublish), std::string(kNothingToPublish)));

  // Components and their subtrees.
  const std::vector<NodeId> components = collect_needed_components(document, selection.components);
  std::vector<std::vector<NodeId>> subtrees;
  subtrees.reserve(components.size());
  NodeId largest = 0;
  for (NodeId id : components) {
    subtrees.push_back(doc::subtree_ids(document, id));
    for (NodeId layer : subtrees.back()) largest = std::max(largest, layer);
  }

  // The library document: one page, "Library", whose id no copied layer
  // takes.
  auto library = std::make_shared<doc::Document>(default_document(document.name));
  doc::Document& lib = *library;
  // With a largest layer id of 57, new ids start at 58 or higher. The check for the maximum keeps
  // the addition from wrapping to 0.
  const NodeId above = largest == UINT64_MAX ? largest : largest + 1;
  if (above > lib.next_id) lib.next_id = above;
  auto page = doc::add_page(lib, "Library");
  if (!page) return std::unexpected(command_error_from(page.error()));
  // Iterates over a copy of the page list, because removing a page changes lib.pages.
  for (NodeId other : std::vector<NodeId>(lib.pages))
    if (other != *page)
      if (auto removed = doc::remove_node(lib, other); !removed)
        return std::unexpected(command_error_from(removed.error()));
  lib.current_page = *page;

  for (std::size_t i = 0; i < components.size(); ++i) {
    const NodeId root = components[i];
    std::vector<doc::Node> records;
    std::map<NodeId, NodeId> ids;
    records.reserve(subtrees[i].size());
    for (NodeId layer : subtrees[i]) {
      const doc::Node* n = document.node(layer);
      if (!n) continue;
      records.push_back(*n);
      // Mapping each layer to itself makes the copy keep the file's ids, which is what lets a
      // later publication match items by id.
      ids.emplace(layer, layer);
    }
    if (records.empty()) continue;
    // The root leaves its parents behind and lands directly on the page, so its transform has to
    // absorb theirs. This relies on subtree_ids listing the root first.
    records.front().transform = absolute_transform(document, root);
    auto copied = doc::copy_subtree_into(lib, records, ids, root, *page, std::nullopt);
    if (!copied) return std::unexpected(command_error_from(copied.error()));
  }

  // Styles, variables and collections.
  const AssetIdSet used_styles = styles_used_by(document, components);
  const VariablesUsed used = variables_used_by(document, components);
  AssetIdSet styles = used_styles;
  styles.insert(selection.styles.begin(), selection.styles.end());
  // Walking the document's list keeps its order and passes over ids that match no style.
  for (const doc::Style& s : document.styles)
    if (styles.contains(s.id)) lib.styles.mut().push_back(s);

  const AssetIdSet selected_collections(selection.collections.begin(), selection.collections.end());
  const AssetIdSet variables = gathered_variables(document, selected_collections, used.variables);
  AssetIdSet collections = selected_collections;
  collections.insert(used.collections.begin(), used.collections.end());
  for (const doc::Variable& v : document.variables.variables) {
    if (!variables.contains(v.id)) continue;
    lib.variables.variables.push_back(v);
    // A variable reached through an alias may belong to a collection nobody selected; adding it
    // here means the variable never arrives without its collection.
    collections.insert(v.collection);
  }
  for (const doc::Collection& c : document.variables.collections)
    if (collections.contains(c.id)) lib.variables.collections.mut().push_back(c);

  // Has to follow the copying above, since the references are read from the library itself. Keys
  // with no stored image are skipped.
  for (const std::string& key : lib.image_refs())
    if (auto it = document.images.find(key); it != document.images.end()) lib.images.emplace(key, it->second);

  // The manifest.
  doc::LibraryManifest manifest;
  const doc::LibraryManifest* before = previous ? &previous->manifest : nullptr;
  const doc::Document* before_doc = previous ? previous->document.get() : nullptr;
  // The first publication is 1, and 4 is followed by 5. At the maximum the number stays put
  // instead of wrapping to 0.
  manifest.version = !before ? 1 : before->version == UINT64_MAX ? before->version : before->version + 1;
  // When building version 5, an item last changed in 3 stays at 3 if it is equal, and becomes 5 if
  // it differs or is new. It reads manifest.version, so that must be set first.
  const auto version_of = [&](std::optional<std::uint64_t> kept, bool equal) {
    return kept && equal ? *kept : manifest.version;
  };

  const std::set<NodeId> offered_components(selection.components.begin(), selection.components.end());
  for (NodeId id : components) {
    const std::optional<ComponentChangeRow> row = component_change_row(lib, previous, id, offered_components);
    if (!row) continue;
    const auto kept = before ? previous_version(before->components, id) : std::nullopt;
    // Without a previous document there is nothing to compare with, so the component takes the new
    // version whatever the row says.
    manifest.components.push_back({.id = row->id,
                                   .name = row->name,
                                   .set = row->set,
                                   .version = version_of(kept, before_doc && !row->changed),
                                   .published = row->selected});
  }

  const AssetIdSet offered_styles(selection.styles.begin(), selection.styles.end());
  for (const doc::Style& s : lib.styles) {
    const auto kept = before ? previous_version(before->styles, s.id) : std::nullopt;
    bool equal = false;
    if (kept && before_doc) {
      const auto it =
          std::ranges::find_if(before_doc->styles, [&](const doc::Style& p) { return p.id == s.id; });
      equal = it != before_doc->styles.end() && *it == s;
    }
    manifest.styles.push_back({.id = s.id,
                               .name = s.name,
                               .type = std::string(library_style_type(s)),
                               .version = version_of(kept, equal),
                               .published = offered_styles.contains(s.id)});
  }

  // The keys are views into strings owned by the previous document, so these maps must not outlive
  // it.
  std::unordered_map<std::string_view, const doc::Collection*> previous_collections;
  std::unordered_map<std::string_view, const doc::Variable*> previous_variables;
  if (before_doc) {
    for (const doc::Collection& c : before_doc->variables.collections)
      previous_collections.try_emplace(c.id, &c);
    for (const doc::Variable& v : before_doc->variables.variables) previous_variables.try_emplace(v.id, &v);
  }
  for (const doc::Collection& c : lib.variables.collections) {
    const auto kept = before ? previous_version(before->collections, c.id) : std::nullopt;
    const auto it = previous_collections.find(c.id);
    const bool equal = it != previous_collections.end() && *it->second == c;
    manifest.collections.push_back({.id = c.id,
                                    .name = c.name,
                                    .version = version_of(kept, equal),
                                    .published = selected_collections.contains(c.id)});
  }
  for (const doc::Variable& v : lib.variables.variables) {
    const auto kept = before ? previous_version(before->variables, v.id) : std::nullopt;
    const auto it = previous_variables.find(v.id);
    const bool equal = it != previous_variables.end() && *it->second == v;
    // A variable that travels only because something binds or aliases it is still listed, but with
    // published false unless its collection was selected and it is not hidden.
    manifest.variables.push_back(
        {.id = v.id,
         .name = v.name,
         .collection = v.collection,
         .type = std::string(variable_type_word(v.resolved_type)),
         .version = version_of(kept, equal),
         .published = selected_collections.contains(v.collection) && !v.hidden_from_publishing});
  }

  // Identity.
  if (before) {
    // The id stays the same across publications; only the first one creates it.
    manifest.id = before->id;
  } else {
    auto id = first_library_id(document, tab_id);
    if (!id) return std::unexpected(id.error());
    manifest.id = std::move(*id);
  }
  manifest.name = document.name;
  // An absent description keeps the previous text, while an empty string given explicitly clears
  // it.
  manifest.description = description ? *description : before ? before->description : std::string();
  manifest.time = now;

  // Unchanged items kept their old versions, so the lists match only if nothing was added, removed
  // or edited. A new file name or description alone is enough to publish.
  if (before && same_lists(manifest, *before))
    return std::unexpected(CommandError::not_available(
        std::string(kPublish), fmt::format("{}{}", kNoChangesSince, before->version)));

  // Comes after the last edit to the library, so nothing recorded while building it goes out with
  // the publication.
  lib.changed.clear();
  return doc::PublishedLibrary{.manifest = std::move(manifest), .document = std::move(library)};
}

}  // namespace sketvane::engine
