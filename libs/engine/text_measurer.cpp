/*
 * Fills a table of callbacks that answer a text node's height at a given width, its automatic size
 * or its first baseline by handing the node to the text layout functions, with nullopt where there
 * is no answer.
 */
#include "engine/text_measurer.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/node.hpp"
#include "text/layout_text.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::engine {
namespace {

const doc::NodeKind::Text* text_of(const doc::Document& d, doc::NodeId id) {
  const doc::Node* n = d.node(id);
  return n ? n->as<doc::NodeKind::Text>() : nullptr;
}

std::optional<double> finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

pathops::TextMeasure text_measurer() {
  pathops::TextMeasure m;
  m.height_for_width = [](const doc::Document& d, doc::NodeId id, double width) -> std::optional<double> {
    const auto* t = text_of(d, id);
    if (!t) return std::nullopt;
    auto layout = text::shape_paragraphs(*t, width, std::nullopt);
    // The NaN test has to come first, since std::max(NaN, 1.0) would return NaN. A height of 0.4
    // becomes 1, and an infinite one ends as nullopt.
    return finite(std::isnan(layout.height) ? 1.0 : std::max(layout.height, 1.0));
  };
  m.auto_size = [](const doc::Document& d, doc::NodeId id) -> std::optional<pathops::TextSize> {
    const doc::Node* n = d.node(id);
    if (!n) return std::nullopt;
    auto size = text::text_auto_size(*n);
    if (!size) return std::nullopt;
    return pathops::TextSize{size->width, size->height};
  };
  m.first_baseline = [](const doc::Document& d, doc::NodeId id) -> std::optional<double> {
    const doc::Node* n = d.node(id);
    if (!n) return std::nullopt;
    auto laid = text::layout_text_node(*n);
    // The emptiness test guards front(), which needs at least one line.
    if (!laid || laid->first->lines.empty()) return std::nullopt;
    return finite(laid->first->lines.front().baseline + laid->second);
  };
  return m;
}

}  // namespace sketvane::engine
