#pragma once

// Joining a live session, shared by the live-session commands and the
// commands that open the user's own online files again.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "collab/wire_records.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

// What a join of the user's own file on a team server knows beforehand:
// the file as published, how it is shared, and where to resume after a
// crash. A join by code or link knows none of them.
struct JoinRecords {
  std::optional<PublishReply> published;
  std::optional<ShareState> share;
  std::optional<collab::ResumeRecord> resume;
};

// Starts joining the session of the invite link in a new session record
// (status connecting); the services' refusal is `InvalidParams` of the
// command, and no session id is used up then.
[[nodiscard]] std::expected<SessionId, CommandError> start_join(Engine& engine, std::string_view command,
                                                                std::string link, JoinRecords records);

// The "share" and "unshare" actions of the file management command on one
// of this computer's online files: links the record already has (or its
// having none) answer at once; otherwise the server makes or revokes them
// and the record and the file's sessions follow. Answers as
// `share_state_json`; `WaitingForServer` while the server is asked.
[[nodiscard]] std::expected<base::json::Value, CommandError> share_online_file(Engine& engine,
                                                                               std::string_view server,
                                                                               std::string_view file,
                                                                               std::string_view owner, bool share);

}  // namespace sketvane::engine
