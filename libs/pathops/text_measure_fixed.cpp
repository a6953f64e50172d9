/*
 * Answers text measurements by arithmetic alone. Each text is cut into paragraph lengths, and the
 * three lambdas turn these into wrapped lines, sizes and a baseline. The lambdas capture both
 * numbers by value, so a measure outlives the call that made it, and they keep no state between
 * calls. A node that is missing or not a text gets no answer.
 */
#include "pathops/text_measure_fixed.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "doc/tree/node.hpp"
#include "doc/text/text.hpp"

namespace sketvane::pathops {
namespace {

// Code points per paragraph ("\n" separates paragraphs).
std::vector<std::size_t> paragraph_lengths(std::string_view text) {
  // Starts with one paragraph, so an empty text still counts as one line, and "a\n" gives {1, 0},
  // two lines.
  std::vector<std::size_t> out{0};
  for (unsigned char ch : text) {
    if (ch == '\n') {
      out.push_back(0);
      continue;
    }
    // UTF-8 continuation bytes (10xxxxxx) are skipped: a two-byte letter counts once.
    if ((ch & 0xC0) != 0x80) ++out.back();
  }
  return out;
}

const doc::TextData* text_of(const doc::Document& d, doc::NodeId id) {
  const doc::Node* n = d.node(id);
  return n ? n->as<doc::NodeKind::Text>() : nullptr;
}

double lines_at_width(const std::vector<std::size_t>& paras, double advance, double width) {
  // The slack absorbs rounding: 0.3 / 0.1 falls just under 3 and would otherwise floor to 2.
  const double fit = advance > 0 ? std::floor((width + 1e-6) / advance) : 0;
  const double per_line = std::isfinite(fit) ? std::max(fit, 1.0) : 1.0;
  double lines = 0;
  // An empty paragraph still takes a line; 7 characters at 3 a line take ceil(7 / 3) = 3.
  for (std::size_t n : paras) lines += std::max(1.0, std::ceil(static_cast<double>(n) / per_line));
  return lines;
}

double natural_width(const std::vector<std::size_t>& paras, double advance) {
  std::size_t longest = 0;
  for (std::size_t n : paras) longest = std::max(longest, n);
  return static_cast<double>(longest) * advance;
}

}  // namespace

TextMeasure fixed_advance_measure(double advance, double line_height) {
  TextMeasure m;
  m.height_for_width = [=](const doc::Document& d, doc::NodeId id, double width) -> std::optional<double> {
    const doc::TextData* t = text_of(d, id);
    if (!t) return std::nullopt;
    return std::max(1.0, lines_at_width(paragraph_lengths(t->characters), advance, width) * line_height);
  };
  m.auto_size = [=](const doc::Document& d, doc::NodeId id) -> std::optional<TextSize> {
    const doc::TextData* t = text_of(d, id);
    if (!t) return std::nullopt;
    const auto paras = paragraph_lengths(t->characters);
    double w = natural_width(paras, advance);
    if (t->auto_resize != doc::TextAutoResize::WidthAndHeight) w = std::ceil(w);
    return TextSize{std::max(1.0, w), std::max(1.0, static_cast<double>(paras.size()) * line_height)};
  };
  m.first_baseline = [=](const doc::Document& d, doc::NodeId id) -> std::optional<double> {
    const doc::Node* n = d.node(id);
    const doc::TextData* t = n ? n->as<doc::NodeKind::Text>() : nullptr;
    if (!t) return std::nullopt;
    double offset = 0;
    const bool fixed_box =
        t->auto_resize == doc::TextAutoResize::None || t->auto_resize == doc::TextAutoResize::Truncate;
    if (fixed_box && !t->path) {
      const double text_h = lines_at_width(paragraph_lengths(t->characters), advance, n->width) * line_height;
      // Negative when the text is taller than its box: 20 in a box of 10 starts at -5.
      if (t->align_v == doc::TextAlignV::Middle) offset = (n->height - text_h) * 0.5;
      if (t->align_v == doc::TextAlignV::Bottom) offset = n->height - text_h;
    }
    const double baseline = offset + 0.8 * line_height;
    if (!std::isfinite(baseline)) return std::nullopt;
    return baseline;
  };
  m.text_layers_only = true;
  return m;
}

}  // namespace sketvane::pathops
