/*
 * Turns one frame's input events into editing actions, with one route for an open text session and
 * another for the canvas. On the canvas a key press runs down a fixed chain of handlers, and as a
 * rule the first to take it ends the chain, so the order decides which meaning a key has. Results
 * leave through the callbacks in ShortcutHost, which shortcut_host binds to the application, or
 * through direct engine calls. ShortcutState holds what must outlast a frame: the keyboard
 * selection box and the last opacity digit.
 */
#include "ui/shortcuts/handle_shortcuts.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/cmd/canvas_keys.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/tool_kinds.hpp"
#include "engine/vectoredit/keys.hpp"
#include "engine/vectoredit/session.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/right/field_edit.hpp"

namespace sketvane::ui {

namespace json = base::json;
using engine::ShortcutScope;

namespace {

// Keyboard selection box steps, in screen points.
constexpr double kBoxStep = 10.0;
constexpr double kBoxBigStep = 50.0;
// Keeps the division by zoom finite: a zoom of 0 gives a step of 10 / 0.000001 instead of
// infinity.
constexpr double kSmallestZoom = 0.000001;

// Callbacks are optional throughout; with no notice callback the message is dropped.
void notice(const ShortcutHost& host, std::string text) {
  if (host.set_notice) host.set_notice(std::move(text));
}

void run_command(const ShortcutHost& host, std::string_view id, const json::Value& args) {
  if (host.run_command) host.run_command(id, args);
}

// Without a menu handler the id runs as a plain command with empty arguments, so a host with only
// run_command still works.
void run_menu_action(const ShortcutHost& host, std::string_view id) {
  if (host.run_menu_action) {
    host.run_menu_action(id);
    return;
  }
  run_command(host, id, json::Value(json::Object{}));
}

// Drops a successful value and shows only the error, so any engine result can be passed straight
// in.
template <typename T>
void report(const ShortcutHost& host, const std::expected<T, doc::CommandError>& result) {
  if (!result) notice(host, result.error().to_string());
}

struct Direction {
  int dx = 0, dy = 0;
};

// Vertical steps grow downwards, as in the document: ArrowDown is +1, ArrowUp is -1.
std::optional<Direction> arrow_direction(std::string_view key) {
  if (key == "ArrowDown") return Direction{0, 1};
  if (key == "ArrowUp") return Direction{0, -1};
  if (key == "ArrowLeft") return Direction{-1, 0};
  if (key == "ArrowRight") return Direction{1, 0};
  return std::nullopt;
}

bool any_modifier(const KeyModifiers& m) { return m.alt || m.ctrl || m.shift || m.cmd(); }

bool is_delete_key(std::string_view key) { return key == "Delete" || key == "Backspace"; }

std::vector<doc::NodeId> selection_of(const engine::Engine& engine) {
  return engine::current_selection(engine);
}

// No open tab or a zoom that is not finite counts as 1; zero and negative zooms are raised to the
// smallest allowed.
double active_zoom(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return 1.0;
  double zoom = tab->view.zoom;
  return std::isfinite(zoom) ? std::max(zoom, kSmallestZoom) : 1.0;
}

// Asked once to pick the route for the frame and again before each text event, since an event can
// end the session.
bool text_editing(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab && tab->edit.text_edit.has_value();
}

// 1. of a key press in canvas mode: the keyboard selection box.
bool selection_box_key(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                       const KeyPress& press) {
  SelectionBox& box = state.selection_box;
  if (!box.active) return false;
  const KeyModifiers& m = press.modifiers;
  if (auto dir = arrow_direction(press.key)) {
    // Screen points become document units, so a step looks the same at each zoom: at zoom 2 an
    // arrow moves 10 / 2 = 5 units, with Shift and Cmd together 50 / 2 = 25.
    double step = (m.shift && m.cmd() ? kBoxBigStep : kBoxStep) / active_zoom(engine);
    double dx = dir->dx * step, dy = dir->dy * step;
    // A plain arrow moves both corners and so the whole box. With Shift or Cmd only the second
    // corner moves, which resizes it and may carry it past the first.
    if (!m.shift && !m.cmd()) {
      box.x0 += dx;
      box.y0 += dy;
    }
    box.x1 += dx;
    box.y1 += dy;
    return true;
  }
  if (press.key == "Escape") {
    // Closes the box without selecting anything.
    box.active = false;
    return true;
  }
  if (press.key == "Enter") {
    // Only the flag is cleared; the corners stay and are still read for the command. Shift adds to
    // the selection, Cmd makes it deep.
    box.active = false;
    run_command(host, "select.area", selection_box_args(box, m.shift, m.cmd()));
    return true;
  }
  // Other keys keep their usual meaning while the box is open.
  return false;
}

// Holding the key repeats these; other shortcut commands run once per press.
bool repeats_while_held(std::string_view command) {
  return command == "edit.undo" || command == "edit.redo" || command == "view.zoomIn" ||
         command == "view.zoomOut";
}

// The canvas runs these from Copy, Cut and Paste events, so acting on the key press too would do
// them twice.
bool clipboard_command(std::string_view command) {
  return command == "edit.copy" || command == "edit.cut" || command == "edit.paste";
}

void canvas_key(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                const ShortcutFrame& frame, const KeyPress& press) {
  const KeyModifiers& m = press.modifiers;
  if (selection_box_key(engine, state, host, press)) return;
  // Vector edit mode takes the keys it knows before every shortcut.
  if (auto vector = engine::vectoredit::vector_edit_keys(engine, press.key, m.shift, m.alt, m.cmd()); !vector) {
    // An error ends the key here, so it cannot go on to start a shortcut.
    notice(host, vector.error().to_string());
    return;
  } else if (*vector) {
    return;
  }
  // Comes before the shortcut lookup so that a selected gradient stop is removed and the same key
  // does not also reach edit.delete. With no stop removed, the key goes on.
  if (is_delete_key(press.key) && !any_modifier(m) && host.remove_selected_gradient_stop &&
      host.remove_selected_gradient_stop())
    return;
  if (host.guide_keys) {
    auto guide = host.guide_keys(press.key, m.shift, m.alt, m.cmd());
    if (!guide) {
      // Unlike the vector step above, a guide error is shown but the key still goes on to the
      // shortcuts.
      notice(host, guide.error());
    } else if (*guide) {
      return;
    }
  }
  if (const engine::ShortcutEntry* entry = find_key_shortcut(ShortcutScope::Canvas, press)) {
    if (clipboard_command(entry->command)) return;
    // A held key is swallowed here, not passed on, so its repeats cannot end up as arrows or
    // opacity digits.
    if (press.repeat && !repeats_while_held(entry->command)) return;
    run_shortcut_command(engine, host, entry->command);
    return;
  }
  // Has to precede the arrow handling below, or arrows pressed in the layer list would nudge the
  // selected layers instead.
  if (frame.layers_have_focus && !m.cmd() && !m.alt && host.select_adjacent_layer &&
      host.select_adjacent_layer(press.key, m.shift))
    return;
  if (auto dir = arrow_direction(press.key)) {
    // Alt with an arrow that no shortcut claimed does nothing.
    if (m.alt) return;
    // The selection and Cmd choose the meaning: nothing selected pans, Cmd resizes, otherwise the
    // layers move. Shift only sets "big", so Shift+ArrowRight on a layer sends big true, dx 1, dy
    // 0.
    if (selection_of(engine).empty()) {
      run_command(host, "view.pan",
                  json::Value(json::Object{{"big", m.shift}, {"dx", dir->dx}, {"dy", dir->dy}}));
    } else if (m.cmd()) {
      run_command(host, "transform.nudgeSize",
                  json::Value(json::Object{{"big", m.shift}, {"dh", dir->dy}, {"dw", dir->dx}}));
    } else {
      run_command(host, "transform.nudge",
                  json::Value(json::Object{{"big", m.shift}, {"dx", dir->dx}, {"dy", dir->dy}}));
    }
    return;
  }
  // Repeats are kept out because a held 5 would otherwise send "5" and then, within the time
  // limit, "55".
  if (!any_modifier(m) && !press.repeat && opacity_digit_key(engine, state, host, press.key, frame.time))
    return;
  // Reached only by an Enter that nothing above has taken.
  if (press.key == "Enter" && host.pointer_drag_active && host.pointer_drag_active() && host.end_pointer_drag)
    host.end_pointer_drag();
}

bool is_command_v(const InputEvent& e) {
  const KeyModifiers& m = e.press.modifiers;
  return e.kind == InputEvent::Kind::Key && e.pressed && !e.press.repeat &&
         (e.press.key == "V" || e.press.key == "v") && m.cmd() && !m.shift && !m.alt;
}

void canvas_mode(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                 const ShortcutFrame& frame, std::span<const InputEvent> events) {
  using Kind = InputEvent::Kind;
  // Cmd+V may arrive as a key press with or without a Paste event. If there is one, its text is
  // used in the loop below; if not, the callback gets no text. Checking first avoids pasting
  // twice, and the fallback runs ahead of the frame's other events.
  bool has_paste = std::ranges::any_of(events, [](const InputEvent& e) { return e.kind == Kind::Paste; });
  if (!has_paste && std::ranges::any_of(events, is_command_v) && host.paste_from_clipboard)
    host.paste_from_clipboard(std::nullopt);
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case Kind::Copy:
        run_menu_action(host, "edit.copy");
        break;
      case Kind::Cut:
        run_menu_action(host, "edit.cut");
        break;
      case Kind::Paste:
        if (host.paste_from_clipboard) host.paste_from_clipboard(e.text);
        break;
      case Kind::Key:
        // Key releases are ignored.
        if (e.pressed) canvas_key(engine, state, host, frame, e.press);
        break;
      default:
        break;
    }
  }
}

// The text-session key for a key press, or none when the key is left to
// typed text (or already done).
std::optional<std::string_view> text_session_key(engine::Engine& engine, const ShortcutHost& host,
                                                 const KeyPress& press) {
  const KeyModifiers& m = press.modifiers;
  std::string_view key = press.key;
  if (key == "ArrowDown") return "Down";
  if (key == "ArrowUp") return "Up";
  if (key == "ArrowLeft") return "Left";
  if (key == "ArrowRight") return "Right";
  // Returns the literal, not the press's own string, so the view stays valid after the press is
  // gone.
  for (std::string_view same : {"Home", "End", "Tab", "Escape", "Backspace", "Delete"})
    if (key == same) return same;
  if (key == "Enter") {
    if (!m.cmd()) return "Enter";
    // Cmd+Enter closes the session and is fully handled here, hence no key for the caller.
    report(host, engine::end_text_edit(engine));
    return std::nullopt;
  }
  bool is_a = key == "A" || key == "a";
  bool is_z = key == "Z" || key == "z";
  if (is_a && m.cmd()) return "SelectAll";
  if (is_z && m.cmd()) {
    // The session ends first so that undo or redo acts on the document with no text being edited.
    // The loop in text_mode then sees it closed and stops.
    report(host, engine::end_text_edit(engine));
    run_command(host, m.shift ? "edit.redo" : "edit.undo", json::Value(json::Object{}));
  }
  return std::nullopt;
}

// True when the press matched a shortcut, so the typed text that follows it
// is dropped.
bool text_key(engine::Engine& engine, const ShortcutHost& host, const KeyPress& press) {
  const KeyModifiers& m = press.modifiers;
  // Plain and Shift-only presses skip the lookup, so typing a letter can never start a shortcut.
  if (m.cmd() || m.ctrl || m.alt) {
    if (const engine::ShortcutEntry* entry = find_key_shortcut(ShortcutScope::Text, press)) {
      run_menu_action(host, entry->command);
      return true;
    }
  }
  auto key = text_session_key(engine, host, press);
  if (!key) return false;
  TextKeyFlags flags = text_key_flags(!platform_is_mac(), *key, m);
  report(host, engine::text_edit_key(engine, *key, m.shift, flags.word, flags.line));
  // False even though the key was handled: the result only says whether typed text is to be
  // dropped.
  return false;
}

void text_mode(engine::Engine& engine, const ShortcutHost& host, const ShortcutFrame& frame,
               std::span<const InputEvent> events) {
  using Kind = InputEvent::Kind;
  // Stays set until the next Text event of this frame and drops just that one. A shortcut followed
  // by two Text events loses the first and inserts the second.
  bool drop_typed = false;
  for (const InputEvent& e : events) {
    // Cmd+Enter and Cmd+Z end the session; what follows them is not typing.
    if (!text_editing(engine)) break;
    switch (e.kind) {
      case Kind::Copy:
      case Kind::Cut: {
        auto selected = engine::text_edit_selected_text(engine);
        // Nothing selected leaves the clipboard as it was, and Cut stops here too; its Delete key
        // would otherwise act without a selection.
        if (!selected || selected->empty()) break;
        if (host.set_clipboard_text) host.set_clipboard_text(*selected);
        if (e.kind == Kind::Cut) report(host, engine::text_edit_key(engine, "Delete", false, false, false));
        break;
      }
      case Kind::Paste:
        report(host, engine::text_edit_insert(engine, e.text));
        break;
      case Kind::Text:
        if (!drop_typed) report(host, engine::text_edit_insert(engine, e.text));
        drop_typed = false;
        break;
      case Kind::CompositionUpdate:
        report(host, engine::set_text_preedit(engine, e.text, std::nullopt));
        break;
      case Kind::CompositionEnd:
        // An empty preedit takes away the composition text; the final text comes with a commit
        // event.
        report(host, engine::set_text_preedit(engine, "", std::nullopt));
        break;
      case Kind::CompositionCommit:
        report(host, engine::text_edit_insert(engine, e.text));
        break;
      case Kind::Key:
        if (e.pressed && text_key(engine, host, e.press)) drop_typed = true;
        break;
    }
  }
  // Also runs when the session ended in the loop; the callback from shortcut_host then returns no
  // index, so no line is selected.
  if (frame.triple_click && host.text_index_at_point) {
    if (auto index = host.text_index_at_point((*frame.triple_click)[0], (*frame.triple_click)[1]))
      run_command(host, "text.edit.selectLine", json::Value(json::Object{{"index", *index}}));
  }
  if (host.after_text_events) host.after_text_events();
}

bool opens_vector_edit(doc::NodeType type) {
  using doc::NodeType;
  return type == NodeType::Rectangle || type == NodeType::Ellipse || type == NodeType::Polygon ||
         type == NodeType::Star || type == NodeType::Line || type == NodeType::Vector;
}

// Enter: place a shape, open vector or text editing; false when it is to go
// on as "select.children".
bool enter_key(engine::Engine& engine, const ShortcutHost& host) {
  // A placing tool comes first, whatever is selected.
  if (engine::is_placing_tool(engine.tool)) {
    run_command(host, "tool.place", json::Value(json::Object{}));
    return true;
  }
  std::vector<doc::NodeId> ids = selection_of(engine);
  if (ids.size() >= 2 && host.vector_editable_ids) {
    std::vector<doc::NodeId> editable = host.vector_editable_ids(ids);
    // With three layers selected and two editable, editing begins with those two. With fewer than
    // two, the size check below hands Enter back as select.children.
    if (editable.size() >= 2) {
      run_command(host, "vector.edit.begin", json::Value(json::Object{{"ids", node_ids_value(editable)}}));
      return true;
    }
  }
  if (ids.size() != 1) return false;
  const engine::OpenDoc* tab = engine.active_tab();
  const doc::Node* node = tab ? tab->document->node(ids[0]) : nullptr;
  if (!node) return false;
  if (opens_vector_edit(node->kind.type())) {
    run_command(host, "vector.edit.begin", json::Value(json::Object{{"id", ids[0]}}));
    return true;
  }
  if (node->kind.type() == doc::NodeType::Text) {
    report(host, engine::begin_text_edit(engine, ids[0], std::nullopt, false));
    return true;
  }
  return false;
}

}  // namespace

// The callbacks hold the application by reference, so it must outlive the host, while the menu
// host is copied into them. Callbacks not assigned here, such as select_adjacent_layer and
// close_context_menu, stay empty, and the handlers skip an empty one.
ShortcutHost shortcut_host(EditorApp& app, const MenuActionHost& menus) {
  ShortcutHost host;
  host.run_command = [&app](std::string_view id, const json::Value& args) { ui::run_command(app, id, args); };
  host.set_notice = [&app](std::string text) { app.set_notice(std::move(text)); };
  host.run_menu_action = [menus](std::string_view id) { ui::run_menu_action(menus, id); };
  host.paste_from_clipboard = [menus](std::optional<std::string> text) {
    ui::paste_from_clipboard(menus, std::move(text));
  };
  // The text editor's copy shows no notice, so a clipboard that does not
  // take the text leaves nothing claimed.
  if (menus.clipboard)
    host.set_clipboard_text = [clipboard = menus.clipboard](std::string text) { (void)clipboard->set_text(text); };
  // An unfinished pen path counts as a drag, so Delete ends it rather than deleting the selection.
  host.pointer_drag_active = [&app] {
    return engine::pointer_drag_active(app.engine) || engine::pen_path_active(app.engine);
  };
  host.select_none_key = [&app]() -> std::expected<void, std::string> {
    if (auto done = engine::select_none_key(app.engine); !done) return std::unexpected(done.error().to_string());
    return {};
  };
  host.guide_keys = [&app](std::string_view key, bool shift, bool alt, bool cmd) -> std::expected<bool, std::string> {
    auto handled = engine::guide_keys(app.engine, key, shift, alt, cmd);
    if (!handled) return std::unexpected(handled.error().to_string());
    return *handled;
  };
  host.end_pointer_drag = [&app] {
    if (auto done = engine::end_pointer_drag(app.engine); !done) app.set_notice(done.error().to_string());
  };
  host.vector_editable_ids = [&app](std::span<const doc::NodeId> ids) -> std::vector<doc::NodeId> {
    const engine::OpenDoc* tab = app.engine.active_tab();
    if (!tab) return {};
    // A failure counts as no editable layers, which lets Enter carry on with its other meanings.
    return engine::vectoredit::vector_editable_ids(*tab->document, ids).value_or(std::vector<doc::NodeId>{});
  };
  host.text_index_at_point = [&app](double x, double y) -> std::optional<std::uint64_t> {
    const engine::OpenDoc* tab = app.engine.active_tab();
    if (!tab || !tab->edit.text_edit) return std::nullopt;
    const doc::NodeId node = tab->edit.text_edit->node;
    const std::optional<geom::Bounds> b = doc::world_bounds(*tab->document, node);
    // Points on the edge count as inside; anything beyond the node's bounds gives no index, so a
    // triple click elsewhere selects no line.
    if (!b || x < b->x0 || x > b->x1 || y < b->y0 || y > b->y1) return std::nullopt;
    auto index = engine::text_index_at_point(app.engine, node, {x, y});
    return index ? std::optional<std::uint64_t>(*index) : std::nullopt;
  };
  return host;
}

// The first corner is the origin and the size keeps its sign: x0 100 and x1 70 give x 100 and
// width -30.
json::Value selection_box_args(const SelectionBox& box, bool add, bool deep) {
  return json::Value(json::Object{
      {"add", add},
      {"deep", deep},
      {"height", json::Value::f64_or_null(box.y1 - box.y0)},
      {"width", json::Value::f64_or_null(box.x1 - box.x0)},
      {"x", json::Value::f64_or_null(box.x0)},
      {"y", json::Value::f64_or_null(box.y0)},
  });
}

void run_shortcut_command(engine::Engine& engine, const ShortcutHost& host, std::string_view command) {
  if (command == "select.none") {
    if (host.select_none_key) {
      auto done = host.select_none_key();
      if (!done) notice(host, done.error());
    } else {
      run_menu_action(host, command);
    }
    // The context menu closes even when clearing the selection failed.
    if (host.close_context_menu) host.close_context_menu();
    return;
  }
  // During a drag, delete ends the drag and leaves the layers in place.
  if (command == "edit.delete" && host.pointer_drag_active && host.pointer_drag_active()) {
    if (host.end_pointer_drag) host.end_pointer_drag();
    return;
  }
  if (command == "select.children" && enter_key(engine, host)) return;
  run_menu_action(host, command);
}

bool opacity_digit_key(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                       std::string_view key, double time) {
  if (key.size() != 1 || key[0] < '0' || key[0] > '9') return false;
  // False lets the key go on when the preference is off or there is nothing to change.
  if (!engine.prefs.number_keys_opacity || selection_of(engine).empty()) return false;
  std::int32_t digit = key[0] - '0';
  OpacityDigit& pending = state.opacity_digit;
  std::string digits;
  // The first digit takes effect at once: 4 sends "4", and a 5 within the time limit sends "45".
  // That clears the pending digit, so a third starts afresh. After the limit, 5 sends "5" and
  // becomes pending itself.
  if (pending.pending && time - pending.time <= kOpacityDigitSeconds) {
    digits = {static_cast<char>('0' + pending.digit), key[0]};
    pending.pending = false;
  } else {
    pending = {.pending = true, .digit = digit, .time = time};
    digits = std::string(key);
  }
  run_command(host, "object.opacityKeys", json::Value(json::Object{{"digits", digits}}));
  return true;
}

void handle_shortcuts(engine::Engine& engine, ShortcutState& state, const ShortcutHost& host,
                      std::span<const InputEvent> events, const ShortcutFrame& frame) {
  // Set before the early returns, so the flag is right even on skipped frames.
  set_platform_flag(frame.os_is_mac ? 1 : 2);
  // Events of such a frame are dropped, not kept for later.
  if (frame.skip || frame.widget_has_focus || frame.palette_open || frame.popover_open) return;
  if (events.empty()) return;
  // The handlers may run commands that change what later events see, so
  // they work on a copy of the frame's events.
  std::vector<InputEvent> copied(events.begin(), events.end());
  // Escape belongs to the open menu; left in, it could act on the canvas or text session as well.
  // Other keys still go through.
  if (frame.menu_open) {
    std::erase_if(copied, [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key && e.press.key == "Escape"; });
  }
  // Chosen once per frame: if a canvas key opens a text session, the rest of this frame's events
  // still take the canvas route.
  if (text_editing(engine)) {
    text_mode(engine, host, frame, copied);
    return;
  }
  canvas_mode(engine, state, host, frame, copied);
}

}  // namespace sketvane::ui
