#pragma once

// What a file holds of the team libraries it uses, and what it offers as a
// library itself:
// - what the file can publish, and what a publication offers by default;
// - the copies of a library whose published items moved on (the pending
//   updates);
// - the use report a file sends with every fetch from a server;
// - dropping the copies of a library that nothing in the file uses any more.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/server_request.hpp"
#include "engine/support/list_resolvers.hpp"  // PublishCandidates, PublishSelection

namespace sketvane::engine {

// The main components and component sets that lie in no other component
// (ascending id), the style ids and the collection ids, each in the
// document's order.
PublishCandidates library_contents(const doc::Document& document);

// The candidates that exist, whose names do not start with "." or "_", and
// that the last publication (when given) either does not list, lists as
// published, or listed under a name that started with "." or "_". Order is
// kept.
PublishSelection default_publish_selection(const doc::Document& document, const doc::PublishedLibrary* last);

// The copies of one library whose published item has a greater version,
// and the published variables of a library collection this file extends
// that have no copy yet (those with an empty `local` and version 0).
struct PendingUpdates {
  std::vector<doc::ImportedComponent> components;
  std::vector<doc::ImportedRecord> styles;
  std::vector<doc::ImportedRecord> collections;
  std::vector<doc::ImportedRecord> variables;

  std::size_t size() const { return components.size() + styles.size() + collections.size() + variables.size(); }
  friend bool operator==(const PendingUpdates&, const PendingUpdates&) = default;
};
PendingUpdates pending_library_updates(const doc::Document& document, const doc::PublishedLibrary& library);

// The most (component key, instances) pairs a use report sends.
inline constexpr std::size_t kUseReportMaxPairs = kLocalStateMaxComponents;

// The document's name and how many instances off the store page it has of
// each component of the library, by component key (as decimal text),
// ascending; at most kUseReportMaxPairs pairs.
LibraryLocalState library_use_report(const doc::Document& document, std::string_view library_id);

// The most passes over the component copies when dropping them, and the
// most variables the alias walk gathers.
inline constexpr std::size_t kMaxDropPasses = 100'000;
inline constexpr std::size_t kMaxVariablesInUse = 100'000;

// Removes the copies of the library that nothing uses, with their records:
// component copies on the store page (pass after pass, since a copy that
// only a removed copy used is unused next), then styles, variables and
// collections. A record of an unused component copy outside the store page
// goes; its layer stays as an ordinary layer. Copies in use and records of
// other libraries are never touched. Fails only when a layer can't be
// removed.
[[nodiscard]] std::expected<void, CommandError> drop_unused_library_copies(doc::Document& document,
                                                                           std::string_view library_id);

}  // namespace sketvane::engine
