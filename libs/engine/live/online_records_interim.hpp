#pragma once

// INTERIM: the few online-file record operations that publishing, sharing
// and managing a file need, until the engine's own online-file records
// (their checks, lookup and list rules) take their place. Each has the name
// and arguments it has there, so replacing this header with theirs leaves
// the callers as they are.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::engine {

inline constexpr std::size_t kMaxOnlineFiles = 200;
inline constexpr std::size_t kMaxOnlineFileName = 256;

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
// Records a file just published with an owner token at the front of the
// list, replacing an earlier record of the same file on the same server;
// false when it carries no owner token or the record is refused.
bool record_published_file(Engine& engine, std::string_view server, const PublishReply& file, std::uint64_t now);

// The server address and file id of the user's own file on a team server
// that the session has open; none for any other session.
std::optional<std::pair<std::string, std::string>> session_address(const LiveSession& session);
// Hands the links of a share to the record of the active tab's online file,
// when it is one.
void refresh_online_entry(Engine& engine, const std::optional<Shared>& links);

// Puts the links on the share record of every session of the file and on
// its record.
void record_share_links(Engine& engine, std::string_view server, std::string_view file,
                        const std::optional<Shared>& links);
// Renames the file's record, or drops it without a name.
void update_online_file(Engine& engine, std::string_view server, std::string_view file,
                        std::optional<std::string_view> name);
// Stops and removes every session of the file.
void stop_online_file_sessions(Engine& engine, std::string_view server, std::string_view file);

// Trimmed, without control characters, at most `max_chars` characters.
std::string clean_file_name(std::string_view name, std::size_t max_chars = kMaxOnlineFileName);

}  // namespace sketvane::engine
