#pragma once

// The values the Typography section shows, worked out from one document
// snapshot: the common font values of the styles under the text target,
// the common paragraph, resizing and alignment settings of the text layers,
// their places on paths, and what a typed paragraph spacing or font size
// becomes. Pure functions, so the section's rules are tested without a
// window.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "ui/typography/entry_values.hpp"
#include "ui/widgets/field_number.hpp"

namespace sketvane::ui {

// What every style under the target shares; none (mixed) where they
// differ, and for every field when there are no styles. Floats compare
// exactly; auto line heights are equal whatever value they store.
struct FontCommons {
  std::optional<std::string> family;
  std::optional<std::string> style;
  std::optional<double> size;
  std::optional<doc::LineHeight> line_height;
  std::optional<doc::LetterSpacing> letter_spacing;
};
FontCommons font_commons(std::span<const doc::TextStyle> styles);

// The unit and value the entry parsers get with a common value (or Mixed).
LineHeightUnit line_height_unit(const std::optional<doc::LineHeight>& common);
double line_height_value(const std::optional<doc::LineHeight>& common);
LetterSpacingUnit letter_spacing_unit(const std::optional<doc::LetterSpacing>& common);
double letter_spacing_value(const std::optional<doc::LetterSpacing>& common);

// The fields' texts: "Auto", the number, the number and "%", or the
// translated "Mixed".
std::string line_height_text(const std::optional<doc::LineHeight>& common);
std::string letter_spacing_text(const std::optional<doc::LetterSpacing>& common);

// The ids of the selection that are text layers of the document, in order.
std::vector<doc::NodeId> text_layer_ids(const doc::Document& document, std::span<const doc::NodeId> selection);

// The node-level settings the text layers share; none where they differ.
// The two alignments count as common only together.
struct TextLayerCommons {
  std::optional<double> paragraph_spacing;
  std::optional<doc::TextAutoResize> auto_resize;
  std::optional<doc::TextAlignH> align_h;
  std::optional<doc::TextAlignV> align_v;
};
TextLayerCommons text_layer_commons(const doc::Document& document, std::span<const doc::NodeId> text_layers);

// The paragraph spacing's text: hundredths, whole numbers without
// decimals; "Mixed" translated without a common value.
std::string paragraph_spacing_text(std::optional<double> common);
// A typed paragraph spacing against the common value: the new value,
// clamped to 0..10000 (not a number stays so), or none when nothing
// changes ("*N" and "/N" on Mixed, "/0", a result that is not finite, an
// entry that does not parse). "+N" on Mixed sets N.
std::optional<double> paragraph_spacing_entry(std::string_view text, std::optional<double> common);

// What the size field's report asks for: a size clamped to 1..5000, or
// none. A typed "+N" while the sizes differ sets N; "*N" and "/N" then do
// nothing.
std::optional<double> font_size_of(const FieldResponse& response);

// Each text layer's place on its path (start clamped to 0..1, not finite
// as 0); none when a layer is missing, not text or not on a path.
struct PathPlace {
  double start = 0;
  bool flip = false;
};
std::optional<std::vector<PathPlace>> path_places(const doc::Document& document,
                                                  std::span<const doc::NodeId> text_layers);
// "Put text on path" is offered for exactly two selected layers of which
// exactly one is a text layer and the other exists and has an outline.
bool offers_text_on_path(const doc::Document& document, std::span<const doc::NodeId> selection);

}  // namespace sketvane::ui
