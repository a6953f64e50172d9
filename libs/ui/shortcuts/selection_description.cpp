/*
 * Builds the spoken sentence from the active tab's selection, translating both the sentence
 * pattern and the layer's kind. One selected layer needs its node looked up, its kind labelled and
 * both sizes formatted; several layers need only a count, and none falls back to the page. The
 * labels stay in English until `selection_description` passes them to `tr`.
 */
#include "ui/shortcuts/selection_description.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// Indexed by the numeric value of the node type, so the order must match that enum. The empty slot
// keeps the entries after it in place.
constexpr std::string_view kKindLabels[] = {"Page",      "Frame",         "Group",    "Section",
                                            "Rectangle", "Ellipse",       "Polygon",  "Star",
                                            "Line",      "Vector",        "Text",
                                            "",  // boolean layers are named by their operation
                                            "Component", "Component set", "Instance", "Slice"};
constexpr std::string_view kBoolLabels[] = {"Union", "Subtract", "Intersect", "Exclude"};

// Casting a double that does not fit is undefined, so the ends are clamped first. `kMax` rounds up
// to 2^63 as a double, hence `>=`. NaN would pass both tests; `format_size` has already turned it
// away.
std::int64_t saturating_int(double v) {
  constexpr double kMax = 9223372036854775807.0;
  if (v >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (v <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::string_view node_kind_label(const doc::NodeKind& kind) {
  if (const auto* boolean = std::get_if<doc::NodeKind::BooleanOp>(&kind.value)) {
    auto op = static_cast<std::size_t>(boolean->op);
    return op < std::size(kBoolLabels) ? kBoolLabels[op] : kBoolLabels[0];
  }
  auto index = static_cast<std::size_t>(kind.type());
  return index < std::size(kKindLabels) ? kKindLabels[index] : std::string_view{};
}

std::string format_size(double value) {
  if (!std::isfinite(value)) return {};
  // Past 2^53 every double is whole, and scaling by 100 could overflow.
  constexpr double kAlwaysWhole = 9007199254740992.0;
  double v = std::abs(value) >= kAlwaysWhole ? value : std::round(value * 100.0) / 100.0;
  double whole = std::round(v);
  // A whole result goes through the integer, so -0.001, rounded to negative zero, reads "0", and
  // 1e300 reads as the largest integer instead of an exponent.
  if (std::abs(v - whole) < 1e-9) return fmt::format("{}", saturating_int(whole));
  return fmt::format("{}", v);
}

std::string selection_description(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return {};
  const doc::Document& document = *tab->document;
  if (tab->selection.size() == 1) {
    const doc::Node* node = document.node(tab->selection.front());
    if (!node) return {};
    std::string kind(tr(node_kind_label(node->kind)));
    // An unnamed layer is called by its translated kind, which then appears twice: "Frame, Frame,
    // …".
    std::string name = node->name.empty() ? kind : node->name;
    return tr_fill("{name}, {kind}, {w} by {h}, selected", {{"name", std::move(name)},
                                                            {"kind", kind},
                                                            {"w", format_size(node->width)},
                                                            {"h", format_size(node->height)}});
  }
  if (tab->selection.size() > 1)
    return tr_plural("{n} layers selected", "{n} layer selected",
                     static_cast<std::int64_t>(tab->selection.size()));
  const doc::Node* page = tab->page ? document.node(*tab->page) : nullptr;
  // Only a missing page gets the generic word; a page with an empty name keeps it.
  std::string page_name = page ? page->name : std::string(tr("Page"));
  return tr_fill("{page}, nothing selected", {{"page", std::move(page_name)}});
}

}  // namespace sketvane::ui
