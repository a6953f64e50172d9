/*
 * Opens a document through the engine and regroups what it returns, with versions and both branch
 * lists gathered into one history.
 */
#include "engine/files/open_file.hpp"
#include "files.hpp"

namespace sketvane::cli::files {

std::expected<LoadedFile, engine::CommandError> load_file(const std::string& path) {
  auto opened = engine::open_document_file(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  // Each part is moved out, so `opened` is spent afterwards.
  return LoadedFile{std::move(opened->document), std::move(opened->warnings),
                    FileHistory{std::move(opened->versions), std::move(opened->branches),
                                std::move(opened->carried_branches)}};
}

}  // namespace sketvane::cli::files
