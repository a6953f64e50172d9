#pragma once

// The style picker popup and the rows that lead to it. Property sections
// draw `style_label` for their slot (the style the selection shares, with a
// click that opens the picker and a button that detaches it); the editor
// frame draws `style_picker_popup` after the variable picker; the Design
// tab shows `local_styles_list` when nothing is selected. Every change goes
// through the command runner, one command per pick or commit, run after the
// frame's drawing.

#include <span>
#include <string_view>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/style_picker/style_picker_state.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

class EditorApp;
struct UiState;

// Replaces any open picker (its editor's unsaved edits are committed
// first, so typed names are never lost) with a fresh one for the layers and
// slot, at the pointer's latest y minus 12 (140 when unknown).
void open_style_picker(EditorApp& app, std::span<const doc::NodeId> ids, StyleSlot slot);
// As above with an editor already open on the style.
void open_style_picker_on(EditorApp& app, std::span<const doc::NodeId> ids, StyleSlot slot, StyleEditorState editor);

// Writes the editor's name and description when they differ from the
// stored style (one "style.update" at most).
void commit_style_edits(EditorApp& app, const doc::Document& document, const StyleEditorState& editor);

// The style row of one slot in a property section; draws nothing when the
// layers share no style (or, outside the text slot, different ones).
void style_label(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot);
// The memory key under which the row keeps, outside the text slot, the
// style its layers share with the fold that made it (`shared_style_fold`;
// a caller that walks the selection anyway may keep it there first).
WidgetId layers_style_key(StyleSlot slot);
// The row itself, `row_height` high: true when its label was clicked; its
// detach button runs "style.detach".
bool applied_style_row(EditorApp& app, float row_height, const StyleLabel& label, StyleSlot slot,
                       std::span<const doc::NodeId> ids);
// The heading of a group of the local styles list.
void style_group_header(float row_height, StyleSlot slot, Rgba colour);
// "Color styles", "Effect styles", "Grid styles" or "Text styles" (English keys).
std::string_view style_kind_label(StyleSlot slot);

// Once per frame, after the variable picker.
void style_picker_popup(EditorApp& app);

// The file's own styles by kind and folder, with nothing selected.
void local_styles_list(EditorApp& app, const engine::DocHandle& document);
// A folder of the list is being renamed: the keyboard stays with its
// field, so Escape ends the rename instead of moving the focus.
bool style_folder_renaming(const WidgetMemory& memory);

}  // namespace sketvane::ui
