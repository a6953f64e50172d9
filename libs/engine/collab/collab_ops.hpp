#pragma once

// Small operations that the collaboration and branch commands share: when
// two server addresses are the same server, the clean-up of a join code a
// server sent back, the share state of an online file, the record kept for
// a link, the result of opening an online file, a strict whole-number
// reader, and the id of a new branch.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/core/live_state.hpp"
#include "engine/core/prefs_defaults.hpp"

namespace sketvane::engine {

// One link of a shared online file and its join code.
struct ShareLink {
  std::string link;
  std::optional<std::string> code;
  friend bool operator==(const ShareLink&, const ShareLink&) = default;
};

// How an online file is shared: the edit link and code, and the view-only
// link when there is one.
struct ShareRecord {
  std::string link;
  std::optional<std::string> code;
  std::optional<ShareLink> view;
  friend bool operator==(const ShareRecord&, const ShareRecord&) = default;
};

// The part of the collaboration state these operations touch.
struct CollabState {
  std::optional<std::string> pending_join_code;
};

// The form in which two server addresses are compared.
std::string server_address_key(std::string_view address);
bool same_server(std::string_view a, std::string_view b);

// Keeps the pending code only when it normalises to a 9-character server
// code (then in its normalised form).
void take_join_code(CollabState& state);

// {"shared", "code", "viewCode", "editLink", "viewLink"} of an online
// file's links, the join codes in their display form; what the file
// management command answers for sharing and unsharing.
base::json::Value share_state_json(const std::optional<Shared>& links);

// The record for a link a share produced: the code of a local-network link
// filled in, no view-only record.
ShareRecord share_record_for_link(std::string_view link);

struct OpenFileResult {
  SessionId session = 0;
  // A session just started is connecting.
  SessionStatus::Kind status = SessionStatus::Kind::Connecting;
  // The index of the tab showing the file, when one does.
  std::optional<std::size_t> document;
  bool already_open = false;
  std::string file;
  std::string server;
  std::string name;
};
// The answer of opening an online file, the status named as the live
// status names it.
base::json::Value open_file_result(const OpenFileResult& result);

// Only a JSON number in its non-negative integer form.
[[nodiscard]] std::expected<std::uint64_t, CommandError> arg_whole_required(const base::json::Value& args,
                                                                            std::string_view name);

// The decimal milliseconds of `now_ms` (the engine clock, read once by the
// caller, which keeps its seconds as the branch's time), moved up past
// every branch id in use: the branches' own and `also_taken` (those of
// branches a read could not take in, which the file keeps).
std::string unique_branch_id(std::span<const BranchRecord> branches, std::uint64_t now_ms,
                             std::span<const std::string> also_taken = {});

inline constexpr std::string_view kServerMadeNoLinks = "the server made no links";

}  // namespace sketvane::engine
