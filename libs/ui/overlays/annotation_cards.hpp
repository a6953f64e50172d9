#pragma once

// Dev mode's annotations as cards beside their layers: one card per
// annotation, to the right of the layer and tied to its top-right corner,
// with the category chip, the text and the pinned properties; cards are
// pushed down so that they never overlap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/dev_mode/dev_mode_state.hpp"
#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// One card drawn in the last frame: its layer, the annotation's index, its
// category's id and the values of its pinned properties as shown.
struct ShownCard {
  NodeId layer = 0;
  std::size_t index = 0;
  std::optional<std::string> category;
  std::vector<std::string> values;
  friend bool operator==(const ShownCard&, const ShownCard&) = default;
};

// What the cards keep between frames: the annotated layers of the page with
// the key they were found for, and the cards the last frame drew (for
// control clients).
struct AnnotationCardsState {
  std::optional<std::uint64_t> tab_id;
  std::uint64_t change_counter = 0;
  NodeId page = 0;
  std::vector<NodeId> annotated_layers;
  std::vector<ShownCard> shown;
};

// Draws nothing unless the right panel shows the Inspect tab and no
// presentation runs. Shows the annotations the window's filter takes; a
// filter on a category the document no longer shows goes back to all.
void annotation_cards(const CanvasContext& ctx, ShapeList& out, AnnotationCardsState& state,
                      dev_mode::CanvasAnnotationFilter& filter, bool inspect_tab, bool presenting);

// Lines of text wrapped at the width, at most `max_lines`, the last cut
// with "…" when more would follow.
std::vector<std::string> wrap_text(const TextMeasure& measure, std::string_view text, float size, FontFace face,
                                   float width, std::size_t max_lines);

}  // namespace sketvane::ui
