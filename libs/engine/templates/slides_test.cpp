// The slide-deck starter: its styles, the five slides on their grid, the
// numbered footers and the chart slide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/variables/style.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/templates/slides.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;
using testing::BuiltTemplate;

// Each test gets a freshly built deck, since the fixture runs the whole template in its member
// initialiser. Page 0 holds the slides and page 1 the components, so layers are reached by page
// index first and by name from there.
struct Slides : ::testing::Test {
  BuiltTemplate t{template_slides, "Presentation slides"};

  NodeId slides() { return t.page(0); }
  NodeId slide(std::string_view name) { return t.child(slides(), name); }
  // Gives a word for each outcome, so that a failed comparison shows what went wrong: "none" for a
  // layer with no style reference, "?" for a reference that names no style in the document, and
  // otherwise the style's own name.
  std::string style_of(NodeId /*id*/, const std::optional<std::string>& ref) {
    if (!ref) return "none";
    const doc::Style* s =
        doc::style_by_name(std::span<const doc::Style>(t.doc().styles.data(), t.doc().styles.size()), *ref);
    return s ? s->name : "?";
  }
};

TEST_F(Slides, FourteenTextStylesWithTheSlideScaleLast) {
  std::vector<std::string> text_styles;
  std::size_t paints = 0;
  for (const doc::Style& s : t.doc().styles) {
    if (std::holds_alternative<doc::StyleKind::Text>(s.kind.value))
      text_styles.push_back(s.name);
    else
      ++paints;
  }
  EXPECT_EQ(paints, 10u);
  // Has to be fatal: with fewer than five text styles, end() - 5 below would point before the
  // start of the vector. Fourteen leaves nine styles ahead of the slide scale.
  ASSERT_EQ(text_styles.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(text_styles.end() - 5, text_styles.end()),
            (std::vector<std::string>{"Slide/Figure", "Slide/Title", "Slide/Heading", "Slide/Body", "Slide/Label"}));
  const doc::Style* figure =
      doc::style_by_name(std::span<const doc::Style>(t.doc().styles.data(), t.doc().styles.size()), "Slide/Figure");
  const auto& text = std::get<doc::StyleKind::Text>(figure->kind.value).style;
  EXPECT_EQ(text.font_family, "Inter");
  EXPECT_EQ(text.font_style, "Bold");
  EXPECT_EQ(text.font_size, 260);
  // The line height is compared as a pixel value equal to the font size, so the big figure takes
  // up exactly 260 per line.
  EXPECT_EQ(text.line_height, (doc::LineHeight{doc::LineHeight::Pixels{260}}));
}

// Five slides at their grid cells, the dark ones without a footer, the
// others numbered by their footer while the component keeps "1".
TEST_F(Slides, FiveSlidesOnTheGridWithTheirFooters) {
  // Fatal because page(1) is read next, and page() throws for an index that does not exist.
  ASSERT_EQ(t.doc().pages.size(), 2u);
  EXPECT_EQ(t.node(slides()).name, "Slides");
  EXPECT_EQ(t.node(t.page(1)).name, "Components");
  EXPECT_EQ(t.child_names(t.page(1)), std::vector<std::string>{"Footer"});
  struct Row {
    std::string_view name;
    double x, y;
    bool dark;
    std::string_view page;
  };
  // Cells are 2080 apart across and 1240 down, a slide plus a gap of 160 both ways. Index 3 wraps
  // to the second row, so "4 Chart" sits at x 0, y 1240 while its footer shows 3 + 1.
  const Row rows[] = {{"1 Title", 0, 0, true, ""},
                      {"2 Agenda", 2080, 0, false, "2"},
                      {"3 Figure", 4160, 0, false, "3"},
                      {"4 Chart", 0, 1240, false, "4"},
                      {"5 Closing", 2080, 1240, true, ""}};
  EXPECT_EQ(t.child_names(slides()), (std::vector<std::string>{"1 Title", "2 Agenda", "3 Figure", "4 Chart", "5 Closing"}));
  for (const Row& row : rows) {
    const NodeId s = slide(row.name);
    EXPECT_EQ(t.number(s, "x"), row.x) << row.name;
    EXPECT_EQ(t.number(s, "y"), row.y) << row.name;
    EXPECT_EQ(t.number(s, "width"), 1920);
    EXPECT_EQ(t.number(s, "height"), 1080);
    EXPECT_EQ(t.get(s).find("strokeAlign")->as_string(), "outside");
    EXPECT_EQ(t.fill(s), row.dark ? "#174F41" : "#F5F7F6") << row.name;
    // The colour alone would not show where it came from. A light slide must reach it through the
    // style "Surface/Page", while a dark one carries a literal colour with no style attached.
    EXPECT_EQ(style_of(s, t.node(s).rare().styles.fill), row.dark ? "none" : "Surface/Page") << row.name;
    const std::vector<NodeId> kids = t.children(s);
    ASSERT_EQ(kids.size(), row.page.empty() ? 1u : 2u) << row.name;
    EXPECT_EQ(t.node(kids[0]).name, "Content");
    if (row.page.empty()) continue;
    EXPECT_EQ(t.node(kids[1]).type(), doc::NodeType::Instance);
    // The footer is 240 narrower than the 1920 slide, so it spans the content width and not the
    // whole slide.
    EXPECT_EQ(t.number(kids[1], "width"), 1680);
    // The page number is found as the last child of the footer, here and in the component below; a
    // layer added after it would break both reads.
    EXPECT_EQ(t.characters(t.children(kids[1]).back()), row.page) << row.name;
  }
  const NodeId footer = t.child(t.page(1), "Footer");
  // Numbering the instances must leave the main component's own text as it was.
  EXPECT_EQ(t.characters(t.children(footer).back()), "1");
  EXPECT_EQ(t.get(footer).find("strokeSides")->as_array().size(), 4u);
  EXPECT_EQ(t.get(footer).find("strokeSides")->as_array()[0].as_f64(), 1);
  EXPECT_EQ(t.get(footer).find("strokeSides")->as_array()[2].as_f64(), 0);
}

TEST_F(Slides, TheAgendaNumbersHaveTwoDigitsAndTheQuietTextsAreFaded) {
  const NodeId list = t.at(slide("2 Agenda"), {"Content", "List"});
  std::vector<std::string> numbers;
  // A row's first child is its number. The agenda titles are checked through the names of the
  // rows, so renaming a row fails this test even if the text it shows stays the same.
  for (NodeId row : t.children(list)) numbers.push_back(t.characters(t.children(row)[0]));
  EXPECT_EQ(numbers, (std::vector<std::string>{"01", "02", "03", "04"}));
  EXPECT_EQ(t.child_names(list), (std::vector<std::string>{"The season in numbers", "What walkers asked for",
                                                            "What we are building next", "Questions"}));

  const std::vector<NodeId> words = t.children(t.at(slide("1 Title"), {"Content", "Words"}));
  ASSERT_EQ(words.size(), 3u);
  // 0.8 has no exact binary form, so it gets a tolerance; full opacity is exactly 1 and is
  // compared directly.
  EXPECT_NEAR(t.node(words[2]).opacity, 0.8, 1e-6);
  EXPECT_EQ(t.node(words[1]).opacity, 1);
  const NodeId closing = t.at(slide("5 Closing"), {"Content"});
  const std::vector<NodeId> last = t.children(closing);
  ASSERT_EQ(last.size(), 3u);
  // Only the opening words are fixed here; what follows "to " may change without touching the
  // test.
  EXPECT_TRUE(t.characters(last[2]).starts_with("Questions and routes to "));
  EXPECT_NEAR(t.node(last[2]).opacity, 0.8, 1e-6);
  EXPECT_EQ(t.node(last[1]).opacity, 1);
  EXPECT_EQ(t.number(last[0], "width"), 96);
}

// The chart card holds the label, "Plot" and "Axis"; the worked example's
// W8 is the only accent bar, and every bar has top corners of 8.
TEST_F(Slides, TheChartSlideHoldsTheWorkedExample) {
  // The card and its first child share the name "Walks per week". The path is still unambiguous,
  // because at() matches one name per level among direct children.
  const NodeId card = t.at(slide("4 Chart"), {"Content", "Walks per week"});
  EXPECT_EQ(t.child_names(card), (std::vector<std::string>{"Walks per week", "Plot", "Axis"}));
  EXPECT_EQ(t.number(card, "height"), 640);
  EXPECT_EQ(t.get(card).find("sizing")->find("horizontal")->as_string(), "fill");
  const std::vector<NodeId> plot = t.children(t.child(card, "Plot"));
  // One baseline and ten bars. With the baseline at index 0, a bar's index equals its week number,
  // so plot[8] is W8; the loop below relies on that.
  ASSERT_EQ(plot.size(), 11u);
  EXPECT_EQ(t.node(plot[0]).name, "Baseline");
  for (std::size_t i = 1; i < plot.size(); ++i) {
    const std::string label = "W" + std::to_string(i);
    EXPECT_EQ(t.node(plot[i]).name, label);
    EXPECT_EQ(style_of(plot[i], t.node(plot[i]).rare().styles.fill), i == 8 ? "Brand/Accent" : "Brand/Primary")
        << label;
    // Kept in a local because find() returns a pointer into the value, which has to outlive the
    // reads that follow.
    const Value bar = t.get(plot[i]);
    const auto radii = bar.find("cornerRadius")->as_array();
    EXPECT_EQ(radii[0].as_f64(), 8);
    EXPECT_EQ(radii[2].as_f64(), 0);
  }
  EXPECT_EQ(t.children(t.child(card, "Axis")).size(), 10u);
  EXPECT_EQ(t.number(t.at(slide("4 Chart"), {"Content", "Words"}), "width"), 620);
}

// Beyond validating the tree, the helper refreshes each outermost instance on a copy of the
// document and expects no layer to change. It also fails when there are no instances at all, which
// the three numbered footers rule out.
TEST_F(Slides, TheBuiltTreeIsSoundAndItsFootersInSync) { testing::expect_sound_and_in_sync(t); }

// The opened deck shows "Slides"; the build ended on "Components".
TEST(SlidesBuild, TheOpenedDeckShowsItsSlides) {
  // Goes through the catalogue entry and build_template instead of the fixture, because the page
  // an opened deck shows is settled outside template_slides.
  auto built = build_template(*find_template("slides"), doc::Color{1, 1, 1, 1});
  ASSERT_TRUE(built) << built.error().to_string();
  EXPECT_EQ(built->node(*built->current_page)->name, "Slides");
  EXPECT_EQ(built->name, "Presentation slides");
}

}  // namespace
}  // namespace sketvane::engine
