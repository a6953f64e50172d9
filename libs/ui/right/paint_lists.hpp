#pragma once

// The Design tab's "Fill" and "Stroke" sections: the paint list that every
// selected layer shares, topmost paint first, one row per paint that can
// be dragged into a new place, with "Add fill" / "Add stroke" in the
// header; a hint in place of the rows when the layers' lists differ. While
// characters are selected in a text being edited, the Fill section shows
// and sets the fill of those characters instead.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {

class EditorApp;

// The list every layer shares; mixed when one differs (every field compared
// exactly) or no id names a layer. Ids that name no layer are skipped.
struct CommonPaints {
  bool mixed = true;
  std::vector<doc::Paint> paints;
  friend bool operator==(const CommonPaints&, const CommonPaints&) = default;
};
CommonPaints common_paints(const doc::Document& document, std::span<const doc::NodeId> ids, bool fills);
// The same from the records of the ids (`selected_records` or `selected_layers`).
CommonPaints common_paints(std::span<const SelectedLayer> layers, bool fills);
// The same made layer by layer.
std::unique_ptr<LayerFold<CommonPaints>> paints_fold(bool fills);

// The fills of the characters [start, end) of a text layer: each style
// span's own fills, else the layer's; none (mixed) when two overlapping
// spans differ, when no span overlaps, or when the layer is missing or no
// text.
std::optional<std::vector<doc::Paint>> selection_fills(const doc::Document& document, doc::NodeId layer,
                                                       std::uint64_t start, std::uint64_t end);

// Where the paint at `index` is after the list's paint `from` moved to `to`.
std::size_t index_after_move(std::size_t index, std::size_t from, std::size_t to);

struct StrokeWeightValues;

// The section for this frame; `list` is `common_paints` of the ids. A
// shared, non-empty stroke list is followed by the stroke weight rows when
// their values are given.
void fill_stroke_section(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                         bool fills, const CommonPaints& list, const StrokeWeightValues* stroke_weight = nullptr);

}  // namespace sketvane::ui
