#pragma once

// The operations that turn the document-level part of one document into
// that of another: a SetDoc for each document field that differs, then, for
// the styles, comments, collections and variables, a Put for each new or
// changed entry, a Remove for each entry gone and an order field when the
// order left by those is not the wanted one; then Puts and Removes of the
// dev-mode snapshots and stored images.

#include <expected>
#include <vector>

#include "collab/record.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab {

// Appends to `ops`; appends nothing when the document-level parts are equal.
// On failure (a value that cannot be written) the operations appended so far
// stay in `ops` and the caller drops the list.
[[nodiscard]] std::expected<void, CollabError> diff_document_entries(const doc::Document& before,
                                                                     const doc::Document& after,
                                                                     std::vector<RecordOp>& ops);

}  // namespace sketvane::collab
