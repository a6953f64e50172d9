#pragma once

// INTERIM: the few online-file record operations that publishing, sharing
// and managing a file need, until the engine's own online-file records
// (their checks, lookup and list rules) take their place; each keeps the
// name and arguments it has there, so the callers stay as they are.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"

namespace sketvane::engine {

inline constexpr std::size_t kOnlineFilesKept = 200;

// The text up to its first "?", trimmed of white space.
std::string address_without_query(std::string_view address);
// The record cleaned, or none when it must not be kept: a "ws://" or
// "wss://" server, a file id of 1 to 64 letters, digits, "-" or "_", an
// owner token and an edit link without blanks or control characters.
std::optional<OnlineFile> sanitize_online_file(OnlineFile record);
// Drops every record of that file on the same server.
void forget_same_online_file(std::vector<OnlineFile>& list, std::string_view server, std::string_view file);
// The index of the one record of that file (on that server when given).
[[nodiscard]] std::expected<std::size_t, CommandError> online_file_by_id(const std::vector<OnlineFile>& records,
                                                                         std::string_view command,
                                                                         std::string_view file,
                                                                         std::optional<std::string_view> server);
// Puts the links on the share record of every session of the file and on
// its record.
void record_share_links(Engine& engine, std::string_view server, std::string_view file,
                        const std::optional<Shared>& links);
// Renames the file's record, or drops it without a name.
void update_online_file(Engine& engine, std::string_view server, std::string_view file,
                        std::optional<std::string_view> name);
// Stops and removes every session of the file.
void stop_online_file_sessions(Engine& engine, std::string_view server, std::string_view file);

// Trimmed, without control characters, at most `max` characters.
std::string clean_text(std::string_view text, std::size_t max);

}  // namespace sketvane::engine
