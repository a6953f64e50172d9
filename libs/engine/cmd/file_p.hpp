#pragma once

// The handlers of the file command list that live in their own files; the
// list itself (file.cpp) registers them in its fixed order.

#include <span>

#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::file_cmd {

using base::json::Value;

// The whole list of file, version and tab commands in listing order, with
// the handlers this build has (null for the others, which are not
// registered).
std::span<const CommandEntry> file_command_table();

// Opening, recent files and tabs (file_open.cpp).
[[nodiscard]] CommandResult file_new(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_open(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_open_recent(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_duplicate(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_revert(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_rename(Engine& engine, const Value& args);

// Saving, closing and recovery (file_save.cpp).
[[nodiscard]] CommandResult file_save(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_save_as(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_close(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_recover(Engine& engine, const Value& args);

// Tabs and the colour profile (file_tabs.cpp).
[[nodiscard]] CommandResult file_color_profile(Engine& engine, const Value& args);
[[nodiscard]] CommandResult doc_switch(Engine& engine, const Value& args);
[[nodiscard]] CommandResult doc_next_tab(Engine& engine, const Value& args);
[[nodiscard]] CommandResult doc_previous_tab(Engine& engine, const Value& args);
[[nodiscard]] CommandResult doc_list(Engine& engine, const Value& args);
[[nodiscard]] CommandResult doc_home(Engine& engine, const Value& args);

// A tab index from an argument read as a number: fractions cut toward
// zero, negative numbers 0, numbers past the range the largest index.
std::size_t tab_index_from(double value);

// Closes every tab whose branch link names the tab id as its main file's
// tab; the other tabs keep their order and the active tab stays active
// (the last one when it was closed).
void close_branch_tabs(Engine& engine, TabId main_tab);

}  // namespace sketvane::engine::file_cmd
