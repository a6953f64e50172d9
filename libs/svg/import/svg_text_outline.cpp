#include "svg/import/svg_text_outline_p.hpp"

#include <cmath>
#include <numbers>

#include "base/utf8.hpp"
#include "geom/svg_path.hpp"
#include "text/outlines.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::svg::detail {
namespace {

using geom::Point;
using geom::Transform;

double anchor_share(TextAnchor a) { return a == TextAnchor::Middle ? 0.5 : a == TextAnchor::End ? 1.0 : 0.0; }

// The rotation of character k: its own value, else the last one given.
double rotation_at(const std::vector<float>& rotate, std::size_t k) {
  if (rotate.empty()) return 0;
  return rotate[std::min(k, rotate.size() - 1)];
}

}  // namespace

std::shared_ptr<const SvgGroup> svg_text_outline(const SvgText& text) {
  auto group = std::make_shared<SvgGroup>();
  group->abs_transform = text.abs_transform;
  double carried_x = 0, carried_y = 0;
  std::size_t k = 0;
  for (const SvgTextChunk& chunk : text.chunks) {
    const std::size_t chars = base::utf8::char_count(chunk.text);
    if (chunk.spans.empty()) {
      k += chars;
      continue;
    }
    const SvgTextSpan& span = chunk.spans.front();
    doc::TextData data;
    data.characters = chunk.text;
    data.style.font_size = span.font_size;
    if (chunk.text_path) data.path = doc::TextPath{geom::to_svg_path(chunk.text_path->data), 0, false};
    const text::TextLayout layout = text::shape_paragraphs(data, std::nullopt, std::nullopt);
    double x = chunk.x ? *chunk.x : carried_x;
    double y = chunk.y ? *chunk.y : carried_y;
    if (k < text.dx.size()) x += text.dx[k];
    if (k < text.dy.size()) y += text.dy[k];
    const double baseline = layout.lines.empty() ? 0 : layout.lines.front().baseline;
    // Every later character's dx and dy move it and the ones after it.
    std::vector<Point> shift(chars + 1, Point{0, 0});
    for (std::size_t c = 1; c <= chars; ++c) {
      shift[c] = shift[c - 1];
      if (c < chars && k + c < text.dx.size()) shift[c].x += text.dx[k + c];
      if (c < chars && k + c < text.dy.size()) shift[c].y += text.dy[k + c];
    }
    geom::BezierPath outline;
    for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
      const text::LayoutGlyph& g = layout.glyphs[i];
      const Point moved = shift[std::min<std::size_t>(g.start, chars)];
      geom::BezierPath glyph = text::glyph_outline(g);
      Transform place;
      if (chunk.text_path) {
        // Placed along the path by the layout; the path offset moves it on.
        place = {1, 0, 0, 1, 0, 0};
      } else if (text.vertical) {
        // One character below the other, centred on x.
        place = {1, 0, 0, 1, x - g.x - g.advance / 2, y - baseline + static_cast<double>(i) * span.font_size};
      } else {
        const double r = rotation_at(text.rotate, k + g.start) * std::numbers::pi / 180;
        const double ox = x - anchor_share(chunk.anchor) * layout.width;
        const Point pivot{g.x, g.y};
        const Transform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r),
                            pivot.x - std::cos(r) * pivot.x + std::sin(r) * pivot.y,
                            pivot.y - std::sin(r) * pivot.x - std::cos(r) * pivot.y};
        place = affine_mul(Transform{1, 0, 0, 1, ox + moved.x, y - baseline + moved.y}, rot);
      }
      for (auto& el : geom::map_points(glyph, [&](Point p) { return place.apply(p); }).elements)
        outline.elements.push_back(el);
    }
    if (!chunk.text_path && !text.vertical)
      carried_x = x + (1 - anchor_share(chunk.anchor)) * layout.width + shift[chars].x;
    carried_y = y + shift[chars].y;
    k += chars;
    if (outline.empty()) continue;
    SvgPath path;
    path.id = text.id;
    path.visible = span.visible;
    path.fill = span.fill;
    path.stroke = span.stroke;
    path.data = std::move(outline);
    path.abs_transform = text.abs_transform;
    if (path.fill || path.stroke) group->children.push_back({std::move(path)});
  }
  return group;
}

}  // namespace sketvane::svg::detail
