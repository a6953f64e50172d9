#pragma once

// Names of frames and sections drawn along their top edge and turned with
// them, and the ruler guides of the current page and its frames.

#include <array>
#include <optional>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// Where a name label was drawn: its rectangle's four corners after the
// turn, for hit tests of clicks on names.
struct LabelQuad {
  bool drawn = false;
  std::array<Vec2, 4> corners{};
};

LabelQuad frame_label(const CanvasContext& ctx, ShapeList& out, const doc::Document& document, NodeId node,
                      bool selected, bool hovered);

// One guide to draw: its identity, axis and position, and for a frame's
// guide the frame's page transform and size.
struct GuideLine {
  GuideId id;
  bool vertical = false;
  double position = 0;
  bool on_frame = false;
  geom::Transform frame;
  double frame_width = 0, frame_height = 0;
};
// The guides of the current page and of its top-level frames.
std::vector<GuideLine> page_guides(const doc::Document& document, NodeId page);
// The guide's segment on the screen: across the canvas for a page guide,
// across its frame for a frame's guide.
std::array<Vec2, 2> guide_segment(const CanvasContext& ctx, const GuideLine& guide);
// The guide within 4 screen points of the point, the last listed first.
std::optional<GuideLine> guide_at(const CanvasContext& ctx, const std::vector<GuideLine>& guides, Vec2 point);

void guide_overlay(const CanvasContext& ctx, ShapeList& out);

// The text shortened with "…" so that it fits `max_width` at the size.
std::string elide_to_width(const TextMeasure& measure, std::string_view text, float size, FontFace face,
                           float max_width);

}  // namespace sketvane::ui
