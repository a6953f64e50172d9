#pragma once

// What the canvas's selection overlay needs of the selected layers that
// depends only on the document snapshot and the selection: whether one is
// component-related or locked, the transform box, and each layer's page
// bounds. They are worked out once per (snapshot, selection) and kept, so a
// frame with many layers selected outlines only those it can see instead of
// walking the whole selection again.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {

class WidgetMemory;

struct SelectionFacts {
  bool component_related = false;  // some layer is (`is_component_related`)
  bool locked = false;             // some layer is locked
  std::optional<engine::TransformBox> box;
  // One per selected id, in order; none for an id without a layer.
  std::vector<std::optional<geom::Bounds>> bounds;
  std::vector<doc::NodeId> sorted_ids;  // the selection, sorted, to look ids up in
  std::vector<doc::NodeId> slot_owners;
  std::vector<doc::NodeId> boolean_operands;

  bool selected(doc::NodeId id) const;
  friend bool operator==(const SelectionFacts&, const SelectionFacts&) = default;
};

SelectionFacts selection_facts(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the selection's layers (`selected_layers` of `ids`).
SelectionFacts selection_facts(const doc::Document& document, std::span<const doc::NodeId> ids,
                               std::span<const SelectedLayer> layers);

// The facts of `ids` from `before`, the facts of the same snapshot for the
// selection `ids` begins with (one entry of `bounds` per id of it): only
// the layers added are looked at, but for the transform box, which an
// added layer holding a selected one changes as a whole. Equal to
// `selection_facts(document, ids)`.
SelectionFacts grown_selection_facts(const doc::Document& document, const SelectionFacts& before,
                                     std::span<const doc::NodeId> ids);
// The same from the layers of `ids` (one entry per id).
// `before` is taken by value: a caller done with it moves it in, and its
// lists grow in place.
SelectionFacts grown_selection_facts(const doc::Document& document, SelectionFacts before,
                                     std::span<const doc::NodeId> ids, std::span<const SelectedLayer> layers);

// The components, component sets and instances whose slots the selection
// shows: each selected layer's own, else its instance's, else its main
// component's; each once, in the selection's order.
std::vector<doc::NodeId> slot_owners(const doc::Document& document, std::span<const doc::NodeId> layers);
std::vector<doc::NodeId> slot_owners(std::span<const SelectedLayer> layers);

// The boolean-group operands of the selection followed by those of `more`
// (the layer being edited, the hovered one), each once: the list the
// selection and `more` together give, without walking the selection again.
std::vector<doc::NodeId> operands_with(const SelectionFacts& facts, const doc::Document& document,
                                       std::span<const doc::NodeId> more);

// The facts of the snapshot and selection, kept in the memory for the next
// frame while both stay the same, and grown from the kept ones when the
// selection only gained layers at its end (a Shift-click, a marquee
// taking more).
std::shared_ptr<const SelectionFacts> cached_selection_facts(WidgetMemory& memory, const engine::DocHandle& document,
                                                             const std::vector<doc::NodeId>& ids);

}  // namespace sketvane::ui
