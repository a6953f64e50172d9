// A text layer as one SVG text element with one tspan per laid-out line.
// Line breaks and positions come from the program's own layout, so the
// lines match the canvas; only the base style is written as attributes.
#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "text/layout_text.hpp"
#include "svg/export/svg_writer_p.hpp"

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

std::string tspan(double x, double y, std::string_view content) {
  return "<tspan" + attr("x", svg_number(x)) + attr("y", svg_number(y)) + ">" + xml_escape(content) + "</tspan>";
}

}  // namespace

void svg_text(SvgWriter& writer, const doc::Node& node, const geom::Transform& m) {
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
  if (const auto laid = text::layout_text_node(node); laid && laid->first) {
    t = geom::affine_mul(m, geom::Transform{1, 0, 0, 1, 0, laid->second});
    const text::TextLayout& layout = *laid->first;
    for (const text::LayoutLine& line : layout.lines) {
      std::string chars = char_slice(data->characters, line.start, line.end);
      while (!chars.empty() && (chars.back() == '\n' || chars.back() == '\r')) chars.pop_back();
      chars = doc::apply_text_case(chars, style.text_case, std::nullopt);
      double x = 0;
      double y = line.baseline;
      if (line.glyph_range_valid(layout.glyphs.size()) && line.glyph_start < line.glyph_end) {
        x = layout.glyphs[line.glyph_start].x;
        y = layout.glyphs[line.glyph_start].y;
      }
      spans += tspan(x, y, chars);
    }
  }
  if (spans.empty()) {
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
  writer.body += out;
}

}  // namespace sketvane::svg::export_detail
