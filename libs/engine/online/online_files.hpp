#pragma once

// The files this computer published or shared on team servers, as the
// preferences remember them: the checks every record passes before it is
// kept, how server addresses are compared and shown, finding a record, and
// the changes publishing, sharing, renaming and removing make to the list
// and to the live sessions of a file. Everything here runs on the thread
// that owns the engine and writes no file: a change sets the engine's
// preferences-changed flag and the editor saves the list.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/collab/filters.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::engine {

// The most records the list keeps, newest first.
inline constexpr std::size_t kMaxOnlineFiles = 200;
// The most characters of a file name kept.
inline constexpr std::size_t kMaxOnlineFileName = 256;

// True when the text is 1 to `max` bytes of UTF-8 with no white space and
// no control character.
bool is_token_text(std::string_view text, std::size_t max);

// The address up to its first "?", trimmed of white space.
std::string address_without_query(std::string_view address);

// A name as a file name is kept: trimmed, without control characters, at
// most `max_chars` characters.
std::string clean_file_name(std::string_view name, std::size_t max_chars = kMaxOnlineFileName);

// The record cleaned, or none when it must not be kept: a server that is
// not "ws://" or "wss://", a file id that is not 1 to 64 letters, digits,
// "-" or "_", an owner token or edit link that is not a token text.
std::optional<OnlineFile> check_online_file(OnlineFile record);

// Drops every record of that file on that server; the others keep their
// order.
void forget_same_online_file(std::vector<OnlineFile>& list, std::string_view server, std::string_view file);

// The address as the user sees it: without its "?" part, without what
// comes before and with the first "://", without final "/"s.
std::string server_address_text(std::string_view address);

// The index of the one record of that file (on that server when one is
// given); `InvalidParams` of the command when there is none or several.
[[nodiscard]] std::expected<std::size_t, CommandError> online_file_by_id(const std::vector<OnlineFile>& list,
                                                                          std::string_view command,
                                                                          std::string_view file,
                                                                          std::optional<std::string_view> server);

// Every change to the list ends here: cut to its first 200 records, and
// the preferences marked for saving.
void online_files_changed(Engine& engine);

// Records a file just published with an owner token, at the front of the
// list, replacing an earlier record of the same file on the same server.
// `server` is the address the file was published to (a "?key=" part is
// dropped); `now` in seconds since 1970. False when the file carries no
// owner token or the record is refused; the list is then unchanged.
bool record_published_file(Engine& engine, std::string_view server, const PublishReply& file, std::uint64_t now);

// ---- online files and live sessions ------------------------------------------

// The server address and file id of the user's own file on a team server
// that the session has open; none for any other session.
std::optional<SessionAddress> session_address(const LiveSession& session);

// The session (connecting, live or reconnecting) that has the record's file
// open, the lowest id first.
const LiveSession* session_of_online_file(const Engine& engine, const OnlineFile& record);
LiveSession* session_of_online_file(Engine& engine, const OnlineFile& record);

// Gives the file's sessions that share it, and its record, these links
// (none: not shared); the preferences are marked only when the record's
// links change.
void record_share_links(Engine& engine, std::string_view server, std::string_view file,
                        const std::optional<Shared>& links);

// Hands the links of a share to the record of the active tab's online file,
// when it is one.
void refresh_online_entry(Engine& engine, const std::optional<Shared>& links);

// Renames the file's record, or drops it without a name.
void update_online_file(Engine& engine, std::string_view server, std::string_view file,
                        std::optional<std::string_view> name);

// Ends and removes every live session of the file, whatever its status.
void stop_online_file_sessions(Engine& engine, std::string_view server, std::string_view file);

// What is kept beside the recovery copy of a document open online, so the
// file can be joined again after a crash.
struct RecoveryNote {
  std::string server;
  std::string file;
  std::uint64_t session = 0;
  std::uint32_t client = 0;
  std::uint64_t seq = 0;
  friend bool operator==(const RecoveryNote&, const RecoveryNote&) = default;
};

// The note for the tab of that document id: only for a live (or
// reconnecting) session with a history, on a file recorded online.
std::optional<RecoveryNote> recovery_note_for_tab(const Engine& engine, TabId document);

// The note as its file holds it: the server, the file id, and "session
// client seq", one a line.
std::string recovery_note_text(const RecoveryNote& note);

}  // namespace sketvane::engine
