#pragma once

// The body of the Design tab's "Position" section: align, distribute and
// tidy the selected layers, their X and Y (measured from the nearest
// ancestor that is not a group), leaving or rejoining an auto layout flow,
// rotation with quick rotate and flip buttons, and resizing constraints.
// Nothing is kept between frames: every value is read from the document
// each frame and every change is one command.

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "doc/layout/layout.hpp"
#include "doc/tree/document.hpp"
#include "ui/right/arithmetic_edit.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {

class EditorApp;

// What the body shows for a selection; none stands for "Mixed".
struct PositionFacts {
  std::optional<double> x, y, rotation;
  bool in_auto_layout = false;
  enum class Absolute { All, None, Mixed } absolute = Absolute::Mixed;
  bool constraints_shown = false;
  // The pair is common or not as a whole: layers that differ on either
  // axis show both as mixed.
  std::optional<doc::HConstraint> horizontal;
  std::optional<doc::VConstraint> vertical;
  friend bool operator==(const PositionFacts&, const PositionFacts&) = default;
};
PositionFacts position_facts(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the selection's layers (`selected_layers` of the ids).
PositionFacts position_facts(std::span<const SelectedLayer> layers);
// The same made layer by layer.
std::unique_ptr<LayerFold<PositionFacts>> position_fold();

// "LeftRight" and "TopBottom" read "Left & right" and "Top & bottom";
// every other name as it is.
std::string_view constraint_label(std::string_view name);

// The body, drawn at the layout cursor; the facts are `position_facts` of
// the ids, which the Design tab works out once per snapshot and selection.
void alignment_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids);
void alignment_section(EditorApp& app, std::span<const doc::NodeId> ids, const PositionFacts& facts);

}  // namespace sketvane::ui
