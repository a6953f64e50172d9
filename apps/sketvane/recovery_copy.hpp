#pragma once

// Writing one recovery copy of an open document, and the body of the
// "recovery" thread that writes it with the note that goes beside the copy
// of an online file. When copies are written, and reopening them after a
// crash, belong to the recovery writer.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "doc/tree/document.hpp"

namespace sketvane::app {

// Writes the document file to the copy's path with the extension "tmp",
// then renames it over the copy. True when the copy is in place; on any
// failure the old copy stays and the temporary file is removed.
bool write_recovery_copy(const std::filesystem::path& copy, const doc::Document& document);

// The "recovery" thread's work: the copy, then, only when it was written,
// the note at `note_path` (replaced), or no note file when there is no
// note, so that no stale note stays beside a fresh copy. True when the copy
// was written; every other failure is dropped.
bool recovery_copy_job(const std::filesystem::path& copy, std::shared_ptr<const doc::Document> snapshot,
                       const std::filesystem::path& note_path, const std::optional<std::string>& note);

}  // namespace sketvane::app
