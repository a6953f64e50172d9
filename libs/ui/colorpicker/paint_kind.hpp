#pragma once

// The first two rows of the colour picker for a target that holds a whole
// paint: the switch that turns the paint into a solid colour, one of the
// four gradients, an image or a pattern, and the paint's blend mode. Each
// click applies at once; the paint's opacity, visibility and blend survive
// every switch.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;
struct ColorTarget;

// The switch's segments, in order.
enum class PaintKindIndex : std::uint8_t { Solid, Linear, Radial, Angular, Diamond, Image, Pattern };
inline constexpr std::size_t kPaintKindCount = 7;

// Image and pattern paints stand for this grey when they become a colour
// or a gradient.
inline constexpr float kPictureGrey = 179.0f / 255.0f;

// The segment the paint shows as current (a gradient is 1 + its kind).
std::size_t paint_kind_index(const doc::Paint& paint);

// The seven segments with their icons and translated labels.
std::vector<SegmentOption> paint_kind_segments();

// The current colour as the switch takes it, opaque: a solid colour, a
// gradient's colour at 0, the grey for an image or a pattern.
doc::Color switch_colour(const doc::Paint& paint);

// The paint after a click on a solid or gradient segment (0 to 4): a
// solid colour made opaque, or a gradient of that kind whose geometry is
// reset and whose stops are kept when there are two or more (else two new
// stops, the colour opaque at 0 and transparent at 1). Image and pattern
// segments need more than the paint: see the functions below.
doc::Paint switched_paint(const doc::Paint& paint, std::size_t index);

// A new image paint of `key`: fill mode, scale 1, no turn, no crop, no
// adjustments; the paint's opacity, visibility and blend stay.
doc::Paint image_paint_of(const doc::Paint& paint, std::string key);
// A new pattern paint of `source`: grid, start, scale 1, no spacing.
doc::Paint pattern_paint_of(const doc::Paint& paint, doc::NodeId source);

// A layer a pattern paint may tile, with its name as stored.
struct PatternSourceCandidate {
  doc::NodeId id = 0;
  std::string name;
  friend bool operator==(const PatternSourceCandidate&, const PatternSourceCandidate&) = default;
};
inline constexpr std::size_t kPatternCandidateLimit = 64;

// What a pattern of the target may tile: the document's components in id
// order, then the page's top-level layers, never a layer of the target, an
// ancestor or a descendant of one, at most 64.
std::vector<PatternSourceCandidate> pattern_source_candidates(const doc::Document& document,
                                                              std::optional<doc::NodeId> page,
                                                              const ColorTarget& target);
// The same for the active tab; none without an open document.
std::vector<PatternSourceCandidate> pattern_source_candidates(const EditorApp& app, const ColorTarget& target);

// The image file chooser's extensions, in order.
std::span<const std::string> paint_image_extensions();

// Asks for an image file and, once the dialog answers, stores its bytes
// in the document and applies the image paint made from `paint` to the
// target; a cancelled dialog, or a file that cannot be read or is no
// image, changes nothing. The bytes and the paint are one undo step.
void choose_image_paint(EditorApp& app, const doc::Paint& paint, const ColorTarget& target);

// The rows. The switch converts and applies on any click, the current
// segment included; the blend row's menu never offers "Pass through".
void paint_kind_switch(EditorApp& app, const std::vector<SegmentOption>& segments, std::size_t current,
                       doc::Paint& paint, const ColorTarget& target);
void blend_mode_row(EditorApp& app, doc::Paint& paint, const ColorTarget& target);

}  // namespace sketvane::ui
