// The style row of the property sections, the heading of a local styles
// group, and the opening and committing of the style picker.

#include <imgui.h>

#include <algorithm>

#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/style_picker/style_args.hpp"
#include "ui/style_picker/style_draw_p.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/translate.hpp"
#include "ui/typography/text_targets.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

using namespace style_draw;

namespace {

// Looked up on each call, so it follows whichever ImGui context is current.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The style a slot of the layers shares, kept for the document snapshot and
// the list of layers it was worked out for: the rows look it up each frame
// instead of walking the selection again, and a layer added to the
// selection is compared alone.
SharedStyle layers_style(const EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                         StyleSlot slot) {
  // The test below compares addresses, not contents: an equal copy of the document also takes the
  // path that keeps nothing.
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Only the tab's own snapshot has a handle to keep; a preview's base is
  // looked at afresh.
  if (!tab || &*tab->document != &document) return shared_style_of_layers(document, ids, slot);
  // Each slot has its own key, so the fill, text and effect rows of one frame don't replace each
  // other's record.
  return *kept_record_fold_facts<SharedStyle>(memory(), layers_style_key(slot), tab->document, ids,
                                              [slot] { return shared_style_fold(slot); });
}

}  // namespace

// Outside the unnamed namespace, so that other files can name the same record.
WidgetId layers_style_key(StyleSlot slot) { return widget_id("shared_style_cache", static_cast<std::uint64_t>(slot)); }

namespace {

// ImGui marks a missing pointer with an extreme position; that becomes nullopt here rather than a
// coordinate to place things by.
std::optional<float> pointer_y() {
  const ImVec2 m = ImGui::GetIO().MousePos;
  if (!ImGui::IsMousePosValid(&m)) return std::nullopt;
  return m.y;
}

// The row's content band: 24 high, centred, inset 16 on both sides.
Rect content_band(float row_height) {
  // The cursor is read before Dummy, which claims the whole row and moves the cursor on. For a 32
  // high row at y 100 the band runs from 104 to 128.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({w, row_height});
  const float top = at.y + (row_height - 24) / 2;
  return {at.x + 16, top, at.x + w - 16, top + 24};
}

}  // namespace

std::string_view style_kind_label(StyleSlot slot) {
  switch (slot) {
    case StyleSlot::Effect: return "Effect styles";
    case StyleSlot::Grid: return "Grid styles";
    case StyleSlot::Text: return "Text styles";
    default: return "Color styles";
  }
}

// When style_edit_args yields nothing, no command runs.
void commit_style_edits(EditorApp& app, const doc::Document& document, const StyleEditorState& editor) {
  if (const std::optional<base::json::Value> args = style_edit_args(document.styles, editor))
    (void)app.run_command("style.update", *args);
}

// Edits pending in an open editor are committed first, because the assignment at the end destroys
// that editor's state. They go against the active tab's document; with no active tab they are
// dropped.
void open_style_picker(EditorApp& app, std::span<const doc::NodeId> ids, StyleSlot slot) {
  if (app.ui.style_picker && app.ui.style_picker->editor) {
    if (const engine::OpenDoc* tab = app.engine.active_tab())
      commit_style_edits(app, *tab->document, *app.ui.style_picker->editor);
  }
  app.ui.style_picker = new_style_picker(ids, slot, pointer_y());
}

// Goes through open_style_picker so that an earlier editor is committed before this one takes its
// place. The dereference relies on that call having just filled style_picker.
void open_style_picker_on(EditorApp& app, std::span<const doc::NodeId> ids, StyleSlot slot, StyleEditorState editor) {
  open_style_picker(app, ids, slot);
  app.ui.style_picker->editor = std::move(editor);
}

// Returns whether the label was clicked and leaves the opening of the picker to the caller;
// detaching is carried out here.
bool applied_style_row(EditorApp& app, float row_height, const StyleLabel& label, StyleSlot slot,
                       std::span<const doc::NodeId> ids) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect band = content_band(row_height);
  // The 32 taken off hold the 24 wide detach button and a gap of 8: a 208 wide band gives a 176
  // wide label, so a click on the button doesn't count as one on the label. Bands under 72 wide
  // keep a label of 40.
  const float width = std::max(band.max_x - band.min_x - 32, 40.0f);
  const Rect area{band.min_x, band.min_y, band.min_x + width, band.max_y};
  const ItemResponse r = sense_area(area, widget_id("applied_style", style_slot_field(slot)));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered) dl->AddRectFilled({area.min_x, area.min_y}, {area.max_x, area.max_y}, tokens.hover_fill(), 5.0f);
  const float cy = (area.min_y + area.max_y) / 2;
  icon_in(dl, {area.min_x + 5, cy - 7, area.min_x + 19, cy + 7}, slot == StyleSlot::Text ? Icon::Text : Icon::Styles,
          tokens.icon_secondary);
  // The mixed and missing labels are interface phrases and get translated; other text is passed
  // through as it is, even if it happens to match a phrase.
  const std::string text = label.mixed || label.missing ? std::string(tr(label.text)) : label.text;
  // Text starts 26 in and may take width - 32, so it stops 6 before the area's edge: 144 points in
  // a 176 wide area.
  const std::string shown = elide(text, std::max(width - 32, 0.0f), 11.0f);
  if (!shown.empty())
    text_at(dl, area.min_x + 26, cy, label.mixed ? tokens.text_secondary : tokens.text, shown, 11.0f);
  // The node carries the full text, not the elided one that is drawn.
  A11yNode node = a11y_node_for(r, A11yRole::Button, text);
  node.description = std::string(
      tr(label.mixed ? "The selection uses several text styles: click to apply one" : "Change style"));
  a11y_publish(memory(), node);
  if (r.hovered) show_tooltip(*node.description);

  const Rect detach{band.max_x - 24, band.min_y, band.max_x, band.max_y};
  if (icon_button_at(detach, widget_id("applied_style_detach", style_slot_field(slot)), Icon::Detach,
                     tr(label.mixed ? "Detach styles" : "Detach style")))
    (void)app.run_command("style.detach", detach_style_args(ids, slot));
  return r.clicked;
}

// Senses no input, so there is no ItemResponse to build the node from and its id, role and bounds
// are set by hand. The id depends on the slot alone: two headers of one slot would share it.
void style_group_header(float row_height, StyleSlot slot, Rgba colour) {
  const Rect band = content_band(row_height);
  const std::string_view title = tr(style_kind_label(slot));
  text_at(ImGui::GetWindowDrawList(), band.min_x, (band.min_y + band.max_y) / 2, colour, title, 11.0f);
  A11yNode node;
  node.id = widget_id("style_group_header", style_slot_field(slot));
  node.role = A11yRole::Heading;
  node.bounds = band;
  node.label = std::string(title);
  a11y_publish(memory(), std::move(node));
}

void style_label(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot) {
  // Text styles can differ within a layer, so the answer also depends on the range being edited;
  // the record kept by layers_style is keyed by slot and layers and doesn't know that range.
  const SharedStyle shared = slot == StyleSlot::Text
                                 ? shared_style_of_selection(document, ids, slot, edited_text_range(app.engine))
                                 : layers_style(app, document, ids, slot);
  // Without a label the function returns before content_band claims space, so the row leaves no
  // gap.
  const std::optional<StyleLabel> label = style_row_label(document, shared, slot);
  if (!label) return;
  if (applied_style_row(app, 32.0f, *label, slot, ids)) open_style_picker(app, ids, slot);
}

}  // namespace sketvane::ui
