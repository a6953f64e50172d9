#pragma once

// The engine's cache of team libraries, keyed by the reference text exactly
// as the caller passed it: server links and paths of library files share
// it. Loading a library file reads it once while it is unchanged.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "doc/tree/document_library.hpp"

namespace sketvane::engine {

struct LibraryServices;

// A library file's size and modification time when it was read, the time
// in the file clock's own ticks.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A shared library, or the error text to show for the reference.
using LibraryResult = std::expected<std::shared_ptr<const doc::PublishedLibrary>, std::string>;

struct LibraryCacheEntry {
  // None for server links and for failures that must be looked at again.
  std::optional<FileStamp> stamp;
  LibraryResult result;
};

using LibraryCache = std::unordered_map<std::string, LibraryCacheEntry>;

// A new key into a cache holding this many entries clears it first.
inline constexpr std::size_t kLibraryCacheMax = 64;
// The size limit both callers of `load_library` pass: 1 GiB.
inline constexpr std::uint64_t kLibrarySizeLimit = 1ull << 30;

// Starts with the invite-link scheme, "ws://" or "wss://".
bool is_server_link(std::string_view text);

// A server link with the value after "token=" (up to the next "&" or the
// end) replaced by "…"; any other text unchanged.
std::string hide_link_token(std::string_view text);
// The same for any text, whatever its scheme: for messages about addresses
// that may not be server links at all.
std::string hide_token_value(std::string_view text);

// Inserts or replaces an entry, clearing a full cache before a new key.
void cache_insert(LibraryCache& cache, std::string_view key, LibraryCacheEntry entry);

// Stores a server link's result without a file stamp.
void cache_library(LibraryCache& cache, std::string_view link, LibraryResult result);

// The library behind a reference. A server link is answered from the cache
// only; a path is read through `services.read_file` unless the cache holds
// it with the file's current stamp.
[[nodiscard]] LibraryResult load_library(LibraryCache& cache, const LibraryServices& services,
                                         std::string_view reference, std::uint64_t limit);

}  // namespace sketvane::engine
