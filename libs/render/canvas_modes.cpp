/*
 * Draws layers cheaply as flat rectangles of averaged colour, with alpha scaled by an estimate of
 * how much of the box the real shape would ink, and text as faint bars. draw_approximate walks a
 * layer and its children: each paint is reduced to one colour, each box is mapped to device pixels
 * and cut by the clip, and fill_rect_aa blends the result into the buffer. Nothing is kept between
 * calls, so the order of calls alone decides what lies on top. The walk does not consult
 * can_approximate; it passes over image and pattern paints without a sign, so whether a layer may
 * be drawn this way has to be asked beforehand.
 */
#include "render/canvas_modes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/utf8.hpp"
#include "render/child_records_p.hpp"
#include "render/geometry.hpp"
#include "render/raster.hpp"
#include "render/text_draw.hpp"

namespace sketvane::render {
namespace {

using doc::Node;
using doc::NodeType;

// Hidden paints do not count, as they are not drawn either way.
bool image_or_pattern(std::span<const doc::Paint> paints) {
  return std::any_of(paints.begin(), paints.end(), [](const doc::Paint& p) {
    return p.visible && (std::holds_alternative<doc::ImagePaint>(p.kind) ||
                         std::holds_alternative<doc::PatternPaint>(p.kind));
  });
}

// Truncates after clamping, so callers add 0.5 first to round to nearest.
std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// NaN is caught first because std::clamp would hand it back unchanged; here it becomes 0, which as
// an alpha or a coverage means that nothing is drawn.
double unit_clamp(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The fills of a text: its own and those of its runs.
std::vector<doc::Paint> text_fills(const Node& node, const doc::TextData& text) {
  // The node's own fills come first, so those of the runs, in the order of the runs, are blended
  // over them.
  std::vector<doc::Paint> out(node.fills->begin(), node.fills->end());
  for (const doc::StyleRun& run : text.runs) {
    if (run.style.fills) out.insert(out.end(), run.style.fills->begin(), run.style.fills->end());
  }
  return out;
}

}  // namespace

// Looks through the whole visible subtree, and one unsuitable layer refuses all of it. Going past
// the depth limit also answers false, so a tree too deep to check is never reported as suitable.
bool can_approximate(const doc::Document& document, const Node& node, std::uint32_t depth) {
  if (depth > kMaxGeometryDepth) return false;
  if (image_or_pattern(*node.fills) || image_or_pattern(*node.strokes)) return false;
  if (const auto* text = node.as<doc::NodeKind::Text>()) {
    if (text->style.fills && image_or_pattern(*text->style.fills)) return false;
    for (const doc::StyleRun& run : text->runs) {
      if (run.style.fills && image_or_pattern(*run.style.fills)) return false;
    }
  }
  // Null records and hidden children are skipped with everything below them. A visible mask
  // refuses, since draw_approximate leaves masks out and would show what they should hide.
  for (const Node* child : child_records(document, node)) {
    if (!child || !child->visible) continue;
    if (child->is_mask || !can_approximate(document, *child, depth + 1)) return false;
  }
  return true;
}

// The share of the node's own box, 0 to 1, that its shape covers; the colour's alpha is multiplied
// by it.
double coverage_fraction(const Node& node) {
  if (const auto* e = node.as<doc::NodeKind::Ellipse>()) {
    // An ellipse fills π/4 of its box, scaled by the part of a full turn it sweeps and less the
    // hole, whose area goes with the square of the inner ratio. A full ring with inner 0.5 gives
    // 0.785 × 1 × 0.75, about 0.59.
    const double i = unit_clamp(e->inner);
    return std::numbers::pi / 4 * std::min(std::abs(e->sweep) / (2 * std::numbers::pi), 1.0) * (1 - i * i);
  }
  switch (node.type()) {
    case NodeType::Polygon:
      return 0.6;
    case NodeType::Star:
    case NodeType::Vector:
    case NodeType::BooleanOp:
      return 0.5;
    default:
      break;
  }
  const double w = std::abs(node.width);
  const double h = std::abs(node.height);
  // A box with no area, or a NaN one, has nothing to divide by; 1 leaves the alpha as it is.
  if (!(w * h > 0)) return 1;
  double r = 0;
  for (double radius : node.cold().corners.radii) r += radius;
  // A corner of radius r loses r² − πr²/4, so four lose (4 − π)r². The four radii are averaged and
  // held to half the shorter side. A 100 × 50 box with radii of 10 keeps 1 − 0.858 × 100 / 5000,
  // about 0.98.
  r = std::clamp(r / 4, 0.0, std::min(w, h) / 2);
  return unit_clamp(1 - (4 - std::numbers::pi) * r * r / (w * h));
}

// Guesses the ink without laying the text out: each character that is not white space counts as
// half the font size wide and 1.2 times it high, and a quarter of that area as ink. Ten letters of
// size 20 in a 200 × 24 box take 2400 of 4800, so the result is 0.5 × 0.25 = 0.125. The cap before
// the last factor keeps the result at 0.25 or less.
float text_coverage_fraction(const doc::TextData& text, double width, double height) {
  const double size = geom::nan_max(largest_font_size(text), 0.0);
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.characters.size();) {
    const auto d = base::utf8::decode(text.characters, pos);
    // A length of 0 would leave pos where it is and the loop would never end.
    if (d.length == 0) break;
    if (!base::utf8::is_white_space(d.code_point)) ++n;
    pos += d.length;
  }
  const double area = std::abs(width * height);
  if (area == 0) return 0;
  const double estimate = std::min(0.5 * n * 1.2 * size * size / area, 1.0) * 0.25;
  // NaN gets through the std::min above, which returns its first argument when the comparison
  // fails, so it is turned into 0 here.
  return std::isfinite(estimate) ? static_cast<float>(estimate) : 0.0f;
}

std::optional<doc::Color> average_paint_color(const doc::Paint& paint) {
  doc::Color c;
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    c = solid->color;
  } else if (const auto* g = std::get_if<doc::Gradient>(&paint.kind)) {
    // The stops count equally wherever they lie along the gradient: this is the mean of the stops,
    // not of the area they colour.
    const std::vector<doc::ColorStop> stops = g->sorted_stops();
    for (const doc::ColorStop& s : stops) {
      c.r += s.color.r;
      c.g += s.color.g;
      c.b += s.color.b;
      c.a += s.color.a;
    }
    const float n = static_cast<float>(stops.size());
    c = {c.r / n, c.g / n, c.b / n, c.a / n};
  } else {
    return std::nullopt;
  }
  // The paint's opacity is folded into the alpha here, so callers must not apply it again. It is
  // capped at 1 but not from below; drawn_average_color drops results that are not above 0.
  c.a = static_cast<float>(std::min(static_cast<double>(paint.opacity), 1.0) * unit_clamp(c.a));
  return c;
}

namespace {

// The colour at `k` of a pixel's area over what the pixel holds.
[[gnu::always_inline]] inline void cover_pixel(std::uint8_t* p, const double (&colour)[4], double k) {
  // Source-over on premultiplied bytes: the colour is scaled by k and what is there by 1 − k,
  // alpha included, the source's alpha being 255. White at k = 0.5 over an empty pixel gives 128
  // in all four bytes.
  for (int c = 0; c < 4; ++c)
    p[c] = k >= 1 ? static_cast<std::uint8_t>(colour[c]) : byte_of(p[c] * (1 - k) + colour[c] * k + 0.5);
}

}  // namespace

void fill_rect_aa(PixelBuffer& buffer, const geom::Bounds& rect, float r, float g, float b, float alpha) {
  const double a = unit_clamp(alpha);
  if (a == 0) return;
  const double x0 = std::max(rect.x0, 0.0);
  const double y0 = std::max(rect.y0, 0.0);
  const double x1 = std::min(rect.x1, static_cast<double>(buffer.width));
  const double y1 = std::min(rect.y1, static_cast<double>(buffer.height));
  // Written as negated comparisons so that a NaN edge returns too. Past this point the edges lie
  // within the buffer, which the casts to unsigned below rely on.
  if (!(x1 > x0) || !(y1 > y0)) return;
  // The rounding half is already in the value, so a plain cast to a byte rounds to nearest.
  auto channel = [](float v) { return std::clamp(unit_clamp(v) * 255.0 + 0.5, 0.0, 255.0); };
  const double colour[4] = {channel(r), channel(g), channel(b), 255.0};
  const std::uint8_t solid[4] = {static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                                 static_cast<std::uint8_t>(colour[2]), static_cast<std::uint8_t>(colour[3])};
  // The columns the rectangle covers whole, where a pixel's coverage is its
  // row's alone; those at either end are covered in part. Zoomed out, most
  // of the canvas is put down here, so the whole columns share one
  // coverage and, covered fully, take the colour's bytes as they are.
  const auto first = static_cast<std::uint32_t>(x0);
  // For x from 1.25 to 4.5 this gives first 1, whole_from 2, whole_to 4 and end 5: columns 2 and 3
  // are whole, 1 is covered 0.75 and 4 is covered 0.5. A rectangle inside one column, 2.2 to 2.6,
  // gives whole_from 3, and the std::max lifts whole_to from 2 to 3; without it column 2 would be
  // blended twice.
  const auto end = static_cast<std::uint32_t>(std::ceil(x1));
  const auto whole_from = std::min(static_cast<std::uint32_t>(std::ceil(x0)), end);
  const auto whole_to = std::max(static_cast<std::uint32_t>(std::floor(x1)), whole_from);
  for (auto y = static_cast<std::uint32_t>(y0); y < y1; ++y) {
    // The height of the rectangle within this row: 1 for inner rows, less for the first and last
    // when they are cut.
    const double cover_y = std::min(y + 1.0, y1) - std::max(static_cast<double>(y), y0);
    std::uint8_t* row = buffer.row(y);
    const auto edge = [&](std::uint32_t x) {
      const double k = (std::min(x + 1.0, x1) - std::max(static_cast<double>(x), x0)) * cover_y * a;
      cover_pixel(row + std::size_t{x} * 4, colour, k);
    };
    for (std::uint32_t x = first; x < whole_from; ++x) edge(x);
    const double k = cover_y * a;
    // Reached only by rows covered from top to bottom with an alpha of 1; what the pixels held no
    // longer matters.
    if (k >= 1) {
      for (std::uint32_t x = whole_from; x < whole_to; ++x) std::memcpy(row + std::size_t{x} * 4, solid, 4);
    } else {
      // The same blend as cover_pixel, with the factors that the whole row shares worked out once.
      const double keep = 1 - k;
      const double put[4] = {colour[0] * k, colour[1] * k, colour[2] * k, colour[3] * k};
      for (std::uint32_t x = whole_from; x < whole_to; ++x) {
        std::uint8_t* p = row + std::size_t{x} * 4;
        for (int c = 0; c < 4; ++c) p[c] = byte_of(p[c] * keep + put[c] + 0.5);
      }
    }
    for (std::uint32_t x = whole_to; x < end; ++x) edge(x);
  }
}

void fill_rect(PixelBuffer& buffer, const geom::Bounds& rect, const geom::Transform& t, doc::Color color) {
  // With no rotation or skew the mapped rectangle still has upright edges, so its bounds are the
  // shape itself. Anything else, a quarter turn included, is filled as a path.
  if (t.b == 0 && t.c == 0) {
    fill_rect_aa(buffer, geom::transformed_rect_bounds(t, rect), color.r, color.g, color.b, color.a);
    return;
  }
  // On the path route a channel that is not finite or lies outside 0 to 1 means nothing is drawn,
  // while the upright route above clamps it instead.
  for (float v : {color.r, color.g, color.b, color.a}) {
    if (!std::isfinite(v) || v < 0 || v > 1) return;
  }
  const geom::BezierPath path = rect_path(rect);
  if (auto raster = to_raster_path(path)) {
    fill_path(buffer, *raster, SolidShader{{color.r, color.g, color.b, color.a}}, RasterOp::SourceOver,
              FillRule::NonZero, t);
  }
}

namespace {

// Where approximate paints go in device pixels, and the share of that box
// the rectangle covers; the same for every paint of one rectangle.
struct ColourTarget {
  geom::Bounds box;
  double share = 0;
};

std::optional<ColourTarget> colour_target(const geom::Bounds& rect, const geom::Transform& t,
                                          const std::optional<geom::Bounds>& clip) {
  const geom::Bounds device = geom::transformed_rect_bounds(t, rect);
  const double device_area = device.width() * device.height();
  // Without area there is nothing to paint, and the share below would divide by 0.
  if (!(device_area != 0)) return std::nullopt;
  std::optional<geom::Bounds> target = device;
  if (clip) {
    target = device.intersected(*clip);
    if (!target) return std::nullopt;
  }
  // The determinant times the rectangle's area is the area of the mapped parallelogram. A 10 × 10
  // square turned by 45° has bounds of about 14.14 × 14.14, so its share is 0.5. The share is
  // taken over the whole bounds, before the clip, and holds for whatever part of them is left.
  const double det = std::abs(t.a * t.d - t.b * t.c);
  return ColourTarget{*target, std::min(det * std::abs(rect.width() * rect.height()) / std::abs(device_area), 1.0)};
}

// The shape's coverage and the box's share thin the alpha instead of shaping the edges: the whole
// target box gets one even tint.
void put_colour(PixelBuffer& buffer, const ColourTarget& target, const doc::Color& colour, float alpha,
                double coverage) {
  fill_rect_aa(buffer, target.box, static_cast<float>(unit_clamp(colour.r)), static_cast<float>(unit_clamp(colour.g)),
               static_cast<float>(unit_clamp(colour.b)), static_cast<float>(colour.a * alpha * coverage * target.share));
}

}  // namespace

std::optional<doc::Color> drawn_average_color(const doc::Paint& paint) {
  // The negated tests also turn away a NaN opacity.
  if (!paint.visible || !(paint.opacity > 0)) return std::nullopt;
  auto colour = average_paint_color(paint);
  if (!colour || !(colour->a > 0)) return std::nullopt;
  return colour;
}

void average_paint_rect(PixelBuffer& buffer, std::span<const doc::Paint> paints, const geom::Bounds& rect,
                        const geom::Transform& t, std::optional<geom::Bounds> clip, float alpha,
                        double coverage) {
  // The target is found once, at the first paint that is drawn.
  std::optional<ColourTarget> target;
  for (const doc::Paint& paint : paints) {
    const auto colour = drawn_average_color(paint);
    if (!colour) continue;
    if (!target) {
      target = colour_target(rect, t, clip);
      // The target does not depend on the paint, so if there is none for this one there is none
      // for the rest.
      if (!target) return;
    }
    put_colour(buffer, *target, *colour, alpha, coverage);
  }
}

// The counterpart of average_paint_rect for colours already worked out. It does no filtering of
// its own, so the paint's opacity must already be in each alpha, as drawn_average_color leaves it.
void average_color_rect(PixelBuffer& buffer, std::span<const doc::Color> colours, const geom::Bounds& rect,
                        const geom::Transform& t, std::optional<geom::Bounds> clip, float alpha, double coverage) {
  if (colours.empty()) return;
  const std::optional<ColourTarget> target = colour_target(rect, t, clip);
  if (!target) return;
  for (const doc::Color& colour : colours) put_colour(buffer, *target, colour, alpha, coverage);
}

// False means that nothing has been drawn and the node must be drawn another way. Only the fills
// are looked at: the node's opacity, visibility, strokes and children are neither drawn nor
// checked here, so true does not speak for them.
bool fill_small_rect_fast(PixelBuffer& buffer, const Node& node, const geom::Transform& t) {
  if (!is_box_shaped(node.type()) || t.b != 0 || t.c != 0) return false;
  double radius = 0;
  for (double r : node.cold().corners.radii) radius = geom::nan_max(radius, r);
  // Corners may be squared off only while their largest radius stays under one device pixel: a
  // radius of 4 passes at a scale of 0.2 (0.8) but not at 0.25 (1).
  if (!(radius * std::max(std::abs(t.a), std::abs(t.d)) < 1)) return false;
  const geom::Bounds device = geom::transformed_rect_bounds(t, {0, 0, node.width, node.height});
  // At most 1024 device pixels in area, such as 32 × 32; a NaN area is refused as well.
  if (!(device.width() * device.height() <= 1024)) return false;
  // Every visible fill is checked before the first is drawn, because returning false after drawing
  // some would leave them in the buffer to be drawn over again.
  for (const doc::Paint& p : *node.fills) {
    if (!p.visible) continue;
    if (!std::holds_alternative<doc::SolidPaint>(p.kind)) return false;
    if (p.blend != doc::BlendMode::PassThrough && p.blend != doc::BlendMode::Normal) return false;
  }
  for (const doc::Paint& p : *node.fills) {
    if (!p.visible) continue;
    const doc::Color& c = std::get<doc::SolidPaint>(p.kind).color;
    fill_rect_aa(buffer, device, c.r, c.g, c.b, c.a * p.opacity);
  }
  return true;
}

void draw_approximate(const RenderContext& context, PixelBuffer& buffer, const Node& node,
                      const geom::Transform& t, std::optional<geom::Bounds> clip, float alpha,
                      std::uint32_t depth) {
  if (depth > kMaxDrawDepth || !node.visible || node.is_mask) return;
  if (std::find(context.skip_ids.begin(), context.skip_ids.end(), node.id) != context.skip_ids.end()) return;
  // Opacity is multiplied down into each descendant's paints instead of being applied to the group
  // as a whole, so overlapping children of a translucent layer show through one another.
  const float a = static_cast<float>(unit_clamp(node.opacity)) * alpha;
  if (!(a > 0)) return;
  const geom::Bounds box{0, 0, node.width, node.height};
  if (const auto* text = node.as<doc::NodeKind::Text>()) {
    const std::vector<doc::Paint> fills = text_fills(node, *text);
    average_paint_rect(buffer, fills, box, t, clip, a,
                       text_coverage_fraction(*text, node.width, node.height));
  } else if (approximates_fills(node)) {
    average_paint_rect(buffer, *node.fills, box, t, clip, a, coverage_fraction(node));
  }
  const auto* section = node.as<doc::NodeKind::Section>();
  if (!node.children.empty() && !node.is(NodeType::BooleanOp) && !(section && section->contents_hidden)) {
    // The clip is an upright box in device pixels, so a rotated frame clips its children to its
    // bounds. It applies to the children only: the frame's own fills and strokes keep the clip
    // passed in. No value here means no clip at all, so an empty overlap has to become an empty
    // box.
    std::optional<geom::Bounds> inner = clip;
    if (node.clip && doc::is_frame_like(node.type())) {
      const geom::Bounds own = geom::transformed_rect_bounds(t, box);
      // An empty overlap clips everything away.
      inner = clip ? clip->intersected(own).value_or(geom::Bounds{0, 0, 0, 0}) : own;
    }
    std::vector<const Node*> children = child_records(*context.document, node);
    // Later children are drawn over earlier ones, so reversing the list puts the first on top.
    if (node.layout.has_value() && node.layout->reverse_z) std::reverse(children.begin(), children.end());
    for (const Node* child : children) {
      if (child)
        draw_approximate(context, buffer, *child, affine_mul(t, child->transform), inner, a, depth + 1);
    }
  }
  // Strokes come after the children and so lie over them. Text returns before that, its strokes
  // being left out.
  if (node.is(NodeType::Text)) return;
  if (const auto stroke = stroke_approximation(node))
    average_paint_rect(buffer, *node.strokes, stroke->box, t, clip, a, stroke->coverage);
}

void draw_approximate_leaf(const RenderContext& context, PixelBuffer& buffer, const RecordFields& node,
                           const ApproximateLeaf& leaf, std::span<const doc::Color> colours,
                           const StrokeApproximation* stroke, const geom::Transform& t, std::uint32_t depth) {
  // draw_approximate's steps for a layer without children, with what they
  // read of the record already found.
  if (depth > kMaxDrawDepth || !node.visible || node.is_mask) return;
  // These checks and the order of fills before stroke have to stay in step with draw_approximate,
  // or a layer would look different depending on which of the two draws it. It matches a call
  // there with an alpha of 1 and no clip, so it does not suit a layer under a translucent or
  // clipping parent.
  if (std::find(context.skip_ids.begin(), context.skip_ids.end(), node.id) != context.skip_ids.end()) return;
  const float a = static_cast<float>(unit_clamp(node.opacity)) * 1.0f;
  if (!(a > 0)) return;
  const geom::Bounds box{0, 0, node.width, node.height};
  // `colours` holds the fill colours first and the stroke colours right after them, so it must be
  // at least fill_colors + stroke_colors long. The stroke's part starts at the same place even
  // when the fills are not drawn.
  if (leaf.fills) average_color_rect(buffer, colours.subspan(0, leaf.fill_colors), box, t, std::nullopt, a, leaf.fill_coverage);
  if (stroke) {
    average_color_rect(buffer, colours.subspan(leaf.fill_colors, leaf.stroke_colors), stroke->box, t, std::nullopt,
                       a, stroke->coverage);
  }
}

bool approximates_fills(const Node& node) {
  const auto* vector = node.as<doc::NodeKind::Vector>();
  // A vector network without regions encloses no area, so only its stroke can show.
  const bool open_vector = vector && vector->network.regions.empty();
  return !node.is(NodeType::Text) && !node.is(NodeType::Page) && !node.is(NodeType::Group) &&
         !node.is(NodeType::Line) && !open_vector;
}

// Gives the box the stroke reaches, in the node's own coordinates, and the share of that box it
// inks, taken as weight × length over the box's area. For a 100 × 50 node with a centred weight of
// 2 the box is 102 × 52 and the share is 2 × 300 / 5304, about 0.11.
std::optional<StrokeApproximation> stroke_approximation(const Node& node) {
  const bool has_stroke =
      std::any_of(node.strokes->begin(), node.strokes->end(), [](const doc::Paint& p) { return p.visible; });
  if (!has_stroke) return std::nullopt;
  const doc::StrokeProps& s = node.stroke;
  double w = s.weight;
  // With weights given per side, the heaviest stands for all four.
  if (s.sides) {
    w = 0;
    for (double side : *s.sides) w = geom::nan_max(w, side);
  }
  if (!(w > 0)) return std::nullopt;
  const auto* vector = node.as<doc::NodeKind::Vector>();
  const bool open_vector = vector && vector->network.regions.empty();
  double e = s.align == doc::StrokeAlign::Inside ? 0 : s.align == doc::StrokeAlign::Center ? w / 2 : w;
  double length = 2 * (std::abs(node.width) + std::abs(node.height));
  // These have no inside or outside, so the stroke is centred whatever its alignment says, and the
  // box's diagonal stands for the length. The outset also gives a flat line some area: 100 × 0
  // with a weight of 2 becomes 102 × 2, with a share of 200 / 204.
  if (node.is(NodeType::Line) || open_vector) {
    e = w / 2;
    length = std::sqrt(node.width * node.width + node.height * node.height);
  }
  const geom::Bounds stroke_box{-e, -e, node.width + e, node.height + e};
  const double area = std::abs(stroke_box.width() * stroke_box.height());
  return StrokeApproximation{stroke_box, area == 0 ? 0 : unit_clamp(w * length / area)};
}

}  // namespace sketvane::render

namespace sketvane::render {
namespace {

// Carriage return, line feed, and Unicode's line and paragraph separators.
bool breaks_line(char32_t c) { return c == U'\r' || c == U'\n' || c == 0x2028 || c == 0x2029; }

// One line of plain text with nothing that moves its glyphs off the box's
// middle band.
bool plain_single_line(const doc::TextData& t) {
  if (t.auto_resize != doc::TextAutoResize::WidthAndHeight || !t.runs.empty() ||
      t.list != doc::ListStyle::None || !t.paragraphs.empty() || t.hanging_punctuation ||
      t.paragraph_indent != 0) {
    return false;
  }
  for (std::size_t pos = 0; pos < t.characters.size();) {
    const auto d = base::utf8::decode(t.characters, pos);
    if (d.length == 0) break;
    if (breaks_line(d.code_point)) return false;
    pos += d.length;
  }
  return true;
}

void greek_bar(PixelBuffer& buffer, std::span<const doc::Paint> paints, const geom::Bounds& bar,
               const geom::Transform& transform) {
  // Bars cut away entirely by the visible box end up inverted or empty and stop here, as do NaN
  // ones.
  if (!(bar.x1 > bar.x0) || !(bar.y1 > bar.y0)) return;
  for (const doc::Paint& paint : paints) {
    if (!paint.visible) continue;
    auto colour = average_paint_color(paint);
    if (!colour) continue;
    // Solid text ink would look much heavier than glyphs do, so the bar takes a quarter of the
    // alpha, the same share of ink that text_coverage_fraction assumes.
    colour->a /= 4;
    fill_rect(buffer, bar, transform, *colour);
  }
}

}  // namespace

// `box` is in the node's own coordinates, since the bars are cut to it before the transform is
// applied.
void draw_greeked_text(PixelBuffer& buffer, const Node& node, const geom::Transform& transform,
                       const geom::Bounds& box, const TextServices* text) {
  const auto* data = node.as<doc::NodeKind::Text>();
  if (!data) return;
  if (plain_single_line(*data)) {
    // The bar's place follows from the height alone, so no layout is asked for: for a height of 20
    // it runs from 7 to 16.
    const geom::Bounds bar{std::max(box.x0, 0.0), std::max(box.y0, 0.35 * node.height),
                           std::min(box.x1, node.width), std::min(box.y1, 0.8 * node.height)};
    const auto& own = data->style.fills;
    greek_bar(buffer, own ? std::span<const doc::Paint>(*own) : std::span<const doc::Paint>(*node.fills), bar,
              transform);
    return;
  }
  const auto layout = node_text_layout(text, node);
  if (!layout) return;
  const double offset = text_vertical_offset(*data, node.height, layout->height());
  const std::size_t count = layout->glyph_count();
  for (const TextLine& line : layout->lines()) {
    // Held to the glyphs the layout really has, so that the loop below never asks for one past the
    // end.
    const std::size_t end = std::min(line.end_glyph, count);
    if (line.first_glyph >= end) continue;
    const TextGlyph first = layout->glyph(line.first_glyph);
    double x0 = first.position.x;
    double x1 = x0;
    double size = 0;
    // The extent is gathered over every glyph, as the first and last in the list need not be the
    // leftmost and rightmost.
    for (std::size_t i = line.first_glyph; i < end; ++i) {
      const TextGlyph g = layout->glyph(i);
      x0 = geom::nan_min(x0, g.position.x);
      x1 = geom::nan_max(x1, g.position.x + g.advance);
      size = geom::nan_max(size, std::abs(g.size));
    }
    const double baseline = line.baseline + offset;
    // From the baseline up to 0.55 of the line's largest glyph size: size 20 on a baseline of 30
    // gives a bar from 19 to 30.
    const geom::Bounds bar{std::max(x0, box.x0), std::max(baseline - 0.55 * size, box.y0),
                           std::min(x1, box.x1), std::min(baseline, box.y1)};
    // The line's first glyph decides the paints for the whole bar, even where later glyphs have
    // other styles; a style without fills falls back to the node's.
    const std::vector<doc::Paint>* own = layout->style_fills(first.style_index);
    greek_bar(buffer, own ? std::span<const doc::Paint>(*own) : std::span<const doc::Paint>(*node.fills), bar,
              transform);
  }
}

}  // namespace sketvane::render
