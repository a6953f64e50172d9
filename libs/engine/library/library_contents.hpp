#pragma once

// What a file can offer as a team library, and which part of it one
// publication offers: the main components and component sets that lie in
// no other component, the shared styles and the variable collections; the
// default choice (everything but what a leading "." or "_" hides, and what
// the last publication carried without offering it); and the `include` /
// `exclude` entries of the publishing commands turned into those lists.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Three lists: components and component sets by layer id, styles and
// variable collections by id.
struct LibraryContents {
  std::vector<NodeId> components;
  std::vector<std::string> styles;
  std::vector<std::string> collections;
  bool empty() const { return components.empty() && styles.empty() && collections.empty(); }
  friend bool operator==(const LibraryContents&, const LibraryContents&) = default;
};

// What one publication offers, in the order it was chosen, with the
// publication's description (none when none was given).
struct PublishSelection {
  LibraryContents items;
  std::optional<std::string> description;
};

// The file's own components (pages in order, each walked depth first; a
// component's inside is not searched further, and the hidden page of
// library copies is not a page), its style ids and its collection ids, each
// in the document's order.
LibraryContents library_contents(const doc::Document& document);

// Whether a name keeps its item out of a publication by default.
bool hidden_from_publishing_by_name(std::string_view name);

// The contents less what no longer exists, what a leading "." or "_" hides,
// and what `last` lists as not offered under a name that did not hide it.
LibraryContents default_publish_selection(const doc::Document& document, const doc::LibraryManifest* last);

// The matches of an `include` or `exclude` array (`name` is its argument
// name) among the contents, in entry order and with repeats: a text is a
// style id, else a collection id, else a component's node id, else every
// component, style and collection of that name; a non-negative whole number
// is a component's node id. Absent or null gives nothing.
[[nodiscard]] std::expected<LibraryContents, CommandError> resolve_publish_entries(
    std::string_view command, std::string_view name, const json::Value& args, const LibraryContents& contents,
    const doc::Document& document);

}  // namespace sketvane::engine
