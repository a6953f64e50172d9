#include "svg/import/svg_text_outline_p.hpp"

#include <algorithm>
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

std::size_t char_at(std::string_view text, std::size_t byte) {
  if (byte == 0) return 0;
  if (auto c = base::utf8::byte_to_char(text, byte); c && byte <= text.size()) return *c;
  return base::utf8::char_count(text);
}

// The chunk laid out with each span's size and letter spacing in the one
// face the outlines use.
doc::TextData chunk_data(const SvgTextChunk& chunk) {
  doc::TextData data;
  data.characters = chunk.text;
  data.style.font_size = chunk.spans.front().font_size;
  for (const SvgTextSpan& span : chunk.spans) {
    doc::StyleRun run{char_at(chunk.text, span.start), char_at(chunk.text, span.end), data.style};
    run.style.font_size = span.font_size;
    if (span.letter_spacing != 0) run.style.letter_spacing.value = doc::LetterSpacing::Pixels{span.letter_spacing};
    if (run.start < run.end) data.runs.push_back(std::move(run));
  }
  if (chunk.text_path) {
    // Laid out from the path's start, aligned on it by the anchor; the
    // start offset moves every glyph on along the path (svg_text_outline),
    // so an offset before the start or past the end hides what it moves
    // off the path.
    data.path = doc::TextPath{geom::to_svg_path(chunk.text_path->data), 0, false};
    data.align_h = chunk.anchor == TextAnchor::Middle ? doc::TextAlignH::Center
                   : chunk.anchor == TextAnchor::End  ? doc::TextAlignH::Right
                                                      : doc::TextAlignH::Left;
  }
  return data;
}

void add_rect(geom::BezierPath& out, double x0, double y0, double x1, double y1, const Transform& m) {
  if (!(x1 > x0) || !(y1 > y0)) return;
  geom::BezierPath r;
  r.move_to(m.apply({x0, y0}));
  r.line_to(m.apply({x1, y0}));
  r.line_to(m.apply({x1, y1}));
  r.line_to(m.apply({x0, y1}));
  r.close_path();
  for (auto& el : r.elements) out.elements.push_back(el);
}

// The underline, line-through and overline bands under one glyph of a span,
// in layout coordinates placed by `m`: the face's underline and strikeout
// metrics, the overline on the ascent, all as thick as the underline. The
// line-through goes to `over` (drawn over the glyphs), the others to
// `under`.
void add_decorations(geom::BezierPath& under, geom::BezierPath& over, const SvgTextSpan& span,
                     const text::LayoutGlyph& g, double width, const Transform& m) {
  if (!g.face() || !(g.face()->units_per_em > 0) || !(span.underline || span.line_through || span.overline)) return;
  const text::FontFace& f = *g.face();
  const double k = g.size / f.units_per_em;
  const double t = std::max(f.underline_thickness * k, 0.0);
  const double x0 = g.x, x1 = g.x + width;
  if (span.underline) {
    // The font's underline position is where the line's top edge lies.
    const double top = g.y - f.underline_position * k;
    add_rect(under, x0, top, x1, top + t, m);
  }
  if (span.line_through) {
    const double top = g.y - f.strikeout_position * k - t / 2;
    add_rect(over, x0, top, x1, top + t, m);
  }
  if (span.overline) {
    const double top = g.y - f.ascent * k;
    add_rect(under, x0, top, x1, top + t, m);
  }
}

// A textLength over characters [c0, c1) of one chunk: `k` stretches their
// glyphs from x0 (1 when only the spacing changes).
struct Stretch {
  std::size_t c0 = 0, c1 = 0;
  double x0 = 0, k = 1;
};

// Where the characters [c0, c1) of a laid-out chunk start and end; none
// when no glyph stands for them.
std::optional<std::pair<double, double>> extent_of(const text::TextLayout& layout, std::size_t c0, std::size_t c1) {
  double lo = INFINITY, hi = -INFINITY;
  for (const text::LayoutGlyph& g : layout.glyphs)
    if (g.start >= c0 && g.start < c1) {
      lo = std::min(lo, g.x);
      hi = std::max(hi, g.x + g.advance);
    }
  if (!(hi > lo)) return std::nullopt;
  return std::pair{lo, hi};
}

// Whether a character stands upright in vertical text by its script: the
// blocks of scripts written vertically (Han, kana, Hangul, Bopomofo, Yi),
// their symbols and punctuation, full-width forms and pictographs (the
// Unicode vertical orientations U and Tu, by block).
bool upright_by_script(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0xA4CF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool upright_in(const SvgTextSpan& span, char32_t c) {
  if (span.orientation == TextOrientation::Upright) return true;
  if (span.orientation == TextOrientation::Sideways) return false;
  return upright_by_script(c);
}

// The face's metrics in em, with usual proportions without a face.
double em_share(const text::FontFace* f, double units, double fallback) {
  return f && f->units_per_em > 0 ? units / f->units_per_em : fallback;
}

}  // namespace

std::shared_ptr<const SvgGroup> svg_text_outline(const SvgText& text) {
  auto group = std::make_shared<SvgGroup>();
  group->abs_transform = text.abs_transform;
  // Every chunk laid out first: a textLength over several chunks shares
  // what their characters lack among the gaps of all of them, measured as
  // if they followed one another.
  std::vector<text::TextLayout> layouts(text.chunks.size());
  std::vector<std::size_t> first_char(text.chunks.size() + 1, 0);
  for (std::size_t i = 0; i < text.chunks.size(); ++i) {
    const SvgTextChunk& chunk = text.chunks[i];
    first_char[i + 1] = first_char[i] + base::utf8::char_count(chunk.text);
    if (!chunk.spans.empty()) layouts[i] = text::shape_paragraphs(chunk_data(chunk), std::nullopt, std::nullopt);
  }
  // The natural length of each textLength's characters.
  std::vector<double> natural(text.text_lengths.size(), 0);
  for (std::size_t t = 0; t < text.text_lengths.size(); ++t) {
    const SvgTextLength& tl = text.text_lengths[t];
    for (std::size_t i = 0; i < text.chunks.size(); ++i) {
      const std::size_t c0 = std::max(tl.start, first_char[i]), c1 = std::min(tl.end, first_char[i + 1]);
      if (c0 >= c1 || text.chunks[i].spans.empty()) continue;
      if (auto e = extent_of(layouts[i], c0 - first_char[i], c1 - first_char[i])) natural[t] += e->second - e->first;
    }
  }
  double carried_x = 0, carried_y = 0;
  std::size_t k = 0;
  for (std::size_t ci = 0; ci < text.chunks.size(); ++ci) {
    const SvgTextChunk& chunk = text.chunks[ci];
    const std::size_t chars = base::utf8::char_count(chunk.text);
    if (chunk.spans.empty()) {
      k += chars;
      continue;
    }
    const text::TextLayout& layout = layouts[ci];
    const bool flat = !chunk.text_path && !text.vertical;
    // Which span each character is in (the first span for characters no
    // span covers).
    std::vector<std::size_t> span_of(chars + 1, 0);
    for (std::size_t s = 0; s < chunk.spans.size(); ++s)
      for (std::size_t c = char_at(chunk.text, chunk.spans[s].start);
           c < char_at(chunk.text, chunk.spans[s].end) && c < chars; ++c)
        span_of[c] = s;
    double x = chunk.x ? *chunk.x : carried_x;
    double y = chunk.y ? *chunk.y : carried_y;
    if (k < text.dx.size()) x += text.dx[k];
    if (k < text.dy.size()) y += text.dy[k];
    const double baseline = layout.lines.empty() ? 0 : layout.lines.front().baseline;
    // Every later character's dx and dy move it and the ones after it; so
    // does the room a textLength adds or takes before a character.
    // A chunk that continues the line after another moves on by the gap a
    // textLength puts before its first character.
    std::vector<double> extra(chars + 1, 0);
    std::vector<Stretch> stretches;
    for (std::size_t t = 0; t < text.text_lengths.size(); ++t) {
      const SvgTextLength& tl = text.text_lengths[t];
      if (!flat || tl.end <= k || tl.start >= k + chars || tl.end <= tl.start || !(natural[t] > 0)) continue;
      const std::size_t c0 = std::max(tl.start, k) - k, c1 = std::min(tl.end, k + chars) - k;
      const auto e = extent_of(layout, c0, c1);
      if (!e) continue;
      const double part = e->second - e->first;
      if (tl.glyphs) {
        const double stretch = tl.length / natural[t];
        stretches.push_back({c0, c1, e->first, stretch});
        extra[c1] += (stretch - 1) * part;
      } else if (tl.end - tl.start > 1) {
        const double gap = (tl.length - natural[t]) / static_cast<double>(tl.end - tl.start - 1);
        for (std::size_t c = c0 + 1; c < c1; ++c) extra[c] += gap;
        if (c0 == 0 && k > tl.start && !chunk.x) x += gap;
      }
    }
    // Word spacing widens each word separator: what follows moves on
    // along the line (across it in vertical text, where it is left out).
    if (!text.vertical) {
      std::size_t c = 0;
      for (std::size_t at = 0; at < chunk.text.size() && c < chars; ++c) {
        const base::utf8::Decoded d = base::utf8::decode(chunk.text, at);
        if (is_word_separator(d.code_point)) extra[c + 1] += chunk.spans[span_of[c]].word_spacing;
        at += std::max<std::size_t>(d.length, 1);
      }
    }
    std::vector<Point> shift(chars + 1, Point{0, 0});
    for (std::size_t c = 1; c <= chars; ++c) {
      shift[c] = shift[c - 1];
      shift[c].x += extra[c];
      if (c < chars && k + c < text.dx.size()) shift[c].x += text.dx[k + c];
      if (c < chars && k + c < text.dy.size()) shift[c].y += text.dy[k + c];
    }
    // Vertical lines run down: each glyph's place along the line, upright
    // glyphs one em apart, turned ones by their advance (kerning and
    // spacing included while the next glyph is turned too).
    std::vector<char32_t> code_points;
    std::vector<double> down;
    double line_length = 0;
    if (!flat && !chunk.text_path) {
      for (std::size_t at = 0; at < chunk.text.size();) {
        const base::utf8::Decoded d = base::utf8::decode(chunk.text, at);
        code_points.push_back(d.code_point);
        at += std::max<std::size_t>(d.length, 1);
      }
      auto upright = [&](const text::LayoutGlyph& g) {
        const std::size_t c = std::min<std::size_t>(g.start, chars);
        return c < code_points.size() && upright_in(chunk.spans[span_of[c]], code_points[c]);
      };
      down.resize(layout.glyphs.size());
      for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
        const text::LayoutGlyph& g = layout.glyphs[i];
        down[i] = line_length;
        if (upright(g)) line_length += g.size;
        else if (i + 1 < layout.glyphs.size() && !upright(layout.glyphs[i + 1]) && layout.glyphs[i + 1].x > g.x)
          line_length += layout.glyphs[i + 1].x - g.x;
        else line_length += g.advance;
      }
    }
    std::vector<geom::BezierPath> outlines(chunk.spans.size());
    // Decoration lines in another element's paint, under and over the
    // glyphs.
    std::vector<geom::BezierPath> under(chunk.spans.size()), over(chunk.spans.size());
    for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
      const text::LayoutGlyph& g = layout.glyphs[i];
      const std::size_t c = std::min<std::size_t>(g.start, chars);
      const SvgTextSpan& span = chunk.spans[span_of[c]];
      const Point moved = shift[c];
      text::LayoutGlyph on_baseline = g;
      // Along a path the glyph is placed here, not by the layout: dx moves
      // it along the path and dy and the span's baseline across it.
      if (chunk.text_path) on_baseline.transform = text::kIdentityAffine;
      geom::BezierPath glyph = text::glyph_outline(on_baseline);
      double advance = g.advance;
      for (const Stretch& st : stretches)
        if (c >= st.c0 && c < st.c1) {
          glyph = geom::map_points(glyph, [&](Point p) { return Point{st.x0 + (p.x - st.x0) * st.k, p.y}; });
          advance *= st.k;
        }
      Transform place;
      if (chunk.text_path) {
        // The glyph turned by its rotate about its pen, moved by its dx and
        // dy, then set on the path at its middle (left out past the ends).
        // The first character's dx and dy move the whole chunk along and
        // across the path as well.
        const double ahead = chunk.text_path->start_offset + moved.x + (k < text.dx.size() ? text.dx[k] : 0);
        const double across = moved.y + (k < text.dy.size() ? text.dy[k] : 0) + span.baseline_offset;
        const auto on_path =
            layout.path ? layout.path->transform_at(g.x + advance / 2 + ahead, g.y + across) : std::nullopt;
        if (!on_path) continue;
        const double r = rotation_at(text.rotate, k + g.start) * std::numbers::pi / 180;
        const Transform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r),
                            g.x - std::cos(r) * g.x + std::sin(r) * g.y, g.y - std::sin(r) * g.x - std::cos(r) * g.y};
        const Transform along = affine_mul(Transform{(*on_path)[0], (*on_path)[1], (*on_path)[2], (*on_path)[3],
                                                     (*on_path)[4], (*on_path)[5]},
                                           Transform{1, 0, 0, 1, ahead, across});
        place = affine_mul(along, rot);
        const std::size_t si = span_of[c];
        // Each glyph's share of the decoration lines turns with it.
        if (decorated_in_own_paint(span)) add_decorations(outlines[si], outlines[si], span, g, advance, along);
        else add_decorations(under[si], over[si], span, g, advance, along);
      } else if (text.vertical) {
        // The line runs down from y (the anchor moves it up by a share of
        // its length); dy moves along it and dx across. The span's
        // alphabetic baseline lies baseline_offset left of x.
        const double along = y - anchor_share(chunk.anchor) * (line_length + shift[chars].y) + down[i] + moved.y;
        const double alphabetic = x + moved.x - span.baseline_offset;
        if (c < code_points.size() && upright_in(span, code_points[c])) {
          // Upright: centred on the central baseline, the top of its em box
          // (the ascent) at the pen.
          const double ascent = em_share(g.face().get(), g.face() ? g.face()->ascent : 0, 0.8);
          const double descent = em_share(g.face().get(), g.face() ? g.face()->descent : 0, 0.2);
          const double central = alphabetic + (ascent - descent) / 2 * g.size;
          place = {1, 0, 0, 1, central - g.advance / 2 - g.x, along + ascent * g.size - baseline};
        } else {
          // Turned a quarter clockwise: the advance runs down and the
          // ascent points right, the pen on the alphabetic baseline.
          place = {0, 1, -1, 0, alphabetic + baseline, along - g.x};
        }
      } else {
        const double r = rotation_at(text.rotate, k + g.start) * std::numbers::pi / 180;
        const double ox = x - anchor_share(chunk.anchor) * (layout.width + shift[chars].x);
        const Point pivot{g.x, g.y};
        const Transform rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r),
                            pivot.x - std::cos(r) * pivot.x + std::sin(r) * pivot.y,
                            pivot.y - std::sin(r) * pivot.x - std::cos(r) * pivot.y};
        const Transform at{1, 0, 0, 1, ox + moved.x, y - baseline + moved.y + span.baseline_offset};
        place = affine_mul(at, rot);
        text::LayoutGlyph stretched = g;
        for (const Stretch& st : stretches)
          if (c >= st.c0 && c < st.c1) stretched.x = st.x0 + (g.x - st.x0) * st.k;
        const std::size_t si = span_of[c];
        if (decorated_in_own_paint(span)) add_decorations(outlines[si], outlines[si], span, stretched, advance, at);
        else add_decorations(under[si], over[si], span, stretched, advance, at);
      }
      for (auto& el : geom::map_points(glyph, [&](Point p) { return place.apply(p); }).elements)
        outlines[span_of[c]].elements.push_back(el);
    }
    if (flat) {
      carried_x = x + (1 - anchor_share(chunk.anchor)) * (layout.width + shift[chars].x);
      carried_y = y + shift[chars].y;
    } else if (!chunk.text_path) {
      // A vertical chunk without a y of its own goes on below this one.
      carried_x = x + shift[chars].x;
      carried_y = y + (1 - anchor_share(chunk.anchor)) * (line_length + shift[chars].y);
    } else {
      carried_y = y + shift[chars].y;
    }
    k += chars;
    auto add_path = [&](const SvgTextSpan& span, const std::optional<SvgFill>& fill,
                        const std::optional<SvgStroke>& stroke, geom::BezierPath data) {
      if (data.empty() || !(fill || stroke)) return;
      SvgPath path;
      path.id = text.id;
      path.visible = span.visible;
      path.fill = fill;
      path.stroke = stroke;
      path.data = std::move(data);
      path.abs_transform = text.abs_transform;
      group->children.push_back({std::move(path)});
    };
    for (std::size_t s = 0; s < chunk.spans.size(); ++s) {
      const SvgTextSpan& span = chunk.spans[s];
      const SvgTextSpan::DecorationPaint own{span.fill, span.stroke};
      const SvgTextSpan::DecorationPaint& deco = span.decoration_paint ? *span.decoration_paint : own;
      add_path(span, deco.fill, deco.stroke, std::move(under[s]));
      add_path(span, span.fill, span.stroke, std::move(outlines[s]));
      add_path(span, deco.fill, deco.stroke, std::move(over[s]));
    }
  }
  return group;
}

}  // namespace sketvane::svg::detail
