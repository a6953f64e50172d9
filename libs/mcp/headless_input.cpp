// Simulated input in the headless session: pointer gestures become the
// canvas's pointer events, keys become shortcut commands, canvas keys or
// text-editing keys, and typed text goes into the text-editing session, all
// through the same engine operations the editor uses. Nothing is kept here:
// drags, the text session, the selection and the tool live in the engine.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "base/quote_input.hpp"
#include "engine/cmd/canvas_keys.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/tool_kinds.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/shortcut_table.hpp"
#include "engine/json/editor_state_json.hpp"
#include "engine/vectoredit/keys.hpp"
#include "mcp/headless.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp {

namespace {

using engine::PointerEvent;
using json::Object;
using json::Value;

constexpr double kMinZoom = 0.000001;
constexpr double kMinViewZoom = 0.000000001;
// The shortcut texts of platforms other than the Mac.
constexpr bool kNotMac = true;

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

const Value* member(const Value& params, std::string_view key) {
  return params.is_object() ? params.find(key) : nullptr;
}

bool flag_of(const Value& params, std::string_view key) {
  const Value* v = member(params, key);
  return v && engine::value_as_bool(*v).value_or(false);
}

engine::KeyMods modifiers_of(const Value& params) {
  return {.shift = flag_of(params, "shift"),
          .alt = flag_of(params, "alt"),
          .cmd = flag_of(params, "cmd"),
          .ctrl = flag_of(params, "ctrl")};
}

std::string to_string(const doc::CommandError& error) { return error.to_string(); }

Value selection_json(const engine::Engine& engine) {
  json::Array ids;
  if (engine.active_tab())
    for (doc::NodeId id : engine::current_selection(engine)) ids.emplace_back(id);
  return Value(std::move(ids));
}

Value text_edit_json(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.text_edit) return Value();
  return engine::text_edit_session_to_value(*tab->edit.text_edit);
}

Value tool_json(const engine::Engine& engine) { return Value(engine::tool_name(engine.tool)); }

bool text_editing(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab && tab->edit.text_edit;
}

const doc::Node* selected_node(const engine::Engine& engine, doc::NodeId id) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab ? tab->document->node(id) : nullptr;
}

std::optional<doc::NodeId> selected_text_node(const engine::Engine& engine) {
  if (!engine.active_tab()) return std::nullopt;
  const std::vector<doc::NodeId> ids = engine::current_selection(engine);
  if (ids.size() != 1) return std::nullopt;
  const doc::Node* node = selected_node(engine, ids[0]);
  if (!node || node->kind.type() != doc::NodeType::Text) return std::nullopt;
  return ids[0];
}

bool shape_type(doc::NodeType type) {
  using N = doc::NodeType;
  return type == N::Rectangle || type == N::Ellipse || type == N::Polygon || type == N::Star || type == N::Line ||
         type == N::Vector || type == N::BooleanOp;
}

std::optional<std::vector<doc::NodeId>> selected_shape_ids(const engine::Engine& engine) {
  if (!engine.active_tab()) return std::nullopt;
  std::vector<doc::NodeId> ids = engine::current_selection(engine);
  if (ids.empty()) return std::nullopt;
  for (doc::NodeId id : ids) {
    const doc::Node* node = selected_node(engine, id);
    if (!node || !shape_type(node->kind.type())) return std::nullopt;
  }
  return ids;
}

// (word, line) of a text-editing key: Home and End step by lines with Cmd
// or Ctrl, every other key by words.
std::pair<bool, bool> text_edit_modifiers(std::string_view key, bool cmd_or_ctrl) {
  if (key == "Home" || key == "End") return {false, cmd_or_ctrl};
  return {cmd_or_ctrl, false};
}

// A command's own answer is not the key's answer.
std::expected<void, std::string> run_quietly(engine::Engine& engine, std::string_view id, Value params) {
  auto done = run_engine_command(engine, id, params);
  if (!done) return fail(std::move(done.error()));
  return {};
}

// Enter on the canvas, the first case that applies.
std::expected<void, std::string> select_children_key(engine::Engine& engine) {
  if (engine::is_placing_tool(engine.tool)) return run_quietly(engine, "tool.place", Value(Object{}));
  if (auto text = selected_text_node(engine)) return run_quietly(engine, "text.edit.begin", Value(Object{{"id", Value(*text)}}));
  // A pointer drag left open (a "down" without its "up"), a pen path among
  // them, is ended and kept, as Enter does in the editor.
  if (engine::pointer_drag_active(engine) || engine::pen_path_active(engine)) {
    (void)engine::end_pointer_drag(engine);
    return {};
  }
  if (auto shapes = selected_shape_ids(engine)) {
    return run_quietly(engine, "vector.edit.begin", Value(Object{{"ids", tools::ids_json(*shapes)}}));
  }
  return run_quietly(engine, "select.children", Value(Object{}));
}

// The engine's canvas keys (a selected guide, vector edit mode, leaving the
// shape builder) come first; whether the key was handled.
std::expected<bool, std::string> guide_keys(engine::Engine& engine, const std::string& key,
                                            const engine::KeyMods& mods) {
  if (!engine.active_tab() && !mods.alt && !mods.cmd) return fail(to_string(doc::CommandError::no_open_document()));
  auto handled = engine::guide_keys(engine, key, mods.shift, mods.alt, mods.cmd);
  if (!handled) return fail(to_string(handled.error()));
  return *handled;
}

std::optional<std::pair<int, int>> arrow_step(std::string_view key) {
  if (key == "ArrowLeft") return std::pair(-1, 0);
  if (key == "ArrowRight") return std::pair(1, 0);
  if (key == "ArrowUp") return std::pair(0, -1);
  if (key == "ArrowDown") return std::pair(0, 1);
  return std::nullopt;
}

CallResult canvas_key(engine::Engine& engine, const std::string& key, const engine::KeyMods& mods) {
  // Vector edit mode takes the keys it knows first.
  auto vector = engine::vectoredit::vector_edit_keys(engine, key, mods.shift, mods.alt, mods.cmd || mods.ctrl);
  if (!vector) return fail(to_string(vector.error()));
  if (*vector) return Value(Object{{"ok", Value(true)}});
  auto guide = guide_keys(engine, key, mods);
  if (!guide) return fail(std::move(guide.error()));
  if (*guide) return Value(Object{{"ok", Value(true)}});
  if (const engine::ShortcutEntry* entry = engine::find_shortcut(kNotMac, engine::ShortcutScope::Canvas, key, mods)) {
    const std::string_view command = entry->command;
    std::expected<void, std::string> ran;
    if (command == "select.none") {
      // Escape steps out one level as in the editor: it ends a pen path,
      // cancels a drag, leaves vector edit mode, goes back to the Move tool,
      // and only then changes the selection.
      if (auto done = engine::select_none_key(engine); !done) ran = fail(to_string(done.error()));
    } else if (command == "select.children") {
      ran = select_children_key(engine);
    } else {
      ran = run_quietly(engine, command, Value(Object{}));
    }
    if (!ran) return fail(std::move(ran.error()));
    return Value(Object{{"command", Value(command)}, {"tool", tool_json(engine)}});
  }
  const std::optional<engine::CanonicalKey> name = engine::parse_key_name(key);
  if (!name) return fail("unknown key `" + base::quote_input(key) + "`");
  if (auto step = arrow_step(name->key)) {
    const bool selected = engine.active_tab() && !engine::current_selection(engine).empty();
    return run_engine_command(
        engine, selected ? "transform.nudge" : "view.pan",
        Value(Object{{"big", Value(mods.shift)}, {"dx", Value(step->first)}, {"dy", Value(step->second)}}));
  }
  const bool no_modifier = !mods.shift && !mods.alt && !mods.cmd && !mods.ctrl;
  if (name->key.size() == 1 && no_modifier && name->key[0] >= '0' && name->key[0] <= '9' &&
      engine.prefs.number_keys_opacity) {
    return run_engine_command(engine, "object.opacityKeys", Value(Object{{"digits", Value(name->key)}}));
  }
  return fail("no shortcut for `" + base::quote_input(key) + "` with these modifiers");
}

}  // namespace

std::expected<std::vector<PointerEvent>, std::string> headless_pointer_events(const engine::Engine& engine,
                                                                             const Value& params) {
  const engine::OpenDoc* tab = engine.active_tab();
  const double zoom = tab ? std::max(tab->view.zoom, kMinZoom) : 1.0;
  // A screen point goes through the active view; without a document there
  // is none, and only a page point will do.
  const engine::ScreenToPage to_page = [tab](double sx, double sy) -> std::optional<std::array<double, 2>> {
    if (!tab) return std::nullopt;
    const engine::ViewState& view = tab->view;
    const double view_zoom = std::max(view.zoom, kMinViewZoom);
    return std::array<double, 2>{view.center_x + (sx - view.view_width / 2) / view_zoom,
                                 view.center_y + (sy - view.view_height / 2) / view_zoom};
  };
  return engine::pointer_events_for(params, zoom, to_page, engine::PointerJsonForm::Agent);
}

CallResult headless_pointer(engine::Engine& engine, const Value& params) {
  auto events = headless_pointer_events(engine, params);
  if (!events) return fail(std::move(events.error()));
  for (const PointerEvent& e : *events) {
    // A panic inside the canvas input becomes the command error of
    // "ui.pointer" rather than the end of the server. A failed event leaves
    // whatever drag it began open in the engine, as a lost mouse-up would.
    engine::CommandResult sent = engine::call_handler_guarded("ui.pointer", [&]() -> engine::CommandResult {
      auto handled = engine::handle_pointer(engine, e);
      if (!handled) return std::unexpected(handled.error());
      return Value();
    });
    engine.ui_requests.clear();
    if (!sent) return fail(to_string(sent.error()));
  }
  return Value(Object{{"selection", selection_json(engine)}, {"textEdit", text_edit_json(engine)}, {"tool", tool_json(engine)}});
}

CallResult headless_key(engine::Engine& engine, const Value& params) {
  const Value* key_value = member(params, "key");
  if (!key_value || !key_value->is_string()) return fail("`key` required");
  const std::string key(key_value->as_string());
  const engine::KeyMods mods = modifiers_of(params);
  if (text_editing(engine)) {
    const engine::ShortcutEntry* entry = engine::find_shortcut(kNotMac, engine::ShortcutScope::Text, key, mods);
    if (entry && (mods.cmd || mods.alt || mods.ctrl)) {
      if (auto ran = run_quietly(engine, entry->command, Value(Object{})); !ran) return fail(std::move(ran.error()));
      return Value(Object{{"command", Value(entry->command)}});
    }
    // Cmd with a one-character key that is no text shortcut is a canvas
    // shortcut such as Cmd+Z.
    if (entry || key.size() != 1 || !mods.cmd) {
      const auto [word, line] = text_edit_modifiers(key, mods.cmd || mods.ctrl);
      auto done = engine::text_edit_key(engine, key, mods.shift, word, line);
      if (!done) return fail(to_string(done.error()));
      return Value(Object{{"ok", Value(true)}, {"textEdit", Value(true)}});
    }
  }
  return canvas_key(engine, key, mods);
}

CallResult headless_type(engine::Engine& engine, const Value& params) {
  const Value* text = member(params, "text");
  if (!text || !text->is_string()) return fail("`text` required");
  if (!text_editing(engine)) {
    return fail("not editing text: double-click a text layer, press Enter on it, or run text.edit.begin {id}");
  }
  auto done = engine::text_edit_insert(engine, text->as_string());
  if (!done) return fail(to_string(done.error()));
  return Value(Object{{"ok", Value(true)}});
}

}  // namespace sketvane::mcp
