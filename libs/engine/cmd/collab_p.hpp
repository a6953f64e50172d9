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

}  // namespace sketvane::engine
