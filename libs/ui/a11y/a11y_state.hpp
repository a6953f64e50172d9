#pragma once

// What the editor knows about keyboard focus for assistive technology and
// for the focus ring: one small record per toolkit context, kept in the
// widget memory under "sketvane_a11y", that widgets write while they draw
// and the editor frame reads after the panels.
//
// The toolkit we draw with has no accessibility bridge of its own, so the
// accessibility nodes that widgets publish are kept here as data as well:
// a tree (a flat list in creation order) rebuilt every frame, readable by
// control clients as JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

struct ImGuiContext;

namespace sketvane::ui {

struct A11yState {
  std::string label;              // spoken text of the focused widget this frame
  WidgetId region = 0;            // the widget that owns the keyboard when nothing else does
  WidgetId focused = 0;           // a focused widget that draws its own focus look: no ring
  WidgetId rect_owner = 0;        // the widget whose ring follows `rect`, clipped to `clip`
  Rect rect;
  Rect clip;
  bool keyboard_nav = false;      // keyboard navigation in use: rings are shown
};

inline constexpr std::string_view kA11yStateId = "sketvane_a11y";

// Sets the keyboard flag and forgets this frame's label, self-drawn widget
// and ring rectangle. The region stays. Also starts a new accessibility
// tree (the finished one stays readable).
void a11y_begin_frame(WidgetMemory& memory, bool keyboard_nav);
// Writes only when the text differs from the stored one.
void a11y_set_label(WidgetMemory& memory, std::string_view text);
void a11y_set_focus(WidgetMemory& memory, WidgetId widget);
void a11y_set_focus_rect(WidgetMemory& memory, WidgetId widget, const Rect& rect, const Rect& clip);
void a11y_set_region(WidgetMemory& memory, WidgetId widget);
WidgetId a11y_focus_region(const WidgetMemory& memory);
std::string a11y_label(const WidgetMemory& memory);
// A copy of the whole record (the defaults when none was made yet).
A11yState a11y_state(const WidgetMemory& memory);

struct A11yFocusInfo {
  bool self_drawn = false;
  bool is_region = false;
  std::optional<Rect> rect;
  std::optional<Rect> clip;
};
// Nothing is reported for id 0.
A11yFocusInfo a11y_focus_info(const WidgetMemory& memory, WidgetId id);

// True when no widget holds the keyboard (`focused_widget` 0) or the one
// that does is the focus region.
bool keyboard_is_free(const WidgetMemory& memory, WidgetId focused_widget);

// ---- accessibility nodes

// Status: a passing message (the window's notice) that assistive technology
// reads out without moving the focus. ColorWell: a colour button, which
// readers announce with the colour it holds.
enum class A11yRole : std::uint8_t {
  Button, ComboBox, MenuItem, CheckMenuItem, ListItem, Canvas, Heading, TreeItem, ToggleButton, Status, Pane,
  Toolbar, ColorWell
};
std::string_view a11y_role_name(A11yRole role);

struct A11yNode {
  WidgetId id = 0;
  A11yRole role = A11yRole::Button;
  Rect bounds;
  std::string label;
  std::optional<std::string> value;
  std::optional<std::string> shortcut;
  std::optional<std::string> description;
  std::optional<bool> toggled;
  std::optional<bool> expanded;
  // Tree items: the level (1 for the top) and whether the item is selected.
  std::optional<std::uint32_t> level;
  std::optional<bool> selected;
  bool disabled = false;
  friend bool operator==(const A11yNode&, const A11yNode&) = default;
};

// Publishes a node for this frame; a second node with the same id replaces
// the fields of the first (a widget may describe itself twice).
void a11y_publish(WidgetMemory& memory, A11yNode node);
// The nodes of the frame being drawn, in creation order.
std::vector<A11yNode> a11y_nodes(const WidgetMemory& memory);
// Records a click-sensing item drawn this frame, shown on screen at
// `bounds`: every such item is owed an accessibility node, or a reader can
// reach it only by its place on the screen.
void a11y_note_clickable(WidgetMemory& memory, WidgetId id, const Rect& bounds);
// The click-sensing items of the last finished frame that no node
// describes (none with their id, none whose bounds hold their centre), for
// control clients: an array of objects with "id" and "bounds".
base::json::Value a11y_unlabelled_json(const WidgetMemory& memory);
// The nodes of the last finished frame, for control clients: an array of
// objects with "id", "role", "bounds" ([min x, min y, max x, max y]),
// "label" (when not empty) and the optional members when set.
base::json::Value a11y_tree_json(const WidgetMemory& memory);
// The same form for the given nodes.
base::json::Value a11y_nodes_json(const std::vector<A11yNode>& nodes);

}  // namespace sketvane::ui
