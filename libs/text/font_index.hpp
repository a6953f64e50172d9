#pragma once

// The index of installed fonts (family names, styles and where each face
// lies) kept between processes, so that a process does not read the name
// tables of every installed font again. The kept index names every folder it
// looked into with that folder's modification time; it is used only while
// the font folders are the same list and every folder still has its time, and
// only when its checksum holds. Anything else is read as "no index" and the
// folders are scanned again.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_database.hpp"

namespace sketvane::text {

struct FontIndex {
  std::vector<std::string> roots;  // the font folders, in order
  std::vector<FolderStamp> folders;
  PendingMap families;
};

// Kept indexes larger than this are not read.
inline constexpr std::uint64_t kMaxFontIndexSize = 64ull << 20;

// The modification time of a folder (following links), or kMissingFolder.
std::int64_t folder_mtime(const std::filesystem::path& folder);

// Scans the roots (as scan_font_dir does) and notes every folder looked into.
FontIndex scan_font_index(std::span<const std::filesystem::path> roots);

// The kept form: a header line, the entries, and a checksum of all before it.
std::string encode_font_index(const FontIndex& index);
// None for anything that is not exactly what encode_font_index writes: a
// wrong header, a short or long text, a count past what is left, a bad
// checksum.
std::optional<FontIndex> decode_font_index(std::string_view bytes);

// Whether the index was made from these roots and every folder it looked
// into still has the modification time it noted.
bool font_index_current(const FontIndex& index, std::span<const std::filesystem::path> roots);

// The index of the roots: the one kept at `cache_file` when it is intact and
// current, else a fresh scan, which is then kept there (best effort: a cache
// that cannot be written only costs the next process a scan). A scan whose
// folders changed while it ran is not kept.
PendingMap cached_font_index(std::span<const std::filesystem::path> roots,
                             const std::optional<std::filesystem::path>& cache_file);

// Where the process keeps the index: "sketvane/font-index" in the user's
// cache folder; none without one.
std::optional<std::filesystem::path> font_index_cache_file();

}  // namespace sketvane::text
