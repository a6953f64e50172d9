#include "engine/files/deep_copy.hpp"

namespace sketvane::engine {

// The model's records are plain values apart from their shared parts, so a
// field-by-field copy is exactly the copy wanted; these names say at each
// call that the copy is meant to be independent.

doc::Document clone_document(const doc::Document& document) { return document.clone_parts(); }

std::vector<doc::Comment> clone_comments(const std::vector<doc::Comment>& comments) { return comments; }

std::vector<format::Version> clone_versions(const std::vector<format::Version>& versions) { return versions; }

}  // namespace sketvane::engine
