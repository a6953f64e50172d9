#pragma once

// One entry of a document file's archive read in pieces, so that a large
// entry (the document's text) is never whole in memory: the same entry, the
// same limit and the same errors as ArchiveReader::read_entry, each error
// coming with the piece where it arises.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

#include "format/file_error.hpp"

namespace sketvane::format {

class EntryStream {
 public:
  // Over the bytes of the archive, which the caller keeps alive and
  // unchanged while the stream lives. When a name occurs more than once the
  // first entry counts, as in ArchiveReader.
  [[nodiscard]] static std::expected<EntryStream, FileError> open(std::span<const std::uint8_t> archive,
                                                                  std::string_view name, std::uint64_t limit);
  ~EntryStream();
  EntryStream(EntryStream&&) noexcept;
  EntryStream& operator=(EntryStream&&) noexcept;
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // The next bytes of the entry into `out`: how many, zero at its end.
  [[nodiscard]] std::expected<std::size_t, FileError> read(std::span<std::uint8_t> out);

 private:
  struct State;
  explicit EntryStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sketvane::format
