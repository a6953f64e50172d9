#pragma once

// Replacing a file so that readers and crashes see either the old contents
// or the new, never a mix or a truncated file.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_stamp.hpp"

namespace sketvane::base {

// Writes the bytes to a new temporary file beside `path` (its name is the
// path, ".tmp-sketvane." and a random part), flushes it to disk, renames it
// over `path` and flushes the directory. When `path` is a symbolic link, the
// file its links end in (`link_target_of`) is written that way instead and
// the link stays as it was. The new file gets the permission
// bits of the file it replaces, or 0644 less the umask. Temporary files that
// earlier writes of `path` left behind are removed first
// (`remove_stale_temporary_files`).
//
// On failure the temporary file is removed, `path` is left as it was, and
// the error text is the temporary file's path (for a failed create, write or
// flush) or `path` (for a failed rename), then ": " and the system's reason.
// With `written`, it receives what the file is once written (none when the
// file could not be examined after its rename).
[[nodiscard]] std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::byte> bytes,
                                                   std::optional<FileStamp>* written = nullptr);
[[nodiscard]] std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// As above for a file only its owner may read: the new file is 0600 from
// its creation on, whatever the file it replaces allowed.
[[nodiscard]] std::expected<void, std::string> write_owner_only_file_atomic(const std::filesystem::path& path,
                                                                          std::string_view bytes);

// The file that `path` names in the end: `path` itself unless it is a
// symbolic link, else the end of its chain of links (a relative target
// counted from the folder of the link holding it); the end need not exist.
// Fails with "{path}: {reason}" for a link that cannot be read or a chain
// longer than the system follows.
[[nodiscard]] std::expected<std::filesystem::path, std::string> link_target_of(const std::filesystem::path& path);

// Removes the temporary files that writes of `path` left behind when their
// process died before the rename: entries beside `path` named as above with
// a random part of 16 hexadecimal digits that are regular files of this
// user (a link is never followed or removed) and that no live write holds
// (a write keeps its temporary file locked until the rename). Best effort:
// what cannot be examined or removed is left.
void remove_stale_temporary_files(const std::filesystem::path& path);

namespace detail {
// As above, taking the random part of the temporary name from `unique_part`
// (called again while the name is taken), so that tests can choose it.
[[nodiscard]] std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::byte> bytes,
                                                   const std::function<std::string()>& unique_part,
                                                   bool owner_only = false,
                                                   std::optional<FileStamp>* written = nullptr);
}  // namespace detail

}  // namespace sketvane::base
