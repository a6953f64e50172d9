/*
 * Turns a set of colour tokens into the look of the ImGui interface, and runs the tooltip delay
 * and animated scrolling. Tokens become visuals laid over ImGui's stock colours, and the visuals
 * are then written into an ImGuiStyle. WidgetMemory carries the state between calls under fixed
 * names: apply_theme stores the tokens and motion settings, and until then readers get the light
 * tokens and a default UiStyle. with_dark_tokens swaps the stored tokens for a while,
 * ScopedTokenLook the live ImGui style; neither touches the other's half. A scroll started by
 * scroll_window_to advances through follow_scroll, called once a frame in the same window.
 */
#include "ui/theme.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "ui/a11y/describe.hpp"
#include "ui/ui_motion.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// The colours that are the same in both sets.
constexpr Rgba kAccent = hex(0x0D99FF);
constexpr Rgba kDanger = hex(0xF24822);
constexpr Rgba kSuccess = hex(0x14AE5C);
constexpr Rgba kWarning = hex(0xFFCD29);
// Both sets use these three, so menus stay dark with white text in the light theme too.
constexpr Rgba kMenuBg = hex(0x1E1E1E);
constexpr Rgba kMenuText = hex(0xFFFFFF);
constexpr Rgba kMenuTextSecondary = hex(0x9A9A9A);

// Designated initialisers must follow the order in which UiTokens declares its fields; a new token
// goes in the same place here and in kDark, and into token_colour if it is to be reachable by
// index.
constexpr UiTokens kLight{
    .bg = hex(0xFFFFFF), .bg_panel = hex(0xFFFFFF), .canvas = hex(0xF5F5F5), .border = hex(0xE6E6E6),
    .border_strong = hex(0xD9D9D9), .text = hex(0x1E1E1E), .text_secondary = hex(0x6E6E6E),
    .text_tertiary = hex(0xB3B3B3), .icon = hex(0x1E1E1E), .icon_secondary = hex(0x757575),
    .bg_hover = hex(0xF5F5F5), .bg_pressed = hex(0xE6E6E6), .bg_field = hex(0xF5F5F5),
    .border_hover = hex(0xE6E6E6), .accent = kAccent, .accent_hover = hex(0x007BE5), .accent_text = hex(0x006BD1),
    .bg_selected = hex(0xE5F4FF), .bg_selected_soft = hex(0xF2F9FF), .component = hex(0x9747FF),
    .bg_component = hex(0xF1E9FF), .danger = kDanger, .success = kSuccess, .warning = kWarning,
    .danger_alt = kDanger, .bg_sunken = hex(0xE8E8E8), .bg_popup = hex(0xFFFFFF), .shadow = rgba(0, 0, 0, 40),
    .menu_bg = kMenuBg, .menu_text = kMenuText, .menu_hover = kAccent, .menu_text_secondary = kMenuTextSecondary,
    .focus = hex(0x006BD1), .dark = false};

// The shadow has more alpha than in the light set, 90 against 40, and focus uses the accent itself
// instead of a darker blue.
constexpr UiTokens kDark{
    .bg = hex(0x2C2C2C), .bg_panel = hex(0x2C2C2C), .canvas = hex(0x1E1E1E), .border = hex(0x444444),
    .border_strong = hex(0x555555), .text = hex(0xFFFFFF), .text_secondary = hex(0xB3B3B3),
    .text_tertiary = hex(0x757575), .icon = hex(0xF5F5F5), .icon_secondary = hex(0xB3B3B3),
    .bg_hover = hex(0x383838), .bg_pressed = hex(0x444444), .bg_field = hex(0x383838),
    .border_hover = hex(0x4D4D4D), .accent = kAccent, .accent_hover = hex(0x3DADFF), .accent_text = hex(0x7CC4F8),
    .bg_selected = hex(0x2A455C), .bg_selected_soft = hex(0x2D3741), .component = hex(0xD27CFF),
    .bg_component = hex(0x3E3052), .danger = kDanger, .success = kSuccess, .warning = kWarning,
    .danger_alt = kDanger, .bg_sunken = hex(0x1E1E1E), .bg_popup = hex(0x2C2C2C), .shadow = rgba(0, 0, 0, 90),
    .menu_bg = kMenuBg, .menu_text = kMenuText, .menu_hover = kAccent, .menu_text_secondary = kMenuTextSecondary,
    .focus = kAccent, .dark = true};

ImVec4 vec(Rgba c) { return ImGui::ColorConvertU32ToFloat4(c); }

// Scales the four bytes alike, alpha included, so the channel order doesn't matter. At 0.3 a byte
// of 153 becomes 46 and 255 becomes 77. The factor must stay within 0 to 1: a larger one could
// carry a byte into the next channel.
Rgba scaled(Rgba c, double f) {
  auto ch = [&](int shift) {
    return static_cast<Rgba>(std::lround(static_cast<double>((c >> shift) & 0xFF) * f)) << shift;
  };
  return ch(0) | ch(8) | ch(16) | ch(24);
}

}  // namespace

const UiTokens& light_tokens() { return kLight; }
const UiTokens& dark_tokens() { return kDark; }

// The position in this array is the token's index, from bg at 0 to focus at 32, so reordering
// changes what a stored index means. An index past the end gives 0, which is fully transparent.
// The dark flag is not a colour and is left out.
Rgba token_colour(const UiTokens& t, std::size_t index) {
  const std::array<Rgba, kTokenColourCount> all = {
      t.bg,          t.bg_panel,   t.canvas,       t.border,         t.border_strong, t.text,
      t.text_secondary, t.text_tertiary, t.icon,   t.icon_secondary, t.bg_hover,      t.bg_pressed,
      t.bg_field,    t.border_hover, t.accent,     t.accent_hover,   t.accent_text,   t.bg_selected,
      t.bg_selected_soft, t.component, t.bg_component, t.danger,     t.success,       t.warning,
      t.danger_alt,  t.bg_sunken,  t.bg_popup,     t.shadow,         t.menu_bg,       t.menu_text,
      t.menu_hover,  t.menu_text_secondary, t.focus};
  return index < all.size() ? all[index] : 0;
}

// The system's setting counts for "system" alone. Any other name, an empty or unknown one
// included, gives the light set.
const UiTokens& tokens_for_theme(std::string_view theme, bool system_dark) {
  if (theme == "dark") return kDark;
  if (theme == "system" && system_dark) return kDark;
  return kLight;
}

// Returns a copy, so a caller's tokens stay as they were when with_dark_tokens swaps the stored
// ones.
UiTokens ui_tokens(const WidgetMemory& memory) {
  return memory.get<UiTokens>(widget_id("sketvane_tokens")).value_or(kLight);
}

void store_tokens(WidgetMemory& memory, const UiTokens& tokens) {
  memory.store(widget_id("sketvane_tokens"), tokens);
}

// Changes the stored tokens alone, so widgets that read ui_tokens turn dark while ImGui's own
// style colours stay as they are.
ItemResponse with_dark_tokens(WidgetMemory& memory, const std::function<void()>& body) {
  UiTokens before = ui_tokens(memory);
  store_tokens(memory, kDark);
  // The tokens and the area are given back however the body ends.
  struct Restore {
    WidgetMemory& memory;
    UiTokens tokens;
    // True while a group is open. If the body throws, the destructor closes the group; on the
    // normal path the flag is cleared first, so that EndGroup doesn't run twice.
    bool grouped = false;
    ~Restore() {
      if (grouped) ImGui::EndGroup();
      store_tokens(memory, tokens);
    }
  } restore{memory, before};
  ImGui::BeginGroup();
  restore.grouped = true;
  body();
  restore.grouped = false;
  // Closing the group makes it ImGui's last item, which is what the response below describes. That
  // response is worked out before the destructor puts the tokens back.
  ImGui::EndGroup();
  // A child area senses no clicks of its own.
  return last_item_response(false, false);
}

namespace {

Rgba colour_of(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

// Starts from a fresh ImGuiStyle and passes it as the destination, so the live style is neither
// read nor changed.
ImGuiStyle default_style(bool dark) {
  ImGuiStyle style;
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  return style;
}

}  // namespace

UiVisuals default_visuals(bool dark) {
  const ImGuiStyle style = default_style(dark);
  const ImVec4* c = style.Colors;
  const Rgba text = colour_of(c[ImGuiCol_Text]);
  UiVisuals v;
  v.dark = dark;
  v.text_override = text;
  v.window_fill = colour_of(c[ImGuiCol_WindowBg]);
  v.panel_fill = colour_of(c[ImGuiCol_ChildBg]);
  v.window_stroke = {style.WindowBorderSize, colour_of(c[ImGuiCol_Border])};
  v.window_radius = style.WindowRounding;
  v.menu_radius = style.PopupRounding;
  v.faint_bg = colour_of(c[ImGuiCol_TableRowBgAlt]);
  v.extreme_bg = colour_of(c[ImGuiCol_FrameBg]);
  v.hyperlink = colour_of(c[ImGuiCol_NavHighlight]);
  v.selection_fill = colour_of(c[ImGuiCol_TextSelectedBg]);
  v.selection_stroke = {1, text};
  v.text_cursor = {1, text};
  const UiStroke fg{1, text};
  const UiStroke border{style.FrameBorderSize, colour_of(c[ImGuiCol_Border])};
  // The widget states are filled by position: fill, weak fill, border, foreground stroke, corner
  // radius. Frames use the fill, buttons the weak fill.
  v.noninteractive = {colour_of(c[ImGuiCol_WindowBg]), colour_of(c[ImGuiCol_ChildBg]), {1, colour_of(c[ImGuiCol_Border])},
                      fg, style.FrameRounding};
  v.inactive = {colour_of(c[ImGuiCol_FrameBg]), colour_of(c[ImGuiCol_Button]), border, fg, style.FrameRounding};
  v.hovered = {colour_of(c[ImGuiCol_FrameBgHovered]), colour_of(c[ImGuiCol_ButtonHovered]), border, fg,
               style.FrameRounding};
  v.active = {colour_of(c[ImGuiCol_FrameBgActive]), colour_of(c[ImGuiCol_ButtonActive]), border, fg,
              style.FrameRounding};
  v.open = {colour_of(c[ImGuiCol_Header]), colour_of(c[ImGuiCol_HeaderActive]), border, fg, style.FrameRounding};
  // ImGui has no warning or error colour, so two of its plot colours stand in.
  v.warn = colour_of(c[ImGuiCol_PlotHistogram]);
  v.error = colour_of(c[ImGuiCol_PlotLinesHovered]);
  return v;
}

// Fields not set here, such as open, warn and error, keep ImGui's stock values from
// default_visuals.
UiVisuals visuals_from_tokens(const UiTokens& t) {
  UiVisuals v = default_visuals(t.is_dark());
  v.text_override = t.text_color();
  v.window_fill = t.panel_fill();
  v.panel_fill = t.panel_fill();
  v.window_stroke = {1, t.border_color()};
  v.window_radius = 13;
  v.menu_radius = 13;
  v.faint_bg = t.hover_fill();
  v.extreme_bg = t.field_fill();
  v.hyperlink = t.link_color();
  v.selection_fill = scaled(t.accent_color(), 0.3);
  v.selection_stroke = {1, t.accent_color()};
  v.text_cursor = {1, t.accent_color()};
  v.window_shadow = {0, 8, 24, 0, t.shadow_color()};
  v.popup_shadow = {0, 4, 16, 0, t.shadow_color()};
  const UiStroke fg{1, t.text_color()};
  v.noninteractive = {t.panel_fill(), v.noninteractive.weak_fill, {1, t.border_color()}, fg, 5};
  // A weak fill of 0 leaves a button at rest without a background. The border width of 0 becomes
  // FrameBorderSize, so ImGui's own frames have no outline in any state, whatever hovered and
  // active say.
  v.inactive = {t.field_fill(), 0, {0, 0}, fg, 5};
  v.hovered = {t.hover_fill(), t.hover_fill(), {1, t.hover_border()}, fg, 5};
  v.active = {t.pressed_fill(), t.pressed_fill(), {1, t.accent_color()}, fg, 5};
  return v;
}

// With reduced motion both scroll limits are 0, so scroll_window_to clamps each duration to 0 and
// jumps.
UiStyle ui_style_for(bool reduce_motion) {
  UiStyle style;
  if (reduce_motion) {
    style.animation_time = 0;
    style.scroll_min = 0;
    style.scroll_max = 0;
    style.scroll_points_per_second = std::numeric_limits<float>::infinity();
  }
  return style;
}

UiStyle ui_style(const WidgetMemory& memory) {
  return memory.get<UiStyle>(widget_id("sketvane_style")).value_or(UiStyle{});
}

void apply_theme(WidgetMemory& memory, ImGuiStyle& style, const UiTokens& tokens, bool reduce_motion) {
  store_tokens(memory, tokens);
  apply_tokens_to_style(tokens, style);
  const UiStyle ui = ui_style_for(reduce_motion);
  // Must follow apply_tokens_to_style, which replaces the whole style and would put the spacing
  // back to ImGui's defaults.
  apply_ui_spacing(ui, style);
  memory.store(widget_id("sketvane_style"), ui);
}

void apply_ui_spacing(const UiStyle& ui, ImGuiStyle& style) {
  style.ItemSpacing = {ui.item_spacing[0], ui.item_spacing[1]};
  style.FramePadding = {ui.button_padding[0], ui.button_padding[1]};
  style.WindowPadding = {ui.window_margin, ui.window_margin};
}

namespace {

// The tooltip asked for and since when; `frame` is the last frame that
// asked, so that leaving the item and coming back starts again.
struct TooltipRest {
  WidgetId text = 0;
  double since = 0;
  int frame = -1;
};

struct TooltipWait {
  double seconds = 0;
};

}  // namespace

// Returns whether the tooltip may show now, and is meant to be asked on each frame the item is
// hovered. Without an ImGui context there is no clock to wait by, so it is due at once. The rest
// is known by its text, so neighbouring items with the same text share one wait.
bool tooltip_due(WidgetMemory& memory, std::string_view text) {
  if (!ImGui::GetCurrentContext()) return true;
  const WidgetId key = widget_id("sketvane_tooltip_rest");
  const double now = ImGui::GetTime();
  const int frame = ImGui::GetFrameCount();
  const WidgetId asked = widget_id(text);
  TooltipRest rest = memory.get<TooltipRest>(key).value_or(TooltipRest{});
  // A gap of one frame starts the wait again: asked in frames 10 and 11 the rest goes on, asked
  // next in 13 it restarts, since 11 is less than 12.
  if (rest.text != asked || rest.frame < frame - 1) rest = {asked, now, frame};
  rest.frame = frame;
  memory.store(key, rest);
  const double wait = static_cast<double>(ui_style(memory).tooltip_delay) - (now - rest.since);
  if (wait <= 0) return true;
  // Leaves the remaining time for take_tooltip_wait: with a delay of 0.5 s and 0.2 s rested, 0.3
  // s.
  memory.store(widget_id("sketvane_tooltip_wait"), TooltipWait{wait});
  return false;
}

// Reading removes the wait, so each one is handed out once; nullopt means none was stored since.
std::optional<double> take_tooltip_wait(WidgetMemory& memory) {
  const WidgetId key = widget_id("sketvane_tooltip_wait");
  const auto wait = memory.get<TooltipWait>(key);
  if (!wait) return std::nullopt;
  memory.remove<TooltipWait>(key);
  return wait->seconds;
}

namespace {

// A scroll animation of one window: from and to an offset over a time;
// `shown` is the offset it set last, so that other scrolling is seen.
struct ScrollAnimation {
  float from = 0, to = 0, shown = 0;
  double start = 0, duration = 0;
};

// Keyed by window, so several windows can scroll at once. Start and follow must run inside the
// same window or they won't find the same record.
WidgetId scroll_key() { return widget_id("sketvane_scroll", ImGui::GetCurrentWindow()->ID); }

}  // namespace

void scroll_window_to(WidgetMemory& memory, float y) {
  const UiStyle ui = ui_style(memory);
  const float from = ImGui::GetScrollY();
  const double distance = std::abs(static_cast<double>(y) - from);
  // At 1000 points a second a distance of 300 takes 0.3 s, then held between the two limits.
  const double duration = std::clamp(distance / static_cast<double>(ui.scroll_points_per_second),
                                     static_cast<double>(ui.scroll_min), static_cast<double>(ui.scroll_max));
  // A jump also drops an animation still running, which would otherwise pull the window back on
  // its way to the old target.
  if (duration <= 0 || distance < 0.5) {
    memory.remove<ScrollAnimation>(scroll_key());
    ImGui::SetScrollY(y);
    return;
  }
  // A running animation is replaced and the new one starts from the present offset. `shown` begins
  // there too, so the first follow_scroll doesn't mistake it for other scrolling.
  memory.store(scroll_key(), ScrollAnimation{from, y, from, ImGui::GetTime(), duration});
}

// Returns true while there is more to come. SetScrollY takes effect when the window next begins,
// so a second call in one frame would compare against the old offset and could end the animation.
bool follow_scroll(WidgetMemory& memory) {
  const WidgetId key = scroll_key();
  auto anim = memory.get<ScrollAnimation>(key);
  if (!anim) return false;
  // The toolkit keeps whole points: a point off is still this animation.
  if (std::abs(ImGui::GetScrollY() - anim->shown) > 1.0f) {
    // Someone else moved the window, so the animation gives way. A target beyond the content ends
    // here as well, because ImGui limits the offset and it falls short of `shown`.
    memory.remove<ScrollAnimation>(key);
    return false;
  }
  // The duration is above 0 here, since scroll_window_to stores no other.
  const double t = std::min(1.0, (ImGui::GetTime() - anim->start) / anim->duration);
  // Eased out: quick at first, settling at the end.
  const double eased = 1 - (1 - t) * (1 - t) * (1 - t);
  anim->shown = static_cast<float>(anim->from + (anim->to - anim->from) * eased);
  ImGui::SetScrollY(anim->shown);
  // At t = 1 the offset just set is the target itself, so the last step returns false although it
  // moved the window.
  if (t >= 1) {
    memory.remove<ScrollAnimation>(key);
    return false;
  }
  memory.store(key, *anim);
  return true;
}

void apply_tokens_to_style(const UiTokens& t, ImGuiStyle& style) {
  const UiVisuals v = visuals_from_tokens(t);
  // Replaces the whole style, so whatever the caller had set before, spacing included, is lost.
  style = default_style(t.is_dark());
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = vec(v.text_override);
  c[ImGuiCol_TextDisabled] = vec(t.text_tertiary);
  c[ImGuiCol_WindowBg] = vec(v.window_fill);
  c[ImGuiCol_ChildBg] = vec(v.panel_fill);
  c[ImGuiCol_PopupBg] = vec(t.bg_popup);
  c[ImGuiCol_Border] = vec(v.window_stroke.colour);
  c[ImGuiCol_FrameBg] = vec(v.inactive.fill);
  c[ImGuiCol_FrameBgHovered] = vec(v.hovered.fill);
  c[ImGuiCol_FrameBgActive] = vec(v.active.fill);
  c[ImGuiCol_Button] = vec(v.inactive.weak_fill);
  c[ImGuiCol_ButtonHovered] = vec(v.hovered.weak_fill);
  c[ImGuiCol_ButtonActive] = vec(v.active.weak_fill);
  c[ImGuiCol_Header] = vec(t.bg_selected);
  c[ImGuiCol_HeaderHovered] = vec(v.hovered.fill);
  c[ImGuiCol_HeaderActive] = vec(v.active.fill);
  c[ImGuiCol_TextSelectedBg] = vec(v.selection_fill);
  c[ImGuiCol_NavHighlight] = vec(t.focus);
  style.WindowBorderSize = v.window_stroke.width;
  style.WindowRounding = v.window_radius;
  style.PopupRounding = v.menu_radius;
  style.FrameRounding = v.inactive.radius;
  style.FrameBorderSize = v.inactive.border.width;
}

ScopedTokenLook::ScopedTokenLook(const UiTokens& tokens) : saved_(std::make_unique<ImGuiStyle>(ImGui::GetStyle())) {
  ImGuiStyle themed = *saved_;
  apply_tokens_to_style(tokens, themed);
  // Copies over the colours and three frame and popup measures alone: `themed` now holds ImGui's
  // default spacing, which would shift the layout inside the scope.
  ImGuiStyle& look = ImGui::GetStyle();
  std::copy(std::begin(themed.Colors), std::end(themed.Colors), std::begin(look.Colors));
  look.FrameRounding = themed.FrameRounding;
  look.FrameBorderSize = themed.FrameBorderSize;
  look.PopupRounding = themed.PopupRounding;
}

// Puts the whole style back, so other changes made to it during the scope are undone too. The
// context current at construction must be current here.
ScopedTokenLook::~ScopedTokenLook() { ImGui::GetStyle() = *saved_; }

}  // namespace sketvane::ui
