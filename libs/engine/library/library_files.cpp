/*
 * Turns the bytes of a document container into a published library and bundles the readers a
 * loader calls. The stream reader gathers the whole file in memory and then takes the same path as
 * a pack, so both give the same results and errors.
 */
#include "engine/library/library_files.hpp"

#include <istream>
#include <vector>

#include "engine/core/library_cache.hpp"
#include "engine/library/library_copies.hpp"
#include "format/archive.hpp"
#include "format/published_library.hpp"

namespace sketvane::engine {

LibraryServices::Read read_library_archive(std::span<const std::uint8_t> bytes) {
  auto archive = format::ArchiveReader::open(bytes);
  if (!archive) return std::unexpected(archive.error().text());
  auto library = format::read_published_library(*archive, {}, kLibraryUnpackBudget);
  if (!library) return std::unexpected(library.error().text());
  // Three outcomes stay apart: an error for bytes that can't be read, an empty value for a
  // readable container without a library, and the library itself.
  if (!*library) return std::nullopt;
  return **library;
}

LibraryServices library_file_readers() {
  LibraryServices s;
  s.read_file = [](std::istream& in) -> LibraryServices::Read {
    // The loader checked the size; a file that grew since is cut off here.
    std::vector<std::uint8_t> bytes;
    char chunk[8192];
    // The last, shorter read fails but still leaves its bytes in `chunk`; the `gcount` test keeps
    // that tail. A 10,000-byte file arrives as 8192 and then 1808 bytes.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.insert(bytes.end(), chunk, chunk + in.gcount());
      if (bytes.size() > kLibrarySizeLimit) return std::unexpected(std::string("the file grew while it was read"));
    }
    if (in.bad()) return std::unexpected(std::string("the file couldn't be read"));
    return read_library_archive(bytes);
  };
  s.read_pack = read_library_archive;
  s.local_state = library_use_report;
  return s;
}

}  // namespace sketvane::engine
