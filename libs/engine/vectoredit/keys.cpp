/*
 * Turns a key press into a vector edit command or a session change and tells the caller whether
 * the key was taken. Commands go through the dispatcher by id, while tool changes, Enter and
 * Escape call the session functions directly. The result has three outcomes: false leaves the key
 * to the caller, true means it was taken even if nothing changed, and an error comes from the
 * action it ran. The order of the tests in vector_edit_keys decides which modifiers count for a
 * key.
 */
#include "engine/vectoredit/keys.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/vectoredit/session.hpp"

namespace sketvane::engine::vectoredit {

namespace {

namespace json = base::json;

using Handled = std::expected<bool, CommandError>;

// The direction of an arrow key, or none.
std::optional<std::pair<int, int>> arrow(std::string_view key) {
  // Page y grows downwards, so Up is -1.
  if (key == "Up" || key == "ArrowUp") return std::pair{0, -1};
  if (key == "Down" || key == "ArrowDown") return std::pair{0, 1};
  if (key == "Left" || key == "ArrowLeft") return std::pair{-1, 0};
  if (key == "Right" || key == "ArrowRight") return std::pair{1, 0};
  return std::nullopt;
}

json::Value number_or_null(double v) { return json::Value::f64_or_null(v); }

// The command's answer is dropped, since the caller only needs to know that the key was taken or
// why the command failed.
Handled run(Engine& engine, std::string_view id, json::Value args = json::Value(json::Object{})) {
  auto r = execute_command(engine, id, args);
  if (!r) return std::unexpected(r.error());
  return true;
}

Handled done(std::expected<void, CommandError> r) {
  if (!r) return std::unexpected(r.error());
  return true;
}

// The tool a plain (or Shift) letter picks.
std::optional<VectorTool> letter_tool(std::string_view key, bool shift) {
  // Without Shift, E and W pick nothing, and with Shift only B, E and W do. Letters are compared
  // as capitals, so "v" is no match.
  if (!shift) {
    if (key == "V") return VectorTool::Move;
    if (key == "P") return VectorTool::Pen;
    if (key == "B") return VectorTool::Paint;
    if (key == "Q") return VectorTool::Lasso;
    if (key == "X") return VectorTool::Cut;
    return std::nullopt;
  }
  if (key == "B") return VectorTool::Paint;
  if (key == "E") return VectorTool::Eraser;
  if (key == "W") return VectorTool::Width;
  return std::nullopt;
}

}  // namespace

std::expected<bool, CommandError> vector_edit_keys(Engine& engine, std::string_view key, bool shift, bool alt,
                                                   bool command) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return false;
  // This refers into the tab's own session, which leaving the mode ends, so it must not be read
  // after such a call.
  const VectorEditSession& session = *tab->edit.vector_edit;
  if (auto dir = arrow(key)) {
    if (alt || command) return false;
    // With a big nudge of 10, Shift and Left give dx = -1 * 10 = -10 and dy = 0.
    const double n = shift ? engine.prefs.nudge_big : engine.prefs.nudge_small;
    return run(engine, "vector.edit.nudge",
               json::Value(json::Object{{"dx", number_or_null(dir->first * n)}, {"dy", number_or_null(dir->second * n)}}));
  }
  // Enter and Escape come before the modifier checks and so work with any modifiers held. An
  // anchor means that a pen path is under way: Enter then only ends the path, and a second press
  // leaves the mode.
  if (key == "Enter") return done(session.anchor ? escape_vector_edit(engine) : exit_vector_edit(engine));
  if (key == "Escape") return done(escape_vector_edit(engine));
  if (alt) return false;
  // This branch returns in every case, so a command key with V or P never falls through to the
  // tool letters.
  if (command) {
    if (key == "J") return run(engine, shift ? "vector.smoothJoin" : "vector.join");
    if (key == "A" && !shift) return run(engine, "vector.edit.selectAll");
    return false;
  }
  if (key == "Delete" || key == "Backspace") {
    // Tested before the width tool, so Shift heals the selected points in that tool as well.
    if (shift) return run(engine, "vector.deleteHeal");
    if (session.tool == VectorTool::Width) {
      // The key still counts as taken, so the caller does not go on to use it for a deletion of
      // its own.
      if (!session.width_point) return true;
      return run(engine, "vector.edit.widthPoint",
                 json::Value(json::Object{{"action", "remove"}, {"index", *session.width_point}}));
    }
    return run(engine, "vector.edit.delete");
  }
  if (auto tool = letter_tool(key, shift)) return done(set_vector_tool(engine, *tool));
  return false;
}

}  // namespace sketvane::engine::vectoredit
