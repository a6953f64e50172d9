#pragma once

// Reopening a crash-recovery copy: the editor keeps copies of its
// documents with unsaved changes and, after a crash, hands each one found
// to "file.recover" or "collab.recoverFile", which turn it into a tab here.
// Where the copies live and when they are written and removed belongs to
// the editor (apps/sketvane/recovery.hpp).

#include <expected>
#include <string_view>

#include "engine/core/engine.hpp"

namespace sketvane::engine {

// A recovery copy reopened as a tab: the stored document with its versions
// and branches, no path, and counting as unsaved so that saving asks where.
// Fails with the read error or the document file's error text.
[[nodiscard]] std::expected<OpenDoc, CommandError> recover_file(std::string_view path);

}  // namespace sketvane::engine
