#pragma once

// The Assets view of the left panel: a search box, the active document's
// and its libraries' components as tiles and styles as rows. A click on a
// tile places the component in the middle of the view, a drag drops it on
// the canvas (with Alt, swaps the instance under the pointer), a click on a
// style applies it to the selection.

#include <array>
#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "ui/layers/layers_panel.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// The asset being dragged, kept in the widget memory while the drag lasts.
struct AssetDrag {
  std::optional<std::string> library;
  doc::NodeId component = 0;
  bool is_set = false;
};

void assets_panel(EditorApp& app, const Rect& area, const LayersPanelFrame& frame);

// What the canvas shows while a component is dragged over the page point
// (x, y): the container "instance.place" puts the instance in (none for the
// page) and, in an auto-layout frame that is no grid, the insertion line
// at the index it inserts at, as a layer dragged into a stack shows it.
// `local_component` is the dragged component of this file: an instance
// never lands inside it, so over it nothing is shown.
struct AssetDropPreview {
  std::optional<doc::NodeId> target;
  std::optional<std::array<double, 4>> insert_line;
  friend bool operator==(const AssetDropPreview&, const AssetDropPreview&) = default;
};
AssetDropPreview asset_drop_preview(const doc::Document& document, doc::NodeId page, double x, double y,
                                    std::optional<doc::NodeId> local_component);

// Runs "instance.place" (or "library.place" for a library's component)
// centred on the page point.
void place_component(EditorApp& app, const std::optional<std::string>& library, doc::NodeId component, double x,
                     double y);

// The notice after a library was added: its name from the result.
void notify_library_added(EditorApp& app, const base::json::Value& result);

// The toast after accepting library updates, from the command's result.
std::string updates_accepted_text(const base::json::Value& result);

}  // namespace sketvane::ui
