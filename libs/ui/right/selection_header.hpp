#pragma once

// The first row of the Design tab while layers are selected: the name of
// what is selected (a drop-down that turns groups into frames and frames
// into groups and gives a single frame a device or page size), the swap of
// a single frame's orientation, and the quick actions "Create component",
// "Use as mask" and "Boolean groups".

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {

class EditorApp;

// The English name of a layer's kind ("Frame", "Component set"; a boolean
// layer by its operation: "Union", "Subtract", ...).
std::string_view kind_name(const doc::Node& node);

// What the header shows: the English key of the label (translated when
// drawn), and the facts its controls depend on.
struct SelectionKinds {
  std::string label;  // "Frame", "Frames", "Mixed", ...
  bool all_groups = false;
  bool single_frame = false;
  std::optional<doc::BoolOp> shared_op;
  friend bool operator==(const SelectionKinds&, const SelectionKinds&) = default;
};
SelectionKinds selection_kinds(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the records of the ids (`selected_records` or `selected_layers`).
SelectionKinds selection_kinds(const doc::Document& document, std::span<const doc::NodeId> ids,
                               std::span<const SelectedLayer> layers);
// The same made layer by layer.
std::unique_ptr<LayerFold<SelectionKinds>> kinds_fold();


// Where the chevron's 10-point box is centred after a label `label_width`
// wide that starts at `label_x`: 6 points after the label's end.
float chevron_centre_x(float label_x, float label_width);

// A preset's size as the frame menu shows it: "393×852".
std::string preset_size_text(double width, double height);

// The two entries "Frame" and "Group" of a kind menu, the current kind
// ticked; choosing the other converts the layers; either closes the menu.
void convert_frame_group_items(std::span<const doc::NodeId> ids, EditorApp& app, bool is_frame);

// Draws the header row for this frame; `ids` is not empty.
void selection_header(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);
// The same with `selection_kinds` of the ids given.
void selection_header(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                      const SelectionKinds& kinds);

}  // namespace sketvane::ui
