#pragma once

// The Prototype tab with a selection: about the first selected layer, its
// flow starting point (for a top-level frame), its interactions as rows
// (or, when the selected layers differ, a notice and "Remove all"), the
// floating interaction editor beside the panel, and the scroll behaviour
// of frames and their children. Every edit is one command.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::ui {

class EditorApp;

// Whether the selection is mixed: some layer after the first is missing or
// holds another interaction list than the first.
bool interactions_mixed(const doc::Document& document, std::span<const doc::NodeId> selection);

// The action a new interaction starts with: "Navigate to" by the default
// rules, else back.
doc::Action new_interaction_action(const doc::Document& document, std::optional<doc::NodeId> page,
                                   doc::NodeId layer);

// The editor's top: the open row's top (else the panel's top plus 80),
// at most the screen's bottom minus 420, then at least its top plus 48.
float interaction_editor_top(std::optional<float> row_top, float panel_top, float screen_top, float screen_bottom);
// The height of the editor's scroll area.
float interaction_editor_scroll_height(float bottom_limit, float window_top);
// Whether some action (conditional blocks to 15 levels down) animates.
bool interaction_animates(const doc::Interaction& interaction);
// "Action" for at most one action, else "Actions" (untranslated keys).
std::string_view actions_heading(const doc::Interaction& interaction);

// The rows the scroll behaviour section shows for the layer.
struct ScrollRows {
  bool position = false;
  bool overflow = false;
};
ScrollRows scroll_rows(const doc::Document& document, doc::NodeId layer);
// The labels of the stored values, and the JSON values in menu order.
std::string_view scroll_position_label(doc::ScrollPosition position);
std::string_view overflow_label(doc::Overflow overflow);

// The rows themselves, each `row_height` high; a pick writes every id.
void scroll_position_row(float row_height, const doc::Node& layer, std::span<const doc::NodeId> ids, EditorApp& app);
void overflow_row(float row_height, const doc::Node& layer, std::span<const doc::NodeId> ids, EditorApp& app);

// The tab's view with a non-empty selection.
void prototype_selection_view(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page,
                              std::span<const doc::NodeId> selection);

}  // namespace sketvane::ui
