/*
 * Resizes one frame-like layer to a clamped size, then commits the change against a copy of the
 * document taken just before.
 */
#include "engine/props/screen_fit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/props/sizing.hpp"

namespace sketvane::engine::props {

void fit_frame_to_screen(doc::Document& document, NodeId id, double width, double height,
                         const pathops::CommitSteps& steps) {
  // The clamps below would let a NaN through.
  if (!std::isfinite(width) || !std::isfinite(height)) return;
  const doc::Node* n = document.node(id);
  if (!n || !doc::is_frame_like(n->type())) return;
  width = std::clamp(width, 1.0, kMaxScreenSide);
  height = std::clamp(height, 1.0, kMaxScreenSide);
  // Compared after clamping, so asking 0 x 0 of a 1 x 1 frame leaves the document untouched.
  if (std::abs(n->width - width) < 1e-9 && std::abs(n->height - height) < 1e-9) return;
  document.changed.clear();
  // Taken before the resize, since the commit is handed the old state too.
  const doc::Document before = document;
  if (!resize_node(document, id, width, height)) return;
  (void)pathops::commit_document(document, before, steps);
}

}  // namespace sketvane::engine::props
