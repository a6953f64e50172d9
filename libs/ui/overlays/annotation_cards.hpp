#pragma once

// Dev mode's annotations as cards beside their layers: one card per
// annotation, to the right of the layer and tied to its top-right corner,
// with the category chip, the text and the pinned properties; cards are
// pushed down so that they never overlap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// Which annotations are shown: all, only those without a category, or one
// category by name.
struct CategoryFilter {
  enum class Kind : std::uint8_t { All, Uncategorised, Named } kind = Kind::All;
  std::string name;
  friend bool operator==(const CategoryFilter&, const CategoryFilter&) = default;
};

// What the cards keep between frames: the annotated layers of the page with
// the key they were found for, and the filter the dev-mode panel sets.
struct AnnotationCardsState {
  std::optional<std::uint64_t> tab_id;
  std::uint64_t change_counter = 0;
  NodeId page = 0;
  std::vector<NodeId> annotated_layers;
  CategoryFilter filter;
};

// Draws nothing unless the right panel shows the Inspect tab and no
// presentation runs.
void annotation_cards(const CanvasContext& ctx, ShapeList& out, AnnotationCardsState& state, bool inspect_tab,
                      bool presenting);

// Lines of text wrapped at the width, at most `max_lines`, the last cut
// with "…" when more would follow.
std::vector<std::string> wrap_text(const TextMeasure& measure, std::string_view text, float size, FontFace face,
                                   float width, std::size_t max_lines);

}  // namespace sketvane::ui
