#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"

namespace sketvane::engine {

// Records one step on the tab: the state to go back to, with the state of
// one of its file's branches when the step changed it. A missing title
// records nothing locally; in a live session not hosted here the change goes
// to the session instead.
void record_undo_step(Engine& engine, TabId tab, std::optional<std::string> title, DocHandle previous,
                      std::vector<NodeId> previous_selection, std::optional<NodeId> previous_page,
                      std::optional<BranchStateStep> previous_branch_state = std::nullopt);

// Renames the tab's document now and in every state its history and an open
// gesture keep, so that the new name is no step of its own: no undo or redo
// takes it back. A save under a new file name names the document after the
// file this way.
void rename_through_history(OpenDoc& tab, const std::string& name);

// True when a step was taken, false when there was none.
[[nodiscard]] std::expected<bool, CommandError> undo(Engine& engine);
[[nodiscard]] std::expected<bool, CommandError> redo(Engine& engine);
// (undo count, redo count) of the active tab.
std::pair<std::size_t, std::size_t> undo_redo_depth(const Engine& engine);

// Whether the active tab's document takes an edit now: refused (NotAvailable
// under `title`) in a version preview and while its live session holds
// edits back, and without an open document.
[[nodiscard]] std::expected<void, CommandError> check_active_tab_editable(const Engine& engine,
                                                                          std::string title);

[[nodiscard]] std::expected<void, CommandError> begin_gesture(Engine& engine, std::string title);
[[nodiscard]] std::expected<void, CommandError> finish_gesture(Engine& engine);
[[nodiscard]] std::expected<void, CommandError> cancel_gesture(Engine& engine);

// Ends the active tab's text preview; true when one was shown.
bool end_preview(Engine& engine);

}  // namespace sketvane::engine
