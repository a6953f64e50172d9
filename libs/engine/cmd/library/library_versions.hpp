#pragma once

// The next version of a file's own team library. A publication copies what
// it offers, and everything that needs to travel with it, into a library
// document under the file's own ids, and lists each item in the manifest
// with the version in which it last changed: an item that is equal to its
// copy in the previous publication keeps that version, a changed or new
// one takes the new version number. Consumers compare these numbers with
// those of their copies, so these rules decide which updates they see.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/support/list_resolvers.hpp"  // PublishSelection

namespace sketvane::engine {

// Refusals, both under the command id "library.publish" whichever command
// publishes.
inline constexpr std::string_view kNothingToPublish =
    "nothing to publish: the file has no components, styles or variables to offer";
inline constexpr std::string_view kNoChangesSince = "no changes to publish since version ";

// The type a manifest gives a style: "paint", "text", "effect" or "grid".
std::string_view library_style_type(const doc::Style& style);

// The next publication of `document` after `previous` (none before the
// first), offering `selection`. `tab_id` only feeds the id of a first
// publication; `now` (the engine clock's whole seconds, `unix_seconds`) is
// the publication's time. Nothing in the file changes.
[[nodiscard]] std::expected<doc::PublishedLibrary, CommandError> library_changes(
    const doc::Document& document, const doc::PublishedLibrary* previous, const PublishSelection& selection,
    const std::optional<std::string>& description, std::uint64_t tab_id, std::uint64_t now);

}  // namespace sketvane::engine
