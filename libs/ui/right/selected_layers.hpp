#pragma once

// What the Design tab's summary and the canvas's selection overlay read of
// each selected layer and the layers above it, worked out in one pass per
// snapshot and selection. A large selection is mostly runs of siblings,
// and everything above a layer is the same for its siblings, so the walk
// up the tree is made once per run instead of once per layer and per
// question; the layers themselves are looked up run by run (neighbours in
// the layer map are found next to each other). The answers are those of
// the plain per-layer walks (`selected_layers_one_by_one`).
//
// The pass stays on the calling thread, and each layer's entry is written
// once, as it is worked out: on a busy machine, parts handed to the task
// scheduler waited for a processor longer than they saved.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"

namespace sketvane::ui {

class WidgetMemory;

struct SelectedLayer {
  doc::NodeId id = 0;
  const doc::Node* node = nullptr;    // none when no layer has the id; then the rest is as below
  const doc::Node* parent = nullptr;  // none at the top or when the parent is missing
  std::optional<doc::NodeId> enclosing_instance;  // engine::enclosing_instance
  bool inside_instance = false;                   // engine::is_inside_instance
  std::optional<doc::NodeId> owning_component;    // engine::owning_component
  bool locked = false;                            // engine::node_is_locked
  // The first boolean group among the layer's ancestors, whose operands the
  // canvas shows.
  std::optional<doc::NodeId> boolean_group;
  geom::Transform world;                       // doc::world_transform
  geom::Transform frame_relative;              // doc::frame_relative_transform
  std::optional<geom::Bounds> bounds;          // doc::world_bounds

  friend bool operator==(const SelectedLayer&, const SelectedLayer&) = default;
};

// One entry per id, in order.
std::vector<SelectedLayer> selected_layers(const doc::Document& document, std::span<const doc::NodeId> ids);

// The id and record of each id alone, the other facts left as for a
// missing layer: for the summaries that read nothing but the layer's own
// record.
std::vector<SelectedLayer> selected_records(const doc::Document& document, std::span<const doc::NodeId> ids);

// The same as `selected_layers`, each fact asked of the document on its own, layer by layer:
// the plain reference of the pass above.
std::vector<SelectedLayer> selected_layers_one_by_one(const doc::Document& document, std::span<const doc::NodeId> ids);

// The layers of the snapshot and selection, kept in the memory for the next
// frame (and for whichever of the tab and the overlay asks second) while
// both stay the same, and grown from the kept ones when the selection only
// gained layers at its end.
std::shared_ptr<const std::vector<SelectedLayer>> cached_selected_layers(WidgetMemory& memory,
                                                                        const engine::DocHandle& document,
                                                                        const std::vector<doc::NodeId>& ids);
// The layers kept by `cached_selected_layers` when they are those of this
// snapshot and `ids`, else none (and nothing is worked out or kept): for a
// section that may be shown other layers than the selection.
std::shared_ptr<const std::vector<SelectedLayer>> kept_selected_layers(const WidgetMemory& memory,
                                                                      const engine::DocHandle& document,
                                                                      std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
