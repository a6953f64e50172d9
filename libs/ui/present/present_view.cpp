/*
 * Runs and draws one frame of the prototype player, in its own window or in the editor's preview
 * pane. present_view paints the background, lets player_bar handle the buttons and menus, steps
 * animations, feeds pointer and keys to the stage, and then draws the stage from a layout taken
 * after that input. PresentState carries everything between these steps and from one frame to the
 * next, so their order matters. Nothing here loops on its own: whoever needs another frame calls
 * `repaint` with the seconds to wait. deliver_player_requests and poll_gamepad work on the same
 * state, passing queued links and widget clicks to the app and bringing gamepad presses in.
 */
#include "ui/present/present_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <ranges>

#include "doc/prototype/key_trigger.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_input.hpp"
#include "ui/present/present_layout.hpp"
#include "ui/present/smart_animate.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui {

// The recorded name is what the same physical key is called on a US keyboard. It is filled only
// when it differs from the typed key; it stays empty when both agree or the physical key is
// unknown.
KeyPressed player_key_press(const KeyPress& press) {
  const KeyModifiers& m = press.modifiers;
  std::string recorded = press.physical_key ? trigger_key_name_of_us_key(*press.physical_key) : "";
  if (recorded == press.key) recorded.clear();
  return KeyPressed{.name = press.key, .recorded_name = std::move(recorded), .ctrl = m.ctrl, .alt = m.alt,
                    .shift = m.shift, .cmd = m.mac_cmd};
}

// Alt is not looked at, so Alt+Shift+C matches too. The key must arrive as a capital C.
bool is_shift_c(std::string_view key, bool shift, bool ctrl, bool cmd) {
  return key == "C" && shift && !ctrl && !cmd;
}

namespace {

constexpr Rgba kBlue = rgba(13, 153, 255, 255);
constexpr Rgba kWhite = hex(0xFFFFFF);
constexpr Rgba kBarFill = hex(0x2C2C2C);
constexpr Rgba kFrameName = hex(0xDCDCDC);
constexpr Rgba kSeparator = hex(0x8C8C8C);
// Colours here have their channels already multiplied by alpha: this is white at alpha 28, not a
// dark grey.
constexpr Rgba kHover = rgba(28, 28, 28, 28);
constexpr Rgba kScreenBorder = rgba(22, 22, 24, 255);
constexpr float kLabelSize = 11.5f;

ImVec2 v(float x, float y) { return {x, y}; }

// Falls back to the current font when no semibold one is loaded, so callers need no null test.
ImFont* semibold() {
  ImFont* font = semibold_font();
  return font ? font : ImGui::GetFont();
}

// An empty text has no characters to read: the toolkit would take a null
// end for a C string and read past it.
ImVec2 measure(ImFont* font, float size, std::string_view text) {
  if (text.empty()) return {0, 0};
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

// `x` is the left edge and `cy` the vertical middle. Both coordinates are rounded to whole units
// to keep glyphs sharp: a top edge at 10.6 becomes 11.
void text_left(ImDrawList* dl, ImFont* font, float size, float x, float cy, Rgba colour, std::string_view text) {
  if (text.empty()) return;
  const ImVec2 s = measure(font, size, text);
  dl->AddText(font, size, v(std::floor(x + 0.5f), std::floor(cy - s.y / 2 + 0.5f)), colour, text.data(),
              text.data() + text.size());
}

Rgba with_alpha_scaled(Rgba c, float k) {
  k = std::clamp(k, 0.0f, 1.0f);
  auto ch = [&](int shift) {
    return static_cast<std::uint32_t>(std::lround(static_cast<float>((c >> shift) & 0xFF) * k)) << shift;
  };
  return ch(0) | ch(8) | ch(16) | ch(24);
}

// Mixes a device colour toward white, or toward black, by `k`. A channel of 100 becomes 70 with k
// 0.7 toward black, and 119 with k 0.12 toward white.
Rgba channel_colour(const std::array<std::uint8_t, 3>& c, float k, bool toward_white) {
  auto one = [&](std::uint8_t x) {
    const float f = toward_white ? x + (255 - x) * k : x * k;
    return static_cast<std::uint8_t>(std::clamp(std::lround(f), 0L, 255L));
  };
  return rgba(one(c[0]), one(c[1]), one(c[2]), 255);
}

// Whole-number corner radius from 0 to 255; callers may pass a difference such as 8 - e that falls
// below zero.
float radius_of(float r) { return std::clamp(std::round(r), 0.0f, 255.0f); }

// substr stops at the end of a shorter string, so a name shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The untranslated label serves both as the key for the translation and as the source of the
// widget id.
struct BarButton {
  std::string_view label;
  std::uint8_t action;
  Icon icon;
};
// Listed from the right edge inward, so Close ends up rightmost. Action 5 is handled inside
// player_bar: it opens the options menu and is not returned.
constexpr std::array<BarButton, 5> kWindowButtons = {
    BarButton{"Close", kBarClose, Icon::Close}, BarButton{"Restart", kBarRestart, Icon::Reset},
    BarButton{"Options", 5, Icon::Dots}, BarButton{"Comments", kBarComments, Icon::Comment},
    BarButton{"Inspect", kBarInspect, Icon::Code}};
constexpr std::array<BarButton, 3> kPaneButtons = {BarButton{"Close preview", kBarClose, Icon::Close},
                                                   BarButton{"Present", kBarPresent, Icon::Play},
                                                   BarButton{"Restart", kBarRestart, Icon::Reset}};

// A text of nothing but blanks gives an empty string, which the callers treat as no description.
std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// The bar: buttons from the right edge, then the flows button and the name.
std::uint8_t player_bar(PresentState& state, const Rect& rect, const Rect& bar, double now,
                        const PresentViewOptions& options, const UiTokens& tokens) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool pane = options.pane;
  const Rgba label_colour = pane ? tokens.text : kWhite;
  const Rgba hover = pane ? tokens.bg_hover : kHover;
  const float cy = (bar.min_y + bar.max_y) / 2;
  // Button clicks and menu choices are kept apart, so that a click on a bar button can win over a
  // menu choice at the end.
  std::uint8_t result = kBarNone;
  std::uint8_t menu_result = kBarNone;
  // Right edge of the next button, moving left as buttons are placed. In a pane ending at 300 the
  // first button spans 270 to 294 and the second 244 to 268.
  float right = rect.max_x - (pane ? 6.0f : 8.0f);
  ImGui::PushID("pbar");
  const std::span<const BarButton> buttons = pane ? std::span<const BarButton>(kPaneButtons) : kWindowButtons;
  for (const BarButton& b : buttons) {
    const std::string_view label = tr(b.label);
    const float w = pane ? 24.0f : measure(semibold(), kLabelSize, label).x + 16.0f;
    const Rect button{right - w, cy - 12, right, cy + 12};
    right = button.min_x - (pane ? 2.0f : 4.0f);
    // The sensitive area is cut to the player's rectangle. A button pushed wholly outside a narrow
    // player is skipped, but `right` has already moved past it.
    const Rect area{std::max(button.min_x, rect.min_x), button.min_y, std::min(button.max_x, rect.max_x), button.max_y};
    if (area.max_x <= area.min_x) continue;
    // The id comes from the untranslated label, so a change of language leaves the widget's
    // identity alone.
    const ItemResponse r = sense_area(area, ImGui::GetID(b.label.data(), b.label.data() + b.label.size()));
    const bool highlighted = (b.action == kBarComments && state.show_comments) ||
                             (b.action == kBarInspect && state.inspect);
    if (b.action == kBarComments || b.action == kBarInspect) {
      describe_toggle(memory, r, label, highlighted);
    } else {
      describe_button(memory, r, label);
    }
    if (r.hovered) {
      if (b.action == kBarComments) show_tooltip(tr("Show comments (Shift+C)"));
      else if (b.action == kBarInspect) show_tooltip(tr("Inspect the layer under the pointer: size, colours, typography"));
      else if (pane) show_tooltip(label);
    }
    if (highlighted) {
      dl->AddRectFilled(v(button.min_x, button.min_y), v(button.max_x, button.max_y), kBlue, 5.0f);
    } else if (r.hovered) {
      dl->AddRectFilled(v(button.min_x, button.min_y), v(button.max_x, button.max_y), hover, 5.0f);
    }
    if (pane) {
      // Pixels per point for the icon, taken as 1 when the backend reports no scale.
      const float ppp = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
      paint_icon(dl, {button.min_x + 5, button.min_y + 5, button.max_x - 5, button.max_y - 5}, b.icon, tokens.icon,
                 ppp);
    } else {
      const ImVec2 s = measure(semibold(), kLabelSize, label);
      text_left(dl, semibold(), kLabelSize, (button.min_x + button.max_x - s.x) / 2, cy, kWhite, label);
    }
    if (b.action == 5) {
      PopupSettings settings = popup_below(r);
      settings.min_width = 220.0f;
      show_popup(settings, [&] {
        // The document and its settings are looked up when the menu is drawn; without a document
        // the menu works from default settings.
        const doc::Document* d = state.shown_document.get();
        const doc::PrototypeSettings ps = d ? page_prototype_settings(*d, state.current_frame) : doc::PrototypeSettings{};
        const std::optional<doc::DevicePreset> device = doc::device_preset(ps);
        const std::uint8_t code = options_menu(state, device ? &*device : nullptr, ps.responsive, now);
        if (code != kBarNone) menu_result = code;
      });
    } else if (r.clicked && result == kBarNone) {
      result = b.action;
    }
  }
  ImGui::PopID();
  // The restart item in the menu acts on the state by itself, so menu_result holds a code only for
  // the responsive and fixed size choices.
  if (result == kBarNone) result = menu_result;

  // The title: the flows button, "/", the frame's name.
  float x = rect.min_x + (pane ? 8.0f : 12.0f);
  const doc::Document* d = state.shown_document.get();
  if (d) {
    // The flows come from the page of the start frame, not of the frame on show.
    const std::optional<NodeId> page = doc::page_of(*d, state.start_frame);
    const doc::Node* page_node = page ? d->node(*page) : nullptr;
    const auto* p = page_node ? page_node->as<doc::NodeKind::Page>() : nullptr;
    if (p && !p->flows.empty()) {
      // Stays null when play began on a frame that starts no flow; the button then reads "Flows".
      // With several flows on the same frame the first one names it.
      const doc::Flow* starting = nullptr;
      for (const doc::Flow& f : p->flows) {
        if (f.start == state.start_frame) {
          starting = &f;
          break;
        }
      }
      const std::string text = std::string(starting ? std::string_view(starting->name) : tr("Flows")) + "  \xE2\x96\xBE";
      const float tw = measure(semibold(), kLabelSize, text).x;
      const Rect button{x, cy - 12, std::min(x + tw + 16, bar.max_x), cy + 12};
      const ItemResponse r = sense_area(button, ImGui::GetID("pflows"));
      const std::string tip = starting ? trimmed(starting->description) : std::string();
      describe_button(memory, r, tr("Flows"));
      if (r.hovered) {
        show_tooltip(tip.empty() ? tr("Flows") : std::string_view(tip));
        dl->AddRectFilled(v(button.min_x, button.min_y), v(button.max_x, button.max_y), hover, 5.0f);
      }
      text_left(dl, semibold(), kLabelSize, x + 8, cy, label_colour, text);
      PopupSettings settings = popup_below(r);
      settings.min_width = 240.0f;
      // The menu works on its own copy, because picking a flow calls restart_at on the state that
      // holds the document while the list is still being walked.
      const std::vector<doc::Flow> flows = p->flows;
      show_popup(settings, [&] { flows_menu(flows, state, now, tokens); });
      text_left(dl, ImGui::GetFont(), kLabelSize, button.max_x + 8, cy, pane ? tokens.text_secondary : kSeparator, "/");
      // Leaves 14 units for the slash before the frame's name.
      x = button.max_x + 8 + 14;
    }
    const doc::Node* frame = d->node(state.current_frame);
    const std::string_view name = frame ? std::string_view(frame->name) : std::string_view();
    // After the loop `right` lies just left of the last button, so a long name is cut there
    // instead of running under the buttons. The max keeps the clip from turning inside out in a
    // very narrow bar.
    ImGui::PushClipRect(v(bar.min_x, bar.min_y), v(std::max(right, bar.min_x), bar.max_y), true);
    text_left(dl, ImGui::GetFont(), kLabelSize, x, cy, pane ? tokens.text : kFrameName, name);
    ImGui::PopClipRect();
  }
  // Restart is carried out here and still returned, so the caller learns of it.
  if (result == kBarRestart) restart_at(state, state.start_frame, now);
  return result;
}

// Gathers the toolkit's input for this frame into one StageInput, so that the player logic needs
// no access to ImGui.
StageInput read_stage_input(bool stage_hovered, bool keys, bool pane, bool withhold_shift_c) {
  const ImGuiIO& io = ImGui::GetIO();
  StageInput in;
  // ImGui reports a missing mouse as -FLT_MAX; the pointer is then left unset.
  if (io.MousePos.x > -FLT_MAX / 2 && io.MousePos.y > -FLT_MAX / 2) in.pointer = std::pair{io.MousePos.x, io.MousePos.y};
  // A popup over the stage takes the pointer.
  const bool popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  in.stage_contains = stage_hovered && !popup;
  in.button_down = io.MouseDown[0] && !popup;
  in.pressed = io.MouseClicked[0] && !popup;
  // Unlike the press, the release is passed on even while a popup is open.
  in.released = io.MouseReleased[0];
  // A zero frame time is replaced by 1/60 s, which keeps the velocity division finite. Moving 5
  // units in 1/60 s gives 300 units per second.
  const float dt = io.DeltaTime > 0 ? io.DeltaTime : 1.0f / 60;
  in.pointer_velocity = {io.MouseDelta.x / dt, io.MouseDelta.y / dt};
  // One wheel step scrolls 40 units, and only with the pointer over the stage and no popup open.
  if (in.stage_contains) in.wheel = {io.MouseWheelH * 40.0f, io.MouseWheel * 40.0f};
  in.dt = dt;
  in.pane = pane;
  if (keys && !popup) {
    for (const InputEvent& e : collect_input_events(io, false)) {
      if (e.kind != InputEvent::Kind::Key) continue;
      const KeyModifiers& m = e.press.modifiers;
      // The shortcut is dropped from the player's keys when the caller asked to keep it.
      if (withhold_shift_c && is_shift_c(e.press.key, m.shift, m.ctrl, m.mac_cmd)) continue;
      in.keys.push_back({player_key_press(e.press), e.press.repeat});
    }
  }
  return in;
}

// The tint repeats the alpha in all four channels, as premultiplied pictures need. A picture that
// would be fully transparent is not drawn.
void paint_picture(ImDrawList* dl, const Rect& dest, const FramePicture& picture, float opacity) {
  const std::uint8_t a = tint_alpha(opacity);
  if (a == 0) return;
  dl->AddImage(gl_texture_id(picture.texture), v(dest.min_x, dest.min_y), v(dest.max_x, dest.max_y), v(0, 0), v(1, 1),
               rgba(a, a, a, a));
}

Rect moved(const Rect& r, float dx, float dy) { return {r.min_x + dx, r.min_y + dy, r.max_x + dx, r.max_y + dy}; }

// The device around the screen.
void draw_device(ImDrawList* dl, const PlayerLayout& l) {
  // Both the device and its bezel variant are dereferenced, so the layout must have both.
  const doc::DevicePreset& device = *l.device;
  const std::array<std::uint8_t, 3> c = l.bezel_variant->color;
  const Rgba body = rgba(c[0], c[1], c[2], 255);
  const Rgba dark = channel_colour(c, 0.7f, false);
  const Rgba light = channel_colour(c, 0.12f, true);
  const Rect& f = l.frame_rect;
  // The width of the device held upright: a landscape screen of 800 by 400 gives 400. All sizes
  // below are shares of it, so turning the device does not change its proportions.
  const float w = l.landscape ? f.max_y - f.min_y : f.max_x - f.min_x;
  const std::string_view name = device.name;
  const bool ipad = starts_with(name, "iPad");
  // `b` is the bezel's thickness and `k` the screen's corner radius as a share of `w`. A phone 390
  // wide gets b = 23.4 and a corner of 50.7.
  float b = 0, k = 0;
  if (name == "Desktop") b = std::max(0.02f * w, 6.0f);
  else if (name == "MacBook Air") b = std::max(0.025f * w, 6.0f);
  else if (ipad) b = std::max(0.05f * w, 8.0f), k = 0.04f;
  else b = std::max(0.06f * w, 6.0f), k = 0.13f;
  // Width of the coloured rim, at least 1.5 and otherwise at most half the bezel; 390 wide gives
  // 6.24. The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires.
  const float e = std::clamp(0.016f * w, 1.5f, std::max(0.5f * b, 1.5f));
  const Rect outer{f.min_x - b, f.min_y - b, f.max_x + b, f.max_y + b};
  auto rect = [&](const Rect& r, Rgba colour, float radius, ImDrawFlags flags = 0) {
    dl->AddRectFilled(v(r.min_x, r.min_y), v(r.max_x, r.max_y), colour, radius_of(radius), flags);
  };
  const float cx = (outer.min_x + outer.max_x) / 2;
  if (name == "Desktop") {
    // The stand hangs below the body. At a width of 1000 the neck is 120 by 80 and the foot 240
    // wide and 6 high.
    const float neck_w = 0.12f * w, neck_h = 0.08f * w;
    const Rect neck{cx - neck_w / 2, outer.max_y, cx + neck_w / 2, outer.max_y + neck_h};
    rect(neck, light, 0);
    rect({neck.min_x - 0.06f * w, neck.max_y, neck.max_x + 0.06f * w, neck.max_y + 6}, dark, 3);
    rect(outer, body, 8);
    rect({outer.min_x + e, outer.min_y + e, outer.max_x - e, outer.max_y - e}, kScreenBorder, 8 - e);
    return;
  }
  if (name == "MacBook Air") {
    rect(outer, body, 1.2f * b);
    rect({outer.min_x + e, outer.min_y + e, outer.max_x - e, outer.max_y - e}, kScreenBorder, 1.2f * b - e);
    const float base_h = std::max(0.022f * w, 6.0f);
    const Rect base{outer.min_x - 0.08f * w, outer.max_y, outer.max_x + 0.08f * w, outer.max_y + base_h};
    dl->AddRectFilled(v(base.min_x, base.min_y), v(base.max_x, base.max_y), light, 2, ImDrawFlags_RoundCornersTop);
    dl->AddRectFilled(v(base.min_x, base.min_y + base_h / 2), v(base.max_x, base.max_y), light, radius_of(10),
                      ImDrawFlags_RoundCornersBottom);
    rect({cx - 0.06f * w, base.min_y, cx + 0.06f * w, base.min_y + 3}, dark, 2);
    return;
  }
  if (!ipad) {
    // `at` and `length` are shares of the body's long side, and `left` refers to the upright
    // device. On a body 1000 high the first button runs from 180 to 240.
    struct SideButton {
      float at;
      bool left;
      float length;
    };
    const SideButton side_buttons[] = {{0.18f, true, 0.06f}, {0.27f, true, 0.1f}, {0.24f, false, 0.13f}};
    // Drawn before the body, which covers their inner half unit, so that just 2 units stick out.
    for (const SideButton& s : side_buttons) {
      if (!l.landscape) {
        const float h = outer.max_y - outer.min_y;
        const float y0 = outer.min_y + s.at * h, y1 = y0 + s.length * h;
        const Rect r = s.left ? Rect{outer.min_x - 2, y0, outer.min_x + 0.5f, y1} : Rect{outer.max_x - 0.5f, y0, outer.max_x + 2, y1};
        rect(r, dark, 1);
      } else {
        const float ww = outer.max_x - outer.min_x;
        const float x0 = outer.min_x + s.at * ww, x1 = x0 + s.length * ww;
        // Turned to landscape, the upright device's left side becomes the bottom edge and its
        // right side the top.
        const Rect r = s.left ? Rect{x0, outer.max_y - 0.5f, x1, outer.max_y + 2} : Rect{x0, outer.min_y - 2, x1, outer.min_y + 0.5f};
        rect(r, dark, 1);
      }
    }
  }
  // Bezel plus screen corner keeps the outer curve concentric with the screen: 23.4 + 50.7 = 74.1
  // for a phone 390 wide.
  const float body_radius = b + k * w;
  rect(outer, body, body_radius);
  // Moved in by half a unit, so that the one-unit line falls inside the body's edge.
  dl->AddRect(v(outer.min_x + 0.5f, outer.min_y + 0.5f), v(outer.max_x - 0.5f, outer.max_y - 0.5f), dark,
              radius_of(body_radius), 0, 1.0f);
  // The dark surround inside the rim. Its radius is limited to 3.4 times its thickness: for a
  // phone 390 wide, 67.9 is cut to 58.3.
  rect({outer.min_x + e, outer.min_y + e, outer.max_x - e, outer.max_y - e}, kScreenBorder,
       std::min((b - e) + k * w, (b - e) * 3.4f));
}

// Rounded screen corners and the camera cut-out, over the picture.
void draw_screen_corners(ImDrawList* dl, const PlayerLayout& l) {
  const std::string_view name = l.device->name;
  // These two have square screens, so nothing is laid over the picture.
  if (name == "Desktop" || name == "MacBook Air") return;
  const Rect& f = l.frame_rect;
  const float w = l.landscape ? f.max_y - f.min_y : f.max_x - f.min_x;
  // The same shares as `k` in draw_device; change them together or the screen's corners no longer
  // follow the bezel.
  float r = (starts_with(name, "iPad") ? 0.04f : 0.13f) * w;
  // Held to half of either side, so that neighbouring corners cannot overlap on a very flat frame.
  r = std::min({r, (f.max_x - f.min_x) / 2, (f.max_y - f.min_y) / 2});
  // isnormal also rejects NaN and infinity, which a degenerate layout could produce.
  if (!std::isnormal(r) || r <= 0) return;
  const float pi = std::numbers::pi_v<float>;
  struct Corner {
    float x, y, cx, cy, start;
  };
  // Each entry holds the frame's corner, the arc's centre and the angle where the arc begins. With
  // y pointing down, pi is left and 1.5 pi is up, so the top left corner sweeps from left to up.
  const Corner corners[] = {{f.min_x, f.min_y, f.min_x + r, f.min_y + r, pi},
                            {f.max_x, f.min_y, f.max_x - r, f.min_y + r, 1.5f * pi},
                            {f.max_x, f.max_y, f.max_x - r, f.max_y - r, 0},
                            {f.min_x, f.max_y, f.min_x + r, f.max_y - r, 0.5f * pi}};
  for (const Corner& c : corners) {
    // Twelve triangles of 7.5 degrees join the corner point to the arc. They cover what lies
    // outside the curve, in the colour of the surround, so the square picture looks rounded.
    for (int i = 0; i < 12; ++i) {
      const float a0 = c.start + (pi / 2) * i / 12, a1 = c.start + (pi / 2) * (i + 1) / 12;
      dl->AddTriangleFilled(v(c.x, c.y), v(c.cx + r * std::cos(a0), c.cy + r * std::sin(a0)),
                            v(c.cx + r * std::cos(a1), c.cy + r * std::sin(a1)), kScreenBorder);
    }
  }
  if (!starts_with(name, "iPhone")) return;
  // The radius is half the short side, which makes a pill. For a width of 390 it is 117 by 33.15,
  // with its centre 17.55 from the screen's edge.
  const float long_side = 0.3f * w, short_side = 0.085f * w, radius = std::min(0.0425f * w, 255.0f);
  const Rgba black = rgba(0, 0, 0, 255);
  if (!l.landscape) {
    const float x = (f.min_x + f.max_x) / 2, y = f.min_y + 0.045f * w;
    dl->AddRectFilled(v(x - long_side / 2, y - short_side / 2), v(x + long_side / 2, y + short_side / 2), black, radius);
  } else {
    // In landscape the top of the device is on the left, in step with the side buttons.
    const float x = f.min_x + 0.045f * w, y = (f.min_y + f.max_y) / 2;
    dl->AddRectFilled(v(x - short_side / 2, y - long_side / 2), v(x + short_side / 2, y + long_side / 2), black, radius);
  }
}

// Paints from back to front: device, frame or transition, overlays, hint flash, inspection
// outline, and last the rounded corners over it all. It also retires a finished transition and
// closed overlays, so it changes the state as well as drawing it.
void stage_drawing(PresentState& state, PresentPictures& pictures, const PlayerLayout& l, const Rect& stage,
                   double now, const PresentViewOptions& options, Rgba background,
                   const std::function<void(double)>& repaint) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float ppp = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  const double max_side = 8192;
  // Pictures are rendered for physical pixels: a zoom of 1.5 on a display scale of 2 asks for 3.
  const double render_zoom = l.placement.zoom * ppp;
  // Records where the frame was placed this time; the last rectangle is the frame cut to the
  // visible clip area.
  state.shown_layout = ShownLayout{state.current_frame, l.placement.origin_x, l.placement.origin_y,
                                   l.placement.offset_x, l.placement.offset_y, l.placement.zoom,
                                   Rect{std::max(l.frame_rect.min_x, l.clip_rect.min_x),
                                        std::max(l.frame_rect.min_y, l.clip_rect.min_y),
                                        std::min(l.frame_rect.max_x, l.clip_rect.max_x),
                                        std::min(l.frame_rect.max_y, l.clip_rect.max_y)}};
  if (l.bezel_variant) draw_device(dl, l);
  if (l.device) {
    // On a device the page's background is laid over the dark surround, so it shows where the
    // picture has no pixels.
    dl->AddRectFilled(v(l.frame_rect.min_x, l.frame_rect.min_y), v(l.frame_rect.max_x, l.frame_rect.max_y), background);
  }
  auto clip = [&](const Rect& r) { ImGui::PushClipRect(v(r.min_x, r.min_y), v(r.max_x, r.max_y), true); };
  // May be empty. The plain drawing and the slide or fade branches below are then skipped.
  const std::optional<FramePicture> current =
      pictures.picture(state, l.document, state.current_frame, render_zoom, now, repaint, max_side);
  auto at_bounds = [&](const FramePicture& p) { return document_to_stage(l.placement, p.bounds); };
  bool drawn = false;
  if (state.transition) {
    // Progress from 0 to 1; started at 10 with a length of 0.3, a time of 10.15 gives 0.5. The
    // floor of 0.001 avoids dividing by zero.
    const double t = std::clamp((now - state.transition_started_at) / std::max(state.transition_duration, 0.001), 0.0, 1.0);
    if (t < 1) {
      repaint(0);
      const double e = doc::Easing::value_at(state.transition->easing, t);
      const FrameTransition& tr_ = *state.transition;
      // Measured in the document the transition left from, since the old frame may differ in the
      // current one.
      const std::optional<geom::Bounds> departed =
          tr_.from_document ? doc::world_bounds(*tr_.from_document, state.transition_from) : std::nullopt;
      const float fw = l.frame_rect.max_x - l.frame_rect.min_x, fh = l.frame_rect.max_y - l.frame_rect.min_y;
      if (state.transition_kind == 2 && tr_.from_document && departed) {
        // Smart animate: the in-between frame is rendered like any other.
        auto between = std::make_shared<const doc::Document>(
            smart_animate_document(*tr_.from_document, state.transition_from, *l.document, state.current_frame, e));
        // Without an in-between picture `drawn` stays false, and the destination frame is painted
        // below instead of leaving a gap.
        if (auto picture = pictures.in_between(state, between, state.current_frame, render_zoom, e, max_side)) {
          clip(l.clip_rect);
          paint_picture(dl, at_bounds(*picture), *picture, 1.0f);
          ImGui::PopClipRect();
          drawn = true;
        }
      } else if (departed && tr_.from_picture && current) {
        const TransitionPlacement tp = transition_offsets(state.transition_kind, state.transition_direction, e);
        const float cx = (l.frame_rect.min_x + l.frame_rect.max_x) / 2, cy = (l.frame_rect.min_y + l.frame_rect.max_y) / 2;
        // Centres the departing frame on the new one at the new zoom, whatever its size. At zoom
        // 0.5 a frame 200 wide starts 50 left of the centre.
        const StagePlacement from_place{departed->x0, departed->y0,
                                        cx - static_cast<float>(departed->width() * l.placement.zoom / 2),
                                        cy - static_cast<float>(departed->height() * l.placement.zoom / 2),
                                        l.placement.zoom};
        // The offsets are fractions of the new frame's size, so 1 moves a picture by a whole
        // frame.
        const Rect from_rect = moved(document_to_stage(from_place, tr_.from_picture->bounds), tp.out_x * fw, tp.out_y * fh);
        const Rect in_rect = moved(at_bounds(*current), tp.in_x * fw, tp.in_y * fh);
        Rect area = l.frame_rect;
        // Without a device a larger departing frame may reach beyond the new one, so for this kind
        // the clip grows to hold both. A device's screen remains the limit.
        if (state.transition_kind == 1 && !l.device) {
          const Rect d = document_to_stage(from_place, *departed);
          area = {std::min(area.min_x, d.min_x), std::min(area.min_y, d.min_y), std::max(area.max_x, d.max_x),
                  std::max(area.max_y, d.max_y)};
        }
        clip(area);
        // Paint order decides which frame covers the other; the later call lands on top.
        if (tp.outgoing_on_top) {
          paint_picture(dl, in_rect, *current, tp.in_opacity);
          paint_picture(dl, from_rect, *tr_.from_picture, tp.out_opacity);
        } else {
          paint_picture(dl, from_rect, *tr_.from_picture, tp.out_opacity);
          paint_picture(dl, in_rect, *current, tp.in_opacity);
        }
        ImGui::PopClipRect();
        drawn = true;
      }
    } else {
      // Ending the transition leaves `drawn` false, so the destination frame is still painted in
      // this same pass.
      state.transition.reset();
    }
  }
  if (!drawn && current) {
    clip(l.clip_rect);
    paint_picture(dl, at_bounds(*current), *current, 1.0f);
    ImGui::PopClipRect();
  }

  // Overlays: the closing ones under the open ones, each put in front of
  // those before it, so that of two fading at once the one that began
  // closing first stays on top.
  struct Shown {
    const OverlayEntry* entry;
    double p;
  };
  std::vector<Shown> shown;
  std::vector<PlacedOverlay> placed;
  for (const ClosingOverlay& c : std::views::reverse(state.closing_overlays)) {
    if (now - c.close_started_at >= c.overlay.duration) continue;
    // Closing runs the progress backwards: 0.1 s into a close of 0.4 s gives 0.75.
    shown.push_back({&c.overlay, 1 - std::clamp((now - c.close_started_at) / std::max(c.overlay.duration, 0.001), 0.0, 1.0)});
    if (auto p = place_overlay(*l.document, l.placement.zoom, l.frame_rect, c.overlay)) placed.push_back(*p);
  }
  for (const OverlayEntry& o : state.overlays) {
    // A length of zero counts as fully open at once and avoids the division.
    shown.push_back({&o, o.duration > 0 ? std::clamp((now - o.opened_at) / o.duration, 0.0, 1.0) : 1.0});
  }
  for (const PlacedOverlay& p : l.overlays) placed.push_back(p);
  for (std::size_t i = 0; i < std::min(shown.size(), placed.size()); ++i) {
    const OverlayEntry& o = *shown[i].entry;
    const double p = shown[i].p;
    if (p < 1) repaint(0);
    const double e = doc::Easing::value_at(o.easing, p);
    float ox = 0, oy = 0, opacity = 1;
    // Opening and closing both use the incoming side of the transition, since closing only
    // reverses `p`. Kind 0 stays in place at full opacity.
    if (o.transition_kind != 0) {
      const TransitionPlacement tp = transition_offsets(o.transition_kind, o.transition_direction, e);
      ox = tp.in_x, oy = tp.in_y, opacity = tp.in_opacity;
    }
    // The backdrop covers the whole frame under its overlay and fades with the plain progress, not
    // the eased one.
    if (o.background) {
      dl->AddRectFilled(v(l.frame_rect.min_x, l.frame_rect.min_y), v(l.frame_rect.max_x, l.frame_rect.max_y),
                        with_alpha_scaled(to_screen_color(ImGui::GetCurrentContext(), *o.background), float(p)));
    }
    const PlacedOverlay& at = placed[i];
    if (auto pic = pictures.picture(state, l.document, at.frame, render_zoom, now, repaint, max_side)) {
      const StagePlacement sp{at.origin_x, at.origin_y, at.offset_x, at.offset_y, at.zoom};
      const float w = at.rect.max_x - at.rect.min_x, h = at.rect.max_y - at.rect.min_y;
      // An overlay sliding in or out is cut at the frame's edge.
      clip(l.frame_rect);
      // The shift is a fraction of the overlay's own size, not of the frame's. Opacity is rounded
      // to steps of 1/255.
      paint_picture(dl, moved(document_to_stage(sp, pic->bounds), ox * w, oy * h), *pic,
                    static_cast<float>(std::lround(255 * opacity)) / 255.0f);
      ImGui::PopClipRect();
    }
  }
  // Must come after the drawing loop, because `shown` points into this list. The test equals the
  // one that skipped finished entries above.
  std::erase_if(state.closing_overlays, [&](const ClosingOverlay& c) { return now - c.close_started_at >= c.overlay.duration; });

  // The hint flash fades out in half a second.
  if (now < state.hint_flash_until) {
    // Twice the time left: 0.25 s before the end gives 0.5. Larger values pass through, and
    // with_alpha_scaled caps them at full strength.
    const float f = static_cast<float>((state.hint_flash_until - now) * 2);
    for (const Hotspot& h : state.hotspots) {
      dl->AddRectFilled(v(h.rect.min_x, h.rect.min_y), v(h.rect.max_x, h.rect.max_y), with_alpha_scaled(kBlue, 0.25f * f), 4);
      dl->AddRect(v(h.rect.min_x - 0.75f, h.rect.min_y - 0.75f), v(h.rect.max_x + 0.75f, h.rect.max_y + 0.75f),
                  with_alpha_scaled(kBlue, f), 4, 0, 1.5f);
    }
    repaint(0);
  }

  // The inspected layer.
  if (!options.pane && state.inspect) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    // The layer search starts at the root that takes interactions, and `root_place` has to
    // describe that same root: the topmost overlay when one is open, else the frame.
    const NodeId root = interactive_root(state);
    const Rect top = !l.overlays.empty() ? l.overlays.back().rect : l.frame_rect;
    StagePlacement root_place = l.placement;
    if (!l.overlays.empty()) {
      const PlacedOverlay& o = l.overlays.back();
      root_place = {o.origin_x, o.origin_y, o.offset_x, o.offset_y, o.zoom};
    }
    if (stage.contains(m.x, m.y) && m.x >= top.min_x && m.x <= top.max_x && m.y >= top.min_y && m.y <= top.max_y) {
      // When the pointer leaves or hits no layer, the last inspected layer is kept.
      if (auto layer = layer_at_point(*l.document, root, root_place, m.x, m.y)) state.inspected = *layer;
    }
    // A remembered layer that does not belong to the present root, as after moving to another
    // frame, gets no outline.
    if (state.inspected && doc::is_ancestor_or_self(*l.document, root, *state.inspected)) {
      if (auto b = doc::world_bounds(*l.document, *state.inspected)) {
        const Rect r = document_to_stage(root_place, *b);
        dl->AddRect(v(r.min_x, r.min_y), v(r.max_x, r.max_y), kBlue, 0, 0, 1.5f);
      }
    }
  }
  // Comes last, so that pictures, overlays and outlines are all trimmed by the corners.
  if (l.bezel_variant) draw_screen_corners(dl, l);
}

}  // namespace

// Returns the untranslated text, which callers pass through tr(). An unknown mode reads like mode
// 0.
std::string_view zoom_mode_label(std::uint8_t mode, bool device) {
  switch (mode) {
    case 0:
      return device ? "Fit device to window" : "Fit to window";
    case 1:
      return "Fit width";
    case 2:
      return device ? "Zoom device to fill window" : "Fill window";
    case 3:
      return device ? "Device at 100%" : "Actual size (100%)";
    default:
      return device ? "Fit device to window" : "Fit to window";
  }
}

// Draws the menu and applies zoom, hints, restart and the device frame straight to the state. Only
// a switch between responsive and fixed size is returned, as a code for the caller. A null device
// selects the shorter menu for plain frames.
std::uint8_t options_menu(PresentState& state, const doc::DevicePreset* device, bool responsive, double now) {
  std::uint8_t result = kBarNone;
  auto act = [](bool clicked) {
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
  };
  auto hints_and_restart = [&] {
    if (act(check_menu_item(state.hotspot_hints, tr("Show hotspot hints")))) state.hotspot_hints = !state.hotspot_hints;
    if (act(check_menu_item(false, tr("Restart"), "R"))) restart_at(state, state.start_frame, now);
  };
  if (!device) {
    if (act(check_menu_item(responsive, tr("Responsive")))) result = kBarResponsive;
    for (std::uint8_t mode : {0, 1, 2, 3}) {
      // While the frame is responsive no size is ticked. Picking one then sets the mode and also
      // returns kBarFixed, as a zoom mode implies a fixed size.
      if (act(check_menu_item(!responsive && state.zoom_mode == mode, tr(zoom_mode_label(mode, false))))) {
        set_zoom_mode(state, mode);
        if (responsive) result = kBarFixed;
      }
    }
    if (!responsive && act(check_menu_item(false, tr("Next size option"), "Z"))) {
      set_zoom_mode(state, next_zoom_mode(state.zoom_mode, false));
    }
    ImGui::Separator();
    hints_and_restart();
    return result;
  }
  // Mode 1, fit width, is not offered for devices.
  for (std::uint8_t mode : {0, 2, 3}) {
    if (act(check_menu_item(state.zoom_mode == mode, tr(zoom_mode_label(mode, true))))) set_zoom_mode(state, mode);
  }
  if (act(check_menu_item(false, tr("Next size option"), "Z"))) set_zoom_mode(state, next_zoom_mode(state.zoom_mode, true));
  ImGui::Separator();
  // The item is drawn first and `responsive` tested second; swapped, the item would vanish while
  // it is ticked. Picking the choice already in force just closes the menu.
  if (act(check_menu_item(responsive, tr("Responsive"))) && !responsive) result = kBarResponsive;
  if (act(check_menu_item(!responsive, tr("Fixed size"))) && responsive) result = kBarFixed;
  ImGui::Separator();
  // Here the test comes first on purpose: a device without colours has no frame to show, so the
  // item is left out.
  if (!device->colors.empty() && act(check_menu_item(state.device_frame, tr("Show device frame")))) {
    state.device_frame = !state.device_frame;
  }
  hints_and_restart();
  return result;
}

// Ticks flows that begin at the present start frame; picking one restarts play there. The rest of
// the list is still drawn after a pick.
void flows_menu(const std::vector<doc::Flow>& flows, PresentState& state, double now, const UiTokens& tokens) {
  for (const doc::Flow& f : flows) {
    // An id for each entry keeps flows with the same name apart.
    ImGui::PushID(&f);
    if (check_menu_item(f.start == state.start_frame, f.name)) {
      restart_at(state, f.start, now);
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
    const std::string description = trimmed(f.description);
    if (!description.empty()) {
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 26);
      ImGui::PushStyleColor(ImGuiCol_Text, tokens.text_secondary);
      // Printed unformatted, so that a percent sign in a description is not read as a format.
      ImGui::TextUnformatted(description.c_str());
      ImGui::PopStyleColor();
      ImGui::Dummy(v(0, 4));
    }
  }
}

// Call once a frame inside an ImGui window. The result carries the bar's action and whether the
// player used the keys. `repaint` takes seconds to wait, where 0 means the next frame.
PresentViewResult present_view(PresentState& state, PresentPictures& pictures, const Rect& rect, double now,
                               const PresentViewOptions& options, const UiTokens& tokens,
                               const std::function<void(double)>& repaint) {
  PresentViewResult out;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The state report reads the hint flash against the time of the frame.
  state.clock = now;
  // Runs before this frame looks up or draws a picture.
  pictures.receive(state);
  const doc::Document* d = state.shown_document.get();
  const doc::PrototypeSettings settings = d ? page_prototype_settings(*d, state.current_frame) : doc::PrototypeSettings{};
  const Rgba background = to_screen_color(ImGui::GetCurrentContext(), settings.background);
  const Rect bar{rect.min_x, rect.min_y, rect.max_x, rect.min_y + options.bar_height};
  const Rect stage{rect.min_x, bar.max_y, rect.max_x, rect.max_y};
  const float radius = options.corner_radius;
  dl->AddRectFilled(v(stage.min_x, stage.min_y), v(stage.max_x, stage.max_y), background, radius,
                    ImDrawFlags_RoundCornersBottom);
  dl->AddRectFilled(v(bar.min_x, bar.min_y), v(bar.max_x, bar.max_y), options.pane ? tokens.bg_panel : kBarFill, radius,
                    ImDrawFlags_RoundCornersTop);
  if (options.pane) dl->AddLine(v(bar.min_x, bar.max_y - 0.5f), v(bar.max_x, bar.max_y - 0.5f), tokens.border, 1.0f);

  // With nothing to play, a pane shows a prompt and passes on the bar's action, while a window
  // asks to be closed.
  auto empty_state = [&](std::uint8_t bar_result) {
    if (options.pane) {
      const std::string_view text = tr("Select a frame to preview it");
      const ImVec2 s = measure(ImGui::GetFont(), 12, text);
      text_left(dl, ImGui::GetFont(), 12, (rect.min_x + rect.max_x - s.x) / 2, (rect.min_y + rect.max_y) / 2,
                hex(0xAAAAAA), text);
      out.action = bar_result;
    } else {
      out.action = kBarClose;
    }
    return out;
  };
  if (!d) return empty_state(kBarNone);
  out.action = player_bar(state, rect, bar, now, options, tokens);
  // Read again, because a restart or menu choice in the bar may have changed the state. The frame
  // must also exist in the document, or there is nothing to lay out.
  d = state.shown_document.get();
  if (!d || !d->node(state.current_frame)) return empty_state(out.action);

  if (present_animation_step(state, now)) repaint(0);
  ImGui::PushID("present_area");
  const ItemResponse area = sense_area(stage, ImGui::GetID("stage"));
  ImGui::PopID();
  // Input is judged against the layout as it stands before the input takes effect.
  if (std::optional<PlayerLayout> layout = present_layout(state, stage, options.padding, options.pane)) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    // A pane shares the window with the editor, so it takes keys only while the pointer is over
    // its stage.
    const bool keys = options.keys_to_player && (!options.pane || stage.contains(m.x, m.y));
    const StageInput input =
        read_stage_input(area.hovered || stage.contains(m.x, m.y), keys, options.pane, options.withhold_shift_c);
    const StageOutcome outcome = present_frame_input(state, *layout, input, now);
    out.consumed_keys = outcome.consumed_keys;
    if (outcome.repaint) repaint(0);
    if (outcome.cursor == StageCursor::Hand) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (outcome.cursor == StageCursor::Grab) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
  }
  // Laid out afresh, since the input just handled may have scrolled, zoomed or changed the frame;
  // the earlier layout would draw the old position.
  if (std::optional<PlayerLayout> layout = present_layout(state, stage, options.padding, options.pane)) {
    ImGui::PushClipRect(v(stage.min_x, stage.min_y), v(stage.max_x, stage.max_y), true);
    stage_drawing(state, pictures, *layout, stage, now, options, background, repaint);
    ImGui::PopClipRect();
  }

  // The next timer.
  const bool transition_runs = state.transition.has_value();
  // A running transition already asks for the next frame, so delays are looked up only once it has
  // ended.
  if (!transition_runs && state.shown_document) {
    const DueDelay due = next_after_delay(state, *state.shown_document, interactive_root(state), now);
    // The wait is held between 0 and 60 s: an overdue delay wakes at once, and one 300 s away is
    // looked at again after a minute.
    if (due.found) repaint(std::min(std::max(due.seconds_left, 0.0), 60.0));
  }
  if (!state.timers.empty()) {
    // One wake-up is enough for all timers, because the earliest is found again on the next frame.
    double earliest = state.timers.front().due_at;
    for (const DelayedInteraction& t : state.timers) earliest = std::min(earliest, t.due_at);
    repaint(std::clamp(earliest - now, 0.0, 60.0));
  }
  return out;
}

// Call after the player has run, to carry out what it queued. The links are taken out of the state
// before any is opened, so none opens twice; without a host handler they are dropped.
void deliver_player_requests(EditorApp& app, PresentState& state) {
  for (std::string& url : std::exchange(state.pending_urls, {})) {
    if (app.host.open_url) app.host.open_url(url);
  }
  if (state.widget_clicks.empty()) return;
  // Each click runs on a copy of the player's document; only a failure shows.
  const WidgetClickService click = [&app](const doc::Document& played, NodeId widget,
                                          const std::optional<std::string>& target) {
    return engine::widget_click_from_player(app.engine, played, widget, target.value_or(""));
  };
  if (std::optional<std::string> failure = send_widget_clicks(state, click)) app.set_notice(std::move(*failure));
}

// A bit beyond the table gives an empty name instead of reading past its end.
std::string_view gamepad_button_name(unsigned bit) {
  return bit < doc::kGamepadButtonNames.size() ? doc::kGamepadButtonNames[bit] : std::string_view();
}

// Turns button states into key presses by comparing them with the last poll. When the prototype
// uses no gamepad or the window lacks focus, it leaves the stored state alone and asks for no
// frame.
void poll_gamepad(EditorApp& app, PresentState& state, bool window_focused,
                  const std::function<void(double)>& repaint) {
  if (!state.uses_gamepad || !window_focused || !app.host.gamepad_buttons) return;
  // Keeps the low 17 bits, matching bits 0 to 16 in the loop below.
  const std::uint32_t mask = app.host.gamepad_buttons() & 0x1FFFFu;
  // Bits set now but not before, so a held button counts once. With 0101 now and 0001 before, only
  // 0100 is new.
  const std::uint32_t pressed = mask & ~state.gamepad_mask;
  state.gamepad_mask = mask;
  for (unsigned bit = 0; bit <= 16; ++bit) {
    if (pressed & (1u << bit)) state.key_queue.emplace_back(gamepad_button_name(bit));
  }
  // The gamepad is read by polling, so frames must keep coming, here about 30 a second.
  repaint(1.0 / 30);
}

}  // namespace sketvane::ui
