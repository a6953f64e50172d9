/*
 * Rebuilds a tab from a recovery copy: the bytes are read under the document size limit, parsed,
 * prepared in place and then moved into an OpenDoc.
 */
#include "engine/files/recovery.hpp"

#include "engine/files/open_file.hpp"
#include "format/container.hpp"

namespace sketvane::engine {

std::expected<OpenDoc, CommandError> recover_file(std::string_view path) {
  auto bytes = read_file_bytes(path, {kDocumentFileLimit, "a recovery copy"});
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto opened = format::read_document_file(*bytes);
  if (!opened) return std::unexpected(CommandError::failed(opened.error().text()));
  // Both steps change the parsed parts in place, so they run before the moves below hand those
  // parts to the tab.
  prepare_document_after_read(opened->document);
  prepare_branches_after_read(opened->branches);
  OpenDoc tab = with_versions(open_document(std::move(opened->document)), std::move(opened->versions));
  tab.file.branches = std::move(opened->branches);
  tab.file.carried_branches = std::move(opened->carried_branches);
  return with_blank_saved_document(std::move(tab));
}

}  // namespace sketvane::engine
