#pragma once

// The "Layers" part of the left panel: its header with the search button,
// the search field while searching, and the scrolling list of the current
// page's layers. The rows report what the user did; the panel turns that
// into commands once the list is drawn, shows the drag ghost and keeps the
// tree open down to a layer selected elsewhere.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/node_id.hpp"
#include "ui/layers/layer_row.hpp"
#include "ui/window_model.hpp"

struct ImFont;

namespace sketvane::ui {

class EditorApp;

struct LayersPanelFrame {
  double time = 0;
  std::function<void(double)> repaint;
};

// Draws the panel in `area` (screen points) of the current toolkit window.
void layers_panel(EditorApp& app, const Rect& area, const LayersPanelFrame& frame);

// The floating label of dragged items next to the pointer at (x, y).
void drag_ghost(float x, float y, std::string_view label);
// The ghost's drawn text for a label: cut with "…" to 240 points of
// `measure`, keeping the label's logical start, in drawing order when it
// holds right-to-left text.
std::string ghost_text(std::string_view label, const std::function<float(std::string_view)>& measure);
// A name as the left panel's rows and tiles draw it (layers, pages,
// assets): cut with "…" to `width`
// points at 11 points of `font` (the current font when null), keeping the
// name's logical start, in drawing order when it holds right-to-left text.
std::string row_name_text(std::string_view name, float width, ImFont* font);

// What a click on a row with the modifiers selects, given the rows' ids in
// list order, the selection and the anchor; and the anchor after it.
struct RowClickSelection {
  std::vector<doc::NodeId> ids;
  std::optional<doc::NodeId> anchor;
  friend bool operator==(const RowClickSelection&, const RowClickSelection&) = default;
};
RowClickSelection row_click_selection(const std::vector<LayerRowEntry>& rows, const std::vector<doc::NodeId>& selection,
                                      std::optional<doc::NodeId> anchor, doc::NodeId clicked, RowModifiers modifiers);

// The "node.reparent" arguments of a drop, none when the target's parent
// cannot be found.
std::optional<base::json::Value> layer_drop_args(const doc::Document& document, const std::vector<doc::NodeId>& dragged,
                                                 const LayerDrop& drop);

// The "node.set" arguments that bring each dropped layer into a clipping
// frame's box when its place on the page lies wholly outside it, where the
// clip would hide it without a trace; none for a frame that does not clip.
std::vector<base::json::Value> clipped_drop_moves(const doc::Document& document,
                                                  const std::vector<doc::NodeId>& dragged, doc::NodeId parent);
// The command a drop runs with its "node.reparent" arguments: the reparent
// alone, or a batch of it and those moves, one undo step.
std::pair<std::string, base::json::Value> layer_drop_command(const doc::Document& document,
                                                             const std::vector<doc::NodeId>& dragged,
                                                             base::json::Value reparent);

// The layers a drag moves: the whole selection when the dragged layer is
// part of it, else that layer alone.
std::vector<doc::NodeId> dragged_layers(doc::NodeId dragged, const std::vector<doc::NodeId>& selection);

}  // namespace sketvane::ui
