#pragma once

// What the style picker and the local styles list show, worked out without
// drawing: folders and short names from "/" paths, the sections and groups
// of the picker, the file's own styles (library copies left out), the
// style the selection shares for a slot, the empty-list message, and the
// texts of the rows.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/variables/style.hpp"
#include "ui/icons.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"
#include "ui/style_picker/style_picker_state.hpp"
#include "ui/typography/text_targets.hpp"
#include "ui/variable_ui/variable_candidates.hpp"

namespace sketvane::ui {

// The part of a name before its last "/", trimmed; empty without "/".
std::string style_folder(std::string_view name);
// The part after the last "/", trimmed; the whole trimmed name without "/".
std::string style_display_name(std::string_view name);
// The folder with every "/" shown as " / ".
std::string folder_label(std::string_view folder);
// How a folder is kept in `collapsed_style_folders`: the folder itself for
// this file, "<library id>/<folder>" for a library's.
std::string style_folder_key(const std::optional<std::string>& library, std::string_view folder);

// Paint styles fit fills and strokes, the other kinds their own slot.
bool style_fits(const doc::Style& style, StyleSlot slot);
// The local copy of a library's style: an imported record's `local` member.
bool is_library_copy(const doc::Document& document, std::string_view style_id);
// The search text as matched: trimmed and lower-cased.
std::string style_query(std::string_view typed);
// Empty query, or the lower-cased name contains it.
bool style_matches(const doc::Style& style, std::string_view query);

struct StyleGroup {
  std::string folder;
  std::vector<const doc::Style*> styles;
};
// By folder in order of first occurrence, the group without a folder first.
std::vector<StyleGroup> group_styles(std::span<const doc::Style* const> styles);

struct StyleSection {
  // Absent for this file.
  std::optional<doc::LibraryLink> library;
  std::vector<const doc::Style*> styles;
};
// This file's section first (always there), then one per usable library
// that has a published, fitting, matching style.
std::vector<StyleSection> picker_sections(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                          StyleSlot slot, std::string_view query);
// The colour variables offered for fills and strokes; none for other slots.
std::vector<VariableGroup> color_variable_groups(const doc::Document& document,
                                                 std::span<const UsableLibrary> libraries, std::string_view query);

// The message when no section has a style: "No matching styles" when the
// file has an own style of the slot's kind, else "yet" with where to make one.
std::string_view empty_styles_message(const doc::Document& document, StyleSlot slot);

// Walks the ids in order, skipping missing layers; Mixed without any layer.
SharedStyle shared_style_of_layers(const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot);
// The same from the records of the ids (`selected_records` or `selected_layers`).
SharedStyle shared_style_of_layers(std::span<const SelectedLayer> layers, StyleSlot slot);
// The same made layer by layer.
std::unique_ptr<LayerFold<SharedStyle>> shared_style_fold(StyleSlot slot);
// For the text slot, the style ids of the text styles in effect over the
// selection (the selected characters while a text is edited): None without
// text styles, Mixed unless all are absent or all equal. Other slots as
// `shared_style_of_layers`.
SharedStyle shared_style_of_selection(const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot,
                                      const EditedTextRange& edited);
// The row the check mark goes on: the library's row for a local copy.
std::optional<StyleChoice> current_choice(const doc::Document& document, const SharedStyle& shared);

// The text of the style row for the shared style: none when nothing is
// drawn (None; Mixed outside the text slot), the style's name, "Mixed" or
// "Missing style" (English keys).
struct StyleLabel {
  std::string text;
  bool mixed = false;
  bool missing = false;
};
std::optional<StyleLabel> style_row_label(const doc::Document& document, const SharedStyle& shared, StyleSlot slot);

// The editor on the first style whose id or name is the key (id first on
// each style): its id, name and description, focus_name off; none without.
std::optional<StyleEditorState> editor_state_of_style(std::span<const doc::Style> styles, std::string_view key);
// A fresh picker for the layers and slot, at the pointer's y minus 12, or
// at 140 when the pointer's position is unknown.
StylePickerState new_style_picker(std::span<const doc::NodeId> ids, StyleSlot slot, std::optional<float> pointer_y);
// What the "stylePicker" request opens: the selection's picker at 140,
// with the editor on the style `style` names when the document has it.
StylePickerState style_picker_for_request(const doc::Document* document, std::span<const doc::NodeId> selection,
                                          StyleSlot slot, std::optional<std::string_view> style);

// The popup's top-left corner on a screen (left, top, right, bottom): 272
// points left of the right panel (260 more while the colour picker is
// open), the top clamped to [top + 48, max(bottom - 460, top + 48)].
Point style_picker_origin(const Rect& screen, float right_panel_width, bool color_picker_open, float requested_top);

// The font size rounded to 2 decimals (whole numbers without decimals),
// "/" and the line height.
std::string text_style_size_label(const doc::TextStyle& style);
// Cells per grid row: 3 for text styles, 7 for the others.
std::size_t grid_columns(const doc::Style& first);

}  // namespace sketvane::ui
