// The second half of shape_paragraphs: line metrics, spacing, indents,
// hanging punctuation, justification, list marker glyphs, visual order,
// leading trim, truncation with an ellipsis, and horizontal alignment.

#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "text/line_breaking.hpp"
#include "text/shape_paragraphs_p.hpp"
#include "text/variation_coords.hpp"

namespace sketvane::text::detail {
namespace {

struct StyleMetrics {
  double ascent = 0;
  double descent = 0;
  double cap = 0;
  double line_height = 0;
};

// std::max alone would depend on argument order, as a comparison with NaN is false: max(NaN, 5)
// gives NaN, max(5, NaN) gives 5. Here the result is NaN only when both are.
double max_ignoring_nan(double a, double b) {
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return std::max(a, b);
}

// Uses the style's own primary face, else that of style 0, else fixed shares of the size: at size
// 10, ascent 8, descent 2, cap 7 and automatic height 12.
StyleMetrics metrics_of(const ShapeState& st, std::size_t k) {
  const doc::TextStyle& style = st.style_at(k);
  const double s = effective_size(style);
  const FontFace* face = k < st.primary.size() && st.primary[k] ? st.primary[k].get()
                         : !st.primary.empty() && st.primary[0] ? st.primary[0].get()
                                                                 : nullptr;
  StyleMetrics m;
  double auto_height = 1.2 * s;
  if (face) {
    const double u = face->units_per_em;
    m.ascent = face->ascent * s / u;
    m.descent = face->descent * s / u;
    m.cap = face->cap_height * s / u;
    // A negative line gap counts as 0, and the sum is at least half an em. Ascent 900, descent 200
    // and gap 0 in 1000 units at size 20 give 22.
    auto_height = std::max((std::max(face->line_gap, 0.0) + face->ascent + face->descent) / u, 0.5) * s;
  } else {
    m.ascent = 0.8 * s;
    m.descent = 0.2 * s;
    m.cap = 0.7 * s;
  }
  m.line_height = std::visit(
      [&](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, doc::LineHeight::Pixels>) return std::max(v.value, 0.0);
        if constexpr (std::is_same_v<T, doc::LineHeight::Percent>) return std::max(v.value, 0.0) * s / 100;
        return auto_height;
      },
      style.line_height.value);
  // Rounds half up, so 19.5 becomes 20. Heights below 1 are kept, as 0.4 would turn into 0; NaN
  // fails the test and passes through unchanged.
  if (m.line_height >= 1) m.line_height = std::floor(m.line_height + 0.5);
  return m;
}

// NaN and both infinities become 0, not the upper bound. The result is added to the running y, so
// one NaN let through would spoil the position of every later line.
double clamp_spacing(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 10000.0) : 0.0; }

bool covers_all(const FontFace& face, const std::vector<char32_t>& chars) {
  return std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return face.charmap.contains(c); });
}

// Appends positioned glyphs and lines to out_, from the top down. It keeps references, so the
// state and the layout must outlive it, and it expects a layout without lines: their count tells
// which line is first and when max_lines is reached.
class Placer {
 public:
  Placer(ShapeState& st, TextLayout& out) : st_(st), out_(out) {
    // At least one entry, even without styles: index 0 is the fallback for an unknown style.
    for (std::size_t k = 0; k < std::max<std::size_t>(st.styles.size(), 1); ++k) metrics_.push_back(metrics_of(st, k));
    rules_ = indent_rules(*st.text, st.pairs, st.list_indent);
  }

  void place(const std::vector<LineBreak>& breaks) {
    const auto& text = *st_.text;
    std::optional<std::uint32_t> limit;
    if (text.auto_resize == doc::TextAutoResize::Truncate && text.max_lines != 0) limit = text.max_lines;
    double y = 0;
    bool previous_ended_paragraph = false;
    for (const auto& br : breaks) {
      // Tested before placing, so truncated is set only if a further line was waiting: three lines
      // with a limit of 3 are not truncated.
      if (limit && out_.lines.size() >= *limit) {
        out_.truncated = true;
        break;
      }
      place_line(br, y, previous_ended_paragraph);
      previous_ended_paragraph = br.ends_paragraph;
    }
  }

  // Per placed line: its cap height, for leading trim.
  std::vector<double> caps;

 private:
  // On entry y is the bottom of the line before; it moves down by any paragraph spacing, then by
  // this line's height.
  void place_line(const LineBreak& br, double& y, bool previous_ended_paragraph) {
    const auto& g = st_.glyphs;
    const auto& text = *st_.text;
    const std::size_t f = br.first, e = br.end;
    const bool first_placed = out_.lines.empty();
    // Lines are placed in order and read at most the last glyph before
    // their own.
    st_.glyphs.release_before(f == 0 ? 0 : f - 1);

    // Metrics: the maxima over the styles of the line's glyphs.
    StyleMetrics m{};
    bool any = false;
    auto take = [&](std::size_t k) {
      const StyleMetrics& s = metrics_[k < metrics_.size() ? k : 0];
      if (!any) {
        m = s;
        any = true;
        return;
      }
      m.ascent = max_ignoring_nan(m.ascent, s.ascent);
      m.descent = max_ignoring_nan(m.descent, s.descent);
      m.cap = max_ignoring_nan(m.cap, s.cap);
      m.line_height = max_ignoring_nan(m.line_height, s.line_height);
    };
    if (f < e) {
      for (std::size_t i = f; i < e; ++i) take(style_index(g[i].style));
    } else if (!g.empty()) {
      // An empty line takes the style of the glyph before it, for instance the newline that ends
      // "ab\n". This is why release_before above stops at f - 1.
      take(style_index(g[f == 0 ? 0 : f - 1].style));
    } else {
      take(0);
    }

    // Spacing before a paragraph.
    if (!first_placed && previous_ended_paragraph) {
      std::uint64_t p = br.paragraph;
      bool both_lists = p >= 1 && p < st_.pairs.size() && st_.pairs[p].list != doc::ListStyle::None &&
                        st_.pairs[p - 1].list != doc::ListStyle::None;
      y += clamp_spacing(both_lists ? text.list_spacing : text.paragraph_spacing);
    }

    // Visible glyphs and content width.
    std::size_t v = e;
    while (v > f && (st_.char_of(g[v - 1]) == U'\n' || break_class(st_.char_of(g[v - 1])) == BreakClass::Space)) --v;
    double content = 0;
    for (std::size_t i = f; i < v; ++i) content += g[i].advance;
    // Spacing after the last visible glyph separates it from nothing, so it does not count towards
    // the width.
    if (v > f) content -= g[v - 1].letter_spacing;

    const bool rtl = f < g.size() && st_.paragraph_rtl(g[f].start);
    const bool first_line = first_placed || previous_ended_paragraph;
    const double indent = rules_.start_indent(br.paragraph, first_line, rtl);

    double hang_start = 0, hang_end = 0;
    if (!rtl) {
      if (rules_.hang_start_allowed && f < v && is_hanging_opening(st_.char_of(g[f]))) hang_start = g[f].advance;
      if (rules_.hang_end_allowed && v - f >= 2 && is_hanging_closing(st_.char_of(g[v - 1]))) hang_end = g[v - 1].advance;
    }

    std::size_t spaces = 0;
    for (std::size_t i = f; i < v; ++i) spaces += break_class(st_.char_of(g[i])) == BreakClass::Space;
    double extra = 0;
    // The last line of a paragraph is not stretched. With a wrap width of 100, content 80 and two
    // inner spaces, no indent or hanging, each space grows by 10; content wider than the room
    // gives 0, never a squeeze.
    if (text.align_h == doc::TextAlignH::Justified && st_.wrap_width && !br.ends_paragraph && spaces != 0) {
      extra = std::max(0.0, (*st_.wrap_width - indent + hang_start + hang_end - content) / double(spaces));
    }

    double pen = indent - hang_start;
    if (rtl) {
      pen = 0;
      // Trailing white space of a right-to-left line is drawn at the left, so the pen starts below
      // 0 and the visible text begins at 0: one trailing space of 10 gives a pen of -10. extra is
      // included because the glyph loop adds it for trailing spaces too. The indent enters only
      // line.width.
      for (std::size_t i = v; i < e; ++i) {
        if (st_.char_of(g[i]) == U'\n') continue;
        pen -= g[i].advance + (break_class(st_.char_of(g[i])) == BreakClass::Space ? extra : 0);
      }
    }
    // Splits what the line height leaves over ascent + descent evenly above and below. At y 0 with
    // height 24, ascent 15 and descent 5 the baseline is 2 + 15 = 17.
    const double baseline = y + (m.line_height - (m.ascent + m.descent)) / 2 + m.ascent;
    const std::uint64_t line_start = f < g.size() && f < e ? g[f].start : st_.chars.size();

    // Taken before the marker is emitted, so the marker falls into the line's glyph range and
    // moves along when the line is aligned.
    const std::size_t glyph_start = out_.glyphs.size();
    if (first_line && br.paragraph < st_.markers.size() && !st_.markers[br.paragraph].empty()) {
      emit_marker(br, f, e, rtl, content + double(spaces) * extra, baseline, line_start);
    }

    // A text without right-to-left characters is drawn in logical order,
    // with no list of a long line's indices beside its glyphs.
    const std::vector<std::size_t> order = st_.bidi ? visual_order(f, v, e, rtl) : std::vector<std::size_t>();
    for (std::size_t k = 0; k < e - f; ++k) {
      // In logical order a long line lets go of what it has placed.
      if (!st_.bidi) st_.glyphs.release_before(f + k);
      const ShapedGlyph& sg = g[st_.bidi ? order[k] : f + k];
      if (st_.char_of(sg) == U'\n') continue;
      bool space = break_class(st_.char_of(sg)) == BreakClass::Space;
      // A space whose face has no glyph for it draws nothing but still moves the pen below; any
      // other glyph 0 is placed.
      if (sg.glyph_id != 0 || !space) {
        LayoutGlyph lg;
        lg.shaped_with = st_.face_of(sg);
        lg.x = pen + sg.offset_x;
        lg.y = baseline - sg.offset_y;
        lg.size = effective_size(st_.style_at(sg.style)) * sg.scale();
        lg.advance = sg.advance;
        lg.start = sg.start;
        lg.end = sg.end;
        lg.style = std::uint32_t(sg.style);
        lg.glyph_id = sg.glyph_id;
        lg.rtl = (sg.level & 1) != 0;
        out_.glyphs.push_back(std::move(lg));
      }
      pen += sg.advance + (space ? extra : 0);
    }

    LayoutLine line;
    line.glyph_start = glyph_start;
    line.glyph_end = out_.glyphs.size();
    line.start = line_start;
    line.end = std::max(line_start, e > f ? g[e - 1].end : line_start);
    line.top = y;
    line.height = m.line_height;
    line.baseline = baseline;
    // Hung marks are left out, so alignment works on the text edge: "abc," at 10 a glyph with a
    // hanging comma is 30 wide.
    line.width = content + indent - hang_start - hang_end;
    line.x = 0;
    line.ends_with_break = br.ends_paragraph;
    line.rtl = rtl;
    out_.lines.push_back(line);
    caps.push_back(m.cap);
    y += m.line_height;
  }

  std::size_t style_index(std::uint64_t k) const { return k < metrics_.size() ? std::size_t(k) : 0; }

  // Logical indices [f, e) in drawing order.
  std::vector<std::size_t> visual_order(std::size_t f, std::size_t v, std::size_t e, bool rtl) const {
    std::vector<std::size_t> order(e - f);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = f + i;
    if (!st_.bidi || order.empty()) return order;
    std::vector<UBiDiLevel> levels(order.size());
    // Trailing white space gets the paragraph's level instead of its own, which puts it at the
    // line's end side, as the starting pen assumes.
    for (std::size_t i = f; i < e; ++i) levels[i - f] = i < v ? st_.glyphs[i].level : UBiDiLevel(rtl ? 1 : 0);
    std::vector<std::int32_t> map(order.size());
    // map[visual] is the logical offset: levels 0 1 1 0 give 0 2 1 3.
    ubidi_reorderVisual(levels.data(), std::int32_t(levels.size()), map.data());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = f + std::size_t(map[i]);
    return order;
  }

  // Picks one face for the whole marker, measures its glyphs, then sets x, which needs the total
  // width. rtl_base is the right edge of the line's text.
  void emit_marker(const LineBreak& br, std::size_t f, std::size_t e, bool rtl, double rtl_base, double baseline,
                   std::uint64_t line_start) {
    const auto& g = st_.glyphs;
    const std::string& marker = st_.markers[br.paragraph];
    const doc::ParaList pair = st_.pairs[br.paragraph];
    const bool numbered = pair.list == doc::ListStyle::Numbered;
    std::vector<char32_t> chars = decode_chars(marker);
    // The glyphs go out left to right without bidi reordering, so the dot is moved by hand to the
    // side facing the text: "12." becomes ".12".
    if (rtl && numbered) {
      while (!chars.empty() && chars.back() == U'.') chars.pop_back();
      chars.insert(chars.begin(), U'.');
    }
    const std::size_t style = f < e ? std::size_t(g[f].style) : 0;
    const double size = effective_size(st_.style_at(style));

    FontFacePtr face;
    VariationCoords coords = default_coords();
    const FontFacePtr primary = style < st_.primary.size() ? st_.primary[style] : nullptr;
    if (primary && covers_all(*primary, chars)) {
      face = primary;
      coords = normalized_coords(*face, variation_coords(*face, st_.style_at(style)));
    } else {
      // Fallback faces keep the default variation coordinates; those worked out above belong to
      // the primary face.
      for (const auto& fb : st_.fallback) {
        if (fb && covers_all(*fb, chars)) {
          face = fb;
          break;
        }
      }
      if (!face && f < e) {
        face = st_.face_of(g[f]).face();
        coords = st_.face_of(g[f]).coords();
      } else if (!face && !st_.primary.empty()) {
        face = st_.primary[0];
      }
    }
    if (!face) return;

    std::vector<std::pair<std::uint32_t, double>> glyphs;
    double w = 0;
    for (char32_t c : chars) {
      const std::uint32_t gid = face->charmap.glyph(c);
      double adv = face->glyph_advance(gid, coords) * size / face->units_per_em;
      glyphs.emplace_back(gid, adv);
      w += adv;
    }
    const double level = double(pair.indent);
    const double e_ = st_.list_indent;
    const double hl = rules_.hanging_offset;
    double x = 0;
    if (!rtl) {
      // Numbers end half the size before the text. Level 1, indent step 24, no hanging offset,
      // size 16 and width 10 give 24 + (24 - 8 - 10) = 30, so the marker ends at 40 and the text
      // starts at 48. Bullets, and numbers too wide for the slot, start at its left edge.
      x = numbered ? level * e_ - hl + std::max(e_ - 0.5 * size - w, 0.0) : level * e_ - hl;
    } else {
      x = numbered ? rtl_base + 0.5 * size : rtl_base + std::max(e_ - w, 0.0);
    }
    const GlyphFace marker_face(face, coords);
    for (const auto& [gid, adv] : glyphs) {
      LayoutGlyph lg;
      lg.shaped_with = marker_face;
      lg.x = x;
      lg.y = baseline;
      lg.size = size;
      lg.advance = adv;
      // An empty range, as a marker stands for no characters of the text; the start < end test in
      // add_ellipsis keeps it from being dropped as a space.
      lg.start = lg.end = line_start;
      lg.style = std::uint32_t(style);
      lg.glyph_id = gid;
      out_.glyphs.push_back(std::move(lg));
      x += adv;
    }
  }

  ShapeState& st_;
  TextLayout& out_;
  std::vector<StyleMetrics> metrics_;
  IndentRules rules_;
};

// With leading trim the box ends at the last baseline, without the descent.
double line_bottom(const LayoutLine& l, bool trimmed) { return trimmed ? l.baseline : l.top + l.height; }

// Must run before alignment, while x still counts from the line's unshifted origin and can be
// compared with the wrap width.
void add_ellipsis(const ShapeState& st, TextLayout& out) {
  if (out.glyphs.empty() || out.lines.empty()) return;
  LayoutLine& line = out.lines.back();
  const std::size_t taken_index = std::min<std::size_t>(line.glyph_end, out.glyphs.size());
  if (taken_index == 0) return;
  // A copy, since erase and push_back below would invalidate a reference.
  const LayoutGlyph taken = out.glyphs[taken_index - 1];
  const FontFace& face = *taken.face();
  auto glyph_for = [&](char32_t c) -> std::uint32_t { return face.charmap.glyph(c); };
  std::uint32_t dots = face.charmap.contains(U'\u2026') ? glyph_for(U'\u2026') : glyph_for(U'.');
  const double dots_advance = face.glyph_advance(dots, taken.coords()) * taken.size / face.units_per_em;
  const double limit = st.wrap_width ? *st.wrap_width : std::numeric_limits<double>::infinity();
  // A space is told by its own face's glyph for U+0020: in mixed-font text
  // the taken glyph's face may number its glyphs otherwise.
  const auto is_space = [](const LayoutGlyph& g) { return g.face() && g.glyph_id == g.face()->charmap.glyph(U' '); };

  // The line's glyphs are the last of the list: later lines were dropped.
  std::size_t end = std::min<std::size_t>(line.glyph_end, out.glyphs.size());
  // Glyphs give way from the end until the dots fit: with a limit of 100, ten glyphs of 10 and
  // dots of 8, the tenth goes (100 + 8), the ninth stays (90 + 8) and the dots stand at 90.
  const std::size_t begin = std::min<std::size_t>(line.glyph_start, end);
  while (end > begin && out.glyphs[end - 1].x + out.glyphs[end - 1].advance + dots_advance > limit) --end;
  while (end > begin && out.glyphs[end - 1].start < out.glyphs[end - 1].end && is_space(out.glyphs[end - 1])) --end;
  out.glyphs.erase(out.glyphs.begin() + std::ptrdiff_t(end), out.glyphs.end());

  LayoutGlyph dot;
  dot.shaped_with = taken.shaped_with;
  dot.x = end > begin ? out.glyphs[end - 1].x + out.glyphs[end - 1].advance : 0;
  dot.y = line.baseline;
  dot.size = taken.size;
  dot.advance = dots_advance;
  dot.start = dot.end = taken.end;
  dot.style = taken.style;
  dot.glyph_id = dots;
  out.glyphs.push_back(dot);
  line.glyph_end = out.glyphs.size();
  line.width = dot.x + dot.advance;
}

}  // namespace

// The steps build on each other: placing, leading trim, cutting to the box height, ellipsis,
// alignment. The cut measures trimmed positions, the ellipsis needs the last line that stays, and
// alignment needs that line's final width.
void place_lines(ShapeState& st, const std::vector<LineBreak>& breaks, std::optional<double> box_height,
                 TextLayout& out) {
  const auto& text = *st.text;
  // Every shaped glyph but a newline or a space without a glyph is placed
  // once, and markers add at most a glyph per byte of their text: reserved
  // up front, a long text's glyph list is never grown by copying.
  std::size_t marker_bytes = 0;
  for (const std::string& marker : st.markers) marker_bytes += marker.size() + 1;
  out.glyphs.reserve(st.glyphs.size() + marker_bytes + 1);
  Placer placer(st, out);
  placer.place(breaks);

  out.width = 0;
  for (const auto& l : out.lines) out.width = max_ignoring_nan(out.width, l.width);

  const bool trimmed = text.leading_trim == doc::LeadingTrim::CapHeight && !text.path && !out.lines.empty();
  if (trimmed) {
    // Puts the top of the first line's capitals at 0: baseline 17 and cap height 14 give d = 3.
    // All lines move alike, so their distances stay.
    const double d = out.lines.front().baseline - placer.caps.front();
    for (auto& l : out.lines) {
      l.top -= d;
      l.baseline -= d;
    }
    for (auto& g : out.glyphs) g.y -= d;
  }
  auto total_height = [&] { return out.lines.empty() ? 0.0 : std::max(0.0, line_bottom(out.lines.back(), trimmed)); };
  out.height = total_height();

  if (text.auto_resize == doc::TextAutoResize::Truncate && box_height && out.height > *box_height + 0.5) {
    std::size_t keep = 0;
    while (keep < out.lines.size() && line_bottom(out.lines[keep], trimmed) <= *box_height + 0.5) ++keep;
    // One line stays even in a box too low for it; if it is the only line, nothing is cut and
    // truncated stays as it was.
    keep = std::max<std::size_t>(keep, 1);
    if (keep < out.lines.size()) {
      out.lines.resize(keep);
      const std::size_t glyph_end = std::min<std::size_t>(out.lines.back().glyph_end, out.glyphs.size());
      // Glyphs are stored line by line, so cutting at the last kept line's end drops just those of
      // the removed lines.
      out.glyphs.resize(glyph_end);
      out.truncated = true;
      out.height = total_height();
    }
  }
  if (out.truncated) add_ellipsis(st, out);

  const bool has_box = st.box_width.has_value();
  // Without a box, lines align within out.width: centring a line of 60 beside one of 100 shifts it
  // by 20.
  const double box = has_box ? *st.box_width : out.width;
  for (auto& l : out.lines) {
    double shift = 0;
    if (text.align_h == doc::TextAlignH::Center) shift = (box - l.width) / 2;
    if (text.align_h == doc::TextAlignH::Right) shift = box - l.width;
    // An infinite or NaN box would put every glyph at a non-finite x.
    if (shift == 0 || !std::isfinite(shift)) continue;
    if (l.glyph_range_valid(out.glyphs.size())) {
      for (std::uint64_t i = l.glyph_start; i < l.glyph_end; ++i) out.glyphs[i].x += shift;
    }
    l.x = shift;
  }
}

}  // namespace sketvane::text::detail
