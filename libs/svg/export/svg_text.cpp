// A text layer as one SVG text element with one tspan per laid-out line.
// Line breaks and positions come from the program's own layout, so the
// lines match the canvas; only the base style is written as attributes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "render/text_draw.hpp"
#include "render/text_layout_adapter.hpp"
#include "svg/export/svg_writer_p.hpp"
#include "text/layout_text.hpp"
#include "text/outlines.hpp"

namespace sketvane::svg::export_detail {

namespace {

// The characters [start, end) of the text, cut to its length.
std::string char_slice(std::string_view text, std::uint64_t start, std::uint64_t end) {
  const std::size_t count = base::utf8::char_count(text);
  start = std::min<std::uint64_t>(start, count);
  end = std::clamp<std::uint64_t>(end, start, count);
  const std::size_t b0 = base::utf8::char_to_byte(text, start).value_or(text.size());
  const std::size_t b1 = base::utf8::char_to_byte(text, end).value_or(text.size());
  return std::string(text.substr(b0, b1 - b0));
}

std::string tspan(double x, double y, std::string_view content, bool hidden = false) {
  return "<tspan" + attr("x", svg_number(x)) + attr("y", svg_number(y)) + (hidden ? attr("visibility", "hidden") : "") +
         ">" + xml_escape(content) + "</tspan>";
}

// Glyphs that the layout draws in a way a viewer's own fonts would not: a
// colour picture (emoji) or the missing glyph. Their characters stay in the
// text, hidden, and the drawing is written beside it.
bool drawn_apart(const text::LayoutGlyph& g) {
  return g.face() && (g.glyph_id == 0 || text::glyph_picture(*g.face(), g.glyph_id));
}

// The part of a line written: its glyphs [first, end) and the characters
// [start, stop) they stand for.
struct LineCut {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  std::uint64_t start = 0;
  std::uint64_t stop = 0;
};

LineCut whole_line(const text::LayoutLine& line) {
  return {line.glyph_start, line.glyph_end, line.start, line.end};
}

// One line's characters as tspans: a single one, or, when some clusters are
// drawn apart, runs that alternate between shown and hidden
// characters, each placed where the layout put its first glyph.
std::string line_spans(const text::TextLayout& layout, const text::LayoutLine& line, const LineCut& cut,
                       std::string_view characters, doc::TextCase text_case) {
  auto chars_of = [&](std::uint64_t start, std::uint64_t end) {
    std::string out = char_slice(characters, start, end);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return doc::apply_text_case(out, text_case, std::nullopt);
  };
  const bool has_glyphs = line.glyph_range_valid(layout.glyphs.size()) && cut.first < cut.end;
  double y = line.baseline;
  if (has_glyphs) y = layout.glyphs[line.glyph_start].y;
  std::vector<const text::LayoutGlyph*> glyphs;
  bool any_apart = false;
  if (has_glyphs) {
    for (std::uint64_t i = cut.first; i < cut.end; ++i) {
      const text::LayoutGlyph& g = layout.glyphs[i];
      if (g.start < g.end) glyphs.push_back(&g);
      any_apart = any_apart || drawn_apart(g);
    }
  }
  if (!any_apart) return tspan(has_glyphs ? layout.glyphs[cut.first].x : 0, y, chars_of(cut.start, cut.stop));
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const text::LayoutGlyph* a, const text::LayoutGlyph* b) { return a->start < b->start; });
  std::string out;
  std::size_t i = 0;
  std::uint64_t at = cut.start;
  while (i < glyphs.size()) {
    const bool apart = drawn_apart(*glyphs[i]);
    double x = glyphs[i]->x;
    std::size_t j = i;
    std::uint64_t end = glyphs[i]->end;
    while (j < glyphs.size() && drawn_apart(*glyphs[j]) == apart) {
      x = std::min(x, glyphs[j]->x);
      end = std::max(end, glyphs[j]->end);
      ++j;
    }
    if (j == glyphs.size()) end = std::max<std::uint64_t>(end, cut.stop);
    out += tspan(x, y, chars_of(at, end), apart);
    at = end;
    i = j;
  }
  return out;
}

// The part of a line that can be seen, given the glyphs that can (`seen`,
// in layout order): the whole line when every glyph of it can, nothing
// when none can (a line without glyphs shows nothing either way, and is
// kept where its box meets the area), else the run from the first glyph
// seen to the last. The run's characters are those of its glyphs only
// when the line runs left to right in character order; any other line is
// written whole.
std::optional<LineCut> seen_part(const text::TextLayout& layout, const text::LayoutLine& line,
                                 std::span<const std::size_t> seen, const geom::Bounds& area) {
  if (!line.glyph_range_valid(layout.glyphs.size()) || line.glyph_start == line.glyph_end) {
    if (line.top + line.height >= area.y0 && line.top <= area.y1) return whole_line(line);
    return std::nullopt;
  }
  const auto from = std::lower_bound(seen.begin(), seen.end(), line.glyph_start);
  const auto to = std::lower_bound(from, seen.end(), line.glyph_end);
  if (from == to) return std::nullopt;
  const std::uint64_t first = *from;
  const std::uint64_t end = *(to - 1) + 1;
  if (first == line.glyph_start && end == line.glyph_end) return whole_line(line);
  for (std::uint64_t i = line.glyph_start; i < line.glyph_end; ++i) {
    const text::LayoutGlyph& g = layout.glyphs[i];
    if (g.rtl || (i + 1 < line.glyph_end && layout.glyphs[i + 1].start < g.start)) return whole_line(line);
  }
  const std::uint64_t start = first == line.glyph_start ? line.start : layout.glyphs[first].start;
  const std::uint64_t stop = end == line.glyph_end ? line.end : layout.glyphs[end].start;
  return LineCut{first, end, start, std::max(start, stop)};
}

std::string picture_image(const text::PlacedPicture& placed) {
  const auto& picture = *placed.picture;
  return "<image" + attr("transform", svg_matrix(placed.to_layout)) + attr("width", std::to_string(picture.width)) +
         attr("height", std::to_string(picture.height)) + attr("href", data_url("image/png", *picture.png)) + "/>";
}

// Pictures as images and, unless `fill` is empty, missing glyphs as paths,
// in layout coordinates under the text's transform, of the glyphs `seen`.
std::string apart_drawings(const text::TextLayout& layout, std::span<const std::size_t> seen,
                           std::string_view fill) {
  std::string out;
  geom::BezierPath missing;
  for (std::size_t i : seen) {
    const text::LayoutGlyph& g = layout.glyphs[i];
    if (!drawn_apart(g)) continue;
    if (const auto placed = text::placed_picture(g)) {
      out += picture_image(*placed);
      continue;
    }
    const geom::BezierPath o = text::glyph_outline(g);
    missing.elements.insert(missing.elements.end(), o.elements.begin(), o.elements.end());
  }
  if (!missing.empty() && !fill.empty()) {
    out += "<path" + attr("d", svg_path_data(missing)) + " " + std::string(fill) + "/>";
  }
  return out;
}

// The glyphs of the layout that can be seen in `area` (layout
// coordinates; none: every glyph), in layout order.
std::vector<std::size_t> seen_glyphs(const text::TextLayoutPtr& layout,
                                     const std::optional<geom::Bounds>& area) {
  return render::glyphs_in(*render::adapt_layout(layout), area);
}

}  // namespace

void svg_text(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
              const std::optional<geom::Bounds>& visible) {
  const auto* data = node.as<doc::NodeKind::Text>();
  if (!data) return;
  const doc::TextStyle& style = data->style;

  std::string fill;
  for (const doc::Paint& paint : node.fills) {
    if (auto fragment = svg_paint_attr(writer, paint, node.width, node.height)) {
      fill = std::move(*fragment);
      break;
    }
  }
  if (fill.empty()) fill = fill_none_attr();

  geom::Transform t = m;
  std::string spans;
  std::string apart;
  bool laid_out = false;
  if (const auto laid = text::layout_text_node(node); laid && laid->first) {
    t = geom::affine_mul(m, geom::Transform{1, 0, 0, 1, 0, laid->second});
    const text::TextLayout& layout = *laid->first;
    const std::optional<geom::Bounds> area = render::text_layout_area(node, laid->second, visible);
    const std::vector<std::size_t> seen = seen_glyphs(laid->first, area);
    for (const text::LayoutLine& line : layout.lines) {
      const std::optional<LineCut> cut = area ? seen_part(layout, line, seen, *area) : whole_line(line);
      if (cut) spans += line_spans(layout, line, *cut, data->characters, style.text_case);
    }
    apart = apart_drawings(layout, seen, fill);
    laid_out = !layout.lines.empty();
  }
  if (spans.empty() && !laid_out) {
    spans = tspan(0, 0.8 * style.font_size, doc::apply_text_case(data->characters, style.text_case, std::nullopt));
  }

  std::string out = "<text" + attr("transform", svg_matrix(t)) + attr("font-family", xml_escape(style.font_family)) +
                    attr("font-size", svg_number(style.font_size)) +
                    attr("font-weight", std::to_string(doc::font_weight_of(style)));
  if (doc::font_is_italic(style)) out += attr("font-style", "italic");
  if (const auto* px = std::get_if<doc::LetterSpacing::Pixels>(&style.letter_spacing.value); px && px->value != 0) {
    out += attr("letter-spacing", svg_number(px->value));
  } else if (const auto* pc = std::get_if<doc::LetterSpacing::Percent>(&style.letter_spacing.value);
             pc && pc->value != 0) {
    out += attr("letter-spacing", svg_number(pc->value / 100 * style.font_size));
  }
  out += " " + fill + attr("xml:space", "preserve") + ">" + spans + "</text>";
  if (!apart.empty()) out += "<g" + attr("transform", svg_matrix(t)) + ">" + apart + "</g>";
  writer.body += out;
}

void svg_text_pictures(SvgWriter& writer, const doc::Node& node, const geom::Transform& m,
                       const std::optional<geom::Bounds>& visible) {
  const auto laid = text::layout_text_node(node);
  if (!laid || !laid->first) return;
  const std::vector<std::size_t> seen =
      seen_glyphs(laid->first, render::text_layout_area(node, laid->second, visible));
  const std::string pictures = apart_drawings(*laid->first, seen, "");
  if (pictures.empty()) return;
  const geom::Transform t = geom::affine_mul(m, geom::Transform{1, 0, 0, 1, 0, laid->second});
  writer.body += "<g" + attr("transform", svg_matrix(t)) + ">" + pictures + "</g>";
}

}  // namespace sketvane::svg::export_detail
