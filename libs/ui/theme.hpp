#pragma once

// The theme's colour tokens: every panel and widget takes its colours from
// one record, light or dark, stored once per frame in the widget memory
// under "sketvane_tokens".

#include <cstdint>
#include <functional>
#include <string_view>

struct ImGuiStyle;

namespace sketvane::ui {

class WidgetMemory;

// A colour as the toolkit keeps it: red in the low byte, then green, blue
// and alpha; premultiplied sRGB.
using Rgba = std::uint32_t;

constexpr Rgba rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return static_cast<Rgba>(r) | static_cast<Rgba>(g) << 8 | static_cast<Rgba>(b) << 16 | static_cast<Rgba>(a) << 24;
}
constexpr Rgba hex(std::uint32_t rrggbb) {
  return rgba(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
              static_cast<std::uint8_t>(rrggbb));
}

struct UiTokens {
  Rgba bg, bg_panel, canvas, border, border_strong, text, text_secondary, text_tertiary, icon, icon_secondary,
      bg_hover, bg_pressed, bg_field, border_hover, accent, accent_hover, accent_text, bg_selected,
      bg_selected_soft, component, bg_component, danger, success, warning, danger_alt, bg_sunken, bg_popup, shadow,
      menu_bg, menu_text, menu_hover, menu_text_secondary, focus;
  bool dark;

  friend bool operator==(const UiTokens&, const UiTokens&) = default;
};

inline constexpr std::size_t kTokenColourCount = 33;

const UiTokens& light_tokens();
const UiTokens& dark_tokens();
// The token colours in record order, for code that takes them by index.
Rgba token_colour(const UiTokens& tokens, std::size_t index);

// "dark" is dark; "system" follows the system's look; anything else light.
const UiTokens& tokens_for_theme(std::string_view theme, bool system_dark);

// The stored set; the light one when nothing (or something else) is stored.
UiTokens ui_tokens(const WidgetMemory& memory);
void store_tokens(WidgetMemory& memory, const UiTokens& tokens);

// Runs `body` with the dark set stored, then stores back what was there.
void with_dark_tokens(WidgetMemory& memory, const std::function<void()>& body);

// The toolkit's own look from the tokens.
void apply_tokens_to_style(const UiTokens& tokens, ImGuiStyle& style);

}  // namespace sketvane::ui
