#pragma once

// The one-line text box that the kit's fields turn into while they are
// typed into: the toolkit's text box without a frame, placed in a
// rectangle, with the focus handling the fields share. Not for use outside
// libs/ui/widgets.

#include <string>
#include <string_view>

#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

struct ImFont;

namespace sketvane::ui::kit {

struct InlineBoxOptions {
  Rect rect;        // where the text sits (vertically centred in it)
  float width = 0;  // the box's width from rect.min_x
  float font_size = 11;
  ImFont* font = nullptr;
  Rgba text_colour = 0;
  std::string_view hint;
  bool starting = false;    // the edit began this frame: focus is asked for
  bool select_all = false;  // select the whole text once the box is active
};

struct InlineBoxResult {
  unsigned box_id = 0;
  bool focused = false;
  // The box had the keyboard and gave it up this frame, or never took it.
  bool lost_focus = false;
  bool selection_applied = false;
};

// The focus bookkeeping of a box that a field shows while it is typed
// into, for boxes drawn by other code: `begin_box_focus` before the box
// (it asks for the keyboard while the box has not had it yet), then
// `end_box_focus` with the box's id once it is drawn. A pending
// select-all is applied to the box's state as soon as it is active.
struct BoxFocus {
  bool had_focus = false;
  int frames_waiting = 0;
  bool select_pending = false;
};
BoxFocus begin_box_focus(WidgetId state_id, bool starting, bool select_all);
InlineBoxResult end_box_focus(WidgetId state_id, BoxFocus focus, unsigned box_id, bool starting);

// Shows `buffer` in the box and edits it in place. The focus bookkeeping
// lives under `state_id` until `forget_inline_box`.
InlineBoxResult inline_text_box(WidgetId state_id, std::string& buffer, const InlineBoxOptions& options);
void forget_inline_box(WidgetId state_id);
// Takes the keyboard away from the box when it holds it.
void release_inline_box(unsigned box_id);

// The kit's typed fields (numeric fields and one-line text fields) form
// one chain in the order they are drawn: Tab or Shift+Tab in one commits it
// and opens the next or the previous field of the chain on a later frame.
// Each field notes itself every frame it is drawn.
void note_field_drawn(WidgetMemory& mem, WidgetId id, int frame);
// Whether a Tab from another field lands on this one now; a Tab that finds
// no field within a few frames is dropped.
bool tabbed_into(WidgetMemory& mem, WidgetId id, int frame);
// Notes a Tab or Shift+Tab (without Ctrl or Alt) pressed this frame in the
// field's box; true when there was one.
bool note_field_tab(WidgetMemory& mem, WidgetId id, int frame);
// The field `from` is drawn as `to` from now on: in the drawing order and
// as the field a Tab left.
void rename_field(WidgetMemory& mem, WidgetId from, WidgetId to);
// Notes that a field's box was typed into this frame: its Tab and
// Shift+Tab are its own then (`numeric_field_typing`).
void note_field_typing(WidgetMemory& mem, int frame);

}  // namespace sketvane::ui::kit
