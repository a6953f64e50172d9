#include "ui/shortcuts/toolkit_input.hpp"

#include <SDL.h>
#include <imgui.h>

#include <array>

#include "base/utf8.hpp"

namespace sketvane::ui {

namespace {

struct NamedScancode {
  int scancode;
  std::string_view name;
};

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

// The layout's key at a scan code: letters upper-case, other printable keys
// as their character; keys without a character by their United States name.
std::optional<std::string> layout_key_name(int scancode, const std::optional<std::string>& us_name) {
  SDL_Keycode code = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code - 'a' + 'A'));
  if (code > ' ' && code < 0x7f) return std::string(1, static_cast<char>(code));
  if (code > 0x7f && code < SDLK_SCANCODE_MASK) {
    std::string text;
    if (base::utf8::append(text, static_cast<char32_t>(code))) return text;
  }
  return us_name;
}

}  // namespace

std::optional<std::string> us_key_name(int scancode) {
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

std::vector<InputEvent> collect_input_events(const ImGuiIO& io, bool paste_as_text) {
  std::vector<InputEvent> events;
  KeyModifiers mods{.alt = io.KeyAlt,
                    .ctrl = io.KeyCtrl,
                    .shift = io.KeyShift,
                    .mac_cmd = io.ConfigMacOSXBehaviors && io.KeySuper,
                    .command = io.ConfigMacOSXBehaviors ? io.KeySuper : io.KeyCtrl};
  constexpr int kKeys = static_cast<int>(IM_ARRAYSIZE(ImGuiIO::KeysDown));
  for (int scancode = 0; scancode < kKeys; ++scancode) {
    if (!io.KeysDown[scancode]) continue;
    bool first = io.KeysDownDuration[scancode] == 0.0f;
    bool repeat = !first && ImGui::IsKeyPressed(scancode, true);
    if (!first && !repeat) continue;
    auto us_name = us_key_name(scancode);
    if (!us_name) continue;
    auto key = layout_key_name(scancode, us_name);
    if (!key) continue;
    if (first && mods.cmd() && !mods.shift && !mods.alt) {
      if (*key == "C") events.push_back(InputEvent{.kind = InputEvent::Kind::Copy, .text = {}, .press = {}});
      if (*key == "X") events.push_back(InputEvent{.kind = InputEvent::Kind::Cut, .text = {}, .press = {}});
      if (*key == "V" && paste_as_text) {
        const char* text = ImGui::GetClipboardText();
        if (text && *text)
          events.push_back(InputEvent{.kind = InputEvent::Kind::Paste, .text = text, .press = {}});
      }
    }
    events.push_back(
        {.kind = InputEvent::Kind::Key,
         .text = {},
         .press = KeyPress{.key = *key, .physical_key = us_name, .modifiers = mods, .repeat = repeat}});
  }
  std::string typed;
  for (ImWchar c : io.InputQueueCharacters)
    if (c >= 0x20 && c != 0x7f) base::utf8::append(typed, static_cast<char32_t>(c));
  if (!typed.empty())
    events.push_back(InputEvent{.kind = InputEvent::Kind::Text, .text = typed, .press = {}});
  return events;
}

}  // namespace sketvane::ui
