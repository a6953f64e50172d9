/*
 * Turns requests that stand in for a user's mouse, keyboard or controller into editor actions.
 * Pointer and key requests act at once: pointer events go to the canvas handler, and a key is
 * offered to a fixed chain of takers until one claims it. Input requests are parsed whole and
 * queued in the control state; feed_synthetic_input then moves the queue into Dear ImGui's input
 * state over as many frames as it needs. Its SyntheticHold carries the pointer, the modifiers and
 * the device state seen at takeover from frame to frame.
 */
#include "ui/control/synthetic_input.hpp"

#include <SDL_scancode.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/shortcut_table.hpp"
#include "engine/vectoredit/keys.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/ui_requests.hpp"

namespace sketvane::ui::control {

namespace {

constexpr std::string_view kEventsRequired =
    "`events` required: [{move|down|up: [x, y]} | {key, shift?, alt?, cmd?} | {text} | {leave: true}]";

constexpr const auto& kGamepadButtons = doc::kGamepadButtonNames;

struct KeyName {
  std::string_view name;
  int scancode;
};

// Plus and Equals share a scan code because scan codes name physical keys, and both signs sit on
// one key of the US layout.
constexpr KeyName kToolkitKeys[] = {
    {"ArrowDown", SDL_SCANCODE_DOWN},       {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},     {"ArrowUp", SDL_SCANCODE_UP},
    {"Escape", SDL_SCANCODE_ESCAPE},        {"Tab", SDL_SCANCODE_TAB},
    {"Backspace", SDL_SCANCODE_BACKSPACE},  {"Enter", SDL_SCANCODE_RETURN},
    {"Space", SDL_SCANCODE_SPACE},          {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},        {"Home", SDL_SCANCODE_HOME},
    {"End", SDL_SCANCODE_END},              {"PageUp", SDL_SCANCODE_PAGEUP},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},    {"Minus", SDL_SCANCODE_MINUS},
    {"Plus", SDL_SCANCODE_EQUALS},          {"Equals", SDL_SCANCODE_EQUALS},
    {"Comma", SDL_SCANCODE_COMMA},          {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},          {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},  {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"OpenBracket", SDL_SCANCODE_LEFTBRACKET}, {"CloseBracket", SDL_SCANCODE_RIGHTBRACKET},
    {"Backtick", SDL_SCANCODE_GRAVE},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Returns a view into the caller's text, so it must not outlive that text. The cast matters:
// std::isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<std::array<double, 2>> number_pair(const json::Value* v) {
  if (!v || !v->is_array()) return std::nullopt;
  auto items = v->as_array();
  if (items.size() < 2 || !items[0].is_number() || !items[1].is_number()) return std::nullopt;
  const std::array<double, 2> p{*items[0].number_as_f64(), *items[1].number_as_f64()};
  // The toolkit takes single-precision points: a number beyond their range
  // does not fit, and the element is read as another form.
  for (double v : p)
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return std::nullopt;
  return p;
}

bool member_true(const json::Value& object, std::string_view name) {
  const json::Value* v = object.find(name);
  return v && v->is_bool() && v->as_bool();
}

// Either cmd or ctrl sets both flags, so {cmd: true} and {ctrl: true} give equal modifiers.
// mac_cmd keeps its default.
InputModifiers modifiers_of(const json::Value& object) {
  InputModifiers m;
  m.command = m.ctrl = member_true(object, "cmd") || member_true(object, "ctrl");
  m.alt = member_true(object, "alt");
  m.shift = member_true(object, "shift");
  return m;
}

std::string tool_id(const engine::Engine& engine) { return std::string(engine::tool_name(engine.tool)); }

json::Value selection_json(const engine::Engine& engine) {
  json::Array ids;
  for (auto id : engine::current_selection(engine)) ids.emplace_back(id);
  return json::Value(std::move(ids));
}

void act_on_ui_requests(EditorApp& app, ControlContext&) { handle_ui_requests(app); }

}  // namespace

// Gives the SDL scan code for a key name, or none for an unknown one. Single letters work in
// either case, but function keys need a capital F and the names in the table their exact spelling.
std::optional<int> toolkit_key(std::string_view name) {
  if (name.size() == 1) {
    char c = lower(name[0]);
    if (c >= 'a' && c <= 'z') return SDL_SCANCODE_A + (c - 'a');
    if (c >= '1' && c <= '9') return SDL_SCANCODE_1 + (c - '1');
    // SDL places 0 after 9, so it can't be reached by counting back from 1.
    if (c == '0') return SDL_SCANCODE_0;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    // Builds the number digit by digit: F12 goes 1, then 1 * 10 + 2 = 12. A name such as Fn ends
    // here with none.
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return SDL_SCANCODE_F1 + (n - 1);
    // F13 to F24 are a second run of scan codes that doesn't follow on from F12, hence the base of
    // its own: F15 is F13 plus 2. F0 and F25 upward give none.
    if (n >= 13 && n <= 24) return SDL_SCANCODE_F13 + (n - 13);
    return std::nullopt;
  }
  for (const auto& k : kToolkitKeys)
    if (k.name == name) return k.scancode;
  return std::nullopt;
}

// Accepts an index or a name and returns the name as the table spells it, so callers needn't care
// which form the request used.
std::optional<std::string_view> parse_gamepad_button(const json::Value& value) {
  if (value.kind() == json::Kind::U64) {
    if (value.as_u64() < kGamepadButtons.size()) return kGamepadButtons[value.as_u64()];
    return std::nullopt;
  }
  auto text = value.if_string();
  if (!text) return std::nullopt;
  std::string_view t = trim(*text);
  for (std::string_view name : kGamepadButtons) {
    // The prefix may be left out of the text. Cutting it off relies on each table name being at
    // least eight characters long, since substr throws past the end.
    if (equal_nocase(t, name) || equal_nocase(t, name.substr(std::string_view("Gamepad ").size()))) return name;
  }
  return std::nullopt;
}

// ---- ui.pointer

Outcome run_pointer_method(EditorApp& app, ControlContext& ctx, const json::Value& params) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  const double zoom = tab ? tab->view.zoom : 1.0;
  // A window point goes through the active view from the canvas's corner
  // as the last frame laid it out.
  ScreenToPage to_page;
  const Rect& canvas = app.canvas_rect;
  // Without a document or a finite canvas corner there is nothing to measure window points from,
  // so to_page stays empty.
  if (tab && std::isfinite(canvas.min_x) && std::isfinite(canvas.min_y)) {
    to_page = [&](double sx, double sy) -> std::optional<std::array<double, 2>> {
      PagePoint p = screen_to_page(tab->view, ScreenPoint{canvas.min_x, canvas.min_y}, ScreenPoint{sx, sy});
      return std::array<double, 2>{p.x, p.y};
    };
  }
  // The whole list is turned into events before the first is handled, so a malformed request
  // changes nothing on the canvas.
  auto events = pointer_events_for(params, zoom, to_page);
  if (!events) return std::unexpected(events.error());
  if (!ctx.services.handle_pointer) {
    return std::unexpected(std::string("ui.pointer isn't available yet: the canvas tools aren't in this build"));
  }
  for (const PointerEvent& e : *events) {
    if (auto done = ctx.services.handle_pointer(app, e); !done) return std::unexpected(done.error());
  }
  act_on_ui_requests(app, ctx);
  return json::Value(json::Object{{"selection", selection_json(app.engine)}, {"tool", json::Value(tool_id(app.engine))}});
}

// ---- ui.key

namespace {

// The result of run_command is dropped: the reply to the key tells which command was chosen, not
// how it went.
void run_as_menu_item(EditorApp& app, ControlContext& ctx, std::string_view command) {
  if (ctx.services.run_menu_command) {
    ctx.services.run_menu_command(app, command);
  } else {
    (void)run_command(app, command, json::Value(json::Object{}));
  }
}

// The key texts of the shortcut table for this platform.
bool not_mac(const ControlContext& ctx) { return !ctx.services.not_mac || ctx.services.not_mac(); }

// Keys during a text session never reach guides, canvas shortcuts or nudging. A shortcut of the
// text scope runs only with Cmd, Alt or Ctrl held; a plain or shifted key goes to the text editor
// even when the table has an entry for it.
Outcome key_while_editing_text(EditorApp& app, ControlContext& ctx, std::string_view key, const engine::KeyMods& mods) {
  const engine::ShortcutEntry* entry = engine::find_shortcut(not_mac(ctx), engine::ShortcutScope::Text, key, mods);
  if (entry && (mods.cmd || mods.alt || mods.ctrl)) {
    run_as_menu_item(app, ctx, entry->command);
    return json::Value(json::Object{{"command", json::Value(entry->command)}});
  }
  // The platform's word and line steps of the modifiers.
  const TextKeyFlags step =
      text_key_flags(not_mac(ctx), key, KeyModifiers{.alt = mods.alt, .ctrl = mods.ctrl, .command = mods.cmd});
  auto done = engine::text_edit_key(app.engine, key, mods.shift, step.word, step.line);
  if (!done) return std::unexpected(done.error().to_string());
  return json::Value(json::Object{{"ok", json::Value(true)}});
}

// Unit steps with y growing downward, so ArrowUp is 0, -1. It expects a name from parse_key_name,
// not the raw text of the request.
std::optional<std::array<int, 2>> arrow_direction(std::string_view canonical) {
  if (canonical == "ArrowLeft") return std::array<int, 2>{-1, 0};
  if (canonical == "ArrowRight") return std::array<int, 2>{1, 0};
  if (canonical == "ArrowUp") return std::array<int, 2>{0, -1};
  if (canonical == "ArrowDown") return std::array<int, 2>{0, 1};
  return std::nullopt;
}

}  // namespace

// Returns at the first taker that claims the key, so the order of the steps decides who wins when
// two know the same key. A key that is left over at the end is an error.
Outcome run_key_method(EditorApp& app, ControlContext& ctx, const json::Value& params) {
  auto key_text = text_param(params, "key");
  if (!key_text) return std::unexpected(required("key"));
  const std::string key(*key_text);
  engine::KeyMods mods{.shift = bool_param(params, "shift").value_or(false),
                       .alt = bool_param(params, "alt").value_or(false),
                       .cmd = bool_param(params, "cmd").value_or(false),
                       .ctrl = bool_param(params, "ctrl").value_or(false)};
  if (engine::text_edit_session(app.engine)) return key_while_editing_text(app, ctx, key, mods);

  // 0. Vector edit mode takes the keys it knows first.
  auto vector = engine::vectoredit::vector_edit_keys(app.engine, key, mods.shift, mods.alt,
                                                     mods.cmd || (not_mac(ctx) && mods.ctrl));
  // An error ends the request, true means the key was used and false passes it on; guide_keys
  // below answers the same way.
  if (!vector) return std::unexpected(vector.error().to_string());
  if (*vector) return json::Value(json::Object{{"ok", json::Value(true)}});
  // 1. A selected guide takes the keys first.
  if (ctx.services.guide_keys) {
    auto handled = ctx.services.guide_keys(app, key, mods.shift, mods.alt, mods.cmd);
    if (!handled) return std::unexpected(handled.error());
    if (*handled) return json::Value(json::Object{{"ok", json::Value(true)}});
  } else if (const engine::OpenDoc* tab = app.engine.active_tab(); tab && engine::selected_guide(*tab)) {
    // Refusing here keeps the key from falling through to the later steps, where an arrow could
    // nudge the selection instead of the guide.
    return std::unexpected(std::string("keys for a selected guide aren't available yet"));
  }
  // 2. Up and down step through the comments with the comment tool.
  const bool no_modifier = !mods.shift && !mods.alt && !mods.cmd && !mods.ctrl;
  if (app.engine.tool == engine::Tool::Comment && no_modifier) {
    int direction = 0;
    // Both arrow spellings are compared because the key isn't put in canonical form until step 4.
    // Other keys leave the direction 0 and go on to the shortcuts.
    if (key == "Up" || key == "ArrowUp") direction = -1;
    if (key == "Down" || key == "ArrowDown") direction = 1;
    if (direction != 0) {
      if (!ctx.services.comment_navigation) {
        return std::unexpected(std::string("comment navigation isn't available yet"));
      }
      json::Value reached = ctx.services.comment_navigation(app, direction);
      const json::Value* id = reached.find("id");
      return json::Value(json::Object{{"comment", id ? *id : json::Value()}});
    }
  }
  // 3. The editor's shortcuts.
  if (const engine::ShortcutEntry* entry = engine::find_shortcut(not_mac(ctx), engine::ShortcutScope::Canvas, key, mods)) {
    if (ctx.services.run_shortcut_command) {
      ctx.services.run_shortcut_command(app, entry->command);
    } else {
      (void)run_command(app, entry->command, json::Value(json::Object{}));
    }
    return json::Value(json::Object{{"command", json::Value(entry->command)}});
  }
  // 4. Keys nobody knows.
  auto canonical = engine::parse_key_name(key);
  if (!canonical) return std::unexpected("unknown key `" + base::quote_input(key) + "`");
  // 5. Arrows nudge the selection, or resize it with Cmd or Ctrl.
  if (auto d = arrow_direction(canonical->key)) {
    // Ctrl with ArrowRight gives dw 1 and dh 0 for transform.nudgeSize; the arrow alone gives dx 1
    // and dy 0 for transform.nudge. Shift only sets big.
    const bool resize = mods.cmd || mods.ctrl;
    json::Value args = resize ? json::Value(json::Object{{"dw", json::Value((*d)[0])},
                                                          {"dh", json::Value((*d)[1])},
                                                          {"big", json::Value(mods.shift)}})
                              : json::Value(json::Object{{"dx", json::Value((*d)[0])},
                                                          {"dy", json::Value((*d)[1])},
                                                          {"big", json::Value(mods.shift)}});
    auto result = engine::execute_command(app.engine, resize ? "transform.nudgeSize" : "transform.nudge", args);
    if (!result) return std::unexpected(result.error().to_string());
    return *result;
  }
  // 6. Digits set the opacity.
  if (toolkit_key(key) && no_modifier) {
    // The service is asked about each unmodified key that has a scan code, not just digits, and
    // when it declines the key ends in the error below. Without the service only digits get their
    // own message.
    const bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
    if (ctx.services.opacity_digit_key) {
      if (ctx.services.opacity_digit_key(app, key, ctx.now)) return json::Value(json::Object{{"opacity", json::Value(true)}});
    } else if (digit) {
      return std::unexpected(std::string("number keys for opacity aren't available yet"));
    }
  }
  return std::unexpected("no shortcut `" + key + "`");
}

// ---- ui.input

std::expected<ParsedInput, std::string> parse_input_events(const json::Value& params) {
  const json::Value* events = params.find("events");
  if (!events || !events->is_array()) return std::unexpected(std::string(kEventsRequired));
  ParsedInput out;
  auto items = events->as_array();
  // Elements past the limit are left out without an error; read tells the caller how many were
  // used.
  const std::size_t n = std::min(items.size(), kMaxInputElements);
  using K = SyntheticEvent::Kind;
  for (std::size_t i = 0; i < n; ++i) {
    const json::Value& el = items[i];
    auto unknown = [&] { return std::unexpected("unknown input event " + json::to_string(el)); };
    if (!el.is_object()) return unknown();
    const InputModifiers mods = modifiers_of(el);
    const json::Value* button_value = el.find("button");
    const int button = button_value && button_value->if_string() == std::optional<std::string_view>("secondary") ? 1 : 0;
    // Pointer events carry the modifiers; text and leaving do not.
    auto event = [&](K kind, std::array<double, 2> p = {}) {
      SyntheticEvent e;
      e.kind = kind;
      e.x = static_cast<float>(p[0]);
      e.y = static_cast<float>(p[1]);
      e.button = button;
      e.modifiers = mods;
      return e;
    };
    auto pressed = [&](std::array<double, 2> p, bool down) {
      SyntheticEvent e = event(K::PointerButton, p);
      e.pressed = down;
      return e;
    };
    // The first form that fits wins: an element with both move and down is read as a move only.
    // The order of these branches is therefore part of the request format.
    if (auto p = number_pair(el.find("move"))) {
      out.events.push_back(event(K::PointerMoved, *p));
    } else if (auto p = number_pair(el.find("down"))) {
      // The press follows a move to the same point: down at [40, 25] becomes a move to 40, 25 and
      // then a press there.
      out.events.push_back(event(K::PointerMoved, *p));
      out.events.push_back(pressed(*p, true));
    } else if (auto p = number_pair(el.find("up"))) {
      out.events.push_back(event(K::PointerMoved, *p));
      out.events.push_back(pressed(*p, false));
    } else if (const json::Value* k = el.find("key"); k && k->is_string()) {
      auto code = toolkit_key(k->as_string());
      if (!code) return std::unexpected("unknown key `" + base::quote_input(k->as_string()) + "`");
      for (bool down : {true, false}) {
        SyntheticEvent e = event(K::Key);
        e.pressed = down;
        e.key = *code;
        out.events.push_back(e);
      }
    } else if (const json::Value* t = el.find("text"); t && t->is_string()) {
      SyntheticEvent e;
      e.kind = K::Text;
      e.text = std::string(t->as_string());
      out.events.push_back(e);
    } else if (auto d = number_pair(el.find("scroll"))) {
      out.events.push_back(event(K::Wheel, *d));
    } else if (const json::Value* g = el.find("gamepad")) {
      auto name = parse_gamepad_button(*g);
      if (!name) {
        std::string names;
        for (std::string_view b : kGamepadButtons) names += (names.empty() ? "" : ", ") + std::string(b);
        return std::unexpected("unknown controller button " + json::to_string(*g) + " (an index 0-16 or one of " +
                               names + ")");
      }
      // Controller buttons go to a playing prototype and not through the toolkit, so they are kept
      // apart and their order among the other events isn't recorded.
      out.gamepad_buttons.emplace_back(*name);
    } else if (member_true(el, "leave")) {
      SyntheticEvent e;
      e.kind = K::PointerGone;
      out.events.push_back(e);
    } else if (const json::Value* h = el.find("hold")) {
      SyntheticEvent e;
      e.kind = K::ModifiersChanged;
      // A hold that isn't an object, such as false, leaves the modifiers empty and so releases
      // what an earlier hold kept down.
      if (h->is_object()) e.modifiers = modifiers_of(*h);
      out.events.push_back(e);
    } else {
      return unknown();
    }
  }
  // Counts request elements, not events: a down and a key read as 2 but queue 4 events.
  out.read = n;
  return out;
}

// Pointer, key and text events are only queued here and take effect in coming frames, so the reply
// means accepted, not yet seen by the interface.
Outcome run_input_method(EditorApp& app, ControlContext& ctx, const json::Value& params) {
  auto parsed = parse_input_events(params);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->gamepad_buttons.empty()) {
    // The buttons reach the key queue of the prototype that plays: the
    // presentation, else the preview pane.
    PresentState* player = app.ui.presenting ? &*app.ui.presenting : app.ui.preview ? &app.ui.preview->player : nullptr;
    // Checked before the event queue is touched, so without a player the other events of the same
    // request are refused too.
    if (!player) {
      return std::unexpected(
          std::string("controller buttons go to a prototype that is playing: run proto.present or proto.preview"));
    }
    for (std::string& name : parsed->gamepad_buttons) player->key_queue.push_back(std::move(name));
  }
  auto& queue = ctx.state.synthetic_input;
  queue.insert(queue.end(), parsed->events.begin(), parsed->events.end());
  ctx.state.input_queued += parsed->events.size();
  // The queue moves on only when a frame feeds it, and an idle interface may not draw one by
  // itself.
  if (ctx.frame.request_repaint) ctx.frame.request_repaint(0);
  return json::Value(json::Object{{"queued", json::Value(parsed->read)}});
}

// ---- feeding the toolkit

std::size_t feed_synthetic_input(ImGuiIO& io, std::vector<SyntheticEvent>& queue, SyntheticHold& hold) {
  // io.MousePos must still hold the device's reading here, since the end of this function
  // overwrites it. Dear ImGui marks a missing mouse with -FLT_MAX, and such a reading doesn't
  // count as a move.
  const bool device_valid = io.MousePos.x > -FLT_MAX / 2 && io.MousePos.y > -FLT_MAX / 2;
  const bool device_buttons_kept = std::equal(std::begin(hold.device_buttons), std::end(hold.device_buttons),
                                         std::begin(io.MouseDown), std::begin(io.MouseDown) + 3);
  if (hold.pointer_active &&
      ((device_valid && (io.MousePos.x != hold.device_x || io.MousePos.y != hold.device_y)) || !device_buttons_kept)) {
    // The real pointer moved, or its buttons changed where it rests: it is
    // the user's again.
    hold.pointer_active = false;
    hold.pointer = PointerTrack{};
  }
  if (queue.empty() && !hold.pointer_active && !hold.modifiers_active) return 0;

  // The first synthetic pointer event takes the pointer over from the
  // device; no frame was drawn yet with the synthetic pointer anywhere.
  auto take_pointer = [&] {
    // Later pointer events leave the snapshot alone, because the test above compares the device
    // with the moment of takeover.
    if (hold.pointer_active) return;
    hold.device_x = io.MousePos.x;
    hold.device_y = io.MousePos.y;
    std::copy(std::begin(io.MouseDown), std::begin(io.MouseDown) + 3, std::begin(hold.device_buttons));
    hold.pointer = PointerTrack{};
    hold.pointer_active = true;
  };
  // Modifiers of the last event taken that carries them; they win over the held ones for this
  // frame only.
  std::optional<InputModifiers> frame_modifiers;
  std::size_t used = 0;
  using K = SyntheticEvent::Kind;
  using P = PaceEvent::Kind;
  for (const SyntheticEvent& e : queue) {
    // Take goes on to the next event, TakeThenDraw ends this frame's share after the event, and
    // DrawFirst leaves the event queued for the next frame.
    PaceStep step = PaceStep::Take;
    switch (e.kind) {
      case K::PointerMoved:
        take_pointer();
        step = pace_input(hold.pointer, PaceEvent{P::Motion, e.x, e.y});
        break;
      case K::PointerButton: {
        take_pointer();
        const int b = std::clamp(e.button, 0, 2);
        step = pace_input(hold.pointer, PaceEvent{e.pressed ? P::ButtonDown : P::ButtonUp, e.x, e.y, b});
        // A postponed button stays in the queue, so its modifiers must not show in this frame
        // either.
        if (step != PaceStep::DrawFirst) frame_modifiers = e.modifiers;
        break;
      }
      case K::Key:
        // A scan code the toolkit has no slot for is passed over.
        if (e.key < 0 || e.key >= static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) break;
        io.KeysDown[e.key] = e.pressed;
        frame_modifiers = e.modifiers;
        step = pace_input(hold.pointer, PaceEvent{e.pressed ? P::KeyDown : P::KeyUp});
        break;
      case K::Text:
        // The toolkit's own fields read its queue; the editor's typing
        // takes the whole text, characters above U+FFFF included.
        io.AddInputCharactersUTF8(e.text.c_str());
        if (takes_window_text_events(ImGui::GetCurrentContext())) note_typed_text(ImGui::GetCurrentContext(), e.text);
        // Typed characters reach a field in a frame before the next key,
        // as they do from a keyboard: an Escape or Enter in the same frame
        // would be seen by a popup before its field had the text.
        step = PaceStep::TakeThenDraw;
        break;
      case K::Wheel: {
        // The toolkit scrolls by lines of five heights of its default font
        // (the atlas's first without one named); the request speaks in points.
        const ImFont* font = io.FontDefault             ? io.FontDefault
                             : io.Fonts->Fonts.Size > 0 ? io.Fonts->Fonts[0]
                                                        : nullptr;
        float step_points = 5.0f * (font ? font->FontSize : 13.0f) * io.FontGlobalScale;
        if (!(step_points > 0)) step_points = 65.0f;
        // With a font height of 13 and scale 1 a step is 5 * 13 = 65 points, so a scroll of [0,
        // 130] adds 2 to the wheel. Adding keeps what the device scrolled in the same frame.
        io.MouseWheelH += -e.x / step_points;
        io.MouseWheel += e.y / step_points;
        frame_modifiers = e.modifiers;
        break;
      }
      case K::PointerGone:
        take_pointer();
        step = pace_input(hold.pointer, PaceEvent{P::Leave});
        break;
      case K::ModifiersChanged:
        // These modifiers last: they apply in each later frame whose events bring none of their
        // own, until another hold replaces them.
        hold.modifiers = e.modifiers;
        frame_modifiers = e.modifiers;
        break;
    }
    // A button change at a place no frame was drawn with waits for one.
    if (step == PaceStep::DrawFirst) break;
    ++used;
    if (step == PaceStep::TakeThenDraw) break;
  }
  // Only what was taken is removed. If the third of five events asked for a drawing first, two are
  // erased and three wait for the next call.
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(used));

  if (hold.pointer_active) {
    const std::optional<std::array<float, 2>> shown = frame_pointer(hold.pointer);
    // Position and buttons are written on each call while the synthetic pointer is active, not
    // just when events arrive; otherwise the device's readings would show through. No shown
    // pointer becomes Dear ImGui's mark for a missing mouse.
    io.MousePos = shown ? ImVec2((*shown)[0], (*shown)[1]) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = hold.pointer.buttons[static_cast<std::size_t>(b)];
  }
  const InputModifiers m = frame_modifiers.value_or(hold.modifiers);
  // A key with cmd leaves m non-empty, so modifiers_active stays set. The next frame, with no
  // further events and no hold, writes the empty hold.modifiers, which lets KeyCtrl go, and only
  // then does modifiers_active turn false.
  if (used > 0 || hold.modifiers_active) {
    io.KeyCtrl = m.ctrl || m.command;
    io.KeyShift = m.shift;
    io.KeyAlt = m.alt;
    io.KeySuper = m.mac_cmd;
  }
  // Once nothing is queued and nothing is held down, the keyboard's own
  // modifier state takes over again after this frame.
  hold.modifiers_active = !queue.empty() || m != InputModifiers{};
  return used;
}

}  // namespace sketvane::ui::control
