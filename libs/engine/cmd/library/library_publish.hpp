#pragma once

// Publishing this file's team library: "library.publish" keeps the new
// version in the file itself (saved with it, read by files that enabled the
// library by its path); "library.publishToServer" sends it to a team server
// as the next version of the library kept there under this file's link.
// Both choose what they offer the same way and build the next version with
// `library_changes`.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"
#include "engine/support/list_resolvers.hpp"  // PublishSelection

namespace sketvane::engine {

// The most characters of a publication's description that are kept.
inline constexpr std::size_t kMaxLibraryDescription = 2000;

inline constexpr std::string_view kNoServerToPublishTo =
    "give `server` (an edit link of this file on a server, or the server's address with its key), or publish "
    "this file to a server first (Share \u25b8 Publish to server\u2026)";

// What one run of a publishing command offers, in the order it was chosen,
// and the publication's description (none when none was given).
struct PublishChoice {
  PublishSelection items;
  std::optional<std::string> description;
  bool offers_nothing() const {
    return items.components.empty() && items.styles.empty() && items.collections.empty();
  }
};

// What a publishing command offers: exactly what `include` names, or the
// default selection against `last`; less what `exclude` names; with the
// description trimmed and cut. Errors name `command`.
[[nodiscard]] std::expected<PublishChoice, CommandError> read_publish_selection(
    std::string_view command, const doc::Document& document, const json::Value& args,
    const doc::PublishedLibrary* last);

// {"id", "version", "components", "styles", "collections", "variables"}:
// the publication's id and version, the lengths of the selection's lists and
// the number of variables the publication offers.
json::Object publish_result(const PublishChoice& selection, const doc::PublishedLibrary& publication);

// The library pack: a document file whose one-page document is named after
// the library and carries the publication.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CommandError> pack_library(
    const doc::PublishedLibrary& publication);

}  // namespace sketvane::engine
