// Underline and strikethrough: the bands a layout carries (a stage of
// shape_paragraphs, run on the final glyph positions) and the paths they
// are drawn with.

#include "text/decorations.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "doc/tree/node.hpp"
#include "geom/flatten.hpp"
#include "text/outlines.hpp"
#include "text/shape_paragraphs_p.hpp"

namespace sketvane::text {
namespace {

// ---- paths ----

// A closed circle of cubic arcs starting at its rightmost point: four
// quarter arcs for the dot sizes text uses, more for huge dots so that the
// outline stays within 0.05 px of the circle.
void append_circle(geom::BezierPath& path, geom::Point c, double r) {
  std::size_t n = 4;
  // k is the length of the control handles as a fraction of the radius, here for a quarter arc.
  double k = 0.551915024494;
  // Reached from a radius of about 255; r = 300 gives 5 arcs. The negated comparison also lets NaN
  // in, which then falls back to 4 arcs, as an infinite radius does.
  if (!(r / 0.05 < 5099.959200326397)) {
    const double pieces = std::ceil(std::pow(1.1163 * r / 0.05, 1.0 / 6.0));
    n = std::isfinite(pieces) ? std::max<std::size_t>(std::size_t(pieces), 4) : 4;
    k = 4.0 / 3.0 * std::tan(std::numbers::pi / 2 / double(n));
  }
  const double step = 2 * std::numbers::pi / double(n);
  auto at = [&](double a) { return geom::Point{c.x + r * std::cos(a), c.y + r * std::sin(a)}; };
  auto tangent = [&](double a) { return geom::Point{-std::sin(a), std::cos(a)} * (k * r); };
  path.move_to(at(0));
  for (std::size_t i = 0; i < n; ++i) {
    const double a0 = step * double(i);
    // The last arc ends at angle 0 itself rather than at a rounded full turn, so it meets the
    // starting point exactly.
    const double a1 = i + 1 == n ? 0 : step * double(i + 1);
    path.curve_to(at(a0) + tangent(a0), at(a1) - tangent(a1), at(a1));
  }
  path.close_path();
}

// Dots of diameter t, spaced 2t between centres. For x0 = 0, x1 = 10 and t = 2 the centres are 1,
// 5 and 9. The first dot is drawn even when the band is narrower than it, and the piece limit
// bounds the loop.
geom::BezierPath dotted(double x0, double x1, double cy, double t) {
  geom::BezierPath path;
  const double r = t / 2;
  for (std::size_t i = 0; i < kMaxDecorationPieces; ++i) {
    const double cx = x0 + r + 2 * t * double(i);
    if (i > 0 && !(cx <= x1 - r + 1e-9)) break;
    append_circle(path, {cx, cy}, r);
  }
  return path;
}

// Traces a sine wave with straight pieces, eight per wavelength. With t = 2 the amplitude is 2 and
// the wavelength 12, so a width of 60 takes 40 pieces.
geom::BezierPath wavy(double x0, double x1, double cy, double t) {
  const double amplitude = 0.75 * t + 0.5;
  const double wavelength = 6 * amplitude;
  const double w = x1 - x0;
  const double steps = std::ceil(w / wavelength * 8);
  // Written so that a NaN or tiny count becomes 2; the upper limit is applied before the
  // conversion to an integer.
  const std::size_t n = steps >= 2 ? std::size_t(std::min(steps, double(kMaxDecorationPieces))) : 2;
  auto x_at = [&](std::size_t k) { return x0 + double(k) * w / double(n); };
  auto wave_at = [&](std::size_t k) {
    return cy + amplitude * std::sin(2 * std::numbers::pi * (x_at(k) - x0) / wavelength);
  };
  geom::BezierPath path;
  path.move_to({x_at(0), wave_at(0) - t / 2});
  for (std::size_t k = 1; k <= n; ++k) path.line_to({x_at(k), wave_at(k) - t / 2});
  // Returns along the lower edge from n down to 0, making one closed outline. The decrement sits
  // in the condition because k is unsigned.
  for (std::size_t k = n + 1; k-- > 0;) path.line_to({x_at(k), wave_at(k) + t / 2});
  path.close_path();
  return path;
}

// ---- placing the bands ----

struct Run {
  std::size_t first = 0;  // glyph indices, inclusive
  std::size_t last = 0;
};

// A length of the look: pixels as given, percent of the size; none when
// automatic.
std::optional<double> look_length(const doc::LineHeight& v, double size) {
  if (const auto* px = std::get_if<doc::LineHeight::Pixels>(&v.value)) return px->value;
  if (const auto* pc = std::get_if<doc::LineHeight::Percent>(&v.value)) return pc->value * size / 100;
  return std::nullopt;
}

// The band's extent across the glyphs: [min x, max x] of the flattened
// outline inside [y_lo, y_hi].
struct InkSpan {
  // The reversed infinities mean "empty": any() stays false until a point is added.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  bool any() const { return lo <= hi; }
  void add(double x) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
};

// Adds the x range of the part of segment pq that lies inside the band. From (0, 0) to (10, 10)
// with a band of 4..6, t runs from 0.4 to 0.6 and x from 4 to 6.
void clip_segment(geom::Point p, geom::Point q, double y_lo, double y_hi, InkSpan& span) {
  const double dy = q.y - p.y;
  // A level segment would divide by nearly zero, so it counts whole or not at all.
  if (std::abs(dy) < 1e-12) {
    if (p.y >= y_lo && p.y <= y_hi) {
      span.add(p.x);
      span.add(q.x);
    }
    return;
  }
  double t0 = (y_lo - p.y) / dy;
  double t1 = (y_hi - p.y) / dy;
  if (t0 > t1) std::swap(t0, t1);
  t0 = std::max(t0, 0.0);
  t1 = std::min(t1, 1.0);
  // After clamping to the segment, a reversed range means that it misses the band.
  if (!(t0 <= t1)) return;
  span.add(p.x + (q.x - p.x) * t0);
  span.add(p.x + (q.x - p.x) * t1);
}

InkSpan ink_in_band(const geom::BezierPath& outline, double y_lo, double y_hi) {
  InkSpan span;
  geom::Point start{};
  geom::Point cur{};
  geom::flatten(outline, 0.25, [&](const geom::PathEl& el) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      start = cur = m->p;
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      clip_segment(cur, l->p, y_lo, y_hi, span);
      cur = l->p;
    } else {
      // Closing a contour draws an edge back to its start, and that edge can cross the band too.
      clip_segment(cur, start, y_lo, y_hi, span);
      cur = start;
    }
    return true;
  });
  return span;
}

// The paint style of a coloured look: a copy of the run style with one
// solid paint of the colour, shared by equal copies.
std::uint32_t decoration_style(std::uint32_t run_style, const doc::Color& colour, std::size_t run_style_count,
                               std::vector<doc::TextStyle>& styles) {
  doc::TextStyle copy = styles[run_style];
  // The colour's alpha moves into the paint's opacity and the colour itself becomes opaque, so
  // transparency is not applied twice.
  doc::Paint paint = doc::solid_paint(doc::Color{colour.r, colour.g, colour.b, 1});
  paint.opacity = colour.a;
  paint.visible = true;
  paint.blend = doc::BlendMode::Normal;
  copy.fills = std::vector<doc::Paint>{paint};
  // The search covers only styles appended for decorations; the run styles before them keep their
  // indices and are never reused here.
  for (std::size_t k = run_style_count; k < styles.size(); ++k) {
    if (styles[k] == copy) return std::uint32_t(k);
  }
  styles.push_back(std::move(copy));
  return std::uint32_t(styles.size() - 1);
}

// Works out thickness, height and colour for one run, then emits its band, cut into pieces where
// ink is to be skipped.
void decorate_run(const detail::ShapeState& st, const LayoutLine& line, const Run& run, std::size_t run_style_count,
                  TextLayout& out) {
  const LayoutGlyph& first = out.glyphs[run.first];
  const std::uint32_t style_index = first.style;
  if (style_index >= run_style_count) return;
  // Must be a copy: decoration_style may append to out.styles, and the reallocation would leave a
  // reference dangling.
  const doc::TextStyle style = out.styles[style_index];
  if (style.decoration == doc::TextDecoration::None) return;
  const double s = detail::effective_size(style);
  // The face held for the style comes before that of the run's first glyph, so the line's metrics
  // do not depend on which glyph happens to come first.
  const FontFace* face = style_index < st.primary.size() && st.primary[style_index]
                             ? st.primary[style_index].get()
                             : first.face().get();
  if (!face || !(face->units_per_em > 0)) return;
  const double k = s / face->units_per_em;
  const auto& look = style.decoration_look;

  // The half-pixel minimum applies to the font's own thickness. A thickness from the look replaces
  // it and is held only to 0.1 up to the size: 500 percent at size 16 asks for 80 and gets 16.
  const double font_thickness = std::max(face->underline_thickness * k, 0.5);
  double t = font_thickness;
  if (look) {
    if (auto v = look_length(look->thickness, s); v && std::isfinite(*v)) t = *v;
  }
  t = std::clamp(t, 0.1, s);

  double top = 0;
  if (style.decoration == doc::TextDecoration::Strikethrough) {
    // Font positions count upwards and layout y downwards, hence the subtraction. Half the
    // thickness centres the band on the font's position.
    top = line.baseline - face->strikeout_position * k - t / 2;
  } else if (auto offset = look ? look_length(look->offset, s) : std::nullopt) {
    // A given offset places the top edge instead of the centre: baseline 15 and offset 2 give 17.
    // It is limited to one size either way.
    top = line.baseline + std::clamp(std::isfinite(*offset) ? *offset : 0.0, -s, s);
  } else {
    top = line.baseline - face->underline_position * k - t / 2;
  }

  const double x0 = first.x;
  const double x1 = out.glyphs[run.last].x + out.glyphs[run.last].advance;
  const std::uint32_t paint_style =
      look && look->color ? decoration_style(style_index, *look->color, run_style_count, out.styles) : style_index;
  const doc::DecorationStyle kind = look ? look->style : doc::DecorationStyle::Solid;
  // This is the amplitude used by wavy, so the two formulas must stay equal for the band to
  // contain the whole wave.
  const double w = kind == doc::DecorationStyle::Wavy ? t * 0.75 + 0.5 : 0;

  std::vector<std::pair<double, double>> gaps;
  if (style.decoration == doc::TextDecoration::Underline && look && look->skip_ink) {
    const double g = std::max(t, 1.0);
    // Ink slightly above or below the band also opens a gap, so that descenders do not nearly
    // touch the line.
    const double y_lo = top - g / 2 - w;
    const double y_hi = top + t + g / 2 + w;
    for (std::size_t i = run.first; i <= run.last; ++i) {
      if (out.glyphs[i].start == out.glyphs[i].end) continue;
      const InkSpan ink = ink_in_band(glyph_outline(out.glyphs[i]), y_lo, y_hi);
      if (ink.any()) gaps.emplace_back(ink.lo - g, ink.hi + g);
    }
    // The sweep below needs gaps ordered by left edge, and neighbouring glyphs' ink can overlap or
    // overhang.
    std::sort(gaps.begin(), gaps.end());
  }

  auto emit = [&](double a, double b) {
    out.decorations.push_back({{a, top - w, b, top + t + w}, paint_style, t, std::uint8_t(kind)});
  };
  // p is the right end of what has been handled so far. For a run 0..100 with gaps 20..30 and
  // 25..40 the pieces are 0..20 and 40..100. Pieces of half a pixel or less are dropped.
  double p = x0;
  for (const auto& [a, b] : gaps) {
    if (std::min(a, x1) > p + 0.5) emit(p, std::min(a, x1));
    p = std::max(p, b);
  }
  if (x1 > p + 0.5) emit(p, x1);
}

}  // namespace

geom::BezierPath decoration_path(const DecorationLine& decoration) {
  // A zero thickness would put every dot on the same spot until the piece limit is reached.
  const double t = std::max(decoration.thickness, 0.01);
  const auto [x0, y0, x1, y1] = decoration.rect;
  // The band was widened equally above and below for waves, so its middle is still the centre of
  // the line.
  const double cy = (y0 + y1) / 2;
  // look is the numeric value of DecorationStyle stored by emit, so reordering that enum changes
  // the shape drawn here. Any value other than 1 and 2 is a plain rectangle.
  if (decoration.look == 1) return dotted(x0, x1, cy, t);
  if (decoration.look == 2) return wavy(x0, x1, cy, t);
  geom::BezierPath path;
  const geom::Point corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  geom::polygon_from_points(path, corners);
  return path;
}

namespace detail {

void add_decorations(const ShapeState& st, TextLayout& out) {
  // Taken before the first run is decorated, because decorating can append styles. It separates
  // run styles from those copies for the whole pass.
  const std::size_t run_style_count = out.styles.size();
  for (const LayoutLine& line : out.lines) {
    if (!line.glyph_range_valid(out.glyphs.size())) continue;
    std::optional<Run> run;
    for (std::size_t i = line.glyph_start; i < line.glyph_end; ++i) {
      const LayoutGlyph& g = out.glyphs[i];
      // Marker and ellipsis glyphs stand for no character: never decorated.
      if (g.start == g.end) continue;
      // A skipped glyph does not split a run: last simply moves past it when the same style
      // continues. Runs never cross lines, so each line gets its own bands.
      if (run && out.glyphs[run->first].style == g.style) {
        run->last = i;
        continue;
      }
      if (run) decorate_run(st, line, *run, run_style_count, out);
      run = Run{i, i};
    }
    // The last run of a line has no following style change to trigger it.
    if (run) decorate_run(st, line, *run, run_style_count, out);
  }
}

}  // namespace detail
}  // namespace sketvane::text
