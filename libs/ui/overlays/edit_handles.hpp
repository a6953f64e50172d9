#pragma once

// The handles that on-canvas editing offers, drawn at the points the
// handle drags hit-test: a gradient's ends, width point and stops, a
// progressive blur's ends, an image's crop, and an auto-layout frame's
// padding and gap bands (the one under the pointer or being dragged with
// its value) and grid tracks.

#include <cstddef>
#include <optional>

#include "ui/overlays/canvas_handles.hpp"

namespace sketvane::ui {

// `drag` is the handle drag in progress, if any; `selected_stop` the
// gradient stop the colour picker edits (its "cp_stop"), ringed in the
// accent.
void paint_edit_handles(const CanvasContext& ctx, ShapeList& out, const HandleTargets& targets,
                        const std::optional<HandleDrag>& drag, std::size_t selected_stop = 0);

}  // namespace sketvane::ui
