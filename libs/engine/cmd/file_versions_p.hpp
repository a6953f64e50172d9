#pragma once

// The version history commands and what the branch commands share with
// them: adding a version, its JSON form, finding one by the arguments and
// the checkpoint taken before a design is replaced.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::file_cmd {

using base::json::Value;

// Most versions in one history, and most autosaves among them.
inline constexpr std::size_t kMaxHistory = 100;
inline constexpr std::size_t kMaxAutosaves = 20;

// The decimal text of `now_ms` (the engine clock's whole Unix
// milliseconds), raised by 1 while `taken` says the text is in use.
std::string unique_millis_id(std::uint64_t now_ms, const std::function<bool(std::string_view)>& taken);

// {"auto"?, "description", "id", "index", "name", "time"}.
Value version_json(std::size_t index, const FileVersion& version);

// Adds a version of the tab's current design (on the tab's current page);
// gives its JSON, or why it was not added: the history has no room, or the
// versions' documents would pass what a read of the file takes in (its
// budget: a branch tab's versions count toward the branches'), nothing
// changed then. `now_ms` is the engine clock's time
// (EngineServices::unix_now_ms): the id is made of its milliseconds, the
// time kept is its whole seconds.
[[nodiscard]] std::expected<Value, std::string> save_version(OpenDoc& tab, std::uint64_t now_ms, std::string_view name,
                                                             std::string_view description, bool is_auto);

// The index of the version that "id" or "index" names, or the error for the
// command.
[[nodiscard]] std::expected<std::size_t, CommandError> find_version(std::string_view command,
                                                                    const std::vector<FileVersion>& versions,
                                                                    const Value& args);

// True when the tab's current design is the one last saved or restored as a
// version: the same instance, or equal in every stored field.
bool is_last_version_design(const OpenDoc& tab);

// Before a design is replaced: an "Autosave" of the current one on a tab
// that is no branch tab, unless it is the last version's design. Its result
// is ignored; true when one was added (as the last version).
bool autosave_checkpoint(OpenDoc& tab, std::uint64_t now_ms);

[[nodiscard]] CommandResult file_save_version(Engine& engine, const Value& args);
[[nodiscard]] CommandResult file_version_history(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_list(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_restore(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_rename(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_delete(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_preview(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_autosave(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_exit_preview(Engine& engine, const Value& args);
[[nodiscard]] CommandResult version_duplicate(Engine& engine, const Value& args);

}  // namespace sketvane::engine::file_cmd
