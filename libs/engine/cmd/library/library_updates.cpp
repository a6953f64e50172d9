// Newer versions of what a file copied from its team libraries: listing
// them and taking them in.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/library/library_assets.hpp"
#include "engine/cmd/library/library_commands_p.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_refs.hpp"
#include "engine/cmd/library/library_updates.hpp"
#include "engine/cmd/library/linked_copies.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/library/library_copies.hpp"
#include "engine/support/command_helpers.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {

namespace {

using json::Array;
using json::Object;
using json::Value;

// The element type of the entries selects which kind of manifest item the name is looked up as, so
// one template serves styles, collections and variables. A record may have no local copy yet, as
// with a variable new to an extended collection; its row then shows a null id.
template <class Entries>
Array record_rows(const std::vector<doc::ImportedRecord>& records, const Entries& entries) {
  std::vector<RecordUpdateRow> rows;
  for (const doc::ImportedRecord& r : records)
    rows.push_back(RecordUpdateRow{
        .local_id = r.local, .key = r.key, .name = library_item_name<typename Entries::value_type>(entries, r.key)});
  return record_update_rows(rows);
}

// Name and version come from the manifest just fetched, so a renamed library is listed under its
// new name while the link still holds the old one.
Object library_row(const doc::LibraryLink& link, const doc::LibraryManifest& manifest,
                   const PendingUpdates& pending) {
  std::vector<ComponentUpdateRow> components;
  for (const doc::ImportedComponent& c : pending.components)
    components.push_back(ComponentUpdateRow{
        .local_root = c.root, .key = c.key, .name = library_item_name<doc::LibraryAsset>(manifest.components, c.key)});
  return Object{{"id", link.id},
                {"name", manifest.name},
                {"version", manifest.version},
                {"components", component_update_rows(components)},
                {"styles", record_rows(pending.styles, manifest.styles)},
                {"collections", record_rows(pending.collections, manifest.collections)},
                {"variables", record_rows(pending.variables, manifest.variables)}};
}

// Uses the name stored on the link, since a failed fetch gives no manifest to take one from.
Object failure_row(const doc::LibraryLink& link, std::string error) {
  return Object{{"id", link.id}, {"name", link.name}, {"error", std::move(error)}};
}

constexpr std::string_view kAccept = "library.acceptUpdates";

// The libraries an "ids" argument names, matched before anything changes;
// every enabled library without one.
std::expected<std::pair<std::vector<doc::LibraryLink>, bool>, CommandError> accepted_links(const Engine& engine,
                                                                                         const Value& args) {
  const Value* ids = arg_value(args, "ids");
  if (!ids) {
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    // Copies the list out of the document, because accepting an update rewrites the version and
    // name on those very links. The false tells the caller that no library was named, so one that
    // can't be read is skipped.
    return std::pair{tab->document->libraries->enabled, false};
  }
  std::vector<std::string> names;
  if (ids->is_string()) {
    names.emplace_back(ids->as_string());
  } else if (ids->is_array()) {
    // Entries that aren't strings are passed over. A list such as [7, null] therefore gives no
    // names and handles nothing; it does not fall back to every enabled library.
    for (const Value& v : ids->as_array())
      if (v.is_string()) names.emplace_back(v.as_string());
  } else {
    return std::unexpected(CommandError::invalid_params(kAccept, "`ids` must be an array of library ids"));
  }
  // A single name without a match fails the whole list here, before the first update is applied.
  auto links = resolve_library_refs(kAccept, names, engine);
  if (!links) return std::unexpected(std::move(links.error()));
  return std::pair{std::move(*links), true};
}

}  // namespace

std::expected<PendingUpdates, CommandError> apply_library_update(doc::Document& document,
                                                                 const doc::PublishedLibrary& library) {
  // Found before anything is written, since the steps below raise the recorded versions that
  // decide what is pending.
  PendingUpdates pending = pending_library_updates(document, library);
  if (!pending.components.empty()) {
    std::vector<NodeId> keys;
    for (const doc::ImportedComponent& c : pending.components) keys.push_back(c.key);
    // The final true refreshes copies the file already has; a first import passes false.
    auto imported = import_components(document, library, keys, true);
    if (!imported) return std::unexpected(std::move(imported.error()));
  }
  if (!pending.styles.empty()) {
    AssetIdSet keys;
    for (const doc::ImportedRecord& r : pending.styles) keys.insert(r.key);
    (void)copy_library_styles(document, library, keys, true);
  }
  // Either list is reason enough on its own: a new variable can arrive in a collection whose own
  // version did not change.
  if (!pending.variables.empty() || !pending.collections.empty()) {
    AssetIdSet variables;
    AssetIdSet collections;
    for (const doc::ImportedRecord& r : pending.variables) variables.insert(r.key);
    for (const doc::ImportedRecord& r : pending.collections) collections.insert(r.key);
    (void)copy_library_variables(document, library, variables, collections, true);
  }
  // Has to follow the variable copies, so that an extending collection gains an inheriting
  // variable for one that has just arrived. It runs even when nothing was pending.
  sync_extended_collections(document);
  auto& enabled = document.libraries.make_mut().enabled;
  const auto link = std::find_if(enabled.begin(), enabled.end(),
                                 [&](const doc::LibraryLink& l) { return l.id == library.manifest.id; });
  // Recorded even when nothing was pending: a library republished as version 4 with unchanged
  // items still moves its link from 2 to 4. A document without a link to this library skips the
  // step.
  if (link != enabled.end()) {
    link->version = library.manifest.version;
    link->name = library.manifest.name;
  }
  // Runs on the document as the copies and the sync left it. A copy refreshed above and dropped
  // here still counts in the answer, which was gathered at the start.
  auto dropped = drop_unused_library_copies(document, library.manifest.id);
  if (!dropped) return std::unexpected(std::move(dropped.error()));
  return pending;
}

// Reads the document without taking it for editing, so listing adds no undo step. A library that
// can't be read becomes an error row and the loop goes on to the next.
CommandResult library_updates(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The list as it is now: read once, whatever the fetches do.
  const DocHandle document = tab->document;
  std::uint64_t count = 0;
  Array libraries;
  Array errors;
  for (const doc::LibraryLink& link : document->libraries->enabled) {
    // Asked afresh: a server may have published since the last fetch.
    auto fetched = fetch_team_library(engine, link.path, true);
    if (!fetched) {
      errors.emplace_back(failure_row(link, fetched.error().to_string()));
      continue;
    }
    const doc::PublishedLibrary& library = **fetched;
    // The path may lead to a different library than the one linked, whose keys would say nothing
    // about this file's copies.
    if (library.manifest.id != link.id) {
      errors.emplace_back(failure_row(link, "the file now holds another library"));
      continue;
    }
    const PendingUpdates pending = pending_library_updates(*document, library);
    // A greater library version alone does not list a library; some copied item must have a newer
    // version.
    if (pending.size() == 0) continue;
    count += pending.size();
    libraries.emplace_back(library_row(link, library.manifest, pending));
  }
  return Value(Object{{"count", count}, {"libraries", std::move(libraries)}, {"errors", std::move(errors)}});
}

// Applies the chosen libraries one after another to the same document and adds up what each took
// in.
CommandResult accept_library_updates(Engine& engine, const Value& args) {
  auto chosen = accepted_links(engine, args);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  const auto& [links, named] = *chosen;
  std::uint64_t components = 0, styles = 0, collections = 0, variables = 0;
  Array skipped;
  for (const doc::LibraryLink& link : links) {
    auto resolved = resolve_library(engine, kAccept, Value(Object{{"library", link.id}}));
    if (!resolved) {
      // A library named on purpose must be taken in; of all of them, the
      // ones that can't be read are only reported.
      if (named) return std::unexpected(std::move(resolved.error()));
      skipped.emplace_back(failure_row(link, resolved.error().to_string()));
      continue;
    }
    // Taken only once a library has been resolved, so a run that skips them all never asks for an
    // editable document.
    auto document = active_doc_mut(engine);
    if (!document) return std::unexpected(std::move(document.error()));
    auto applied = apply_library_update(**document, *resolved->library);
    // Unlike an unreadable library, a failed update ends the command even when no ids were given,
    // because the document may be half-changed by then.
    if (!applied) return std::unexpected(std::move(applied.error()));
    components += applied->components.size();
    styles += applied->styles.size();
    collections += applied->collections.size();
    variables += applied->variables.size();
  }
  return Value(Object{{"components", components},
                      {"styles", styles},
                      {"collections", collections},
                      {"variables", variables},
                      {"skipped", std::move(skipped)}});
}

}  // namespace sketvane::engine
