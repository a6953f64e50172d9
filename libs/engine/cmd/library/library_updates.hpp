#pragma once

// Taking in one library's newer versions of what a file copied from it.

#include <expected>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/library/library_copies.hpp"

namespace sketvane::engine {

// Refreshes the file's copies of the library whose items have a greater
// version (components re-imported keeping their layers' local ids, styles,
// collections and variables overwritten in place), copies the variables
// new to a library collection the file extends, brings extending
// collections in line, records the library's version and name on its
// link and drops the copies nothing uses any more. Answers the pending
// updates it found and applied. The document is taken for editing; a
// failure may leave it half-changed, which the dispatcher puts back.
[[nodiscard]] std::expected<PendingUpdates, CommandError> apply_library_update(doc::Document& document,
                                                                             const doc::PublishedLibrary& library);

}  // namespace sketvane::engine
