#include "engine/core/text_measurer.hpp"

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

// A maximum with 1 that also turns NaN into 1.
double at_least_one(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }

// The text's layout input under another auto-resize mode.
doc::TextData with_mode(const doc::NodeKind::Text& text, doc::TextAutoResize mode) {
  doc::TextData copy = text;
  copy.auto_resize = mode;
  return copy;
}

}  // namespace

pathops::TextMeasure text_measurer() {
  pathops::TextMeasure m;
  m.height_for_width = [](const doc::Document& d, doc::NodeId id, double width) -> std::optional<double> {
    const auto* t = text_of(d, id);
    if (!t) return std::nullopt;
    // A text that sizes its own width still wraps at the width asked about.
    if (t->auto_resize != doc::TextAutoResize::WidthAndHeight) {
      return finite(at_least_one(text::shape_paragraphs(*t, width, std::nullopt).height));
    }
    const doc::TextData wrapping = with_mode(*t, doc::TextAutoResize::Height);
    return finite(at_least_one(text::shape_paragraphs(wrapping, width, std::nullopt).height));
  };
  m.auto_size = [](const doc::Document& d, doc::NodeId id) -> std::optional<pathops::TextSize> {
    const doc::Node* n = d.node(id);
    const auto* t = n ? n->as<doc::NodeKind::Text>() : nullptr;
    if (!t) return std::nullopt;
    if (t->auto_resize == doc::TextAutoResize::WidthAndHeight) {
      auto size = text::text_auto_size(*n);
      if (!size) return std::nullopt;
      return pathops::TextSize{size->width, size->height};
    }
    // Every other mode is asked for its natural size: one line per
    // paragraph, the width rounded up to whole pixels.
    auto layout = text::layout_text(with_mode(*t, doc::TextAutoResize::WidthAndHeight), std::nullopt, std::nullopt);
    return pathops::TextSize{at_least_one(std::ceil(layout->width)), at_least_one(layout->height)};
  };
  m.first_baseline = [](const doc::Document& d, doc::NodeId id) -> std::optional<double> {
    const doc::Node* n = d.node(id);
    if (!n) return std::nullopt;
    auto laid = text::layout_text_node(*n);
    if (!laid || laid->first->lines.empty()) return std::nullopt;
    return finite(laid->first->lines.front().baseline + laid->second);
  };
  m.text_layers_only = true;
  return m;
}

}  // namespace sketvane::engine
