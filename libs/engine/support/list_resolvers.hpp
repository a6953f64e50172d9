#pragma once

// Readers of list-valued arguments whose elements name things of the
// document. Each resolves the elements in order and stops at the first one
// that names nothing, so a command gets every element or one error naming
// the element at fault; nothing resolved before it is returned.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/width_profile.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

class Engine;

// The first entry whose id is the text; else the first whose name or path
// is. Exact, case-sensitive comparisons: nothing is trimmed or normalised.
// Null when none matches.
const doc::LibraryLink* find_enabled_library(std::span<const doc::LibraryLink> enabled, std::string_view text);

// The active document's enabled libraries named by id, or else, library by
// library, by name and then path (`find_enabled_library`).
[[nodiscard]] std::expected<std::vector<doc::LibraryLink>, CommandError> resolve_library_refs(
    std::string_view command, std::span<const std::string> references, const Engine& engine);

// Collections named by id or name (each collection tested on both before
// the next); an element that is not a text or names none fails with
// "no collection " and the element's JSON text.
[[nodiscard]] std::expected<std::vector<doc::Collection>, CommandError> select_export_collections(
    std::string_view command, base::json::ArrayView values, std::span<const doc::Collection> collections);

// What a file offers for publishing: its main components and component
// sets, its styles and its variable collections.
struct PublishCandidates {
  std::vector<NodeId> components;
  std::vector<std::string> styles;
  std::vector<std::string> collections;
};
// What "include" or "exclude" picks out of them; one name can pick several.
struct PublishSelection {
  std::vector<NodeId> components;
  std::vector<std::string> styles;
  std::vector<std::string> collections;
  friend bool operator==(const PublishSelection&, const PublishSelection&) = default;
};
[[nodiscard]] std::expected<PublishSelection, CommandError> read_publish_selection(
    std::string_view command, const base::json::Value& args, std::string_view member,
    const PublishCandidates& candidates, const doc::Document& document);

// The conflict resolutions of a branch merge: (key, main wins), in key order.
[[nodiscard]] std::expected<std::vector<std::pair<std::string, bool>>, CommandError> read_merge_resolutions(
    std::string_view command, const base::json::Value& resolutions);

// The points of a width profile, from objects {"t", "left"/"right" or
// "scale" or "width"} or arrays [t, v] / [t, left, right]. None when any
// element is unreadable; the caller reports it.
std::optional<std::vector<doc::WidthPoint>> read_width_points(base::json::ArrayView elements);

}  // namespace sketvane::engine
