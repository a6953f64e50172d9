// The dashboard's pieces: the path writer of its chart series, the card
// frame, the figure cards and the two chart cards, built into a grid the
// way the dashboard's grid holds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/variables/style.hpp"
#include "engine/templates/dashboard.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Object;
using json::Value;
using testing::BuiltTemplate;

// Covers the position offset, the rounding and the range of the path writer. A run that starts at
// k = 3 opens with " L", so it can be joined to the text of the positions before it. A value above
// 1 isn't clamped: 100 − 1.5 × 100 gives −50.0.
TEST(ChartPathText, WritesOneDecimalOfTheExactValue) {
  struct Row {
    std::vector<double> values;
    std::uint64_t first;
    double step, height;
    std::string text;
  };
  // The double one step below 0.35. Its row passes 1 minus this number, and the height formula
  // turns that back into a y just under 0.35. Rounding the double itself gives 0.3, whereas
  // rounding to 0.35 first would make a tie and give 0.4.
  const double just_below = std::nextafter(0.35, 0.0);
  const Row rows[] = {
      {{0, 1}, 0, 10, 100, "M0.0 100.0 L10.0 0.0"},
      {{0.5}, 3, 10, 100, " L30.0 50.0"},
      {{0.75}, 0, 1, 1, "M0.0 0.2"},           // 0.25 exactly: the tie goes to the even digit
      {{1 - just_below}, 0, 1, 1, "M0.0 0.3"},  // just below 0.35
      {{}, 0, 10, 100, ""},
      {{1.5}, 0, 10, 100, "M0.0 -50.0"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(chart_path_text(row.values, row.first, row.step, row.height), row.text) << row.text;
  // Twelve points have eleven gaps, so a step of 800 / 11 puts the last one on x = 800. Positions
  // 1 and 2 lie at 72.727… and 145.454…, written as 72.7 and 145.5. As x is k × step, the rounding
  // of one point doesn't carry over to the next.
  const std::vector<double> twelve(12, 0.5);
  const std::string path = chart_line_path(twelve, 0, 800.0 / 11, 220);
  EXPECT_TRUE(path.starts_with("M0.0 110.0 L72.7 110.0 L145.5 110.0")) << path;
  EXPECT_TRUE(path.ends_with(" L800.0 110.0")) << path;
}

// The builders' content, on a four-column grid like the dashboard's.
KitDone grid_of_cards(TemplateKit& kit) {
  // The first step that fails ends the build, and its error becomes the result.
  if (auto done = kit_starter_theme(kit); !done) return done;
  const NodeId page = *kit.engine.active_tab()->page;
  // With four columns, the revenue chart (span 3) and the donut (span 1) fill one row together, 3
  // + 1 = 4, below the two figure cards.
  auto grid = kit_stack(kit, "frame", page, "Grid", "vertical", 20, Value(0),
                        Value(Object{{"layout", "grid"},
                                     {"gridColumns", Value(4)},
                                     {"gridRows", Value(2)},
                                     {"sizingH", "fixed"},
                                     {"width", Value(1200)}}));
  if (!grid) return std::unexpected(grid.error());
  if (auto done = dashboard_figure_card(kit, *grid, "Bookings", "1,284", "+12%", true); !done) return done;
  if (auto done = dashboard_figure_card(kit, *grid, "Cancellations", "38", "+0.6%", false); !done) return done;
  if (auto done = dashboard_revenue_chart(kit, *grid); !done) return done;
  return dashboard_bookings_donut(kit, *grid);
}

// googletest makes a new fixture for each test, so t builds the grid afresh and no test depends on
// another.
struct DashboardPieces : ::testing::Test {
  BuiltTemplate t{grid_of_cards, "Dashboard"};
  NodeId grid() { return t.child(t.page(0), "Grid"); }
  // Finds a layer's path in the commands the kit has sent, matching on the layer's name rather
  // than its id. The first match wins, so it suits names drawn once, such as "Area"; for any layer
  // called "Grid line" it would return the first such line's path. No match gives an empty string.
  std::string path_of(NodeId id) {
    for (const auto& [command, args] : t.kit.sent) {
      const Value* name = args.find("name");
      const Value* path = args.find("path");
      if (command == "node.create" && path && name && name->as_string() == t.node(id).name) return std::string(path->as_string());
    }
    return "";
  }
};

// The chip's colours follow the favourable flag, never the change's sign.
TEST_F(DashboardPieces, FigureCardsColourTheirChipsByTheFlag) {
  struct Row {
    std::string_view card, chip, fill, text;
  };
  // Both changes begin with a plus, so the sign can't account for the different colours:
  // grid_of_cards passes true for Bookings and false for Cancellations.
  const Row rows[] = {{"Bookings", "+12%", "#DDEFE8", "#1F6F5C"}, {"Cancellations", "+0.6%", "#FBE9E4", "#B4472E"}};
  for (const Row& row : rows) {
    const NodeId chip = t.at(grid(), {row.card, "Value", row.chip});
    EXPECT_EQ(t.fill(chip), row.fill) << row.card;
    EXPECT_EQ(t.fill(t.children(chip)[0]), row.text) << row.card;
    EXPECT_EQ(t.number(chip, "cornerRadius"), 999);
  }
}

TEST_F(DashboardPieces, TheRevenueChartDrawsItsSeriesOverWholeNumberRules) {
  const NodeId card = t.child(grid(), "Revenue");
  EXPECT_EQ(t.child_names(card), (std::vector<std::string>{"Heading", "Plot", "Axis"}));
  const NodeId plot = t.child(card, "Plot");
  EXPECT_EQ(t.child_names(plot), (std::vector<std::string>{"Grid line", "Grid line", "Grid line", "Grid line",
                                                            "Baseline", "Area", "Last year", "This year"}));
  // Four rules share the name "Grid line", so their paths are gathered from the commands in
  // sending order instead of through path_of. They lie 220 / 4 = 55 apart, which keeps the
  // coordinates whole.
  std::vector<std::string> rules;
  for (const auto& [command, args] : t.kit.sent) {
    const Value* name = args.find("name");
    if (command == "node.create" && name && (name->as_string() == "Grid line" || name->as_string() == "Baseline"))
      rules.emplace_back(args.find("path")->as_string());
  }
  EXPECT_EQ(rules, (std::vector<std::string>{"M0 0 H800", "M0 55 H800", "M0 110 H800", "M0 165 H800", "M0 220 H800"}));
  // Each y is 220 − value × 220: the first, 149.6, belongs to a value of 0.32 and the last, 30.8,
  // to 0.86. Higher values give a smaller y because y grows downwards.
  const std::string this_year =
      "M0.0 149.6 L72.7 136.4 L145.5 143.0 L218.2 118.8 L290.9 105.6 L363.6 114.4 L436.4 85.8 L509.1 92.4 "
      "L581.8 66.0 L654.5 74.8 L727.3 48.4 L800.0 30.8";
  EXPECT_EQ(path_of(t.child(plot, "This year")), this_year);
  // The area repeats the line's path, drops to the baseline at y = 220, runs back to x = 0 and
  // closes up the left side, so its upper edge follows the line exactly.
  EXPECT_EQ(path_of(t.child(plot, "Area")), this_year + " V220 H0 Z");
  EXPECT_TRUE(path_of(t.child(plot, "Last year")).starts_with("M0.0 162.8 L72.7 154.0"));
  EXPECT_TRUE(path_of(t.child(plot, "Last year")).ends_with("L800.0 74.8"));
  EXPECT_NEAR(t.node(t.child(plot, "Area")).opacity, 0.12, 1e-6);
  EXPECT_EQ(t.get(t.child(plot, "Last year")).find("dashes")->as_array().size(), 2u);
  // A layer that didn't scale on both axes would drift away from the others once the plot is
  // stretched to its card.
  for (NodeId layer : t.children(plot)) {
    EXPECT_EQ(t.node(layer).constraints.horizontal, doc::HConstraint::Scale) << t.node(layer).name;
    EXPECT_EQ(t.node(layer).constraints.vertical, doc::VConstraint::Scale) << t.node(layer).name;
  }
  EXPECT_EQ(t.get(plot).find("sizing")->find("horizontal")->as_string(), "fill");
  EXPECT_EQ(t.child_names(t.child(card, "Axis")),
            (std::vector<std::string>{"1 Mar", "15 Mar", "29 Mar", "12 Apr", "26 Apr", "10 May", "24 May"}));
}

// Arc starts add the full shares while each sweep is 2 degrees short; the
// legend reads whole percentages.
TEST_F(DashboardPieces, TheDonutsArcsAndLegend) {
  const NodeId card = t.child(grid(), "Bookings by kind");
  const std::vector<NodeId> heading = t.children(t.child(card, "Heading"));
  // An empty caption still has a text layer of its own. The ASSERT ends the test before heading[1]
  // is read if that layer is missing.
  ASSERT_EQ(heading.size(), 2u);
  EXPECT_EQ(t.characters(heading[1]), "");
  struct Row {
    std::string_view segment;
    double start, end;
    std::string_view share;
  };
  // Worked from the shares: 54% of 360 is 194.4, so the first arc starts at −90, sweeps 192.4 and
  // ends at 102.4, and the next starts at −90 + 194.4 = 104.4. The last ends at 268, two degrees
  // before 270, where the circle closes.
  const Row rows[] = {{"Day walks", -90, 102.4, "54%"}, {"Weekends", 104.4, 214, "31%"}, {"Courses", 216, 268, "15%"}};
  const NodeId donut = t.at(card, {"Ring", "Donut"});
  EXPECT_EQ(t.number(donut, "width"), 132);
  for (const Row& row : rows) {
    const Value arc = *t.get(t.child(donut, row.segment)).find("arc");
    const double start = arc.find("start")->as_f64();
    EXPECT_NEAR(start, row.start, 1e-9) << row.segment;
    EXPECT_NEAR(start + arc.find("sweep")->as_f64(), row.end, 1e-9) << row.segment;
    EXPECT_NEAR(arc.find("inner")->as_f64(), 0.68, 1e-6);
    const std::vector<NodeId> legend = t.children(t.at(card, {"Legend", row.segment}));
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_EQ(t.characters(legend[2]), row.share);
  }
  EXPECT_EQ(t.fill(t.child(donut, "Courses")), "#6FB09B");
}

TEST_F(DashboardPieces, CardsSpanTheirColumns) {
  EXPECT_EQ(t.node(t.child(grid(), "Revenue")).child_layout->grid_column_span, 3u);
  EXPECT_EQ(t.node(t.child(grid(), "Bookings by kind")).child_layout->grid_column_span, 1u);
  // validate_tree returns a list of strings, so comparing it with an empty list prints its reports
  // when the test fails.
  EXPECT_EQ(doc::validate_tree(t.doc()), std::vector<std::string>{});
}

struct Dashboard : ::testing::Test {
  BuiltTemplate t{template_dashboard, "Dashboard"};
  NodeId screen() { return t.child(t.page(0), "Dashboard"); }
  NodeId grid() { return t.at(screen(), {"Main", "Grid"}); }
  // Reads a layer's strokeSides as numbers. A layer without that field gives an empty list, which
  // is what the table test expects of the last row.
  std::vector<double> sides(NodeId id) {
    std::vector<double> out;
    const Value layer = t.get(id);
    if (const Value* s = layer.find("strokeSides"))
      for (const Value& v : s->as_array()) out.push_back(v.as_f64());
    return out;
  }
};

TEST_F(Dashboard, TheScreenIsExactlyItsSizeWithTheGridFilledRowByRow) {
  EXPECT_EQ(t.node(t.page(0)).name, "Dashboard");
  EXPECT_EQ(t.doc().styles.size(), 19u);
  EXPECT_EQ(t.number(screen(), "width"), 1440);
  EXPECT_EQ(t.number(screen(), "height"), 960);
  EXPECT_EQ(t.get(screen()).find("strokeAlign")->as_string(), "outside");
  EXPECT_EQ(t.child_names(screen()), (std::vector<std::string>{"Sidebar", "Main"}));
  EXPECT_EQ(t.child_names(t.child(screen(), "Main")), (std::vector<std::string>{"Top bar", "Grid"}));
  struct Row {
    std::string_view card;
    std::uint32_t span;
  };
  // Cards are compared by position because two are called "Revenue": the figure card, then the
  // chart. The figure cards carry a span of 0, which the sum counts as one cell: 4 × 1 + 3 + 1 + 1
  // + 3 = 12, three full rows of four.
  const Row rows[] = {{"Revenue", 0},          {"Bookings", 0},     {"Average group", 0}, {"Cancellations", 0},
                      {"Revenue", 3},          {"Bookings by kind", 1}, {"Busiest days", 1}, {"Latest bookings", 3}};
  const std::vector<NodeId> cards = t.children(grid());
  ASSERT_EQ(cards.size(), std::size(rows));
  std::uint32_t cells = 0;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(t.node(cards[i]).name, rows[i].card);
    EXPECT_EQ(t.node(cards[i]).child_layout->grid_column_span, rows[i].span) << rows[i].card;
    cells += std::max<std::uint32_t>(rows[i].span, 1);
  }
  EXPECT_EQ(cells, 12u);
  // Rows 2 and 3 line up: their cards start at the same y.
  EXPECT_EQ(t.number(cards[4], "y"), t.number(cards[5], "y"));
  EXPECT_EQ(t.number(cards[6], "y"), t.number(cards[7], "y"));
  EXPECT_GT(t.number(cards[6], "y"), t.number(cards[4], "y"));
  EXPECT_EQ(t.fill(t.at(grid(), {"Cancellations", "Value", "+0.6%"})), "#FBE9E4");
  EXPECT_EQ(doc::validate_tree(t.doc()), std::vector<std::string>{});
}

TEST_F(Dashboard, TheSideBarHoldsItsWidthAndPinsTheAccountToTheBottom) {
  const NodeId bar = t.child(screen(), "Sidebar");
  EXPECT_EQ(t.number(bar, "width"), 248);
  EXPECT_EQ(t.number(bar, "height"), 960);
  EXPECT_EQ(sides(bar), (std::vector<double>{0, 1, 0, 0}));
  const NodeId account = t.child(bar, "Account");
  // The account block ends at 940, which leaves 20 below it in the 960 high bar.
  EXPECT_EQ(t.number(account, "y") + t.number(account, "height"), 960 - 20);
  // Gathering the names of the filled entries, rather than looking at Overview alone, makes a
  // second highlighted entry fail the test too.
  std::vector<std::string> filled;
  for (NodeId entry : t.children(t.at(bar, {"Top", "Navigation"})))
    if (t.fill(entry) != "none") filled.push_back(t.node(entry).name);
  EXPECT_EQ(filled, std::vector<std::string>{"Overview"});
  EXPECT_EQ(t.child_names(t.at(bar, {"Top", "Navigation"})),
            (std::vector<std::string>{"Overview", "Bookings", "Routes", "Guides", "Messages", "Settings"}));
  const NodeId bell = t.at(screen(), {"Main", "Top bar", "Tools", "Notifications"});
  EXPECT_EQ(t.fill(bell), "#FFFFFF");
}

TEST_F(Dashboard, TheTableAndTheBusiestDays) {
  const NodeId table = t.at(grid(), {"Latest bookings", "Table"});
  const std::vector<NodeId> rows = t.children(table);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(t.node(rows[0]).name, "Header");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Rows are parted by a rule on one side, and the last row has none because nothing follows it.
    const std::vector<double> rule = i + 1 < rows.size() ? std::vector<double>{0, 0, 1, 0} : std::vector<double>{};
    EXPECT_EQ(sides(rows[i]), rule) << i;
    // The first column takes what the others leave, 548 less than the row. Checking this in the
    // header and the bookings alike shows that the columns line up.
    EXPECT_EQ(t.number(t.children(rows[i])[0], "width"), t.number(rows[i], "width") - 548) << i;
  }
  std::vector<std::string> chips;
  // Starts at 1 to pass over the header, which has no status chip to read.
  for (std::size_t i = 1; i < rows.size(); ++i) chips.push_back(t.fill(t.children(t.child(rows[i], "Status"))[0]));
  EXPECT_EQ(chips, (std::vector<std::string>{"#DDEFE8", "#DDEFE8", "#FCEFD9", "#DDEFE8"}));
  const std::vector<NodeId> plot = t.children(t.at(grid(), {"Busiest days", "Plot"}));
  std::vector<std::string> accent;
  for (NodeId bar : plot)
    if (t.fill(bar) == "#F2A541") accent.push_back(t.node(bar).name);
  EXPECT_EQ(accent, std::vector<std::string>{"Sat"});
}

}  // namespace
}  // namespace sketvane::engine
