#pragma once

#include <functional>
#include <optional>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::pathops {

// The size of a text layer under its own auto-resize mode.
struct TextSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

// How auto layout sizes and aligns text without knowing anything of fonts.
// The engine supplies the real implementation; the layout pass only calls
// it. Each operation answers nothing for a missing node or a layer that is
// not text, and an operation left empty answers nothing too.
struct TextMeasure {
  // The height of the text laid out at the given width.
  std::function<std::optional<double>(const doc::Document&, doc::NodeId, double width)> height_for_width;
  // The text's size under its own auto-resize mode.
  std::function<std::optional<TextSize>(const doc::Document&, doc::NodeId)> auto_size;
  // Distance from the top of the text's box to the baseline of its first
  // line, the offset of its vertical alignment included.
  std::function<std::optional<double>(const doc::Document&, doc::NodeId)> first_baseline;
  // True when the operations answer nothing for every layer that is not
  // text, as the contract above asks: a caller holding a layer's record
  // then need not ask of other layers at all (a commit after an edit of
  // many layers would look each one up again). Left false, every layer is
  // asked, for measurers that size other layers too.
  bool text_layers_only = false;
};

// Calls that treat an empty operation as one that answers nothing.
inline std::optional<double> measure_height_for_width(const TextMeasure& m, const doc::Document& d, doc::NodeId id,
                                                      double width) {
  if (!m.height_for_width) return std::nullopt;
  return m.height_for_width(d, id, width);
}
inline std::optional<TextSize> measure_auto_size(const TextMeasure& m, const doc::Document& d, doc::NodeId id) {
  if (!m.auto_size) return std::nullopt;
  return m.auto_size(d, id);
}
inline std::optional<double> measure_first_baseline(const TextMeasure& m, const doc::Document& d, doc::NodeId id) {
  if (!m.first_baseline) return std::nullopt;
  return m.first_baseline(d, id);
}

}  // namespace sketvane::pathops
