#pragma once

// The kit's text inputs. Each shows its text until the user starts typing,
// and returns the new text only on the frame the edit is finished (Enter
// or loss of focus; Escape cancels); the caller runs the command.

#include <optional>
#include <string>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/i18n/bidi_text.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// A one-line field in `rect`: the text (or `hint` when empty) until
// clicked, then a text box with the text selected. Returns the buffer on
// commit even when it is unchanged; callers compare when they need to. Tab
// and Shift+Tab commit too and open the next or the previous of the kit's
// typed fields in drawing order.
std::optional<std::string> text_edit(WidgetId id, std::string_view text, const Rect& rect,
                                     std::string_view hint, std::string_view label);

// The text typed so far into the `text_edit` under `id` while it is being
// typed into; none otherwise. For fields that act on every keystroke.
std::optional<std::string> text_edit_typed(WidgetId id);

// Opens the `text_edit` under `id` for typing, with the keyboard, the next
// time it is drawn, as a click on it would: a dialog whose first act is to
// take a name asks this as it opens.
void open_text_edit(WidgetId id);

// A `text_edit` whose id is made from what it edits (a property's name) is
// drawn under a new id once a commit renamed that: say so, after the old
// field was drawn, and a Tab that committed it goes on to the field after
// it, as from a field that kept its id.
void text_edit_renamed(WidgetId from, WidgetId to);

// `text_edit` in a new row `width` × 24, the hint also its accessible name.
std::optional<std::string> text_field(WidgetId id, std::string_view text, float width, std::string_view hint);

// The click-to-type part of a compact field that its caller paints: the
// whole `rect` senses clicks and is described as a text input named
// `label` showing `shown`; a click starts typing `initial` in a frameless
// box in `box` (text at `font_size`). Enter (not on the frame typing
// starts) or the loss of the keyboard commit, Escape cancels. The buffer
// lives under id + "editing", the box under id + "te", the click area under
// id + "click"; a button drawn over the area afterwards takes the pointer
// first. Paint the field's fill before calling, its border and value after.
struct TypedEntry {
  std::optional<std::string> committed;
  bool typing = false;  // a box is shown this frame
  bool hovered = false;
  bool focused = false;
};
TypedEntry typed_entry(WidgetId id, const Rect& rect, const Rect& box, std::string_view label, std::string_view shown,
                       std::string_view initial, float font_size);
// Whether a `typed_entry` under `id` is being typed into.
bool typed_entry_open(WidgetId id);

// Whether a field of the kit showed its text box in this frame or the one
// before. The box takes the keyboard only in the frame after it first
// shows, so a key pressed at once after the click that opened it still
// belongs to the field, not to the shortcuts.
bool text_box_shown_lately(const WidgetMemory& memory);


// A framed box of `rows` text rows (1 to 3) across the available width;
// returns the text once, when the box loses focus and only when it changed.
std::optional<std::string> text_area(WidgetId id, std::string_view text, std::string_view hint, int rows);
// The text typed so far into the `text_area` under `id` (called where it
// was drawn, with the same ids around) while it holds the keyboard; none
// otherwise. A caller whose area can vanish before it loses focus (its
// panel goes with the selection) keeps this to commit it itself.
std::optional<std::string> text_area_typed(WidgetId id);

// The row `text_area` draws its field in: 16 points in from both sides of
// the available width w, a frame w − 32 wide filled with `fill_colour`
// (corner radius 5, 6 points of margin) around `text_area_edit`.
// `focus_lost` says whether the field gave the keyboard up this frame.
void text_area_row(Rgba fill_colour, std::string& text, WidgetId edit_id, std::string_view hint, std::size_t rows,
                   bool& focus_lost);

// The frameless multi-line field at the cursor, `width` wide and `rows`
// rows high, bound to `text` (Enter breaks the line, Tab is not typed),
// with `hint` shown while it is empty. `edit_id` is the field's own id, the
// one `text_area` made for it.
ItemResponse text_area_edit(std::string& text, WidgetId edit_id, std::string_view hint, std::size_t rows,
                            float width);

// A name shown as a label that turns into a text box for renaming in
// place; right-to-left names are shown and edited in drawing order.
// Refuses a name that is empty or white space only; a new name is returned
// as typed.
// `name` is its accessible name ("Name" when empty).
// A label `InFieldChain` is a link of the typed fields' chain: Tab and
// Shift+Tab in it commit it and open the next or the previous field, and a
// Tab from the field before it opens it (a table's cells, row by row).
enum class FieldChain : bool { Apart, InFieldChain };
std::optional<std::string> editable_label(WidgetId id, std::string_view text, const Rect& rect,
                                          const LabelFont& font = {}, std::string_view name = {},
                                          FieldChain chain = FieldChain::Apart);
// The same label for texts a command judges: every committed text that
// differs (by bytes) from `text` is returned, white space only included.
std::optional<std::string> editable_text_label(WidgetId id, std::string_view text, const Rect& rect,
                                               const LabelFont& font = {}, std::string_view name = {});

// The in-place rename of list items (collections, layers, style folders):
// the editable label above, started by the caller. `start_editing` drops
// the text an abandoned earlier rename left and opens the field on `text`
// with the keyboard. Gives the committed name, if one was committed this
// frame, else whether the field is still open with the keyboard; the
// caller ends its rename when it has neither.
struct RenameOutcome {
  std::optional<std::string> committed;
  bool focused = false;
};
RenameOutcome rename_field(WidgetId id, std::string_view text, const Rect& rect, bool start_editing,
                           const LabelFont& font = {}, FieldChain chain = FieldChain::Apart);

// A name field in `rect` that is open from the frame it is started in:
// `starting` drops any earlier edit text of the field, fills it with `text`
// and asks for the keyboard. Enter or the loss of the keyboard commit the
// typed text (when `accepts_new_name` takes it), Escape ends the edit
// without one.
struct RenameFieldResult {
  std::optional<std::string> committed;
  bool has_focus = false;
  bool ended = false;  // the field gave the keyboard up this frame
};
RenameFieldResult inline_rename_field(WidgetId id, std::string_view text, const Rect& rect, const LabelFont& font,
                                      bool starting);
// Takes the keyboard from a field `inline_rename_field` drew with `id`.
void release_rename_field(WidgetId id);

// Whether a typed name may replace `old_name`: not empty after trimming
// white space and not equal to the old name.
bool accepts_new_name(std::string_view typed, std::string_view old_name);

}  // namespace sketvane::ui
