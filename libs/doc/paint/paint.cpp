/*
 * Turns paint data into what drawing and listing need: a box-to-image transform for image paints,
 * a tile layout for patterns and a short label for any kind. The functions share no state and work
 * from their arguments alone. Both geometry functions deal with zero, negative and NaN sizes
 * before dividing by them or building a layout from them.
 */
#include "doc/paint/paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace sketvane::doc {

// Defaulted here rather than in the header: comparing a paint walks its
// variant, and that walk would otherwise be compiled into every file that
// compares paints or lists of them. The same holds for copying one.
bool operator==(const ImagePaint&, const ImagePaint&) = default;
bool operator==(const PatternPaint&, const PatternPaint&) = default;
bool operator==(const Paint&, const Paint&) = default;

PaintKind::PaintKind() = default;
PaintKind::PaintKind(const PaintKind&) = default;
PaintKind::PaintKind(PaintKind&&) noexcept = default;
PaintKind& PaintKind::operator=(const PaintKind&) = default;
PaintKind& PaintKind::operator=(PaintKind&&) noexcept = default;
PaintKind::~PaintKind() = default;

// Equal means the same alternative holding equal values. The casts select std::variant's own
// comparison; a plain a == b would pick this function again and recurse without end.
bool operator==(const PaintKind& a, const PaintKind& b) {
  return static_cast<const PaintKind::Variant&>(a) == static_cast<const PaintKind::Variant&>(b);
}

geom::Transform image_crop_transform(const ImagePaint& paint, double image_width, double image_height,
                                     double box_width, double box_height) {
  // A crop with a or d near zero would squeeze the box onto a line of the image, so it counts as
  // absent. The scale mode is not consulted: a usable crop wins in any mode.
  if (paint.crop && paint.crop->is_finite() && std::fabs(paint.crop->a) > 1e-9 &&
      std::fabs(paint.crop->d) > 1e-9) {
    return *paint.crop;
  }
  // Centre the image and scale it to cover the box.
  // fmax ignores a NaN operand, so an unreadable size falls back to the
  // floor instead of spreading NaN through the result.
  double iw = std::fmax(image_width, 1.0);
  double ih = std::fmax(image_height, 1.0);
  // An odd number of quarter turns exchanges the sides. The test is != 0 because -3 % 2 is -1 in
  // C++.
  if (paint.rotation % 2 != 0) std::swap(iw, ih);
  const double bw = std::fmax(box_width, 0.000001);
  const double bh = std::fmax(box_height, 0.000001);
  // The larger ratio covers both axes. A 100 by 100 image in a 200 by 100 box gives s = 2 and a
  // 200 by 200 image, so d = 0.5 and f = 0.25: the middle half of its height shows.
  const double s = std::max(bw / iw, bh / ih);
  const double sw = iw * s;
  const double sh = ih * s;
  return geom::Transform{bw / sw, 0, 0, bh / sh, (sw - bw) / (2 * sw), (sh - bh) / (2 * sh)};
}

std::optional<PatternLayout> pattern_transform(const PatternPaint& paint, double tile_width,
                                               double tile_height, double box_width, double box_height) {
  // std::clamp does not tame a NaN, so finiteness is tested first. A scale of 0 becomes 0.01.
  const double scale = std::isfinite(paint.scale) ? std::clamp(paint.scale, 0.01, 100.0) : 1.0;
  const double tw = tile_width * scale;
  const double th = tile_height * scale;
  // Spacing is never negative, so this check also keeps both sides of the period above zero.
  if (!std::isfinite(tw) || !std::isfinite(th) || !(tw > 0.000001) || !(th > 0.000001)) return std::nullopt;
  const auto spacing = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 10000.0) : 0.0; };
  const geom::Point step{tw + spacing(paint.spacing.x), th + spacing(paint.spacing.y)};

  PatternLayout layout;
  switch (paint.tile) {
    case PatternTile::Grid:
      layout.offsets = {{0, 0}};
      layout.period = step;
      break;
    case PatternTile::HorizontalHex:
      // For a step of 20 by 10 the second row starts at x = 10 and x = -10, which together span
      // the 20 by 20 period from edge to edge.
      layout.offsets = {{0, 0}, {step.x / 2, step.y}, {-step.x / 2, step.y}};
      layout.period = {step.x, 2 * step.y};
      break;
    case PatternTile::VerticalHex:
      layout.offsets = {{0, 0}, {step.x, step.y / 2}, {step.x, -step.y / 2}};
      layout.period = {2 * step.x, step.y};
      break;
  }
  double k = 0;
  switch (paint.align) {
    case PatternAlign::Start: k = 0; break;
    case PatternAlign::Center: k = 0.5; break;
    case PatternAlign::End: k = 1; break;
  }
  const auto finite_or_zero = [](double v) { return std::isfinite(v) ? v : 0.0; };
  // Alignment places the bare tile, without spacing: a 20 wide tile centred in a box of 100 starts
  // at 40. An infinite box times k = 0 is NaN, which becomes 0.
  layout.origin = {finite_or_zero((box_width - tw) * k), finite_or_zero((box_height - th) * k)};
  layout.scale = scale;
  return layout;
}

std::string paint_kind_text(const Paint& paint) {
  // Each alternative has its own overload, so a kind added to the variant does not compile here
  // until it gets a text.
  struct Visitor {
    std::string operator()(const SolidPaint& solid) const { return solid.color.to_hex_rgb(); }
    std::string operator()(const Gradient& gradient) const {
      switch (gradient.kind) {
        case GradientKind::Linear: return "Linear";
        case GradientKind::Radial: return "Radial";
        case GradientKind::Angular: return "Angular";
        case GradientKind::Diamond: return "Diamond";
      }
      return "Linear";
    }
    std::string operator()(const ImagePaint&) const { return "Image"; }
    std::string operator()(const PatternPaint&) const { return "Pattern"; }
  };
  return std::visit(Visitor{}, paint.kind);
}

}  // namespace sketvane::doc
