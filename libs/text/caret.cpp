/*
 * Converts between character indices and positions in a finished layout, in both directions, and
 * builds the visual step and the selection highlight on top of that. The layout is read and never
 * changed, and no state is kept between calls. caret_x is the reference for where an index stands:
 * caret_move compares those positions along one line, and selection_rects uses them on lines
 * without right-to-left glyphs. Line and glyph ranges are half-open, so an index equal to a line's
 * end belongs to the next line, or falls through to the last one.
 */
#include "text/caret.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace sketvane::text {
namespace {

// The line's glyphs; none when its range does not fit the glyph list.
std::span<const LayoutGlyph> line_glyphs(const TextLayout& layout, const LayoutLine& line) {
  if (!line.glyph_range_valid(layout.glyphs.size())) return {};
  return std::span<const LayoutGlyph>(layout.glyphs).subspan(line.glyph_start, line.glyph_end - line.glyph_start);
}

// Glyphs with an empty range stand for no character. Skipping them also keeps the divisions by end
// - start below away from zero.
bool non_empty(const LayoutGlyph& g) { return g.start < g.end; }

// Where a caret after the line's last character stands: right of its
// glyphs on a left-to-right line, left of them on a right-to-left one.
double end_x(const TextLayout& layout, const LayoutLine& line) {
  if (line.rtl) {
    // Starting at infinity lets a line without usable glyphs fall back to its right edge: x 0 and
    // width 30 give 30, while glyphs at 0, 10 and 20 give 0.
    double x = std::numeric_limits<double>::infinity();
    for (const LayoutGlyph& g : line_glyphs(layout, line)) {
      if (non_empty(g)) x = std::min(x, g.x);
    }
    return std::min(x, line.x + line.width);
  }
  // An empty line keeps line.x, which is where its caret belongs.
  double x = line.x;
  for (const LayoutGlyph& g : line_glyphs(layout, line)) {
    if (non_empty(g)) x = std::max(x, g.x + g.advance);
  }
  return x;
}

// The x at fraction t through the glyph's characters: from its left edge,
// or from its right edge when it runs right to left.
double x_inside(const LayoutGlyph& g, double t) { return g.x + g.advance * (g.rtl ? 1 - t : t); }

bool is_last(const TextLayout& layout, std::size_t line) { return line + 1 == layout.lines.size(); }

// Takes the point back through each glyph's own transform and picks the glyph whose centre is
// nearest there. With no candidate the answer is 0.
std::uint64_t path_index_at(const TextLayout& layout, double x, double y) {
  std::optional<std::uint64_t> best;
  double best_distance = 0;
  for (const LayoutGlyph& g : layout.glyphs) {
    if (!non_empty(g)) continue;
    const auto [a, b, c, d, e, f] = g.transform.affine();
    const double det = a * d - b * c;
    // A collapsed transform cannot be inverted. The negated comparison also skips a NaN
    // determinant.
    if (!(std::abs(det) > 1e-12)) continue;
    // The point in the glyph's unplaced frame.
    const double px = x - e;
    const double py = y - f;
    const double lx = (d * px - c * py) / det;
    const double ly = (a * py - b * px) / det;
    const double cx = g.x + g.advance * 0.5;
    // The centre is taken a third of the font size above g.y, since y grows downwards.
    const double cy = g.y - g.size / 3;
    const double distance = std::hypot(lx - cx, ly - cy);
    if (!best || distance < best_distance) {
      best = lx < cx ? g.start : g.end;
      best_distance = distance;
    }
  }
  return best.value_or(0);
}

// caret_x(layout, c).x for every c in [first, last] (last >= first) on line
// k: one pass over the line's glyphs instead of a search per index, so that
// a visual step stays linear in the length of the line. Indices that belong
// to another line (the line's end, or ranges an earlier line also claims)
// are asked of caret_x itself.
std::vector<double> line_caret_xs(const TextLayout& layout, std::size_t k, std::uint64_t first, std::uint64_t last) {
  const LayoutLine& line = layout.lines[k];
  std::vector<std::size_t> earlier;
  for (std::size_t j = 0; j < k; ++j) {
    // caret_x gives an index to the first line that claims it, so only earlier lines that overlap
    // this one can take indices away from it.
    if (layout.lines[j].start < line.end && line.start < layout.lines[j].end) earlier.push_back(j);
  }
  auto on_this_line = [&](std::uint64_t c) {
    if (!(line.start <= c && c < line.end)) return false;
    return std::none_of(earlier.begin(), earlier.end(), [&](std::size_t j) {
      return layout.lines[j].start <= c && c < layout.lines[j].end;
    });
  };
  const std::uint64_t n = last - first + 1;
  std::vector<double> xs(n);
  std::vector<std::uint8_t> known(n, 0);
  for (const LayoutGlyph& g : line_glyphs(layout, line)) {
    if (!non_empty(g)) continue;
    const std::uint64_t lo = std::max({g.start, first, line.start});
    const std::uint64_t hi = std::min({g.end, last + 1, line.end});
    for (std::uint64_t c = lo; c < hi; ++c) {
      // The first glyph to claim an index wins, as in caret_x, which stops at its first match.
      if (known[c - first]) continue;
      xs[c - first] = x_inside(g, double(c - g.start) / double(g.end - g.start));
      known[c - first] = 1;
    }
  }
  const double end = end_x(layout, line);
  for (std::uint64_t c = first; c <= last; ++c) {
    // This overrides any value the glyph pass stored for an index that an earlier line owns.
    if (!on_this_line(c)) {
      xs[c - first] = caret_x(layout, c).x;
    } else if (!known[c - first]) {
      xs[c - first] = end;
    }
  }
  return xs;
}

}  // namespace

CaretPosition caret_x(const TextLayout& layout, std::uint64_t i) {
  if (layout.lines.empty()) return {};
  std::size_t found = layout.lines.size();
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    if (layout.lines[k].start <= i && i < layout.lines[k].end) {
      found = k;
      break;
    }
  }
  const std::size_t last = layout.lines.size() - 1;
  // An empty last line such as [3, 3) matches no index in the loop, so index 3 arrives here and
  // still gets that line.
  if (found == layout.lines.size()) {
    // Past every line, or at the very end of the last one.
    return {last, end_x(layout, layout.lines[last])};
  }
  const LayoutLine& line = layout.lines[found];
  for (const LayoutGlyph& g : line_glyphs(layout, line)) {
    if (!non_empty(g) || !(g.start <= i && i < g.end)) continue;
    // A ligature is divided evenly: index 1 in a glyph covering [0, 2) at x 0 with advance 20 has
    // t = 0.5 and stands at x 10.
    const double t = double(i - g.start) / double(g.end - g.start);
    return {found, x_inside(g, t)};
  }
  // The index is on this line but has no glyph, as with a break character or a space dropped at a
  // wrap.
  return {found, end_x(layout, line)};
}

std::uint64_t char_index_at(const TextLayout& layout, double x, double y) {
  if (layout.path) return path_index_at(layout, x, y);
  if (layout.lines.empty()) return 0;
  std::size_t k = 0;
  while (k + 1 < layout.lines.size() && !(layout.lines[k].top + layout.lines[k].height > y)) ++k;
  const LayoutLine& line = layout.lines[k];
  // Relies on glyphs being stored left to right as drawn: the first one whose middle is right of x
  // decides. For right-to-left glyphs at 0, 10 and 20 covering characters 2, 1 and 0, x = 17
  // passes the middle at 15 and returns the end of the glyph at 20, index 1.
  for (const LayoutGlyph& g : line_glyphs(layout, line)) {
    if (non_empty(g) && x < g.x + g.advance * 0.5) return g.rtl ? g.end : g.start;
  }
  if (line.rtl) return line.start;
  // Stays before the break: in "ab\ncd" the first line ends at 3, which caret_x would draw on the
  // second line, so the answer is 2. The test for 0 prevents unsigned wrap-around.
  if (!is_last(layout, k) && line.ends_with_break) return std::max(line.start, line.end == 0 ? 0 : line.end - 1);
  return line.end;
}

std::optional<std::uint64_t> caret_move(const TextLayout& layout, std::uint64_t i, bool right) {
  if (layout.lines.empty()) return std::nullopt;
  const CaretPosition at = caret_x(layout, i);
  const LayoutLine& line = layout.lines[at.line];
  if (!line.glyph_range_valid(layout.glyphs.size())) return std::nullopt;
  const auto glyphs = line_glyphs(layout, line);
  if (std::none_of(glyphs.begin(), glyphs.end(), [](const LayoutGlyph& g) { return g.rtl; })) return std::nullopt;
  // The position after a break is drawn on the next line, so it is no candidate for a step within
  // this one.
  const bool before_break = line.ends_with_break && !is_last(layout, at.line);
  const std::uint64_t last = before_break ? std::max(line.start, line.end == 0 ? 0 : line.end - 1)
                                          : std::max(line.start, line.end);
  const std::vector<double> xs = line_caret_xs(layout, at.line, line.start, last);
  std::optional<std::uint64_t> best;
  double best_distance = 0;
  for (std::uint64_t c = line.start; c <= last; ++c) {
    if (c == i) continue;
    const double x = xs[c - line.start];
    // Carets at practically the same x are not a step. Where two directions meet, two indices can
    // share one x, and without the margin rounding could make the caret appear stuck.
    if (!(right ? x > at.x + 0.01 : x < at.x - 0.01)) continue;
    const double d = std::abs(x - at.x);
    // Candidates rise, so a tie keeps the smaller index already chosen.
    if (!best || d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  if (best) return best;
  // No caret lies further that way, so the step becomes a logical one: back when moving right on a
  // right-to-left line or left on a left-to-right one, otherwise forward.
  if (line.rtl == right) return i == 0 ? 0 : i - 1;
  return i + 1;
}

std::vector<SelectionRect> selection_rects(const TextLayout& layout, std::uint64_t a, std::uint64_t b) {
  const std::uint64_t lo = std::min(a, b);
  const std::uint64_t hi = std::max(a, b);
  std::vector<SelectionRect> out;
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const LayoutLine& line = layout.lines[k];
    // A selection starting exactly at a line's end belongs to the following line, except on the
    // last line, which has none after it.
    if (!(line.start < hi && line.end >= lo && (lo != line.end || is_last(layout, k)))) continue;
    const auto glyphs = line_glyphs(layout, line);
    const double y0 = line.top;
    const double y1 = line.top + line.height;
    const bool mixed = line.rtl || std::any_of(glyphs.begin(), glyphs.end(), [](const LayoutGlyph& g) { return g.rtl; });
    if (!mixed) {
      // Without right-to-left glyphs one rectangle between two carets is enough. When the
      // selection reaches the end of a line closed by a break, 4 px are added so that the break
      // shows, even on an empty line.
      const double x0 = caret_x(layout, std::max(lo, line.start)).x;
      const double x1 = hi < line.end ? caret_x(layout, hi).x
                                      : end_x(layout, line) + (line.ends_with_break ? 4.0 : 0.0);
      out.push_back({x0, y0, std::max(x1, x0 + 1), y1});
      continue;
    }
    std::vector<std::pair<double, double>> spans;
    for (const LayoutGlyph& g : glyphs) {
      if (!non_empty(g)) continue;
      // Only the selected part of each glyph counts. A right-to-left glyph swaps its two ends so
      // that first stays the left edge, which the merge below depends on.
      const std::uint64_t p = std::max(lo, g.start);
      const std::uint64_t q = std::min(hi, g.end);
      if (p >= q) continue;
      const double n = double(g.end - g.start);
      const double t0 = double(p - g.start) / n;
      const double t1 = double(q - g.start) / n;
      const std::pair<double, double> span =
          g.rtl ? std::pair{x_inside(g, t1), x_inside(g, t0)} : std::pair{x_inside(g, t0), x_inside(g, t1)};
      // Pieces that touch within half a pixel become one rectangle: 10..20 and 20..30 give 10..30.
      // Selected characters that are drawn apart keep separate rectangles.
      if (!spans.empty() && std::abs(span.first - spans.back().second) <= 0.5) {
        spans.back().second = std::max(spans.back().second, span.second);
      } else {
        spans.push_back(span);
      }
    }
    for (const auto& [s0, s1] : spans) out.push_back({s0, y0, std::max(s1, s0 + 1), y1});
  }
  return out;
}

}  // namespace sketvane::text
