/*
 * Turns measured distances into lines and labels that stay apart on the screen. The guides are
 * drawn first, and each labelled one leaves a box size and a text; place_measure_labels then
 * positions all the boxes in one pass. Boxes and texts share an index, so the two lists must grow
 * together. Placing works in screen points, so the gaps are the same at every zoom.
 */
#include "ui/overlays/measure_overlay.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::ui {

namespace {

// Closer than 2 points on both axes counts as covering.
bool clear_of(const Rect& a, const Rect& b) {
  // The comparisons are strict, so a gap of exactly 2 still counts as covering.
  return a.max_y < b.min_y - 2 || a.max_x < b.min_x - 2 || b.max_x + 2 < a.min_x || b.max_y + 2 < a.min_y;
}

Rect centred(Vec2 c, Vec2 size) { return {c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2}; }

}  // namespace

std::vector<Rect> place_measure_labels(const std::vector<MeasureLabel>& labels, const std::vector<Rect>& taken) {
  std::vector<Rect> placed = taken;
  std::vector<Rect> out;
  out.reserve(labels.size());
  for (const MeasureLabel& label : labels) {
    const Vec2 c{(label.p0.x + label.p1.x) / 2, (label.p0.y + label.p1.y) / 2};
    const Vec2 d{label.p1.x - label.p0.x, label.p1.y - label.p0.y};
    const bool vertical = std::abs(d.x) < std::abs(d.y);
    const Vec2 t = vertical ? Vec2{0, 1} : Vec2{1, 0};
    const Vec2 n = vertical ? Vec2{1, 0} : Vec2{0, 1};
    const float along = vertical ? label.size.y : label.size.x;
    const float across = vertical ? label.size.x : label.size.y;
    // How far the label's centre may slide from the midpoint with 4 points of line left at each
    // end. A line of 100 and a label of 20 give 36: one step of 24 fits each way, a second (48)
    // does not. Below zero, only places beside the line are tried.
    const float room = (std::hypot(d.x, d.y) - along) / 2 - 4;
    std::vector<Vec2> candidates;
    if (room >= 0) {
      candidates.push_back(c);
      for (int k = 1; k <= 16 && k * (along + 4) <= room; ++k) {
        const float o = k * (along + 4);
        candidates.push_back({c.x + o * t.x, c.y + o * t.y});
        candidates.push_back({c.x - o * t.x, c.y - o * t.y});
      }
    }
    for (int j = 0; j < 32; ++j) {
      // At j = 0 the near edge sits 4 points off the midpoint: a label 14 across is centred 11
      // away, then 29, then 47.
      const float o = j * (across + 4) + across / 2 + 4;
      candidates.push_back({c.x + o * n.x, c.y + o * n.y});
      candidates.push_back({c.x - o * n.x, c.y - o * n.y});
    }
    std::optional<Rect> chosen;
    for (const Vec2& candidate : candidates) {
      const Rect box = centred(candidate, label.size);
      if (std::all_of(placed.begin(), placed.end(), [&](const Rect& o) { return clear_of(box, o); })) {
        chosen = box;
        break;
      }
    }
    // With every candidate covered, the label goes 4 points below the lowest box so far, which
    // clears them all.
    if (!chosen) {
      float bottom = c.y;
      for (const Rect& o : placed) bottom = std::max(bottom, o.max_y);
      const float top = bottom + 4;
      chosen = Rect{c.x - label.size.x / 2, top, c.x + label.size.x / 2, top + label.size.y};
    }
    placed.push_back(*chosen);
    out.push_back(*chosen);
  }
  return out;
}

void measure_overlay(const CanvasContext& ctx, ShapeList& out, const std::vector<Rect>& taken) {
  const engine::ToolOverlay& overlay = ctx.overlay;
  const Rgba colour = ctx.tokens.danger;
  if (const auto& box = overlay.measure_box) {
    const Vec2 a = ctx.to_screen((*box)[0], (*box)[1]), b = ctx.to_screen((*box)[2], (*box)[3]);
    out.add(RectShape{{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, 0, 0,
                      {1, colour}});
  }
  std::vector<MeasureLabel> labels;
  std::vector<std::string> texts;
  for (const engine::MeasureLine& line : overlay.guides) {
    const Vec2 p0 = ctx.to_screen(line.x0, line.y0), p1 = ctx.to_screen(line.x1, line.y1);
    // Compared in page units, so a short line that shrinks to a point on the screen is not drawn
    // as a cross.
    if (line.x0 == line.x1 && line.y0 == line.y1) {
      out.add(LineShape{{p0.x - 4, p0.y - 4}, {p0.x + 4, p0.y + 4}, {1.5f, colour}});
      out.add(LineShape{{p0.x - 4, p0.y + 4}, {p0.x + 4, p0.y - 4}, {1.5f, colour}});
    } else if (line.dashed) {
      add_dashed_path(out, {p0, p1}, {1, colour}, 3, 2);
    } else {
      out.add(LineShape{p0, p1, {1, colour}});
    }
    if (line.label) {
      // The added 8 and 4 are the padding that the text offset of 4 and 2 below splits evenly.
      const Vec2 size = ctx.measure ? ctx.measure(*line.label, 10, FontFace::Semibold) : Vec2{0, 10};
      labels.push_back({p0, p1, {size.x + 8, size.y + 4}});
      texts.push_back(*line.label);
    }
  }
  const std::vector<Rect> boxes = place_measure_labels(labels, taken);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    out.add(RectShape{boxes[i], 3, colour});
    out.add(TextShape{{boxes[i].min_x + 4, boxes[i].min_y + 2}, texts[i], 10, FontFace::Semibold, kWhite});
  }
}

}  // namespace sketvane::ui
