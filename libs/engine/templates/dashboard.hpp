#pragma once

// The dashboard starter's pieces: the card frame its grid is filled with,
// the figure cards, and the revenue and bookings charts drawn from plain
// layers, with the path writer of the chart series.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/templates/kit.hpp"

namespace sketvane::engine {

// SVG path data of a series: for the value at position p, with
// k = first + p, "M" when k is 0 else " L", then x = k × step and
// y = height − value × height, each with exactly one decimal (the nearest
// one to the 64-bit value, a tie to the even digit). Empty for no values.
std::string chart_path_text(std::span<const double> values, std::uint64_t first, double step, double height);
inline std::string chart_line_path(std::span<const double> values, std::uint64_t first, double step, double height) {
  return chart_path_text(values, first, step, height);
}

// A card of the grid spanning `span` columns, with a "Heading" row of the
// title and the caption; the caller appends the content.
[[nodiscard]] KitResult dashboard_card(TemplateKit& kit, NodeId parent, std::string_view title, std::uint32_t span,
                                       std::string_view caption);
// A figure card: the label, then the value beside a chip of the change,
// coloured by whether the change is good news (never by its sign).
[[nodiscard]] KitDone dashboard_figure_card(TemplateKit& kit, NodeId parent, std::string_view label,
                                            std::string_view value, std::string_view change, bool favourable);
[[nodiscard]] KitDone dashboard_revenue_chart(TemplateKit& kit, NodeId parent);
[[nodiscard]] KitDone dashboard_bookings_donut(TemplateKit& kit, NodeId parent);
// Every layer scales with the plot, and the plot fills its card.
[[nodiscard]] KitDone dashboard_stretch_plot(TemplateKit& kit, NodeId plot, std::span<const NodeId> layers);
[[nodiscard]] KitDone dashboard_axis_labels(TemplateKit& kit, NodeId card);

// The side bar, first in the "Dashboard" frame, and the top bar, first in
// "Main".
[[nodiscard]] KitDone dashboard_sidebar(TemplateKit& kit, NodeId parent);
[[nodiscard]] KitDone dashboard_top_bar(TemplateKit& kit, NodeId parent);
[[nodiscard]] KitDone dashboard_busiest_days(TemplateKit& kit, NodeId parent);
[[nodiscard]] KitDone dashboard_bookings_table(TemplateKit& kit, NodeId parent);

[[nodiscard]] KitDone template_dashboard(TemplateKit& kit);

}  // namespace sketvane::engine
