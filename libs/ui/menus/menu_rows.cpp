/*
 * Draws the rows, separators and frames that the menus are built from. Each row measures its label
 * and notes the width it needs in the widget memory; menu_frame reads the widest one before it
 * draws the content, so a wider row takes effect a frame later, and a repaint is requested for
 * that. framed_popup uses the window's size from the last frame to keep it on screen and paints
 * the panel itself. Rows also publish their accessibility nodes, and the open submenus are kept in
 * the same widget memory.
 */
#include "ui/menus/menu_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/a11y/focus_imgui.hpp"
#include "ui/dialogs/window_shadows.hpp"
#include "ui/icons.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace {

// Distance of an icon's centre from the row's edge: the left edge for the check mark, the right
// edge for the submenu arrow.
constexpr float kCheckCentre = 12.0f;
constexpr float kIconSide = 12.0f;
constexpr float kLabelClip = 8.0f;
// Equals the 10 points that menu_row_width adds after a shortcut; if only one of them changes, the
// text no longer fits the width asked for.
constexpr float kShortcutInset = 10.0f;
// Everything a submenu row needs besides its label: the space before the label and the room for
// the arrow at the right.
constexpr float kSubmenuRoom = 56.0f;
constexpr Rgba kFrameShadow = rgba(0, 0, 0, 60);

// The language code is part of the key, so each language keeps its own widest row and switching
// back finds the old value.
WidgetId width_id() { return widget_id("menu_w", language_table()[current_language()].code); }
WidgetId repaint_id() { return widget_id("menu_w_repaint"); }
WidgetId main_open_id() { return widget_id("main_open"); }
WidgetId select_layer_id() { return widget_id("ctx_select_layer_open"); }

float text_width(std::string_view text) {
  if (text.empty()) return 0.0f;
  // Both ends of the text are passed because a string_view need not end in a null character.
  // FLT_MAX turns wrapping off.
  return ImGui::GetFont()->CalcTextSizeA(kMenuFontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void paint_text(ImDrawList* list, ImVec2 at, Rgba colour, std::string_view text) {
  if (text.empty()) return;
  list->AddText(face_for_size(ImGui::GetFont(), kMenuFontSize), kMenuFontSize, at, colour, text.data(),
                text.data() + text.size());
}

float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  // A scale of 0 means that none has been set, and 1 is used in its place.
  return s > 0 ? s : 1.0f;
}

void paint_icon_at(ImDrawList* list, float cx, float cy, Icon icon, Rgba colour) {
  paint_icon(list, {cx - kIconSide / 2, cy - kIconSide / 2, cx + kIconSide / 2, cy + kIconSide / 2}, icon, colour,
             pixels_per_point());
}

// Allocates one full-width row that senses clicks and takes focus.
struct Row {
  ImRect bb;
  ImGuiID id = 0;
  bool visible = false;
  bool clicked = false;
  ItemResponse response;
};

// Takes the full width left in the window and one row height. The row's id comes from its label,
// so two rows with the same label in one window would share hover, focus and clicks.
Row allocate_row(std::string_view label) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  // At least one point, so that the row never has an empty rectangle.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  Row row;
  row.bb = ImRect(pos, ImVec2(pos.x + width, pos.y + kMenuRowHeight));
  ImGui::PushID(label.data(), label.data() + label.size());
  row.id = ImGui::GetID("menu_row");
  ImGui::PopID();
  ImGui::ItemSize(row.bb.GetSize(), 0.0f);
  // A row that is clipped away gets no click or hover, but its id is still returned so that the
  // callers can publish and measure it.
  if (!ImGui::ItemAdd(row.bb, row.id)) {
    row.response.id = row.id;
    return row;
  }
  row.visible = true;
  bool hovered = false, held = false;
  row.clicked = ImGui::ButtonBehavior(row.bb, row.id, &hovered, &held);
  note_focusable_item();
  row.response = last_item_response(row.clicked);
  // The button's own hover result replaces the general one, since it also respects another item
  // that is holding the mouse.
  row.response.hovered = hovered;
  return row;
}

// Reads the shortcut texts the keyboard handling installed for menu
// entries (shown as written, as a description, without them).
ShortcutTexts shortcut_texts(const WidgetMemory& memory) {
  // When nothing is installed the result has no functions in it, and menu_row falls back to the
  // platform's key label.
  return memory.get<ShortcutTexts>(widget_id("sketvane_shortcut_texts")).value_or(ShortcutTexts{});
}

}  // namespace

// Adds the parts of a row from left to right. A label of 90 with a shortcut of 30 and a label
// start of 28 needs 90 + 28 + 30 + 16 + 10 = 174; without the shortcut 90 + 28 + 8 = 126.
float menu_row_width(float label_width, float indent, float shortcut_width, bool has_shortcut) {
  const float base = label_width + indent + kMenuLabelStart;
  return has_shortcut ? base + shortcut_width + 16 + 10 : base + 8;
}

float menu_width(const WidgetMemory& memory) { return memory.get<float>(width_id()).value_or(0.0f); }

// Keeps only the largest width, so a menu never shrinks within one language. Returns true only
// when the stored value grew.
bool note_menu_width(WidgetMemory& memory, float width) {
  const bool grew = memory.update<float>(width_id(), [width](float& stored) {
    // Written as a negated "greater than" so that a NaN width is turned away as well.
    if (!(width > stored)) return false;
    stored = width;
    return true;
  });
  // The frame being drawn was laid out with the old width, so another one is needed to show the
  // new one.
  if (grew) memory.store<bool>(repaint_id(), true);
  return grew;
}

// Reads and clears the request in one go. However many rows grew during a frame, it yields true
// once.
bool take_menu_repaint(WidgetMemory& memory) {
  const bool wanted = memory.get<bool>(repaint_id()).value_or(false);
  memory.remove<bool>(repaint_id());
  return wanted;
}

// Publishes the accessibility node and notes the width before it paints. The click is returned
// whether or not the row is enabled, so the caller has to check that before it acts.
bool menu_row(std::string_view label, std::string_view shortcut, bool enabled, bool checked, float indent,
              const UiTokens& tokens) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const Row row = allocate_row(label);
  const ShortcutTexts texts = shortcut_texts(memory);
  const std::string shown = shortcut.empty() ? std::string()
                            : texts.key_label ? texts.key_label(shortcut)
                                              : platform_key_label(shortcut);

  if (row.response.has_focus && !label.empty()) a11y_set_label(memory, label);
  ItemResponse response = row.response;
  response.enabled = enabled;
  A11yNode node = a11y_node_for(response, checked ? A11yRole::CheckMenuItem : A11yRole::MenuItem, label);
  // Only a checked row carries a toggle state; an unchecked one is published as a plain menu item.
  if (checked) node.toggled = true;
  if (!shown.empty()) {
    // Only text that parses as a key combination goes out as a shortcut. Other hints become a
    // description, so assistive tools don't announce them as keys.
    if (texts.parses && texts.parses(shortcut)) {
      node.shortcut = shown;
    } else {
      node.description = shown;
    }
  }
  node.disabled = !enabled;
  a11y_publish(memory, std::move(node));
  if (row.response.has_focus) a11y_set_focus(memory, row.id);

  const float label_w = text_width(label);
  const float shortcut_w = text_width(shown);
  note_menu_width(memory, menu_row_width(label_w, indent, shortcut_w, !shown.empty()));
  // Leaves only after the width was noted, so rows that are scrolled or clipped away still widen
  // the menu.
  if (!row.visible) return row.clicked;

  ImDrawList* list = ImGui::GetWindowDrawList();
  // A disabled row is never highlighted, not even under the pointer or with focus.
  const bool lit = enabled && (row.response.hovered || row.response.has_focus);
  if (lit) list->AddRectFilled(row.bb.Min, row.bb.Max, tokens.menu_hover, 5.0f);
  const Rgba label_colour = enabled ? tokens.menu_text : tokens.menu_text_secondary;
  const Rgba shortcut_colour = lit ? tokens.menu_text : tokens.menu_text_secondary;
  const float mid = (row.bb.Min.y + row.bb.Max.y) / 2;
  if (checked) paint_icon_at(list, row.bb.Min.x + kCheckCentre, mid, Icon::Check, label_colour);

  const float text_top = mid - kMenuFontSize / 2;
  // Intersected with the window's clip, so an overlong label is cut off 8 points before the row's
  // right edge.
  list->PushClipRect(row.bb.Min, ImVec2(row.bb.Max.x - kLabelClip, row.bb.Max.y), true);
  paint_text(list, ImVec2(row.bb.Min.x + kMenuLabelStart + indent, text_top), label_colour, label);
  list->PopClipRect();
  // Right-aligned by its measured width and drawn outside the label's clip.
  paint_text(list, ImVec2(row.bb.Max.x - kShortcutInset - shortcut_w, text_top), shortcut_colour, shown);
  return row.clicked;
}

// Returns the whole response rather than just the click, because a submenu also opens on hover.
// For a clipped row the response holds little more than the id.
ItemResponse submenu_row(std::string_view label, Rgba text, Rgba highlight) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const Row row = allocate_row(label);
  if (row.response.has_focus && !label.empty()) a11y_set_label(memory, label);
  A11yNode node = a11y_node_for(row.response, A11yRole::MenuItem, label);
  node.expanded = false;  // has a popup of kind menu
  a11y_publish(memory, std::move(node));
  if (row.response.has_focus) a11y_set_focus(memory, row.id);
  // Noted under the same key as the plain rows, so both kinds share one menu width.
  note_menu_width(memory, text_width(label) + kSubmenuRoom);
  if (!row.visible) return row.response;

  ImDrawList* list = ImGui::GetWindowDrawList();
  if (row.response.hovered || row.response.has_focus) list->AddRectFilled(row.bb.Min, row.bb.Max, highlight, 5.0f);
  const float mid = (row.bb.Min.y + row.bb.Max.y) / 2;
  paint_text(list, ImVec2(row.bb.Min.x + kMenuLabelStart, mid - kMenuFontSize / 2), text, label);
  paint_icon_at(list, row.bb.Max.x - kCheckCentre, mid, Icon::ChevronRight, text);
  return row.response;
}

// Takes up 4 + 1 + 4 = 9 points. That holds only while the vertical item spacing is 0, as
// framed_popup sets it.
void menu_separator() {
  ImGui::Dummy(ImVec2(0, 4));
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImGui::Dummy(ImVec2(width, 1));
  // Half a point down puts a 1-point line in the middle of its strip instead of across two.
  const float y = pos.y + 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + width, y), kMenuSeparatorColour, 1.0f);
  ImGui::Dummy(ImVec2(0, 4));
}

// Handles each axis alone: the wanted place if it fits, else the other side of the opener, else
// against the far edge. `flip` is how far to step back before the popup's own size is taken off,
// and a negative value steps forward.
std::array<float, 2> fit_popup(std::array<float, 2> at, std::array<float, 2> size, const Rect& bounds,
                               std::array<float, 2> flip) {
  const std::array<float, 2> lo = {bounds.min_x, bounds.min_y}, hi = {bounds.max_x, bounds.max_y};
  std::array<float, 2> out = at;
  for (int axis = 0; axis < 2; ++axis) {
    float p = at[axis];
    const float s = size[axis];
    if (p + s > hi[axis]) {
      // With p 1000, s 200, a far edge at 1100 and a flip of 216 this gives 1000 - 216 - 200 =
      // 584.
      const float flipped = p - flip[axis] - s;
      p = flipped >= lo[axis] && flipped + s <= hi[axis] ? flipped : hi[axis] - s;
    }
    // Comes last, so for a popup larger than the bounds the near edge wins and its top-left corner
    // stays visible.
    out[axis] = std::max(p, lo[axis]);
  }
  return out;
}

// For a submenu placed `gap` right of its row, the first value puts its right edge `gap` left of
// the row when flipped. The second lets a submenu that starts 8 above the row end 8 below it. A
// row of 200 by 28 with a gap of 8 gives {216, -44}.
std::array<float, 2> submenu_flip(const Rect& row, float gap) {
  return {row.max_x - row.min_x + 2 * gap, -(row.max_y - row.min_y + 16)};
}

PopupFieldColours::PopupFieldColours(const UiTokens& tokens) {
  // One fill for all three frame states, so a field doesn't change colour under the pointer or
  // while it is edited.
  const Rgba field = rgba(255, 255, 255, 24);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, field);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, field);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, field);
  ImGui::PushStyleColor(ImGuiCol_Text, tokens.menu_text);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, tokens.menu_text_secondary);
}

// Must match the number of colours pushed in the constructor. The object has to go out of scope
// before any colour pushed earlier is popped.
PopupFieldColours::~PopupFieldColours() { ImGui::PopStyleColor(6); }

// Places the window, paints shadow, panel and outline, and then runs the content on top. The
// returned rectangle and hover flag are filled only when the content ran.
MenuFrameResponse framed_popup(const char* id, float x, float y, float min_width, const PopupLook& look,
                               const std::function<void()>& content, std::array<float, 2> flip) {
  // The size is the one the popup had last frame; a popup that appears is
  // measured in a hidden first frame.
  if (const ImGuiWindow* last = ImGui::FindWindowByName(id); last && last->Size.x > 0 && last->Size.y > 0) {
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    const Rect bounds{screen->Pos.x, screen->Pos.y, screen->Pos.x + screen->Size.x, screen->Pos.y + screen->Size.y};
    const auto [fx, fy] = fit_popup({x, y}, {last->Size.x, last->Size.y}, bounds, flip);
    x = fx;
    y = fy;
  }
  ImGui::SetNextWindowPos(ImVec2(x, y));
  // A minimum of 0 leaves the width to the content, as the palette does.
  if (min_width > 0) ImGui::SetNextWindowContentSize(ImVec2(min_width, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(look.margin, look.margin));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, look.radius);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // No spacing between items, so rows touch each other and heights add up exactly.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  // The panel and its shadow are painted by hand under the content: the
  // toolkit's own window background would cover a shadow drawn later.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  MenuFrameResponse out;
  if (ImGui::Begin(id, nullptr, flags)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Done on every call, so popups stack in the order in which they are drawn and a submenu drawn
    // later lies above its menu.
    ImGui::BringWindowToDisplayFront(window);
    const ImVec2 min = window->Pos;
    const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    ImDrawList* list = window->DrawList;
    // How far the shadow can extend past the panel. For the menu look that is 16 + 4 + 2 = 22
    // points.
    const float reach = look.blur + std::max(std::abs(look.shadow_dx), std::abs(look.shadow_dy)) + 2;
    // The `false` replaces the window's clip instead of narrowing it; otherwise the shadow would
    // be cut off at the window's edge.
    list->PushClipRect(ImVec2(min.x - reach, min.y - reach), ImVec2(max.x + reach, max.y + reach), false);
    soft_shadow(list, min, max, ImVec2(look.shadow_dx, look.shadow_dy), look.blur, look.radius, look.shadow);
    list->AddRectFilled(min, max, look.fill, look.radius);
    if (look.outline_width > 0) list->AddRect(min, max, look.outline, look.radius, 0, look.outline_width);
    // Removed before the content runs, so that rows are clipped to the window again.
    list->PopClipRect();
    content();
    out.rect = {min.x, min.y, max.x, max.y};
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // A purely geometric test: it is true even where another window covers this one.
    out.hovered = ImGui::IsMousePosValid(&mouse) && out.rect.contains(mouse.x, mouse.y);
  }
  // The toolkit requires End after every Begin, even one that returned false.
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  return out;
}

PopupLook menu_look(const UiTokens& tokens) {
  return {.margin = kMenuFrameMargin,
          .radius = kMenuFrameRadius,
          .fill = tokens.menu_bg,
          .shadow_dx = 0,
          .shadow_dy = 4,
          .blur = 16,
          .shadow = kFrameShadow};
}

MenuFrameResponse menu_frame(const char* id, float x, float y, float min_width, const std::function<void()>& content,
                             std::array<float, 2> flip) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // Read before the content runs, so a width that a row notes during this frame applies from the
  // next one.
  const float width = std::max(menu_width(memory), min_width);
  return framed_popup(id, x, y, width, menu_look(ui_tokens(memory)), content, flip);
}

void set_main_submenu(WidgetMemory& memory, std::string_view name) {
  memory.store<std::string>(main_open_id(), std::string(name));
}

// Nothing is returned until a submenu has been set; afterwards the last name stays.
std::optional<std::string> main_submenu(const WidgetMemory& memory) { return memory.get<std::string>(main_open_id()); }

void set_select_layer_submenu(WidgetMemory& memory, bool open) { memory.store<bool>(select_layer_id(), open); }

// An absent value reads as closed, so forgetting the submenu and storing false look the same here.
bool select_layer_submenu(const WidgetMemory& memory) { return memory.get<bool>(select_layer_id()).value_or(false); }

void forget_select_layer_submenu(WidgetMemory& memory) { memory.remove<bool>(select_layer_id()); }

}  // namespace sketvane::ui
