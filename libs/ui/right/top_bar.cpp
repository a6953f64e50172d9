/*
 * Draws the whole right panel in one pass per frame: the top bar is laid out from its right edge
 * inwards, then come the tab row and a scrolling child window with the body. Each control senses
 * its area, describes itself for accessibility, paints, and acts on a click at once, by running a
 * command, opening a popup or changing the window's UI state. What must outlast the frame is kept
 * in that UI state and in the widget memory, where the last shown tab and selection decide when
 * the body scrolls back to its top.
 */
#include "ui/right/top_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/live/live.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/live/people_panel.hpp"
#include "ui/live/share_popover.hpp"
#include "ui/live/share_state.hpp"
#include "ui/menus/panel_menus.hpp"
#include "ui/right/design_tab.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// What the right panel shows: the tab and its selection.
struct PanelSubject {
  // The open document's address as a number. It is only compared, never turned back into a
  // pointer, so a stale value after the document closes does no harm by itself.
  std::uintptr_t tab = 0;
  std::vector<doc::NodeId> selection;
  friend bool operator==(const PanelSubject&, const PanelSubject&) = default;
};

constexpr Rgba kShareBlue = hex(0x0D99FF);
constexpr Rgba kWhite = hex(0xFFFFFF);
// The two heights add up to 88 points, which is where the scrolling body starts below the panel's
// top.
constexpr float kTopBarHeight = 48.0f;
constexpr float kTabRowHeight = 40.0f;

json::Value no_args() { return json::Value(json::Object{}); }

ImFont* semibold() {
  // The semibold face may be missing; the current font then stands in, so callers can use the
  // result without a null check.
  ImFont* font = semibold_font();
  return font ? font : ImGui::GetFont();
}

ImVec2 measure(ImFont* font, float size, std::string_view text) {
  // No width limit and a wrap width of 0 keep the text on one line. Both ends are passed because a
  // string_view need not end in a null character.
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

// `x` is the text's left edge but `cy` its vertical middle. Both are rounded to whole points to
// keep the glyphs sharp: a text 11 points high around 24 starts at 24 - 5.5 + 0.5 = 19.
void text_at(ImDrawList* dl, ImFont* font, float size, float x, float cy, Rgba colour,
             std::string_view text) {
  const ImVec2 s = measure(font, size, text);
  dl->AddText(face_for_size(font, size), size, {IM_FLOOR(x + 0.5f), IM_FLOOR(cy - s.y / 2 + 0.5f)}, colour,
              text.data(), text.data() + text.size());
}

void fill(ImDrawList* dl, const Rect& r, Rgba colour, float radius) {
  dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, colour, radius);
}

Rgba faded(Rgba c) {
  // Alpha sits in the top byte and drops to 40 percent, rounded: 255 becomes 102. The lower three
  // bytes pass through unchanged.
  const auto alpha = static_cast<std::uint32_t>(((c >> 24) & 0xFF) * 0.4f + 0.5f);
  return (c & 0x00FFFFFFu) | (alpha << 24);
}

float pixels_per_point() {
  // A framebuffer scale of 0 counts as 1, so that icons are never painted for zero pixels per
  // point.
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

std::string_view shortcut_of(std::string_view command) { return shortcut_for_command(command).value_or(""); }

void share_button(EditorApp& app, WidgetMemory& memory, const UiTokens& tokens, const Rect& button) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The ID is hashed under the "right_panel" scope pushed by right_panel_top_bar, which must stay
  // open while this runs.
  const ItemResponse r = sense_area(button, ImGui::GetID("share"));
  describe_button(memory, r, tr("Share"));
  if (r.hovered) show_tooltip(tr("Share: live session, export"));
  fill(dl, button, r.hovered ? tokens.accent_hover : kShareBlue, 6.0f);
  const std::string_view label = tr("Share");
  // The same face and size as in the drawing call below; a difference would put the label off
  // centre.
  const ImVec2 s = measure(semibold(), 11.5f, label);
  if (!label.empty()) {
    text_at(dl, semibold(), 11.5f, (button.min_x + button.max_x - s.x) / 2, (button.min_y + button.max_y) / 2,
            kWhite, label);
  }
  // The popup keeps the session's record out of the bar: it reads it
  // afresh on every frame it is open.
  PopupSettings settings = popup_below(r);
  settings.min_width = kShareColumnWidth;
  show_popup(settings, [&] { share_popup_body(app); });
}

void play_control(EditorApp& app, WidgetMemory& memory, const UiTokens& tokens, const Rect& control) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::string_view shortcut = shortcut_of("proto.present");
  const std::string shortcut_shown = shortcut.empty() ? std::string() : platform_key_label(shortcut);
  // Presenting needs the player window as well as the command.
  const bool available = app.request_hooks.player_window && command_available(app, "proto.present");
  // The last 16 points open the menu and the rest presents. The two parts touch but do not
  // overlap, so a click belongs to one of them.
  const Rect play{control.min_x, control.min_y, control.max_x - 16.0f, control.max_y};
  const Rect menu{control.max_x - 16.0f, control.min_y, control.max_x, control.max_y};
  const ItemResponse play_r = sense_area(play, ImGui::GetID("play"), available);
  const ItemResponse menu_r = sense_area(menu, ImGui::GetID("play_menu"), available);
  if (available) {
    hover_text_with_shortcut(memory, play_r, present_tooltip());
    hover_text_with_shortcut(memory, menu_r, tr("Present or preview"));
  } else {
    right::describe_unavailable(memory, play_r, tr("Present"));
    right::describe_unavailable(memory, menu_r, tr("Present or preview"));
  }
  // Either half lights the whole control, which makes the two read as one button.
  if (available && (play_r.hovered || menu_r.hovered)) fill(dl, control, tokens.bg_hover, 5.0f);
  const Rgba icon = available ? tokens.icon : faded(tokens.icon);
  const float cx = (control.min_x + control.max_x) / 2, cy = (control.min_y + control.max_y) / 2;
  // Offsets are from the middle of the control. In one 42 points wide the triangle spans 9 to 21,
  // inside the 26-point play part, and the arrow 28 to 38, inside the menu part. Another width
  // needs these offsets checked again.
  const ImVec2 o{cx - 7.0f, cy};
  const std::array<ImVec2, 3> triangle = {ImVec2{o.x - 5, o.y - 7}, ImVec2{o.x + 7, o.y},
                                          ImVec2{o.x - 5, o.y + 7}};
  dl->AddPolyline(triangle.data(), 3, icon, ImDrawFlags_Closed, 1.4f);
  paint_icon(dl, {cx + 12 - 5, cy - 5, cx + 12 + 5, cy + 5}, Icon::Chevron,
             available ? tokens.icon_secondary : faded(tokens.icon_secondary), pixels_per_point());
  if (play_r.clicked) (void)app.run_command("proto.present", no_args());
  PopupSettings settings = popup_below(menu_r);
  settings.min_width = 200.0f;
  show_popup(settings, [&] { present_menu(app, shortcut); });
}

void tab_row(EditorApp& app, WidgetMemory& memory, const UiTokens& tokens, const Rect& row) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float ry = (row.min_y + row.max_y) / 2;
  float x = row.min_x + 8.0f;
  // Under the Comment tool the panel shows the comments, not the tab's
  // content: no tab is lit then, as none is in dev mode.
  const bool comments_shown = app.engine.tool == engine::Tool::Comment;
  // These are the English source texts; they are translated in the loop, so a tab's width follows
  // the language in use.
  const std::array<std::pair<std::string_view, int>, 2> tabs = {
      std::pair{std::string_view("Design"), control::kRightTabDesign},
      std::pair{std::string_view("Prototype"), control::kRightTabPrototype}};
  for (const auto& [english, value] : tabs) {
    const std::string_view label = tr(english);
    const float w = measure(semibold(), 11.0f, label).x + 16.0f;
    const Rect r{x, ry - 12.0f, x + w, ry + 12.0f};
    ImGui::PushID("rtab");
    // The ID comes from the translated label, so the two labels must differ in each language. The
    // "rtab" scope keeps them apart from equal texts elsewhere in the panel.
    const ItemResponse response = sense_area(r, ImGui::GetID(label.data(), label.data() + label.size()));
    ImGui::PopID();
    const bool selected = app.ui.right_tab == value && !comments_shown;
    describe_toggle(memory, response, label, selected);
    if (selected) fill(dl, r, tokens.bg_hover, 5.0f);
    text_at(dl, semibold(), 11.0f, r.min_x + 8.0f, ry, selected ? tokens.text : tokens.text_secondary, label);
    // This tab's highlight was already decided above, so it lights up on the next frame. The
    // active tool is left alone: under the Comment tool the choice is stored but no tab lights.
    if (response.clicked) app.ui.right_tab = value;
    x = r.max_x + 2.0f;
  }

  // The zoom button.
  const engine::OpenDoc* tab = app.engine.active_tab();
  const std::string percent = zoom_percent_text(tab ? std::optional<double>(tab->view.zoom) : std::nullopt);
  // The button keeps a fixed 56 points at the right edge, whatever the length of the percentage,
  // so it does not shift while zooming.
  const Rect button{row.max_x - 64.0f, ry - 12.0f, row.max_x - 8.0f, ry + 12.0f};
  const ItemResponse r = sense_area(button, ImGui::GetID("zoommenu"));
  describe_combo(memory, r, tr("Zoom"), percent, is_popup_open(r));
  if (r.hovered) fill(dl, button, tokens.bg_hover, 5.0f);
  text_at(dl, ImGui::GetFont(), 11.0f, button.min_x + 6.0f, ry, tokens.text, percent);
  const float chevron_x = button.max_x - 9.0f;
  paint_icon(dl, {chevron_x - 5, ry - 5, chevron_x + 5, ry + 5}, Icon::Chevron, tokens.icon_secondary,
             pixels_per_point());
  PopupSettings settings = popup_below(r);
  settings.min_width = 200.0f;
  show_popup(settings, [&] { zoom_menu(app); });
}

}  // namespace

// 24 points of room around the label: 40 gives 64, while 20 would give 44 and is raised to 56.
float share_button_width(float label_width) { return std::max(label_width + 24.0f, 56.0f); }

std::string zoom_percent_text(std::optional<double> zoom) {
  double p = zoom ? std::round(*zoom * 100.0) : 100.0;
  // Converting NaN or infinity to an integer is undefined, so such a zoom shows as 100%. An
  // ordinary one is rounded: 0.125 is 12.5 percent and shows as 13%.
  if (!std::isfinite(p)) p = 100.0;
  return std::to_string(static_cast<long long>(p)) + "%";
}

std::string present_tooltip() {
  const std::string_view shortcut = shortcut_of("proto.present");
  std::string text(tr("Present"));
  text += "  ";
  if (!shortcut.empty()) text += platform_key_label(shortcut);
  return text;
}

bool command_available(const EditorApp& app, std::string_view command) {
  // The engine's own command table wins when it has one; otherwise the shared registry answers.
  const engine::CommandRegistry& registry =
      app.engine.commands ? *app.engine.commands : engine::command_registry();
  return registry.find(command) != nullptr;
}

void present_menu(EditorApp& app, std::string_view shortcut) {
  if (menu_item(tr("Present"), shortcut)) {
    (void)app.run_command("proto.present", no_args());
    ImGui::CloseCurrentPopup();
  }
  // Read once before the item is drawn, so its label and the command it runs agree within the
  // frame.
  const bool previewing = app.ui.preview.has_value();
  if (menu_item(tr(previewing ? "Close preview" : "Preview"))) {
    (void)app.run_command(previewing ? "proto.closePreview" : "proto.preview", no_args());
    ImGui::CloseCurrentPopup();
  }
}

void right_panel_top_bar(EditorApp& app, const Rect& rect) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The properties side is a focus region of its own, as the layers side is.
  app.ui.focus.regions.properties = rect;
  ImGui::PushID("right_panel");

  // The top bar.
  const Rect bar{rect.min_x, rect.min_y, rect.max_x, rect.min_y + kTopBarHeight};
  const float cy = (bar.min_y + bar.max_y) / 2;
  // Measured with the face and size that share_button draws with; change them together, or the
  // button no longer fits its label.
  const float share_w = share_button_width(measure(semibold(), 11.5f, tr("Share")).x);
  // Each rectangle hangs on the one to its right. In a panel from 0 to 240 with a 56-point Share
  // button, Share spans 170 to 226, play 120 to 162, and the people row 12 to 114.
  const Rect share{bar.max_x - 14.0f - share_w, cy - 16.0f, bar.max_x - 14.0f, cy + 16.0f};
  // Runs before the button, so the popup body drawn in this frame finds the share state already
  // matched to the current session.
  track_share_session(app.share_popover, engine::live_session(app.engine).id);
  share_button(app, memory, tokens, share);
  const Rect play{share.min_x - 8.0f - 42.0f, cy - 14.0f, share.min_x - 8.0f, cy + 14.0f};
  play_control(app, memory, tokens, play);
  // The people of a live session take the row from 12 points in to just
  // short of the play control, so that the user's own avatar keeps the
  // panel's margin instead of touching its left edge.
  people_panel(app, Rect{bar.min_x + 12.0f, bar.min_y, play.min_x - 6.0f, bar.max_y});

  // The tab row.
  const Rect row{rect.min_x, bar.max_y, rect.max_x, bar.max_y + kTabRowHeight};
  // The half point puts a 1-point line in the middle of its row instead of across two rows, where
  // it would blur.
  dl->AddLine({row.min_x, row.min_y + 0.5f}, {row.max_x, row.min_y + 0.5f}, tokens.border, 1.0f);
  tab_row(app, memory, tokens, row);
  dl->AddLine({row.min_x, row.max_y - 0.5f}, {row.max_x, row.max_y - 0.5f}, tokens.border, 1.0f);

  // The body.
  ImGui::SetCursorScreenPos({rect.min_x, row.max_y});
  // A window takes its padding when it begins, so the style is needed only around BeginChild.
  // Popping it right after keeps the zero padding out of windows that the body opens.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  const bool shown =
      ImGui::BeginChild("##right_body", {rect.max_x - rect.min_x, std::max(rect.max_y - row.max_y, 1.0f)},
                        false, ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  if (shown) {
    // A new selection (or another tab's) is shown from its top: the header
    // names what is selected, and an offset kept from the last one would
    // hide it.
    const engine::OpenDoc* tab = app.engine.active_tab();
    PanelSubject subject{.tab = reinterpret_cast<std::uintptr_t>(tab),
                         .selection = tab ? tab->selection : std::vector<doc::NodeId>{}};
    const WidgetId shown_id = widget_id("right_panel_subject");
    // The selections are compared in order, so the same layers in another order also count as a
    // new subject. While nothing changes, the user's scroll offset is left alone.
    if (memory.get<PanelSubject>(shown_id) != subject) {
      ImGui::SetScrollY(0.0f);
      memory.store(shown_id, std::move(subject));
    }
    right_panel_body(app);
    // A field that the keyboard reached below or above the visible part
    // comes into view; the keys gave it focus before it was laid out.
    const ImRect clip = ImGui::GetCurrentWindow()->InnerClipRect;
    ImGuiFocusHost host(nullptr, nullptr);
    scroll_focus_into_view(app.ui.focus, host, Rect{clip.Min.x, clip.Min.y, clip.Max.x, clip.Max.y});
  }
  // EndChild is due even when BeginChild returned false, so it stays outside the condition.
  ImGui::EndChild();
  ImGui::PopID();
}

}  // namespace sketvane::ui
