#include "text/layout_text.hpp"

#include <algorithm>
#include <cmath>

#include "text/layout_cache.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::text {

TextLayoutPtr layout_text(const doc::TextData& text, std::optional<double> wrap_width,
                          std::optional<double> box_height) {
  TextLayoutKey key{text, wrap_width, box_height};
  const std::uint64_t digest = layout_key_digest(key);
  if (auto hit = cached_layout(key, digest)) return *hit;
  auto layout = std::make_shared<const TextLayout>(shape_paragraphs(text, wrap_width, box_height));
  return store_layout(key, digest, std::move(layout));
}

std::optional<std::pair<TextLayoutPtr, double>> layout_text_node(const doc::Node& node) {
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text) return std::nullopt;
  if (text->path) return std::pair{layout_text(*text, std::nullopt, std::nullopt), 0.0};
  auto layout = layout_text(*text, node.width, node.height);
  double offset = 0;
  if (text->auto_resize == doc::TextAutoResize::None || text->auto_resize == doc::TextAutoResize::Truncate) {
    if (text->align_v == doc::TextAlignV::Middle) offset = (node.height - layout->height) * 0.5;
    if (text->align_v == doc::TextAlignV::Bottom) offset = node.height - layout->height;
  }
  return std::pair{std::move(layout), offset};
}

namespace {
// A maximum with 1 that also turns NaN into 1.
double at_least_one(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }
}  // namespace

std::optional<AutoSize> text_auto_size(const doc::Node& node) {
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text || text->path) return std::nullopt;
  if (text->auto_resize == doc::TextAutoResize::WidthAndHeight) {
    auto layout = layout_text(*text, std::nullopt, std::nullopt);
    return AutoSize{at_least_one(std::ceil(layout->width)), at_least_one(layout->height)};
  }
  if (text->auto_resize == doc::TextAutoResize::Height) {
    auto layout = layout_text(*text, node.width, std::nullopt);
    return AutoSize{node.width, at_least_one(layout->height)};
  }
  return std::nullopt;
}

}  // namespace sketvane::text
