/*
 * Builds the dashboard template: a fixed 1440 by 960 screen with a side bar, a top bar and a grid
 * of cards filled from the tables below. The entry function at the end sets up the theme, the page
 * and the frames, then calls one function per region, passing the frame that region is added to.
 * The state they share is the kit, whose engine holds the document being built. Each step returns
 * a result, and the first error ends the build and goes back to the caller. The order of the calls
 * matters, because the cards are given no grid position.
 */
#include "engine/templates/dashboard.hpp"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "engine/templates/icon_set.hpp"
#include "engine/templates/kit_values_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using namespace kit_values;

namespace {

// ---- the template's tables

constexpr double kThisYear[] = {0.32, 0.38, 0.35, 0.46, 0.52, 0.48, 0.61, 0.58, 0.70, 0.66, 0.78, 0.86};
// Heights as fractions of the plot, one per point. Both years have twelve points and the chart
// divides its width by eleven steps, so a change in the number of points needs a change of that
// divisor too.
constexpr double kLastYear[] = {0.26, 0.30, 0.33, 0.36, 0.41, 0.44, 0.47, 0.52, 0.55, 0.57, 0.62, 0.66};
// Spread evenly under the chart. The seven labels are not tied to the twelve points, so neither
// count follows from the other.
constexpr std::string_view kDates[] = {"1 Mar", "15 Mar", "29 Mar", "12 Apr", "26 Apr", "10 May", "24 May"};

// A part of the ring and its legend row. The share is a fraction of the whole, and the colour is
// either a theme name or a hex value.
struct DonutSegment {
  std::string_view label;
  double share = 0;
  std::string_view colour;
};
// The shares add up to 1 (0.54 + 0.31 + 0.15), which is what closes the ring. The same order is
// used for the arcs and the legend.
constexpr DonutSegment kSegments[] = {
    {"Day walks", 0.54, "Brand/Primary"}, {"Weekends", 0.31, "Brand/Accent"}, {"Courses", 0.15, "#6FB09B"}};

// The navigation: each entry's label and the icon set's icon it shows.
struct NavEntry {
  std::string_view label;
  std::string_view icon;
};
// The first entry is drawn as the current one, so moving another entry to the front also moves the
// highlight.
constexpr NavEntry kNavigation[] = {
    {"Overview", "Chart"}, {"Bookings", "Calendar"}, {"Routes", "Mountain"},
    {"Guides", "User"},    {"Messages", "Mail"},     {"Settings", "Sliders"},
};

constexpr ChartValue kWeekdays[] = {{"Mon", 0.42}, {"Tue", 0.36}, {"Wed", 0.48}, {"Thu", 0.55},
                                    {"Fri", 0.74}, {"Sat", 0.96}, {"Sun", 0.82}};

// Sample texts: an invented business and people, no real ones. The side
// bar's account holder is also the second booking's guide.
constexpr std::string_view kLogoText = "Brackwend Analytics";
constexpr std::string_view kAccountName = "Ines Varrow";
// Written out by hand, not derived from the name above, so the two have to be changed together.
constexpr std::string_view kAccountInitials = "IV";
constexpr std::string_view kGuideA = "Odile Brankett";
constexpr std::string_view kGuideC = "Pim Hallorsen";

// The texts of one table row, already formatted. The header row uses the same type, which lets one
// loop draw both.
struct Booking {
  std::string_view walk, guide, date, status, amount;
};
constexpr Booking kBookings[] = {
    {"Cedar Hollow Loop", kGuideA, "14 June", "Confirmed", "€420"},
    {"Lantern Ridge at dawn", kAccountName, "15 June", "Confirmed", "€680"},
    {"Mill Pond family walk", kGuideC, "15 June", "Waiting", "€150"},
    {"Northfork weekend", kGuideA, "21 June", "Confirmed", "€1,940"},
};
constexpr Booking kTableHeader = {"Walk", "Guide", "Date", "Status", "Amount"};

// `favourable` is kept apart from the change, because the sign alone does not tell: "+0.6%" is
// good for revenue and bad for cancellations.
struct FigureRow {
  std::string_view label, value, change;
  bool favourable = true;
};
constexpr FigureRow kFigures[] = {
    {"Revenue", "€48,260", "+12.4%", true},
    {"Bookings", "1,284", "+8.1%", true},
    {"Average group", "6.3", "+0.4", true},
    {"Cancellations", "3.2%", "+0.6%", false},
};

// The size the plot is drawn at. The paths are computed for it, and are scaled later when the plot
// is made to fill its card.
constexpr double kPlotWidth = 800;
constexpr double kPlotHeight = 220;
constexpr double kDonutSize = 132;

// Literal colours are passed through the same arguments as theme names such as "Brand/Soft".
constexpr std::string_view kUnfavourableFill = "#FBE9E4";
constexpr std::string_view kUnfavourableText = "#B4472E";
constexpr std::string_view kLastYearColour = "#6FB09B";


// One decimal, the nearest to the double's exact value.
void append_one_decimal(std::string& out, double v) {
  // Large enough for any finite double: the biggest has 309 digits before the point, and the sign,
  // the point and one decimal bring it to 312 characters.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
  // On an error nothing is appended, so no half-written number gets into the path.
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
    // Only point 0 of the whole line starts the path. A later run begins with a space and a line
    // command, so joining runs does not break the line in two.
    out += k == 0 ? "M" : " L";
    append_one_decimal(out, static_cast<double>(k) * step);
    out += ' ';
    // Path y grows downwards, so the value is taken from the height: 0 lies on the bottom edge and
    // 1 on the top edge.
    append_one_decimal(out, height - values[p] * height);
  }
  return out;
}

// Makes the shell that the larger cards share: a column with a heading row, the title at its left
// and the caption at its right. It returns the card and not the heading, so what the caller adds
// next goes below the heading. `span` is the number of grid columns the card takes up. An empty
// caption still goes through the text call.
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

// Unlike the larger cards, this one asks to fill only the width and sets no vertical fill, which
// suits the grid's first row with its "auto" height.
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
  // The flag picks the text colour and the background as a pair; the change text itself is never
  // examined.
  if (auto chip = kit_chip(kit, *row, change, "Label/S", favourable ? "Brand/Primary" : kUnfavourableText,
                           favourable ? "Brand/Soft" : kUnfavourableFill, 4, 10, 999);
      !chip)
    return fail(std::move(chip.error()));
  return {};
}

// Turns a plot drawn at a fixed size into one that follows its card. `layers` must name the plot's
// layers that are to stretch; one left out does not get the scale constraints.
KitDone dashboard_stretch_plot(TemplateKit& kit, NodeId plot, std::span<const NodeId> layers) {
  for (NodeId layer : layers) {
    // The constraints go on before the plot is set to fill below, so that the layers already scale
    // when its size changes.
    if (auto done = kit_set(kit, layer,
                            Value(Object{{"constraints", Value(Object{{"horizontal", "scale"}, {"vertical", "scale"}})}}));
        !done)
      return done;
  }
  return kit_set(kit, plot, Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}}));
}

KitDone dashboard_axis_labels(TemplateKit& kit, NodeId card) {
  // The gap is 0 because the spacing comes from "spaceBetween": the first date sits at the left
  // end, the last at the right end, and the free space is shared out between the labels.
  auto axis = kit_stack(kit, "frame", card, "Axis", "horizontal", 0, Value(0),
                        Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}}));
  if (!axis) return fail(std::move(axis.error()));
  for (std::string_view date : kDates) {
    if (auto t = kit_text(kit, *axis, date, "Label/S", "Text/Secondary", empty()); !t) return fail(std::move(t.error()));
  }
  return {};
}

// Draws the grid lines and the baseline, then the shaded area, last year's dashed line and this
// year's line, and notes each layer in `layers`. Only after that is the plot stretched and the
// dates added below it.
KitDone dashboard_revenue_chart(TemplateKit& kit, NodeId parent) {
  auto card = dashboard_card(kit, parent, "Revenue", 3, "This year and last year, by week");
  if (!card) return fail(std::move(card.error()));
  // The empty fills let the card show through. Clipping is off because some strokes run right
  // along the frame's edge, such as the baseline at y 220, and would otherwise risk being cut.
  auto plot = kit_shape(kit, "frame", *card, "Plot", {0, 0, kPlotWidth, kPlotHeight},
                        Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!plot) return fail(std::move(plot.error()));
  std::vector<NodeId> layers;
  for (int k = 0; k < 4; ++k) {
    // Gives rules at y 0, 55, 110 and 165. The one at 220 is the baseline, added separately in a
    // stronger colour.
    auto line = kit_vector(kit, *plot, "Grid line", rule(k * kPlotHeight * 0.25), "Border/Default", 1);
    if (!line) return fail(std::move(line.error()));
    layers.push_back(*line);
  }
  auto baseline = kit_vector(kit, *plot, "Baseline", rule(kPlotHeight), "Text/Secondary", 1);
  if (!baseline) return fail(std::move(baseline.error()));
  layers.push_back(*baseline);
  // Twelve points span eleven gaps: 800 / 11 is about 72.7, which puts the last point at the right
  // edge.
  const double step = kPlotWidth / 11;
  // Kept in a variable because the line and the area both use it, so the shading follows the line
  // exactly.
  const std::string this_year = chart_line_path(kThisYear, 0, step, kPlotHeight);
  // From the last point the path drops to the bottom edge, runs back to x 0 and closes up to the
  // first point. The outline is thus the same line with the space below it.
  auto area = kit_vector_path(kit, *plot, "Area", this_year + " V" + kit_number_text(kPlotHeight) + " H0 Z",
                              Value(Object{{"fill", "Brand/Primary"}, {"opacity", number(0.12)}}));
  if (!area) return fail(std::move(area.error()));
  layers.push_back(*area);
  auto last = kit_vector(kit, *plot, "Last year", chart_line_path(kLastYear, 0, step, kPlotHeight), kLastYearColour, 2);
  if (!last) return fail(std::move(last.error()));
  // The dashes need a second step, because the vector call above takes only a colour and a weight.
  if (auto done = kit_set(kit, *last, Value(Object{{"dashes", Value(Array{Value(6), Value(6)})}})); !done) return done;
  layers.push_back(*last);
  auto current = kit_vector(kit, *plot, "This year", this_year, "Brand/Primary", 3);
  if (!current) return fail(std::move(current.error()));
  layers.push_back(*current);
  // Called once the list is complete; a layer added to the plot later would miss the scale
  // constraints.
  if (auto done = dashboard_stretch_plot(kit, *plot, layers); !done) return done;
  return dashboard_axis_labels(kit, *card);
}

// Shows the kinds of booking twice from the same table: as arcs of a ring, and as legend rows with
// percentages. The card's caption is empty.
KitDone dashboard_bookings_donut(TemplateKit& kit, NodeId parent) {
  auto card = dashboard_card(kit, parent, "Bookings by kind", 1, "");
  if (!card) return fail(std::move(card.error()));
  // This frame takes the free space of the card and centres the donut in it, so the donut keeps
  // its size of 132 however tall the card becomes.
  auto ring = kit_stack(kit, "frame", *card, "Ring", "horizontal", 0, Value(0),
                        Value(Object{{"sizingH", "fill"},
                                     {"sizingV", "fill"},
                                     {"mainAlign", "center"},
                                     {"crossAlign", "center"}}));
  if (!ring) return fail(std::move(ring.error()));
  auto donut = kit_shape(kit, "frame", *ring, "Donut", {0, 0, kDonutSize, kDonutSize},
                         Value(Object{{"fills", Value(Array{})}, {"clip", Value(false)}}));
  if (!donut) return fail(std::move(donut.error()));
  // Angles are in degrees. The arcs start at -90, 104.4 and 216, and the last one ends at 270, one
  // full turn from the start.
  double start = -90;
  for (const DonutSegment& s : kSegments) {
    // For the first segment 0.54 * 360 is 194.4, of which 192.4 is drawn. The missing 2 degrees
    // are the gap before the next arc.
    const double sweep = s.share * 360;
    // The arcs all get the full box of the donut, not just their own part of it, so they share one
    // centre and one radius.
    if (auto arc = kit_shape(kit, "ellipse", *donut, s.label, {0, 0, kDonutSize, kDonutSize},
                             Value(Object{{"fill", Value(s.colour)},
                                          {"arcStart", number(start)},
                                          {"arcSweep", number(sweep - 2)},
                                          {"arcInner", number(0.68)}}));
        !arc)
      return fail(std::move(arc.error()));
    // Moves on by the full sweep and not by the shortened one, so the gaps do not add up and shift
    // the later arcs.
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
    // The label fills the row, which pushes the percentage to the right end whatever the label's
    // length.
    if (auto t = kit_text(kit, *row, s.label, "Body/S", "Text/Primary", Value(Object{{"sizingH", "fill"}})); !t)
      return fail(std::move(t.error()));
    // Rounded because a binary fraction times 100 can miss the whole number by a tiny amount; 0.31
    // has to read "31%".
    if (auto t = kit_text(kit, *row, kit_number_text(std::round(s.share * 100)) + "%", "Label/S", "Text/Secondary",
                          empty());
        !t)
      return fail(std::move(t.error()));
  }
  return {};
}

// The bar has two children, the group at the top and the account. With "spaceBetween" over the
// full height, the account stays at the bottom however many navigation entries there are. The
// width is fixed at 248 and the main area gets the rest.
KitDone dashboard_sidebar(TemplateKit& kit, NodeId parent) {
  auto bar = kit_stack(kit, "frame", parent, "Sidebar", "vertical", 32,
                       Value(Array{Value(28), Value(16), Value(20), Value(16)}),
                       Value(Object{{"fill", "Surface/Card"},
                                    {"stroke", "Border/Default"},
                                    {"strokeSides", Value(Array{Value(0), Value(1), Value(0), Value(0)})},
                                    {"sizingH", "fixed"},
                                    {"width", Value(248)},
                                    {"sizingV", "fill"},
                                    {"mainAlign", "spaceBetween"}}));
  if (!bar) return fail(std::move(bar.error()));
  auto top = kit_stack(kit, "frame", *bar, "Top", "vertical", 28, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!top) return fail(std::move(top.error()));
  auto logo = kit_stack(kit, "frame", *top, "Logo", "horizontal", 8, Value(Array{Value(0), Value(12), Value(0), Value(12)}),
                        Value(Object{{"crossAlign", "center"}}));
  if (!logo) return fail(std::move(logo.error()));
  if (auto icon = kit_icon(kit, "frame", *logo, starter_icon("Mountain"), 0, 0, 24, "Brand/Primary"); !icon)
    return fail(std::move(icon.error()));
  if (auto t = kit_text(kit, *logo, kLogoText, "Heading/S", "Text/Primary", empty()); !t) return fail(std::move(t.error()));
  auto nav = kit_stack(kit, "frame", *top, "Navigation", "vertical", 4, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!nav) return fail(std::move(nav.error()));
  for (std::size_t i = 0; i < std::size(kNavigation); ++i) {
    const bool current = i == 0;
    Value extra(Object{{"sizingH", "fill"}, {"cornerRadius", Value(12)}, {"crossAlign", "center"}});
    // Only the current entry is given a fill; for the others no fill is passed at all.
    if (current) extra = json_merge(std::move(extra), Value(Object{{"fill", "Brand/Soft"}}));
    auto entry = kit_stack(kit, "frame", *nav, kNavigation[i].label, "horizontal", 12,
                           Value(Array{Value(10), Value(12), Value(10), Value(12)}), extra);
    if (!entry) return fail(std::move(entry.error()));
    // One colour for both the icon and the label, so the two cannot differ within an entry.
    const std::string_view colour = current ? "Brand/Primary" : "Text/Secondary";
    if (auto icon = kit_icon(kit, "frame", *entry, starter_icon(kNavigation[i].icon), 0, 0, 20, colour); !icon)
      return fail(std::move(icon.error()));
    if (auto t = kit_text(kit, *entry, kNavigation[i].label, current ? "Label/M" : "Body/M", colour, empty()); !t)
      return fail(std::move(t.error()));
  }
  auto account = kit_stack(kit, "frame", *bar, "Account", "horizontal", 12, Value(12),
                           Value(Object{{"fill", "Surface/Page"},
                                        {"cornerRadius", Value(16)},
                                        {"sizingH", "fill"},
                                        {"crossAlign", "center"}}));
  if (!account) return fail(std::move(account.error()));
  auto avatar = kit_tile(kit, *account, 36, 18);
  if (!avatar) return fail(std::move(avatar.error()));
  // The initials are added to the tile itself, not to the account row next to it.
  if (auto t = kit_text(kit, *avatar, kAccountInitials, "Label/S", "Brand/Primary", empty()); !t)
    return fail(std::move(t.error()));
  auto who = kit_stack(kit, "frame", *account, "Who", "vertical", 0, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!who) return fail(std::move(who.error()));
  if (auto t = kit_text(kit, *who, kAccountName, "Label/M", "Text/Primary", empty()); !t)
    return fail(std::move(t.error()));
  if (auto t = kit_text(kit, *who, "Operations", "Body/S", "Text/Secondary", empty()); !t)
    return fail(std::move(t.error()));
  return {};
}

// Puts the title block at the left and the tools at the right by sharing out the free space
// between just these two children.
KitDone dashboard_top_bar(TemplateKit& kit, NodeId parent) {
  auto bar = kit_stack(kit, "frame", parent, "Top bar", "horizontal", 16, Value(0),
                       Value(Object{{"sizingH", "fill"}, {"mainAlign", "spaceBetween"}, {"crossAlign", "center"}}));
  if (!bar) return fail(std::move(bar.error()));
  auto title = kit_stack(kit, "frame", *bar, "Title", "vertical", 2, Value(0), empty());
  if (!title) return fail(std::move(title.error()));
  if (auto t = kit_text(kit, *title, "Overview", "Heading/L", "Text/Primary", empty()); !t)
    return fail(std::move(t.error()));
  if (auto t = kit_text(kit, *title, "Bookings and revenue, 1 March to 31 May", "Body/M", "Text/Secondary", empty()); !t)
    return fail(std::move(t.error()));
  auto tools = kit_stack(kit, "frame", *bar, "Tools", "horizontal", 12, Value(0), Value(Object{{"crossAlign", "center"}}));
  if (!tools) return fail(std::move(tools.error()));
  // A drawn search field: a frame with an icon and a plain text. Its width is fixed, so a change
  // of the text does not move the tools beside it.
  auto search = kit_stack(kit, "frame", *tools, "Search", "horizontal", 10,
                          Value(Array{Value(11), Value(14), Value(11), Value(14)}),
                          Value(Object{{"fill", "Surface/Card"},
                                       {"cornerRadius", Value(14)},
                                       {"stroke", "Border/Default"},
                                       {"strokeWeight", Value(1)},
                                       {"sizingH", "fixed"},
                                       {"width", Value(260)},
                                       {"crossAlign", "center"}}));
  if (!search) return fail(std::move(search.error()));
  if (auto i = kit_icon_frame(kit, *search, starter_icon("Search"), 20, "Text/Secondary"); !i) return fail(std::move(i.error()));
  if (auto t = kit_text(kit, *search, "Search bookings", "Body/M", "Text/Secondary", empty()); !t)
    return fail(std::move(t.error()));
  auto bell = kit_tile(kit, *tools, 44, 14);
  if (!bell) return fail(std::move(bell.error()));
  // The tile call takes no name and no colours, so they are set afterwards to make the button
  // match the search field's fill and border.
  if (auto done = kit_set(kit, *bell,
                          Value(Object{{"name", "Notifications"},
                                       {"fill", "Surface/Card"},
                                       {"stroke", "Border/Default"},
                                       {"strokeWeight", Value(1)}}));
      !done)
    return done;
  if (auto i = kit_icon_frame(kit, *bell, starter_icon("Bell"), 20, "Text/Primary"); !i) return fail(std::move(i.error()));
  if (auto chip = kit_chip(kit, *tools, "Export", "Label/M", "Text/On brand", "Brand/Primary", 12, 18, 14); !chip)
    return fail(std::move(chip.error()));
  return {};
}

KitDone dashboard_busiest_days(TemplateKit& kit, NodeId parent) {
  auto card = dashboard_card(kit, parent, "Busiest days", 1, "Per weekday");
  if (!card) return fail(std::move(card.error()));
  // The last step, so its result is returned as it is and an error in the chart becomes this
  // function's error.
  return kit_chart(kit, *card, 230, 170, kWeekdays, "Label/S");
}

// Draws the header and the bookings with one loop. The rows are separate stacks that know nothing
// of each other, so the columns line up only because the rows use the same widths: guide, date and
// status 140, amount 80, and the walk takes what is left.
KitDone dashboard_bookings_table(TemplateKit& kit, NodeId parent) {
  auto card = dashboard_card(kit, parent, "Latest bookings", 3, "See all");
  if (!card) return fail(std::move(card.error()));
  auto table = kit_stack(kit, "frame", *card, "Table", "vertical", 0, Value(0), Value(Object{{"sizingH", "fill"}}));
  if (!table) return fail(std::move(table.error()));
  // The settings of a text cell with a set width. With "height" as its resize mode, a long text
  // grows downwards instead of widening its column.
  const auto fixed = [](int width) {
    return Value(Object{{"sizingH", "fixed"}, {"width", Value(width)}, {"textAutoResize", "height"}});
  };
  // The bound is inclusive because pass 0 is the header: four bookings make five passes, and pass
  // r shows booking r - 1.
  for (std::size_t r = 0; r <= std::size(kBookings); ++r) {
    const bool header = r == 0;
    const Booking& b = header ? kTableHeader : kBookings[r - 1];
    Value extra(Object{{"sizingH", "fill"}, {"crossAlign", "center"}});
    // A separating border for every row but the last. With four bookings, passes 0 to 3 get one
    // and pass 4 does not.
    if (r < std::size(kBookings))
      extra = json_merge(std::move(extra), Value(Object{{"stroke", "Border/Default"},
                                                         {"strokeSides", Value(Array{Value(0), Value(0), Value(1), Value(0)})}}));
    auto row = kit_stack(kit, "frame", *table, header ? "Header" : "Row", "horizontal", 12,
                         Value(Array{Value(10), Value(0), Value(10), Value(0)}), extra);
    if (!row) return fail(std::move(row.error()));
    const std::string_view fill = header ? "Text/Secondary" : "Text/Primary";
    const std::string_view body = header ? "Label/S" : "Body/S";
    if (auto t = kit_text(kit, *row, b.walk, header ? "Label/S" : "Label/M", fill, Value(Object{{"sizingH", "fill"}})); !t)
      return fail(std::move(t.error()));
    if (auto t = kit_text(kit, *row, b.guide, body, fill, fixed(140)); !t) return fail(std::move(t.error()));
    if (auto t = kit_text(kit, *row, b.date, body, fill, fixed(140)); !t) return fail(std::move(t.error()));
    if (header) {
      if (auto t = kit_text(kit, *row, b.status, "Label/S", fill, fixed(140)); !t) return fail(std::move(t.error()));
    } else {
      // The chip goes into a holder of the same 140 as the header cell. Placed in the row
      // directly, its own width would shift the amount column from row to row.
      auto status = kit_stack(kit, "frame", *row, "Status", "horizontal", 0, Value(0),
                              Value(Object{{"sizingH", "fixed"}, {"width", Value(140)}}));
      if (!status) return fail(std::move(status.error()));
      // An exact match on the table's text; any other status gets the brand colours.
      const bool waiting = b.status == "Waiting";
      if (auto chip = kit_chip(kit, *status, b.status, "Label/S", waiting ? "#8A5A0B" : "Brand/Primary",
                               waiting ? "#FCEFD9" : "Brand/Soft", 3, 10, 999);
          !chip)
        return fail(std::move(chip.error()));
    }
    // The right alignment is merged onto the fixed width, so the amounts end on one edge and can
    // be compared at a glance.
    if (auto t = kit_text(kit, *row, b.amount, body, fill,
                          json_merge(fixed(80), Value(Object{{"textAlign", "right"}})));
        !t)
      return fail(std::move(t.error()));
  }
  return {};
}

// The builder that the catalogue calls for this entry. It works on the kit's active tab and leaves
// the finished screen on that tab's current page.
KitDone template_dashboard(TemplateKit& kit) {
  // The theme goes first, before any layer is made that names its colours and text styles.
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_rename_page(kit, "Dashboard"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  // Without an active tab, or with a tab that has no page, there is no parent for the screen, so
  // the build ends with the error for no open document.
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  const NodeId page = *tab->page;
  // Both sizes are fixed, and the children that fill divide this space among themselves. Clipping
  // keeps content that grows too large inside the screen.
  auto screen = kit_stack(kit, "frame", page, "Dashboard", "horizontal", 0, Value(0),
                          Value(Object{{"fill", "Surface/Page"},
                                       {"stroke", "Border/Default"},
                                       {"strokeWeight", Value(1)},
                                       {"strokeAlign", "outside"},
                                       {"clip", Value(true)},
                                       {"sizingH", "fixed"},
                                       {"sizingV", "fixed"},
                                       {"width", Value(1440)},
                                       {"height", Value(960)}}));
  if (!screen) return fail(std::move(screen.error()));
  if (auto done = dashboard_sidebar(kit, *screen); !done) return done;
  // Takes what the side bar leaves: 1440 - 248 is 1192, or 1128 inside the padding of 32 on both
  // sides.
  auto main = kit_stack(kit, "frame", *screen, "Main", "vertical", 24, Value(32),
                        Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}}));
  if (!main) return fail(std::move(main.error()));
  if (auto done = dashboard_top_bar(kit, *main); !done) return done;
  // The stack call is given a direction, and the "layout" entry then asks for a grid instead. Its
  // four equal columns share 1128 less three gaps of 20, which makes 267 each; a card spanning
  // three columns is 841 wide.
  auto grid = kit_stack(kit, "frame", *main, "Grid", "horizontal", 20, Value(0),
                        Value(Object{{"layout", "grid"},
                                     {"gridColumns", Value(4)},
                                     {"gridRows", Value(3)},
                                     {"columnTracks", Value(Array{Value("1fr"), Value("1fr"), Value("1fr"), Value("1fr")})},
                                     {"rowTracks", Value(Array{Value("auto"), Value("1fr"), Value("1fr")})},
                                     {"crossGap", Value(20)},
                                     {"sizingH", "fill"},
                                     {"sizingV", "fill"}}));
  if (!grid) return fail(std::move(grid.error()));
  // The order of the calls lays out the grid. The four figure cards fill the first row, the
  // revenue chart (3 columns) and the donut (1) the second, and the weekdays (1) and the bookings
  // table (3) the third. Another order, or another number of figures, would move the cards after
  // it to other cells.
  for (const FigureRow& f : kFigures) {
    if (auto done = dashboard_figure_card(kit, *grid, f.label, f.value, f.change, f.favourable); !done) return done;
  }
  if (auto done = dashboard_revenue_chart(kit, *grid); !done) return done;
  if (auto done = dashboard_bookings_donut(kit, *grid); !done) return done;
  if (auto done = dashboard_busiest_days(kit, *grid); !done) return done;
  return dashboard_bookings_table(kit, *grid);
}

}  // namespace sketvane::engine
