/*
 * Turns the toolkit's keyboard state into an ordered list of input events, and keeps a queue of
 * text and composition events in each context's widget memory. The stored queue is also the switch
 * between two text sources: once take_window_text_events has stored it, typed text goes into it
 * and is read from it, and until then the toolkit's own character queue serves. Reading copies the
 * queue, so clear_window_text_events has to run after the frame's last reader or the same text
 * arrives again. Key names start from the scan code's United States name, which is then turned
 * into either the layout's character or a trigger name.
 */
#include "ui/shortcuts/toolkit_input.hpp"

#include <SDL.h>
#include <imgui.h>

#include <array>

#include "base/utf8.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// Stored even while empty: its presence in widget memory marks a context that takes window text
// events.
struct WindowTextEvents {
  std::vector<InputEvent> events;
};

WidgetId text_events_id() { return widget_id("sketvane_window_text_events"); }

// Text the toolkit's queue holds, without control characters.
std::string toolkit_typed_text(const ImGuiIO& io) {
  std::string typed;
  for (ImWchar c : io.InputQueueCharacters)
    if (c >= 0x20 && c != 0x7f) base::utf8::append(typed, static_cast<char32_t>(c));
  return typed;
}

// Typed text without control characters; invalid bytes become U+FFFD.
std::string printable_text(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const base::utf8::Decoded d = base::utf8::decode(utf8, pos);
    // A decode that reports length 0 still moves on one byte, otherwise the loop would never end.
    pos += d.length == 0 ? 1 : d.length;
    // Tabs and line breaks are dropped here too, so "a\tb" becomes "ab".
    if (d.code_point < 0x20 || d.code_point == 0x7f) continue;
    base::utf8::append(out, d.code_point);
  }
  return out;
}

// Both callers check first that the queue is stored. A composition event between two texts keeps
// them apart: "a", "b" become one event "ab", while "a", an update, "b" stay three, so their order
// survives.
void append_text_event(ImGuiContext* context, InputEvent event) {
  widget_memory(context).update<WindowTextEvents>(text_events_id(), [&](WindowTextEvents& kept) {
    // Typing runs on in one text event.
    if (event.kind == InputEvent::Kind::Text && !kept.events.empty() &&
        kept.events.back().kind == InputEvent::Kind::Text) {
      kept.events.back().text += event.text;
      return;
    }
    kept.events.push_back(std::move(event));
  });
}

struct NamedScancode {
  int scancode;
  std::string_view name;
};

// Letters, digits and F1 to F12 are worked out in us_key_name and need no entry here. Both Enter
// keys share one name, so shortcuts can't tell them apart.
constexpr NamedScancode kNamedScancodes[] = {
    {SDL_SCANCODE_RETURN, "Enter"},      {SDL_SCANCODE_KP_ENTER, "Enter"},
    {SDL_SCANCODE_ESCAPE, "Escape"},     {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_DELETE, "Delete"},     {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_SPACE, "Space"},       {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},    {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},  {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"}, {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},           {SDL_SCANCODE_MINUS, "-"},
    {SDL_SCANCODE_EQUALS, "="},          {SDL_SCANCODE_LEFTBRACKET, "["},
    {SDL_SCANCODE_RIGHTBRACKET, "]"},    {SDL_SCANCODE_BACKSLASH, "\\"},
    {SDL_SCANCODE_SEMICOLON, ";"},       {SDL_SCANCODE_APOSTROPHE, "'"},
    {SDL_SCANCODE_GRAVE, "`"},           {SDL_SCANCODE_COMMA, ","},
    {SDL_SCANCODE_PERIOD, "."},          {SDL_SCANCODE_SLASH, "/"},
};

// Keys the shortcuts never name, by the names key triggers store.
constexpr NamedScancode kTriggerScancodes[] = {
    {SDL_SCANCODE_INSERT, "Insert"},         {SDL_SCANCODE_COPY, "Copy"},
    {SDL_SCANCODE_CUT, "Cut"},               {SDL_SCANCODE_PASTE, "Paste"},
    {SDL_SCANCODE_KP_PLUS, "Plus"},          {SDL_SCANCODE_AC_BACK, "BrowserBack"},
    {SDL_SCANCODE_LSHIFT, "ShiftLeft"},      {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},     {SDL_SCANCODE_RCTRL, "ControlRight"},
    {SDL_SCANCODE_LALT, "AltLeft"},          {SDL_SCANCODE_RALT, "AltRight"},
    {SDL_SCANCODE_LGUI, "SuperLeft"},        {SDL_SCANCODE_RGUI, "SuperRight"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
};

struct RenamedKey {
  std::string_view us;
  std::string_view name;
};

// Looked up by United States name, not scan code, so that names which never came from a key press
// can be translated as well. A name without an entry, such as "Enter", stays as it is.
constexpr RenamedKey kTriggerRenames[] = {
    {"ArrowUp", "Up"},     {"ArrowDown", "Down"},       {"ArrowLeft", "Left"},  {"ArrowRight", "Right"},
    {"-", "Minus"},        {"=", "Equals"},             {"[", "OpenBracket"},   {"]", "CloseBracket"},
    {"\\", "Backslash"},   {";", "Semicolon"},          {"'", "Quote"},         {"`", "Backtick"},
    {",", "Comma"},        {".", "Period"},             {"/", "Slash"},
};

// The layout's key at a scan code: letters upper-case, other printable keys
// as their character; keys without a character by their United States name.
std::optional<std::string> layout_key_name(int scancode, const std::optional<std::string>& us_name) {
  // SDL answers for the active layout: on a French one the key at SDL_SCANCODE_Q gives 'a', hence
  // "A". Upper case matters, because collect_input_events compares with "C", "X" and "V".
  SDL_Keycode code = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code - 'a' + 'A'));
  // Space, Return and Delete lie outside this range (32, 13 and 127), so they end up with their
  // names instead of an unreadable character.
  if (code > ' ' && code < 0x7f) return std::string(1, static_cast<char>(code));
  // SDL sets SDLK_SCANCODE_MASK in the codes of keys that have no character, such as the arrows.
  // Those, and characters that can't be encoded, fall back to the United States name.
  if (code > 0x7f && code < SDLK_SCANCODE_MASK) {
    std::string text;
    if (base::utf8::append(text, static_cast<char32_t>(code))) return text;
  }
  return us_name;
}

}  // namespace

std::optional<std::string> us_key_name(int scancode) {
  // The arithmetic relies on SDL numbering A to Z, 1 to 9 and F1 to F12 in unbroken runs:
  // SDL_SCANCODE_7 is 6 past SDL_SCANCODE_1, giving '7'. SDL puts 0 after 9, so it needs its own
  // test.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return std::string(1, static_cast<char>('A' + scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return std::string(1, static_cast<char>('1' + scancode - SDL_SCANCODE_1));
  if (scancode == SDL_SCANCODE_0) return "0";
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return "F" + std::to_string(1 + scancode - SDL_SCANCODE_F1);
  for (const NamedScancode& named : kNamedScancodes)
    if (named.scancode == scancode) return std::string(named.name);
  return std::nullopt;
}

std::optional<std::string> trigger_key_name(int scancode) {
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
    return "F" + std::to_string(13 + scancode - SDL_SCANCODE_F13);
  for (const NamedScancode& named : kTriggerScancodes)
    if (named.scancode == scancode) return std::string(named.name);
  // What is left goes through both tables: the minus key is "-" first and then "Minus".
  const std::optional<std::string> us = us_key_name(scancode);
  if (!us) return std::nullopt;
  return trigger_key_name_of_us_key(*us);
}

std::string trigger_key_name_of_us_key(std::string_view us) {
  // The United States names of the punctuation keys and the arrows, in
  // the toolkit's words.
  for (const RenamedKey& renamed : kTriggerRenames)
    if (renamed.us == us) return std::string(renamed.name);
  return std::string(us);
}

bool is_modifier_scancode(int scancode) {
  return scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT || scancode == SDL_SCANCODE_LCTRL ||
         scancode == SDL_SCANCODE_RCTRL || scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT ||
         scancode == SDL_SCANCODE_LGUI || scancode == SDL_SCANCODE_RGUI;
}

void take_window_text_events(ImGuiContext* context) {
  // A second call must not store again, since that would throw away events already waiting.
  if (!context || takes_window_text_events(context)) return;
  widget_memory(context).store(text_events_id(), WindowTextEvents{});
}

bool takes_window_text_events(ImGuiContext* context) {
  return context && widget_memory(context).get<WindowTextEvents>(text_events_id()).has_value();
}

void note_typed_text(ImGuiContext* context, std::string_view utf8) {
  if (!context) return;
  if (!takes_window_text_events(context)) {
    // ImGui::GetIO works on the current context, so the target is made current for the call and
    // the previous one put back afterwards. The copy into a string supplies the terminating zero
    // that a string_view need not have.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
    ImGui::SetCurrentContext(previous);
    return;
  }
  std::string text = printable_text(utf8);
  if (!text.empty()) append_text_event(context, {.kind = InputEvent::Kind::Text, .text = std::move(text), .press = {}});
}

// Emptiness is judged after control characters are removed, so a composition made only of those
// also ends it. Contexts without the queue drop compositions altogether.
void note_composition(ImGuiContext* context, std::string_view utf8) {
  if (!takes_window_text_events(context)) return;
  const std::string text = printable_text(utf8);
  append_text_event(context, {.kind = text.empty() ? InputEvent::Kind::CompositionEnd : InputEvent::Kind::CompositionUpdate,
                              .text = text,
                              .press = {}});
}

// Returns a copy, so several readers in one frame see the same events.
std::vector<InputEvent> window_text_events(ImGuiContext* context) {
  if (!context) return {};
  auto kept = widget_memory(context).get<WindowTextEvents>(text_events_id());
  return kept ? kept->events : std::vector<InputEvent>{};
}

void clear_window_text_events(ImGuiContext* context) {
  if (!takes_window_text_events(context)) return;
  // Empties the queue but leaves it stored; removing it would send the context back to the
  // toolkit's characters.
  widget_memory(context).update<WindowTextEvents>(text_events_id(), [](WindowTextEvents& kept) { kept.events.clear(); });
}

std::string frame_typed_text(const ImGuiIO& io) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!takes_window_text_events(context)) return toolkit_typed_text(io);
  std::string typed;
  // Composition text is left out because it isn't typed until the input method commits it.
  for (const InputEvent& e : window_text_events(context))
    if (e.kind == InputEvent::Kind::Text) typed += e.text;
  return typed;
}

std::vector<InputEvent> collect_input_events(const ImGuiIO& io, bool paste_as_text) {
  std::vector<InputEvent> events;
  // With ConfigMacOSXBehaviors on, Super sets both mac_cmd and command; with it off, command
  // follows Ctrl and Super isn't recorded.
  KeyModifiers mods{.alt = io.KeyAlt,
                    .ctrl = io.KeyCtrl,
                    .shift = io.KeyShift,
                    .mac_cmd = io.ConfigMacOSXBehaviors && io.KeySuper,
                    .command = io.ConfigMacOSXBehaviors ? io.KeySuper : io.KeyCtrl};
  constexpr int kKeys = static_cast<int>(IM_ARRAYSIZE(ImGuiIO::KeysDown));
  for (int scancode = 0; scancode < kKeys; ++scancode) {
    if (!io.KeysDown[scancode]) continue;
    // The duration is exactly 0 only in the frame the key goes down. IsKeyPressed is true in that
    // frame as well, so a repeat has to exclude it.
    bool first = io.KeysDownDuration[scancode] == 0.0f;
    bool repeat = !first && ImGui::IsKeyPressed(scancode, true);
    if (!first && !repeat) continue;
    auto us_name = us_key_name(scancode);
    // Modifiers, F13 and other keys without a United States name give no event, even if the layout
    // has a character for them.
    if (!us_name) continue;
    auto key = layout_key_name(scancode, us_name);
    if (!key) continue;
    // Only the first press counts, so holding the keys doesn't copy or cut again. The clipboard
    // event comes before the key event of the same press, and both are sent.
    if (first && mods.cmd() && !mods.shift && !mods.alt) {
      if (*key == "C") events.push_back(InputEvent{.kind = InputEvent::Kind::Copy, .text = {}, .press = {}});
      if (*key == "X") events.push_back(InputEvent{.kind = InputEvent::Kind::Cut, .text = {}, .press = {}});
      if (*key == "V" && paste_as_text) {
        // An empty clipboard gives no paste, just the key event.
        const char* text = ImGui::GetClipboardText();
        if (text && *text)
          events.push_back(InputEvent{.kind = InputEvent::Kind::Paste, .text = text, .press = {}});
      }
    }
    // `key` follows the layout and `physical_key` the position: the French example above gives "A"
    // and "Q".
    events.push_back(
        {.kind = InputEvent::Kind::Key,
         .text = {},
         .press = KeyPress{.key = *key, .physical_key = us_name, .modifiers = mods, .repeat = repeat}});
  }
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (takes_window_text_events(context)) {
    // Moves out of the returned copy; the stored queue keeps its events until it is cleared.
    for (InputEvent& e : window_text_events(context)) events.push_back(std::move(e));
    return events;
  }
  std::string typed = toolkit_typed_text(io);
  if (!typed.empty())
    events.push_back(InputEvent{.kind = InputEvent::Kind::Text, .text = std::move(typed), .press = {}});
  return events;
}

}  // namespace sketvane::ui
