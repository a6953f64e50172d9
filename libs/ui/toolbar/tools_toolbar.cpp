/*
 * Draws one frame of the toolbar and acts on its clicks in the same pass. tools_toolbar picks a
 * face, sizes the bar for it and hands one shared Frame to that face's painter, which senses each
 * widget, paints it, and either sends a command through the hooks or writes to the caller's UI
 * fields. The painters also note widget ids in the Frame, and these become the result used for
 * keyboard navigation. The normal face then opens further areas for the open flyout and the help
 * button. State that outlives the frame sits with the caller behind ToolbarUi, or in the widget
 * memory, which keeps the last flyout choice of each group.
 */
#include "ui/toolbar/tools_toolbar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/live_state.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "ui/menus/panel_menus.hpp"
#include "ui/toolbar/toolbar_draw_p.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr Rgba kAccent = hex(0x0D99FF);
constexpr Rgba kWhite = hex(0xFFFFFF);

// The first four members refer to the caller's objects, so a Frame must not outlive the
// tools_toolbar call that builds it. dl stays null until the bar's area is open and then belongs
// to that area; the flyout and the help button draw into their own windows' lists.
struct Frame {
  const ToolbarInputs& in;
  ToolbarUi& ui;
  const UiTokens& tokens;
  const ToolbarHooks& hooks;
  ToolbarFocus focus;
  ImDrawList* dl = nullptr;

  Rgba colour(std::size_t n) const { return token_colour(tokens, n); }
  void run(const ToolbarCommand& c) const {
    if (hooks.run_command) hooks.run_command(c.id, c.args);
  }
  // Applies to the widget submitted last, so it has to follow sense before another item is
  // submitted. The hook replaces the plain tooltip rather than adding to it.
  void hover_text(std::string_view text) const {
    if (hooks.hover_text_with_shortcut) {
      hooks.hover_text_with_shortcut(text);
      return;
    }
    plain_tooltip(text);
  }
  void describe(std::string_view text, bool selected) const {
    if (hooks.describe_toggle) hooks.describe_toggle(text, selected);
  }
};

// Opens a borderless, backgroundless floating area over `r` whose painter may
// draw anywhere on the canvas (shadows, the help circle).
bool begin_area(const char* name, const Rect& r, const Rect& canvas) {
  ImGui::SetNextWindowPos(ImVec2(r.min_x, r.min_y));
  ImGui::SetNextWindowSize(ImVec2(r.max_x - r.min_x, r.max_y - r.min_y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  const bool open =
      ImGui::Begin(name, nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing);
  // Begin has already taken the three values. Popping them here, before any content, keeps the
  // zero padding out of popups opened inside the area, such as the help menu.
  ImGui::PopStyleVar(3);
  // The false argument replaces the window's own clip rectangle instead of intersecting with it,
  // so shadows may spill outside r but not past the canvas. The push happens even when Begin
  // returned false, so end_area has to run in either case.
  ImGui::GetWindowDrawList()->PushClipRect(ImVec2(canvas.min_x, canvas.min_y),
                                           ImVec2(canvas.max_x, canvas.max_y), false);
  return open;
}

// Must follow every begin_area, whatever that returned, because ImGui wants an End for each Begin.
// The clip rectangle is popped first, while the area's window is still the current one.
void end_area() {
  ImGui::GetWindowDrawList()->PopClipRect();
  ImGui::End();
}

// The bar background; the rectangle joins the toolbar's focus region.
void toolbar_panel(Frame& f, const Rect& r) {
  const Rgba fill = f.colour(1), border = f.colour(3);
  // The first panel of a frame sets the region; a further one would widen it to the box around
  // both.
  if (!f.focus.toolbar_rect) {
    f.focus.toolbar_rect = r;
  } else {
    Rect& u = *f.focus.toolbar_rect;
    u = {std::min(u.min_x, r.min_x), std::min(u.min_y, r.min_y), std::max(u.max_x, r.max_x),
         std::max(u.max_y, r.max_y)};
  }
  // Three stacked translucent rectangles imitate a blurred shadow. The widest is the faintest, and
  // since they overlap the darkness builds up towards the bar's edge. They have to be drawn before
  // the fill, which covers their middle.
  auto shadow = [&](float grow, float down, float radius, int alpha) {
    f.dl->AddRectFilled(ImVec2(r.min_x - grow, r.min_y - grow + down),
                        ImVec2(r.max_x + grow, r.max_y + grow + down),
                        rgba(0, 0, 0, static_cast<std::uint8_t>(alpha)), radius);
  };
  shadow(6, 3, 19, 10);
  shadow(3, 1.5f, 16, 16);
  shadow(1, 0.5f, 14, 24);
  f.dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), fill, 13);
  // The half-point inset centres the one-point line inside the fill's edge, and the radius shrinks
  // by the same half, from 13 to 12.5, so that the corners stay parallel.
  f.dl->AddRect(ImVec2(r.min_x + 0.5f, r.min_y + 0.5f), ImVec2(r.max_x - 0.5f, r.max_y - 0.5f), border, 12.5f,
                0, 1.0f);
}

float centre_y(const Rect& r) { return (r.min_y + r.max_y) / 2; }

void separator(Frame& f, float x, float cy) {
  f.dl->AddLine(ImVec2(x + 0.5f, cy - 14), ImVec2(x + 0.5f, cy + 14), f.colour(3), 1.0f);
}

// The toolbar's icon button: accent fill and white icon when selected, the
// hover fill while hovered.
Sensed tool_button(Frame& f, float x, float cy, std::string_view salt, std::string_view key, Icon icon,
                   bool selected, std::string_view tooltip) {
  const Rect r{x, cy - 16, x + kToolButton, cy + 16};
  Sensed b = sense(r, salt, key);
  // Both calls refer to the button just sensed, so they come before anything else is submitted.
  f.hover_text(tooltip);
  f.describe(tooltip, selected);
  // Selection wins over hover: a selected button keeps its accent fill under the pointer.
  if (selected) {
    fill_rect(f.dl, r, kAccent, 5);
  } else if (b.hovered) {
    fill_rect(f.dl, r, f.colour(10), 5);
  }
  draw_icon_in(f.dl, {x + 7, cy - 9, x + 25, cy + 9}, icon, selected ? kWhite : f.colour(8));
  return b;
}

// The blue "Done" button with its separator; true when clicked.
bool done_button(Frame& f, Rgba separator_colour, Rgba hover_fill, float x, float cy,
                 std::string_view tooltip) {
  f.dl->AddLine(ImVec2(x + 2.5f, cy - 14), ImVec2(x + 2.5f, cy + 14), separator_colour, 1.0f);
  // The button is 56 points wide and ends at x + 68, which callers must allow for in the bar's
  // width.
  const Rect r{x + 12, cy - 14, x + 68, cy + 14};
  Sensed b = sense(r, "tool_done");
  f.hover_text(tooltip);
  fill_rect(f.dl, r, b.hovered ? hover_fill : kAccent, 6);
  text_centred(f.dl, r, tr("Done"), kSemiboldSize, kWhite);
  return b.clicked;
}

// Without a key_label hook the shortcut text is shown as written, for example "Enter".
std::string keys(const Frame& f, std::string_view shortcut) {
  return f.hooks.key_label ? f.hooks.key_label(shortcut) : std::string(shortcut);
}

// ---- view only

void view_only_bar(Frame& f, const Rect& r) {
  // The reason is dereferenced without a check, so this face may only be chosen while block_reason
  // is set.
  const std::string label = view_only_label(*f.in.block_reason);
  // Must be the same text and size that face_width measured, or the pill would not fit the bar.
  const float t = text_width(label, kSemiboldSize);
  const float cy = centre_y(r);
  float x = r.min_x + 8;
  for (Tool tool : {Tool::Move, Tool::Hand}) {
    const bool selected = f.in.tool == tool;
    Sensed b = tool_button(f, x, cy, "tool", engine::tool_name(tool), *tool_icon(tool), selected,
                           tool_tooltip(tool, f.hooks.key_label));
    if (selected) f.focus.current_tool_button = b.id;
    if (b.clicked) f.run(set_tool_command(tool));
    x += 36;
  }
  separator(f, x + 2, cy);
  // The pill holds 32 points before the label, for the icon, and 12 after it, so a label 60 points
  // wide gives a pill of 104.
  const Rect pill{x + 12, cy - 13, x + 56 + t, cy + 13};
  ImGui::PushID("view_only");
  ImGui::SetCursorScreenPos(ImVec2(pill.min_x, pill.min_y));
  // The pill is painted by hand and is no button. The dummy item gives the hover test and the
  // status description something to refer to.
  ImGui::Dummy(ImVec2(pill.max_x - pill.min_x, pill.max_y - pill.min_y));
  ImGui::PopID();
  if (ImGui::IsItemHovered()) plain_tooltip(*f.in.block_reason);
  if (f.hooks.describe_status) f.hooks.describe_status(label + ": " + *f.in.block_reason);
  fill_rect(f.dl, pill, f.colour(12), 13);
  draw_icon_in(f.dl, {pill.min_x + 12, cy - 7, pill.min_x + 26, cy + 7}, Icon::Eye, f.colour(9));
  text_left(f.dl, pill.min_x + 32, cy, label, kSemiboldSize, f.colour(5));
}

// ---- vector edit

void vector_edit_bar(Frame& f, const Rect& r) {
  const float cy = centre_y(r);
  float x = r.min_x + 8;
  // Needs vector_tool to be set, as the view-only bar needs its reason.
  const VectorTool current = *f.in.vector_tool;
  for (std::size_t i = 0; i < vector_tool_entries().size(); ++i) {
    const VectorToolEntry& e = vector_tool_entries()[i];
    // The table index is the enum value, so the entries must stay in the order of VectorTool.
    const auto tool = static_cast<VectorTool>(i);
    const bool selected = vector_tool_selected(tool, current, f.in.command_held);
    Sensed b = tool_button(f, x, cy, "vtool", e.value, e.icon, selected,
                           vector_tool_tooltip(tool, f.hooks.key_label));
    if (selected) f.focus.current_tool_button = b.id;
    if (b.clicked) f.run({"vector.edit.tool", json::Value(json::Object{{"tool", json::Value(e.value)}})});
    x += 36;
  }
  const std::string tip = std::string(tr("Done editing")) + "  Esc";
  // The loop has left x just after the last tool. With eight tools that is 8 + 8 * 36 = 296 points
  // into the bar, so the button covers 308 to 364 and leaves 8 points of a 372-point bar.
  if (done_button(f, f.colour(3), f.colour(15), x, cy, tip))
    f.run({"vector.edit.end", json::Value(json::Object{})});
}

// ---- shape builder

void shape_builder_bar(Frame& f, const Rect& r) {
  const std::string hint = shape_builder_hint(f.in, f.hooks.key_label);
  // Measured again here to place the Done button after the hint; face_width uses the same hint and
  // size 12 for the bar's width.
  const float t = text_width(hint, 12);
  const float cy = centre_y(r);
  const float x = r.min_x + 8;
  for (std::size_t i = 0; i < shape_builder_entries().size(); ++i) {
    const ShapeBuilderEntry& e = shape_builder_entries()[i];
    const bool selected = f.in.shape_builder_mode == e.mode;
    Sensed b = tool_button(f, x + 36 * static_cast<float>(i), cy, "sbmode", e.value, e.icon, selected,
                           tr(e.tooltip));
    if (selected) f.focus.current_tool_button = b.id;
    if (b.clicked) f.run({"shapeBuilder.mode", json::Value(json::Object{{"mode", json::Value(e.value)}})});
  }
  // The offsets from here on are fixed for two buttons, 2 * 36 = 72 points. Another entry in the
  // table would need them moved, and the bar's width with them.
  separator(f, x + 74, cy);
  text_left(f.dl, x + 84, cy, hint, 12, f.colour(6));
  const std::string tip = std::string(tr("Done")) + "  " + keys(f, "Enter");
  // This mode has no end command of its own; choosing Move is what leaves it.
  if (done_button(f, f.colour(3), f.colour(15), x + 84 + t + 12, cy, tip))
    f.run(set_tool_command(Tool::Move));
}

// Runs before anything is painted, because the area needs its size first. Each text measured here
// must match what the face's painter draws, so a change to a label or a text size belongs in both
// places.
float face_width(const Frame& f, ToolbarFace face) {
  switch (face) {
    case ToolbarFace::ViewOnly:
      return view_only_width(text_width(view_only_label(*f.in.block_reason), kSemiboldSize));
    case ToolbarFace::VectorEdit:
      return kVectorBarWidth;
    case ToolbarFace::ShapeBuilder:
      return shape_builder_width(text_width(shape_builder_hint(f.in, f.hooks.key_label), 12));
    case ToolbarFace::Normal:
      break;
  }
  return kNormalBarWidth;
}

// ---- normal bar

WidgetId remembered_id(std::string_view group) { return widget_id("tb_last", group); }

void flyout_handle(Frame& f, const ToolGroup& g, float x, float cy) {
  const Rect r{x, cy - 16, x + kFlyoutHandle, cy + 16};
  Sensed b = sense(r, "flyout", g.id);
  // Applied before open is worked out, so the handle reports its new state at once and the flyout
  // appears or goes in the same frame. Since only one group id is stored, opening a second flyout
  // replaces the first.
  if (b.clicked) f.ui.open_flyout = toggle_flyout(f.ui.open_flyout, g.id);
  const bool open = f.ui.open_flyout && *f.ui.open_flyout == g.id;
  if (b.hovered) fill_rect(f.dl, r, f.colour(10), 4);
  const float mx = x + kFlyoutHandle / 2;
  draw_icon_in(f.dl, {mx - 5, cy - 5, mx + 5, cy + 5}, Icon::Chevron, f.colour(9));
  f.describe(tr(g.label), open);
  if (open) f.focus.flyout_handle = b.id;
}

void flyout(Frame& f, const ToolGroup& g, float button_left, const Rect& bar) {
  const Rect panel = flyout_rect(button_left, bar, g.tools.size());
  // A click is only noted here and acted on after the area has ended, so the command runs with all
  // rows drawn and ImGui's window stack balanced.
  std::optional<Tool> chosen;
  const std::string name = std::string("##flyout_area_") + std::string(g.id);
  if (begin_area(name.c_str(), panel, f.in.canvas_rect)) {
    f.focus.flyout_area = ImGui::GetCurrentWindow()->ID;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fill_rect(dl, panel, f.colour(28), 13);
    const float x0 = panel.min_x + 8;
    // Rows start 8 points below the panel's top. With rows of 32 points the fourth covers 8 + 3 *
    // 32 = 104 to 136.
    float y = panel.min_y + 8;
    for (const ToolGroupTool& t : g.tools) {
      const Rect row{x0, y, x0 + 204, y + kFlyoutRow};
      const float cy = y + kFlyoutRow / 2;
      Sensed b = sense(row, "fly", engine::tool_name(t.tool));
      const bool current = f.in.tool == t.tool;
      const std::string shortcut = engine::tool_shortcut(t.tool);
      f.describe(
          std::string(tr(engine::tool_label(t.tool))) + "  " + (shortcut.empty() ? "" : keys(f, shortcut)),
          current);
      if (b.focused && f.hooks.a11y_set_focus) f.hooks.a11y_set_focus(b.id);
      // Keyboard focus gets the same highlight as the pointer, so arrowing through the rows is
      // visible.
      if (b.hovered || b.focused) fill_rect(dl, row, f.colour(30), 5);
      if (current) draw_icon_in(dl, {x0 + 4, cy - 6, x0 + 16, cy + 6}, Icon::Check, f.colour(29));
      draw_icon_in(dl, {x0 + 24, cy - 8, x0 + 40, cy + 8}, t.icon, f.colour(29));
      text_left(dl, x0 + 48, cy, tr(engine::tool_label(t.tool)), 12, f.colour(29));
      if (!shortcut.empty()) text_right(dl, x0 + 196, cy, keys(f, shortcut), 12, f.colour(31));
      if (b.clicked) chosen = t.tool;
      y += kFlyoutRow;
    }
  }
  end_area();
  // Only asked while the flyout is drawn, so Escape is left to others at other times. If a row was
  // clicked in this same frame, its choice is still carried out below.
  if (escape_closes(widget_id("tool_flyout"), WhileTyping::Closes)) f.ui.open_flyout.reset();
  if (!chosen) return;
  // Recorded only for choices made in a flyout. A tool set by a shortcut or by the group's own
  // button does not come through here.
  widget_memory(ImGui::GetCurrentContext()).store<int>(remembered_id(g.id), static_cast<int>(*chosen));
  f.run(set_tool_command(*chosen));
  f.ui.open_flyout.reset();
}

void mode_switch(Frame& f, float x, float cy) {
  // The track is 140 points wide and leaves a 2-point margin around four segments of 34, which run
  // from x + 10 to x + 146.
  fill_rect(f.dl, {x + 8, cy - 18, x + 148, cy + 18}, f.colour(12), 8);
  // Worked out once before the loop, so a click handled halfway does not leave two segments
  // painted as active in this frame.
  const int active = active_mode_segment(f.ui.right_tab, f.in.tool);
  for (int i = 0; i < 4; ++i) {
    const float left = x + 10 + 34 * static_cast<float>(i);
    const Rect seg{left, cy - 16, left + 34, cy + 16};
    // A one-digit slice of the literal serves as the segment's key, "2" for the third, without
    // building a string.
    Sensed b = sense(seg, "mode", std::string_view("0123").substr(static_cast<std::size_t>(i), 1));
    const ModeEntry& e = mode_entries()[static_cast<std::size_t>(i)];
    if (i == active) {
      fill_rect(f.dl, seg, f.colour(1), 6);
      f.dl->AddRect(ImVec2(seg.min_x + 0.5f, seg.min_y + 0.5f), ImVec2(seg.max_x - 0.5f, seg.max_y - 0.5f),
                    f.colour(3), 5.5f, 0, 1.0f);
    } else if (b.hovered) {
      fill_rect(f.dl, seg, f.colour(10), 6);
    }
    const float mx = left + 17;
    draw_icon_in(f.dl, {mx - 7, cy - 7, mx + 7, cy + 7}, e.icon, i == active ? f.colour(16) : f.colour(9));
    f.describe(tr(e.label), i == active);
    if (b.hovered) plain_tooltip(tr(e.label));
    if (!b.clicked) continue;
    // A click moves the right panel's tab and may bring a tool command too. With the Pencil
    // active, Prototype only changes the tab, while Design also switches to Move.
    ModeClick click = mode_segment_click(i, f.ui.right_tab, f.in.tool);
    f.ui.right_tab = click.right_tab;
    if (click.command) f.run(*click.command);
  }
}

// Differs from tool_button in having no selected look and in not being described as a toggle. The
// callback runs before the function returns, so it may capture the caller's locals by reference.
void plain_square(Frame& f, float x, float cy, std::string_view salt, Icon icon, std::string_view tooltip,
                  const std::function<void()>& on_click) {
  const Rect r{x, cy - 16, x + kToolButton, cy + 16};
  Sensed b = sense(r, salt);
  f.hover_text(tooltip);
  if (b.hovered) fill_rect(f.dl, r, f.colour(10), 5);
  draw_icon_in(f.dl, {x + 7, cy - 9, x + 25, cy + 9}, icon, f.colour(8));
  if (b.clicked) on_click();
}

// A missing and an empty shortcut both give the label alone. "Resources" with "Shift+I" becomes
// "Resources  Shift+I" when there is neither a translation nor a key_label hook.
std::string with_shortcut(const Frame& f, std::string_view label, std::optional<std::string> shortcut) {
  std::string text(tr(label));
  if (shortcut && !shortcut->empty()) text += "  " + keys(f, *shortcut);
  return text;
}

void default_help_menu(const Frame& f) {
  for (const PanelMenuEntry& e : help_menu_entries()) {
    // This local hides the keys function above: the menu item gets the shortcut as the table has
    // it, not passed through key_label.
    const std::optional<std::string> keys =
        f.hooks.command_shortcut ? f.hooks.command_shortcut(e.command) : std::nullopt;
    if (!menu_item(tr(e.label), keys.value_or(""))) continue;
    f.run({std::string(e.command), e.args});
    // Valid only between BeginPopup and EndPopup, which is where help_button calls this.
    ImGui::CloseCurrentPopup();
  }
}

void help_button(Frame& f) {
  const Rect r = help_button_rect(f.in.canvas_rect);
  if (begin_area("##toolbar_help", r, f.in.canvas_rect)) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    Sensed b = sense(r, "help");
    f.hover_text(tr("Help and resources"));
    const float cx = (r.min_x + r.max_x) / 2, cy = centre_y(r);
    // A faint disc, one point larger and one point lower than the button, serves as its shadow.
    dl->AddCircleFilled(ImVec2(cx, cy + 1), 17, rgba(0, 0, 0, 20), 40);
    dl->AddCircleFilled(ImVec2(cx, cy), 16, f.colour(1), 40);
    text_centred(dl, r, "?", 15, f.colour(5));
    // Opened in the same window that calls BeginPopup below, since ImGui derives a popup's id from
    // the current window.
    if (b.clicked) ImGui::OpenPopup("help_menu");
    if (ImGui::BeginPopup("help_menu")) {
      if (f.hooks.help_menu) {
        f.hooks.help_menu();
      } else {
        default_help_menu(f);
      }
      // Unlike End, EndPopup may be called only when its Begin returned true.
      ImGui::EndPopup();
    }
  }
  end_area();
}

// Returns the index of the group whose flyout is open.
std::optional<std::size_t> normal_bar(Frame& f, const Rect& r) {
  const float cy = centre_y(r);
  const NormalBarLayout l = normal_bar_layout(r.min_x);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const bool enter = enter_pressed();
  std::optional<std::size_t> open_group;
  for (std::size_t i = 0; i < tool_groups().size(); ++i) {
    const ToolGroup& g = tool_groups()[i];
    // The remembered choice lets a group offer its last tool while another group's tool is active:
    // after picking Ellipse and then Move, the shape button still shows Ellipse and a click
    // selects it.
    const ShownTool shown = shown_tool(g, f.in.tool, memory.get<int>(remembered_id(g.id)));
    Sensed b = tool_button(f, l.group_button[i], cy, "tool", g.id, group_icon(g, shown.tool), shown.selected,
                           tool_tooltip(shown.tool, f.hooks.key_label));
    if (shown.selected) f.focus.current_tool_button = b.id;
    if (b.clicked) {
      // Enter is told apart from a mouse click. With Rectangle already active, Enter on its button
      // places a shape and moves the focus to the canvas; with Pen it just sets the tool again.
      ToolClick click = tool_button_click(shown, enter);
      f.run(click.command);
      if (click.focus_canvas && f.hooks.focus_canvas) f.hooks.focus_canvas();
    }
    if (g.tools.size() >= 2) flyout_handle(f, g, l.flyout_handle[i], cy);
    // Checked after the handle has taken its click, so a flyout closed in this frame is not
    // reported. If a click moves the flyout from an earlier group to a later one, both pass this
    // test in turn and the later index overwrites the first.
    if (f.ui.open_flyout && *f.ui.open_flyout == g.id) open_group = i;
  }
  // Writes the panel state directly, with no command, and unfolds the left panel so that the
  // chosen tab can be seen.
  plain_square(f, l.resources, cy, "resources", Icon::Assets, with_shortcut(f, "Resources", "Shift+I"), [&] {
    f.ui.left_tab = 1;
    f.ui.left_collapsed = false;
  });
  std::optional<std::string> actions_keys;
  if (f.hooks.command_shortcut) actions_keys = f.hooks.command_shortcut("app.actions");
  plain_square(f, l.actions, cy, "actions", Icon::Actions, with_shortcut(f, "Actions", actions_keys),
               [&] { f.ui.palette = std::string(); });
  separator(f, l.separator, cy);
  // mode_switch starts its track 8 points after the x it is given, so the 8 is taken off here.
  mode_switch(f, l.mode_track - 8, cy);
  return open_group;
}

}  // namespace

// ui is passed by value, but its members are references, so writes to it reach the caller's state.
ToolbarFocus tools_toolbar(const ToolbarInputs& in, ToolbarUi ui, const UiTokens& tokens,
                           const ToolbarHooks& hooks) {
  Frame f{in, ui, tokens, hooks, {}, nullptr};
  // Before the canvas is first laid out there is nowhere to put the bar.
  const Rect& c = in.canvas_rect;
  // Comparisons with NaN are false, so the ordering tests alone would accept a NaN edge; hence
  // isfinite. Returning here also holds back the switch to Move below, so no command runs and the
  // focus result is empty.
  if (!std::isfinite(c.min_x) || !std::isfinite(c.min_y) || !std::isfinite(c.max_x) ||
      !std::isfinite(c.max_y) || c.max_x <= c.min_x || c.max_y <= c.min_y)
    return f.focus;
  // Chosen once, so a command that changes the inputs partway through does not change the face
  // being drawn.
  const ToolbarFace face = choose_face(in);
  // The view-only bar moves off any tool but Move and Hand before it is drawn.
  if (face == ToolbarFace::ViewOnly && in.tool != Tool::Move && in.tool != Tool::Hand)
    f.run(set_tool_command(Tool::Move));
  const Rect r = toolbar_rect(in.canvas_rect, face_width(f, face));
  std::optional<std::size_t> open_group;
  if (begin_area("##toolbar", r, in.canvas_rect)) {
    f.dl = ImGui::GetWindowDrawList();
    toolbar_panel(f, r);
    switch (face) {
      case ToolbarFace::ViewOnly:
        view_only_bar(f, r);
        break;
      case ToolbarFace::VectorEdit:
        vector_edit_bar(f, r);
        break;
      case ToolbarFace::ShapeBuilder:
        shape_builder_bar(f, r);
        break;
      case ToolbarFace::Normal:
        open_group = normal_bar(f, r);
        break;
    }
  }
  end_area();
  // open_flyout is left untouched, so a flyout that was open before vector editing began shows
  // again when the normal bar returns.
  if (face != ToolbarFace::Normal) return f.focus;
  // The flyout's and the help button's areas come after the bar's, so they
  // lie on top of it.
  if (open_group)
    flyout(f, tool_groups()[*open_group], normal_bar_layout(r.min_x).group_button[*open_group], r);
  help_button(f);
  return f.focus;
}

ToolbarInputs toolbar_inputs(const engine::Engine& engine, const Rect& canvas_rect, bool command_held) {
  ToolbarInputs in;
  in.tool = engine.tool;
  in.canvas_rect = canvas_rect;
  in.command_held = command_held;
  in.shape_builder_mode = engine.shape_builder_mode ? ShapeBuilderMode::Remove : ShapeBuilderMode::Merge;
  const engine::OpenDoc* tab = engine.active_tab();
  // Everything below depends on a document. Without one those inputs stay unset, which leads to
  // the normal bar.
  if (!tab) return in;
  // Only regions already cached are counted; nothing is computed here. While there are none the
  // count stays unset, which is not the same as zero.
  if (const engine::SharedBuilderState state = engine::cached_builder_state(engine, tab->selection))
    in.preview_regions = state->regions.size();
  if (const engine::LiveSession* s = engine::first_editing_session(engine.live, tab->id))
    if (auto reason = engine::live_edit_block_reason(*s)) in.block_reason = std::string(*reason);
  if (tab->edit.vector_edit) in.vector_tool = tab->edit.vector_edit->tool;
  return in;
}

}  // namespace sketvane::ui
