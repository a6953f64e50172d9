#include "engine/templates/dashboard.hpp"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

// ---- the template's tables

constexpr double kThisYear[] = {0.32, 0.38, 0.35, 0.46, 0.52, 0.48, 0.61, 0.58, 0.70, 0.66, 0.78, 0.86};
constexpr double kLastYear[] = {0.26, 0.30, 0.33, 0.36, 0.41, 0.44, 0.47, 0.52, 0.55, 0.57, 0.62, 0.66};
constexpr std::string_view kDates[] = {"1 Mar", "15 Mar", "29 Mar", "12 Apr", "26 Apr", "10 May", "24 May"};

struct DonutSegment {
  std::string_view label;
  double share = 0;
  std::string_view colour;
};
constexpr DonutSegment kSegments[] = {
    {"Day walks", 0.54, "Brand/Primary"}, {"Weekends", 0.31, "Brand/Accent"}, {"Courses", 0.15, "#6FB09B"}};

constexpr double kPlotWidth = 800;
constexpr double kPlotHeight = 220;
constexpr double kDonutSize = 132;

constexpr std::string_view kUnfavourableFill = "#FBE9E4";
constexpr std::string_view kUnfavourableText = "#B4472E";
constexpr std::string_view kLastYearColour = "#6FB09B";

Value number(double v) { return Value::f64_or_null(v); }
Value empty() { return Value(Object{}); }
KitDone fail(CommandError error) { return std::unexpected(std::move(error)); }

// One decimal, the nearest to the double's exact value.
void append_one_decimal(std::string& out, double v) {
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
  if (error != std::errc()) return;
  out.append(buffer, end);
}

// "M0 {y} H{width}": a horizontal rule across the plot.
std::string rule(double y) { return "M0 " + kit_number_text(y) + " H" + kit_number_text(kPlotWidth); }

}  // namespace

std::string chart_path_text(std::span<const double> values, std::uint64_t first, double step, double height) {
  std::string out;
  for (std::size_t p = 0; p < values.size(); ++p) {
    const std::uint64_t k = first + p;
    out += k == 0 ? "M" : " L";
    append_one_decimal(out, static_cast<double>(k) * step);
    out += ' ';
    append_one_decimal(out, height - values[p] * height);
  }
  return out;
}

KitResult dashboard_card(TemplateKit& kit, NodeId parent, std::string_view title, std::uint32_t span,
                         std::string_view caption) {
  auto card = kit_stack(kit, "frame", parent, title, "vertical", 16, Value(20),
                        Value(Object{{"fill", "Surface/Card"},
                                     {"cornerRadius", Value(20)},
                                     {"sizingH", "fill"},
                                     {"sizingV", "fill"},
                                     {"gridColumnSpan", Value(static_cast<std::uint64_t>(span))}}));
  if (!card) return card;
  auto heading = kit_stack(kit, "frame", *card, "Heading", "horizontal", 8, Value(0),
                           Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}, {"crossAlign", "center"}}));
  if (!heading) return heading;
  if (auto t = kit_text(kit, *heading, title, "Heading/S", "Text/Primary", empty()); !t) return t;
  if (auto t = kit_text(kit, *heading, caption, "Body/S", "Text/Secondary", empty()); !t) return t;
  return card;
}

KitDone dashboard_figure_card(TemplateKit& kit, NodeId parent, std::string_view label, std::string_view value,
                              std::string_view change, bool favourable) {
  auto card = kit_stack(kit, "frame", parent, label, "vertical", 8, Value(20),
                        Value(Object{{"fill", "Surface/Card"}, {"cornerRadius", Value(20)}, {"sizingH", "fill"}}));
  if (!card) return fail(std::move(card.error()));
  if (auto t = kit_text(kit, *card, label, "Body/S", "Text/Secondary", empty()); !t) return fail(std::move(t.error()));
  auto row = kit_stack(kit, "frame", *card, "Value", "horizontal", 8, Value(0),
                       Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}, {"crossAlign", "center"}}));
  if (!row) return fail(std::move(row.error()));
  if (auto t = kit_text(kit, *row, value, "Heading/L", "Text/Primary", empty()); !t) return fail(std::move(t.error()));
  if (auto chip = kit_chip(kit, *row, change, "Label/S", favourable ? "Brand/Primary" : kUnfavourableText,
                           favourable ? "Brand/Soft" : kUnfavourableFill, 4, 10, 999);
      !chip)
    return fail(std::move(chip.error()));
  return {};
}

KitDone dashboard_stretch_plot(TemplateKit& kit, NodeId plot, std::span<const NodeId> layers) {
  for (NodeId layer : layers) {
    if (auto done = kit_set(kit, layer,
                            Value(Object{{"constraints", Value(Object{{"horizontal", "scale"}, {"vertical", "scale"}})}}));
        !done)
      return done;
  }
  return kit_set(kit, plot, Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}}));
}

KitDone dashboard_axis_labels(TemplateKit& kit, NodeId card) {
  auto axis = kit_stack(kit, "frame", card, "Axis", "horizontal", 0, Value(0),
                        Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}}));
  if (!axis) return fail(std::move(axis.error()));
  for (std::string_view date : kDates) {
    if (auto t = kit_text(kit, *axis, date, "Label/S", "Text/Secondary", empty()); !t) return fail(std::move(t.error()));
  }
  return {};
}

KitDone dashboard_revenue_chart(TemplateKit& kit, NodeId parent) {
  auto card = dashboard_card(kit, parent, "Revenue", 3, "This year and last year, by week");
  if (!card) return fail(std::move(card.error()));
  auto plot = kit_shape(kit, "frame", *card, "Plot", {0, 0, kPlotWidth, kPlotHeight},
                        Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!plot) return fail(std::move(plot.error()));
  std::vector<NodeId> layers;
  for (int k = 0; k < 4; ++k) {
    auto line = kit_vector(kit, *plot, "Grid line", rule(k * kPlotHeight * 0.25), "Border/Default", 1);
    if (!line) return fail(std::move(line.error()));
    layers.push_back(*line);
  }
  auto baseline = kit_vector(kit, *plot, "Baseline", rule(kPlotHeight), "Text/Secondary", 1);
  if (!baseline) return fail(std::move(baseline.error()));
  layers.push_back(*baseline);
  const double step = kPlotWidth / 11;
  const std::string this_year = chart_line_path(kThisYear, 0, step, kPlotHeight);
  auto area = kit_vector_path(kit, *plot, "Area", this_year + " V" + kit_number_text(kPlotHeight) + " H0 Z",
                              Value(Object{{"fill", "Brand/Primary"}, {"opacity", number(0.12)}}));
  if (!area) return fail(std::move(area.error()));
  layers.push_back(*area);
  auto last = kit_vector(kit, *plot, "Last year", chart_line_path(kLastYear, 0, step, kPlotHeight), kLastYearColour, 2);
  if (!last) return fail(std::move(last.error()));
  if (auto done = kit_set(kit, *last, Value(Object{{"dashes", Value(Array{Value(6), Value(6)})}})); !done) return done;
  layers.push_back(*last);
  auto current = kit_vector(kit, *plot, "This year", this_year, "Brand/Primary", 3);
  if (!current) return fail(std::move(current.error()));
  layers.push_back(*current);
  if (auto done = dashboard_stretch_plot(kit, *plot, layers); !done) return done;
  return dashboard_axis_labels(kit, *card);
}

KitDone dashboard_bookings_donut(TemplateKit& kit, NodeId parent) {
  auto card = dashboard_card(kit, parent, "Bookings by kind", 1, "");
  if (!card) return fail(std::move(card.error()));
  auto ring = kit_stack(kit, "frame", *card, "Ring", "horizontal", 0, Value(0),
                        Value(Object{{"sizingH", "fill"},
                                     {"sizingV", "fill"},
                                     {"mainAlign", "center"},
                                     {"crossAlign", "center"}}));
  if (!ring) return fail(std::move(ring.error()));
  auto donut = kit_shape(kit, "frame", *ring, "Donut", {0, 0, kDonutSize, kDonutSize},
                         Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!donut) return fail(std::move(donut.error()));
  double start = -90;
  for (const DonutSegment& s : kSegments) {
    const double sweep = s.share * 360;
    if (auto arc = kit_shape(kit, "ellipse", *donut, s.label, {0, 0, kDonutSize, kDonutSize},
                             Value(Object{{"fill", Value(s.colour)},
                                          {"arcStart", number(start)},
                                          {"arcSweep", number(sweep - 2)},
                                          {"arcInner", number(0.68)}}));
        !arc)
      return fail(std::move(arc.error()));
    start += sweep;
  }
  auto legend = kit_stack(kit, "frame", *card, "Legend", "vertical", 8, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!legend) return fail(std::move(legend.error()));
  for (const DonutSegment& s : kSegments) {
    auto row = kit_stack(kit, "frame", *legend, s.label, "horizontal", 8, Value(0),
                         Value(Object{{"sizingH", "fill"}, {"crossAlign", "center"}}));
    if (!row) return fail(std::move(row.error()));
    if (auto dot = kit_shape(kit, "ellipse", *row, "Dot", {0, 0, 10, 10}, Value(Object{{"fill", Value(s.colour)}})); !dot)
      return fail(std::move(dot.error()));
    if (auto t = kit_text(kit, *row, s.label, "Body/S", "Text/Primary", Value(Object{{"sizingH", "fill"}})); !t)
      return fail(std::move(t.error()));
    if (auto t = kit_text(kit, *row, kit_number_text(std::round(s.share * 100)) + "%", "Label/S", "Text/Secondary",
                          empty());
        !t)
      return fail(std::move(t.error()));
  }
  return {};
}

}  // namespace sketvane::engine
