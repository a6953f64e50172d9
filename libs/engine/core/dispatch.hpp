#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

// The active tab's state just before a handler runs.
struct BeforeState {
  TabId id = 0;
  DocHandle document;
  std::vector<NodeId> selection;
  std::optional<NodeId> page;
};

// The only entry for running a command by id.
[[nodiscard]] CommandResult execute_command(Engine& engine, std::string_view id, const base::json::Value& args);

// Runs one handler call; anything it throws becomes `Internal` and is logged.
[[nodiscard]] CommandResult call_handler_guarded(std::string_view id, const std::function<CommandResult()>& call);

// The rules see the command as `rule_id`: a repeat is judged as the command
// it repeats, and reported under its own id.
[[nodiscard]] std::expected<void, CommandError> check_edit_rules(const Engine& engine, std::string_view id,
                                                                 std::string_view rule_id,
                                                                 const std::optional<BeforeState>& before);

// Runs the steps as one: one undo step per changed tab on success, every tab
// put back as it was on failure.
[[nodiscard]] std::expected<std::vector<base::json::Value>, CommandError> run_batch(
    Engine& engine, std::string_view label, const std::vector<std::pair<std::string, base::json::Value>>& steps);

// What one tab looked like before a batch or plugin run.
struct TabSnapshot {
  TabId id = 0;
  DocHandle document;
  std::vector<NodeId> selection;
  std::optional<NodeId> page;
  std::size_t undo_len = 0;
  std::size_t undo_limit = 0;
};
std::vector<TabSnapshot> snapshot_tabs(const std::vector<OpenDoc>& tabs);

// Holds back the sends of the live sessions that edit these tabs, so that
// what is done meanwhile reaches each session as one batch; the counts
// nest. Returns the sessions held, for `release_live_sends`.
std::vector<SessionId> hold_live_sends(Engine& engine, const std::vector<TabId>& tabs);
void release_live_sends(Engine& engine, const std::vector<SessionId>& held);

// The command log's bound, and how many of its oldest entries go at once.
inline constexpr std::size_t kCommandLogMax = 5000;
inline constexpr std::size_t kCommandLogTrim = 1000;

// The arguments as the command log keeps them: secrets (keys, tokens, links,
// passwords, URL queries) redacted and long texts, lists and deep values cut.
base::json::Value log_arguments(const base::json::Value& args);

// The common result of commands with nothing else to report: {"ok": true}.
base::json::Value ok_result();

}  // namespace sketvane::engine
