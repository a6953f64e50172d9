#pragma once

// Two controls the typography panel draws with the binding rules of the
// other property panels: the bindable metric field (line height, letter
// spacing), a glyph field that a number variable can stand in for, and the
// segmented text control, a row of text segments (decoration, letter case,
// lists, trim, truncation). Neither keeps state or changes anything itself
// except through the binding path.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

class EditorApp;

// What the typography panel hands a metric field.
struct MetricFieldDescriptor {
  std::string binding_field;  // "lineHeight" or "letterSpacing"
  std::string widget_id;      // "ty_lh", "ty_ls"
  std::string label;          // translated
  std::uint8_t glyph = 0;     // passed on to the glyph field
};

// The typography panel's metric field: the labelled glyph field.
std::optional<std::string> typography_metric_field(const MetricFieldDescriptor& descriptor, std::string_view shown,
                                                   float width);

// `width` × 24 at the cursor. While a text is being edited only the value
// field, with no binding. Otherwise the bound variable's chip when the
// layers bind the field to a number variable (nothing returned), else the
// value field and, while it is not typed into, the "Apply variable" button
// that opens the picker for number variables below the field. The edited
// text, for the caller to apply.
std::optional<std::string> bindable_metric_field(EditorApp& app, const std::vector<doc::NodeId>& ids,
                                                 const MetricFieldDescriptor& descriptor, std::string_view shown,
                                                 float width, bool text_editing);
// The same control under its other name.
inline std::optional<std::string> bindable_glyph_field(EditorApp& app, const std::vector<doc::NodeId>& ids,
                                                       const MetricFieldDescriptor& descriptor,
                                                       std::string_view shown, float width, bool text_editing) {
  return bindable_metric_field(app, ids, descriptor, shown, width, text_editing);
}

struct SegmentItem {
  std::string label;        // drawn as given
  std::string tooltip_key;  // translated for the hover text and the name
};

// The line a segment's label gets under or through it when its tooltip
// key is "Underline" or "Strikethrough", for a label in `label`.
struct DecorationLine {
  float x0 = 0, x1 = 0, y = 0;
  friend bool operator==(const DecorationLine&, const DecorationLine&) = default;
};
struct LabelBox {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};
std::optional<DecorationLine> segment_decoration_line(std::string_view tooltip_key, const LabelBox& label);

// `width` × 24 of equal text segments; the index clicked this frame (the
// selected one included). No segment is highlighted without a selection
// or with one past the items.
std::optional<std::size_t> segmented_text_control(std::string_view id_salt, std::span<const SegmentItem> items,
                                                  std::optional<std::size_t> selected, float width);
// The same control under its other name.
inline std::optional<std::size_t> settings_segmented(std::string_view id_salt, std::span<const SegmentItem> items,
                                                     std::optional<std::size_t> selected, float width) {
  return segmented_text_control(id_salt, items, selected, width);
}

}  // namespace sketvane::ui
