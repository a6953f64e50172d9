#pragma once

// Copies of a document and of its comment threads and version history that
// can be changed without touching the originals. What a persistent map or a
// shared reference holds (the layers, the team libraries, the published
// library, image bytes, stored version texts) is shared, everything else is
// copied, so a copy costs as much as the document-level records and never
// walks the layers.

#include <vector>

#include "doc/tree/document.hpp"
#include "doc/values/comment.hpp"
#include "format/versions.hpp"

namespace sketvane::engine {

doc::Document clone_document(const doc::Document& document);
// Each thread with its replies and reactions: they are values of the thread.
std::vector<doc::Comment> clone_comments(const std::vector<doc::Comment>& comments);
// Each version's texts copied, its design shared.
std::vector<format::Version> clone_versions(const std::vector<format::Version>& versions);

}  // namespace sketvane::engine
