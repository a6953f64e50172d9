// Newer versions of what a file copied from its team libraries: listing
// them, and (once the copies can be refreshed) taking them in.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/library/library_commands_p.hpp"
#include "engine/cmd/library/library_refs.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/library/library_copies.hpp"

namespace sketvane::engine {

namespace {

using json::Array;
using json::Object;
using json::Value;

template <class Entries, class Key>
Value manifest_name(const Entries& entries, const Key& key) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == key; });
  return it == entries.end() ? Value() : Value(it->name);
}

template <class Entries>
Array record_rows(const std::vector<doc::ImportedRecord>& records, const Entries& entries) {
  Array out;
  for (const doc::ImportedRecord& r : records) {
    // A variable new to an extended collection has no copy yet.
    Value id = r.local.empty() ? Value() : Value(r.local);
    out.emplace_back(Object{{"id", std::move(id)}, {"key", r.key}, {"name", manifest_name(entries, r.key)}});
  }
  return out;
}

Object library_row(const doc::LibraryLink& link, const doc::LibraryManifest& manifest,
                   const PendingUpdates& pending) {
  Array components;
  for (const doc::ImportedComponent& c : pending.components)
    components.emplace_back(
        Object{{"id", c.root}, {"key", c.key}, {"name", manifest_name(manifest.components, c.key)}});
  return Object{{"id", link.id},
                {"name", manifest.name},
                {"version", manifest.version},
                {"components", std::move(components)},
                {"styles", record_rows(pending.styles, manifest.styles)},
                {"collections", record_rows(pending.collections, manifest.collections)},
                {"variables", record_rows(pending.variables, manifest.variables)}};
}

Object failure_row(const doc::LibraryLink& link, std::string error) {
  return Object{{"id", link.id}, {"name", link.name}, {"error", std::move(error)}};
}

}  // namespace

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
    if (library.manifest.id != link.id) {
      errors.emplace_back(failure_row(link, "the file now holds another library"));
      continue;
    }
    const PendingUpdates pending = pending_library_updates(*document, library);
    if (pending.size() == 0) continue;
    count += pending.size();
    libraries.emplace_back(library_row(link, library.manifest, pending));
  }
  return Value(Object{{"count", count}, {"libraries", std::move(libraries)}, {"errors", std::move(errors)}});
}

}  // namespace sketvane::engine
