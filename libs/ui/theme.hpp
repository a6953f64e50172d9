#pragma once

// The theme's colour tokens: every panel and widget takes its colours from
// one record, light or dark, stored once per frame in the widget memory
// under "sketvane_tokens".

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

  // The same colours by the role the theme gives them (the interface
  // pickers, the theme and the typography panel name them so).
  Rgba panel_fill() const { return bg_panel; }
  Rgba border_color() const { return border; }
  Rgba text_color() const { return text; }
  Rgba muted_text_color() const { return text_secondary; }
  Rgba hover_fill() const { return bg_hover; }
  Rgba pressed_fill() const { return bg_pressed; }
  Rgba field_fill() const { return bg_field; }
  Rgba hover_border() const { return border_hover; }
  Rgba accent_color() const { return accent; }
  Rgba link_color() const { return accent_text; }
  Rgba shadow_color() const { return shadow; }
  bool is_dark() const { return dark; }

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

struct ItemResponse;

// Draws `body` with the dark set stored, in a child area of its own laid
// out as one item, then stores back what was there; the child area's
// response (its rectangle and whether it is hovered).
ItemResponse with_dark_tokens(WidgetMemory& memory, const std::function<void()>& body);

// ---- the toolkit's look

struct UiStroke {
  float width = 0;
  Rgba colour = 0;
  friend bool operator==(const UiStroke&, const UiStroke&) = default;
};
struct UiShadow {
  float dx = 0, dy = 0, blur = 0, spread = 0;
  Rgba colour = 0;
  friend bool operator==(const UiShadow&, const UiShadow&) = default;
};
// One state of the interactive widgets.
struct UiWidgetVisuals {
  Rgba fill = 0;
  Rgba weak_fill = 0;
  UiStroke border;
  UiStroke foreground;
  float radius = 0;
  friend bool operator==(const UiWidgetVisuals&, const UiWidgetVisuals&) = default;
};

// The toolkit's visual settings: fills, strokes, selection, shadows, corner
// radii and the widget states (resting, hovered, pressed, open), with the
// colours it has no role for (warnings, errors).
struct UiVisuals {
  bool dark = false;
  Rgba text_override = 0;
  Rgba window_fill = 0, panel_fill = 0;
  UiStroke window_stroke;
  float window_radius = 0, menu_radius = 0;
  Rgba faint_bg = 0, extreme_bg = 0, hyperlink = 0;
  Rgba selection_fill = 0;
  UiStroke selection_stroke;
  UiStroke text_cursor;
  UiShadow window_shadow, popup_shadow;
  UiWidgetVisuals noninteractive, inactive, hovered, active, open;
  Rgba warn = 0, error = 0;
  friend bool operator==(const UiVisuals&, const UiVisuals&) = default;
};

// The toolkit's own light or dark visuals.
UiVisuals default_visuals(bool dark);
// The visuals of the tokens, over the default set of the same lightness.
UiVisuals visuals_from_tokens(const UiTokens& tokens);

// One entry of the text-style table: a size and a family ("proportional",
// "monospace" or "semibold").
struct UiTextStyle {
  float size = 0;
  std::string_view family;
  friend bool operator==(const UiTextStyle&, const UiTextStyle&) = default;
};
enum class UiTextRole : std::uint8_t { Small, Body, Button, Monospace, Heading };

// Spacing, text styles, tooltip delay and animation times of the
// interface, rebuilt every frame by `apply_theme`.
struct UiStyle {
  std::array<float, 2> item_spacing{8, 6};
  std::array<float, 2> button_padding{8, 4};
  std::array<float, 2> interact_size{24, 24};
  float window_margin = 12;
  float menu_margin = 8;
  std::array<UiTextStyle, 5> text_styles{{{10, "proportional"},
                                          {11, "proportional"},
                                          {11, "proportional"},
                                          {11, "monospace"},
                                          {13, "semibold"}}};
  float tooltip_delay = 0.4f;
  float animation_time = 0.2f;
  // A scroll request animates over a time in [min, max] at `points_per_second`;
  // with reduced motion it jumps (0 to 0 at unlimited speed).
  float scroll_min = 0.1f, scroll_max = 0.3f, scroll_points_per_second = 1000;

  UiTextStyle text_style(UiTextRole role) const { return text_styles[static_cast<std::size_t>(role)]; }
  friend bool operator==(const UiStyle&, const UiStyle&) = default;
};

// The style for the reduced-motion setting.
UiStyle ui_style_for(bool reduce_motion);
// The stored style; the full-motion one when nothing is stored.
UiStyle ui_style(const WidgetMemory& memory);

// Once per frame before any panel draws: stores the tokens for the panels
// ("sketvane_tokens") and the style ("sketvane_style"), and gives the
// toolkit the tokens' visuals and the style's spacing (ui_motion.hpp).
void apply_theme(WidgetMemory& memory, ImGuiStyle& style, const UiTokens& tokens, bool reduce_motion);

// The toolkit's own look from the tokens (its colours, borders and
// corners).
void apply_tokens_to_style(const UiTokens& tokens, ImGuiStyle& style);

// While it lives, the toolkit's colours, frame and popup roundings and
// frame border follow `tokens` (spacing and sizes stay); the style it found
// comes back when it ends.
class ScopedTokenLook {
 public:
  explicit ScopedTokenLook(const UiTokens& tokens);
  ~ScopedTokenLook();
  ScopedTokenLook(const ScopedTokenLook&) = delete;
  ScopedTokenLook& operator=(const ScopedTokenLook&) = delete;

 private:
  std::unique_ptr<ImGuiStyle> saved_;
};

}  // namespace sketvane::ui
