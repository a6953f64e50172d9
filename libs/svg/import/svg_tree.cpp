/*
 * Measures what a resolved SVG group draws and answers small questions about text spans and
 * chunks. The bounds walk recurses through nested groups, maps each leaf by its own absolute
 * transform followed by the caller's, and unites the boxes, with an empty optional meaning nothing
 * has been drawn so far. Text with outlines goes back into the same walk, and other text gets an
 * estimated box. The remaining functions only read the spans and chunks they are given and keep no
 * state.
 */
#include "svg/import/svg_tree.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "base/utf8.hpp"
#include "geom/segment.hpp"

namespace sketvane::svg {
namespace {

// Maps the points before measuring, so the box fits the transformed curve; boxing first and then
// rotating the box could give a larger one.
std::optional<geom::Bounds> path_bounds(const geom::BezierPath& data, const geom::Transform& m) {
  const geom::BezierPath mapped = geom::map_points(data, [&](geom::Point p) { return m.apply(p); });
  return geom::path_bounding_box(mapped);
}

std::optional<geom::Bounds> text_bounds(const SvgText& text, const geom::Transform& t) {
  // Without shaping, a text is known by its anchor points and font size;
  // the outline group, when the reader made one, is exact.
  if (text.outline && !text.outline->children.empty()) return svg_group_stroke_bounds(*text.outline, t);
  std::optional<geom::Bounds> out;
  const geom::Transform m = geom::affine_mul(t, text.abs_transform);
  for (const SvgTextChunk& chunk : text.chunks) {
    double size = 0;
    for (const SvgTextSpan& span : chunk.spans) size = std::max(size, static_cast<double>(span.font_size));
    const geom::Point p{chunk.x.value_or(0), chunk.y.value_or(0)};
    // Estimates 0.6 of the largest font size per byte of text, upwards from the baseline: size 10
    // and "abcd" at (5, 20) give x 5 to 29 and y 10 to 20.
    const geom::Bounds box{p.x, p.y - size, p.x + size * 0.6 * static_cast<double>(chunk.text.size()), p.y};
    out = geom::unite(out, geom::transformed_rect_bounds(m, box));
  }
  return out;
}

bool same_paint(const SvgPaint& a, const SvgPaint& b) {
  if (a.index() != b.index()) return false;
  if (const auto* c = std::get_if<SvgColor>(&a)) return *c == std::get<SvgColor>(b);
  // Gradients and patterns compare as shared pointers, so two separate records with equal contents
  // count as different paints.
  return std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, SvgColor>) return false;
        else return p == std::get<P>(b);
      },
      a);
}

}  // namespace

bool is_word_separator(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1361 || c == 0x10100 || c == 0x10101 || c == 0x1039F || c == 0x1091F;
}

bool spaces_words(std::string_view text, const SvgTextSpan& span) {
  const std::size_t end = std::min(span.end, text.size());
  for (std::size_t at = std::min(span.start, end); at < end;) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (is_word_separator(d.code_point)) return true;
    // Steps at least one byte, so the loop ends even if a decode reports length zero.
    at += std::max<std::size_t>(d.length, 1);
  }
  return false;
}

bool decorated_in_own_paint(const SvgTextSpan& span) {
  if (!span.decoration_paint) return true;
  const auto& d = *span.decoration_paint;
  if (d.stroke || span.stroke) return false;
  if (!d.fill || !span.fill) return !d.fill && !span.fill;
  return same_paint(d.fill->paint, span.fill->paint) && d.fill->opacity == span.fill->opacity;
}


std::optional<geom::Bounds> svg_group_stroke_bounds(const SvgGroup& group, const geom::Transform& t) {
  std::optional<geom::Bounds> out;
  for (const SvgNode& child : group.children) {
    if (const auto* g = std::get_if<SvgGroup>(&child.value)) {
      // Passes `t` on unchanged: the leaves' absolute transforms already include the group's, and
      // multiplying it in here would apply it twice.
      out = geom::unite(out, svg_group_stroke_bounds(*g, t));
    } else if (const auto* p = std::get_if<SvgPath>(&child.value)) {
      const geom::Transform m = geom::affine_mul(t, p->abs_transform);
      auto b = path_bounds(p->data, m);
      if (b && p->stroke) {
        // The square root of the determinant's size is the mean scale: factors 2 and 8 without
        // skew give 4, so a stroke of width 3 adds 6 on each side.
        const double s = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
        const double half = p->stroke->width * 0.5 * (std::isfinite(s) ? s : 1.0);
        b = geom::Bounds{b->x0 - half, b->y0 - half, b->x1 + half, b->y1 + half};
      }
      out = geom::unite(out, b);
    } else if (const auto* img = std::get_if<SvgImage>(&child.value)) {
      out = geom::unite(out, geom::transformed_rect_bounds(geom::affine_mul(t, img->abs_transform),
                                                           {0, 0, img->view_width, img->view_height}));
    } else if (const auto* text = std::get_if<SvgText>(&child.value)) {
      out = geom::unite(out, text_bounds(*text, t));
    }
  }
  return out;
}

std::optional<std::size_t> text_length_chunk(const SvgText& text, const SvgTextLength& length) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.chunks.size(); ++i) {
    const std::size_t chars = base::utf8::char_count(text.chunks[i].text);
    if (k == length.start && k + chars == length.end) return i;
    // Chunk starts never decrease, so no later one can match. With chunks of 3 and 4 characters,
    // [3, 7) gives index 1 and [3, 5) gives none.
    if (k > length.start) break;
    k += chars;
  }
  return std::nullopt;
}

}  // namespace sketvane::svg
