#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace sketvane::engine {

// The active tab's state just before a handler runs.
struct BeforeState {
  TabId id = 0;
  DocHandle document;
  std::vector<NodeId> selection;
  std::optional<NodeId> page;
};

// A rule that an edit must keep: the message when (previous, new) breaks it.
using EditRule = std::function<std::optional<std::string>(const doc::Document& previous, const doc::Document& now,
                                                         std::string_view rule_id)>;

// The dispatcher's steps that belong to other layers; an empty one is
// skipped. Filled in once by those layers.
struct DispatchSteps {
  // Brings the branch tabs in line before every command.
  std::function<void(Engine&)> sync_branch_heads;
  // Checked in this order after a handler changed the document: library
  // contents, instance structure, instance properties.
  EditRule library_rule;
  EditRule instance_structure_rule;
  EditRule instance_property_rule;
};
DispatchSteps& dispatch_steps();

// The only entry for running a command by id.
CommandResult execute_command(Engine& engine, std::string_view id, const base::json::Value& args);

// Runs one handler call; anything it throws becomes `Internal` and is logged.
CommandResult call_handler_guarded(std::string_view id, const std::function<CommandResult()>& call);

std::expected<void, CommandError> check_edit_rules(const Engine& engine, std::string_view id,
                                                   const std::optional<BeforeState>& before);

// Runs the steps as one: one undo step per changed tab on success, every tab
// put back as it was on failure.
std::expected<std::vector<base::json::Value>, CommandError> run_batch(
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

// The command log's bound, and how many of its oldest entries go at once.
inline constexpr std::size_t kCommandLogMax = 5000;
inline constexpr std::size_t kCommandLogTrim = 1000;

// The arguments as the command log keeps them: secrets (keys, tokens, links,
// passwords, URL queries) redacted and long texts, lists and deep values cut.
base::json::Value log_arguments(const base::json::Value& args);

// The common result of commands with nothing else to report: {"ok": true}.
base::json::Value ok_result();

}  // namespace sketvane::engine
