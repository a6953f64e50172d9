// Saving, saving under a new name, closing tabs and reopening recovery
// copies.

#include <cmath>
#include <limits>

#include "engine/cmd/file_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/branch_sync.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/recovery.hpp"
#include "engine/files/save_file.hpp"

namespace sketvane::engine::file_cmd {

namespace {

using base::json::Object;

// A batch rolls back to the tabs it noted when it began; a tab closed inside
// it would come back on a rollback with its history cut.
constexpr std::string_view kCloseInBatch = "tabs can't be closed inside a command batch";

}  // namespace

std::size_t tab_index_from(double value) {
  // The negated test also catches NaN, which compares false with everything, so NaN gives 0 like
  // negative numbers do.
  if (!(value > 0)) return 0;
  const double cut = std::trunc(value);
  // The largest `size_t` may round up when turned into a double, so `>=` catches each value the
  // cast below could not hold, infinity included.
  if (cut >= static_cast<double>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(cut);
}

void close_branch_tabs(Engine& engine, TabId main_tab) {
  // Noted by id, since erasing tabs shifts the indices behind them.
  const std::optional<TabId> active =
      engine.active < engine.tabs.size() ? std::optional<TabId>(engine.tabs[engine.active].id) : std::nullopt;
  std::erase_if(engine.tabs, [&](const OpenDoc& t) { return t.file.branch_link && t.file.branch_link->main_tab == main_tab; });
  // The last tab is the fallback. The loop below overrides it when the tab that was active is
  // still there.
  engine.active = engine.tabs.empty() ? 0 : engine.tabs.size() - 1;
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (active && engine.tabs[i].id == *active) engine.active = i;
}

CommandResult file_save(Engine& engine, const Value& args) {
  // A path given here is used exactly as written: unlike `file_save_as`, no extension is added.
  if (auto path = arg_str(args, "path")) return save_to_path(engine, *path);
  // This need not be the active tab: from a branch tab, the main file's tab is the one saved.
  const auto index = file_tab_index(engine);
  if (!index) return std::unexpected(CommandError::no_open_document());
  const auto& path = engine.tabs[*index].path;
  if (!path) {
    request_ui(engine, "dialog.saveAs", Value(Object{}));
    return std::unexpected(CommandError::not_available("file.save", "the file has no path yet: pass `path`"));
  }
  return save_to_path(engine, std::string(*path));
}

CommandResult file_save_as(Engine& engine, const Value& args) {
  auto path = arg_str(args, "path");
  if (!path) {
    request_ui(engine, "dialog.saveAs", Value(Object{}));
    return std::unexpected(CommandError::not_available("file.saveAs", "pass `path`"));
  }
  // "plan" becomes "plan.sketvane" and "plan.json" stays. "odd." has an empty extension and
  // becomes "odd..sketvane".
  if (lowercase_extension(*path).empty()) *path += ".sketvane";
  return save_to_path(engine, *path, ChangedOnDisk::Overwrite);
}

CommandResult file_close(Engine& engine, const Value& args) {
  constexpr std::string_view kId = "file.close";
  if (engine.batch_depth > 0) return std::unexpected(CommandError::not_available(std::string(kId), std::string(kCloseInBatch)));
  std::size_t index = engine.active;
  if (const Value* given = arg_value(args, "index")) {
    // An index that is not a number is ignored, and the active tab is closed.
    if (auto n = value_as_number(*given)) index = tab_index_from(*n);
  }
  if (index >= engine.tabs.size()) return std::unexpected(CommandError::invalid_params(kId, "no such document"));
  const OpenDoc& tab = engine.tabs[index];
  const bool force = [&] {
    const Value* f = arg_value(args, "force");
    return f && value_as_bool(*f).value_or(false);
  }();
  // Asked before anything changes, so a refusal leaves the tabs as they were. A `force` that can't
  // be read as a boolean counts as false.
  if (close_asks_to_save(tab) && !force) {
    request_ui(engine, "dialog.unsaved", Value(Object{{"index", static_cast<std::uint64_t>(index)}}));
    return std::unexpected(CommandError::not_available(
        std::string(kId), "the document has unsaved changes (pass force: true to discard)"));
  }
  // Copied out because `tab` refers into the vector and is not valid after the erase, while the
  // branch tabs are still to be found by this id.
  const TabId closed = tab.id;
  engine.tabs.erase(engine.tabs.begin() + static_cast<std::ptrdiff_t>(index));
  if (engine.active >= engine.tabs.size()) engine.active = engine.tabs.empty() ? 0 : engine.tabs.size() - 1;
  close_branch_tabs(engine, closed);
  return ok_result();
}

CommandResult file_recover(Engine& engine, const Value& args) {
  auto path = arg_str_required("file.recover", args, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  // A failed recovery returns here, before any tab is added.
  auto tab = recover_file(*path);
  if (!tab) return std::unexpected(std::move(tab.error()));
  return Value(Object{{"index", static_cast<std::uint64_t>(add_tab(engine, std::move(*tab)))}});
}

}  // namespace sketvane::engine::file_cmd
