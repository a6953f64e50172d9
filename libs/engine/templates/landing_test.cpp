// The landing-page starter: one page built twice, for a desktop screen and
// for a phone, from the same section builders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "doc/variables/style.hpp"
#include "engine/templates/landing.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;
using testing::BuiltTemplate;

// GoogleTest makes a fresh fixture for each test, so each one builds the template again and no
// test sees another's changes. The helpers find layers by name and return plain vectors and
// strings, so one assertion can compare a whole list and print both sides when it fails.
struct LandingPage : ::testing::Test {
  BuiltTemplate t{template_landing_page, "Landing page"};

  NodeId frame(std::string_view name) { return t.child(t.page(0), name); }
  // Both frames use the same section names, so the frame name alone picks the desktop or the phone
  // version.
  NodeId container(std::string_view frame_name, std::string_view section) {
    return t.at(frame(frame_name), {section, "Container"});
  }
  // The numbers come in the order top, right, bottom, left: {0, 40, 88, 40} is no padding above
  // and 88 below. The layer must have a layout, since the lookups are not checked. The named local
  // keeps the value alive while the loop reads the array inside it.
  std::vector<double> padding(NodeId id) {
    std::vector<double> out;
    const Value layer = t.get(id);
    for (const Value& v : layer.find("layout")->find("padding")->as_array()) out.push_back(v.as_f64());
    return out;
  }
  // The text is copied into a string because the layer it is read from is gone once the method
  // returns.
  std::string layout(NodeId id, std::string_view key) {
    const Value layer = t.get(id);
    return std::string(layer.find("layout")->find(key)->as_string());
  }
  // Same order as padding, so {0, 0, 1, 0} is a line along the bottom edge only and {1, 0, 0, 0}
  // one along the top.
  std::vector<double> sides(NodeId id) {
    std::vector<double> out;
    const Value layer = t.get(id);
    for (const Value& v : layer.find("strokeSides")->as_array()) out.push_back(v.as_f64());
    return out;
  }
  // An empty result means the layer names no style, while "?" means it names one the document does
  // not have. The two cases therefore look different in a failed assertion.
  std::string style_name(const std::optional<std::string>& ref) {
    if (!ref) return "";
    const doc::Style* s =
        doc::style_by_name(std::span<const doc::Style>(t.doc().styles.data(), t.doc().styles.size()), *ref);
    return s ? s->name : "?";
  }
  // Walks the tree with an explicit stack, counting the root too if it matches. The order of the
  // visit is not the order on screen, which does not matter for a count. The match is on the whole
  // text, so a longer sentence that contains the words is not counted.
  std::size_t count_text(NodeId root, std::string_view characters) {
    std::size_t n = 0;
    std::vector<NodeId> todo{root};
    while (!todo.empty()) {
      const NodeId id = todo.back();
      todo.pop_back();
      if (const auto* text = t.node(id).as<doc::NodeKind::Text>(); text && text->characters == characters) ++n;
      for (NodeId c : t.children(id)) todo.push_back(c);
    }
    return n;
  }
};

TEST_F(LandingPage, TwentyStylesAndOnlyTheDesktopHeadlineUsesTheLargest) {
  ASSERT_EQ(t.doc().styles.size(), 20u);
  const doc::Style& last = t.doc().styles.back();
  EXPECT_EQ(last.name, "Display/XL");
  const auto& text = std::get<doc::StyleKind::Text>(last.kind.value).style;
  EXPECT_EQ(text.font_style, "Bold");
  EXPECT_EQ(text.font_size, 64);
  EXPECT_EQ(text.line_height, (doc::LineHeight{doc::LineHeight::Pixels{72}}));
  // Gathering the text of each user, not just a count, makes a failure name the layer that wrongly
  // took the style.
  std::vector<std::string> users;
  for (const NodeId id : t.of_type(doc::NodeType::Text))
    if (style_name(t.node(id).rare().styles.text) == "Display/XL") users.push_back(t.characters(id));
  EXPECT_EQ(users, std::vector<std::string>{"Plan every walk together"});
  // The first child of Headline is the title and the second is the pitch under it, which a later
  // test reads.
  const NodeId desktop_headline = t.children(t.at(container("Desktop", "Hero"), {"Words", "Headline"}))[0];
  EXPECT_EQ(style_name(t.node(desktop_headline).rare().styles.text), "Display/XL");
  const NodeId phone_headline = t.children(t.at(container("Phone", "Hero"), {"Words", "Headline"}))[0];
  EXPECT_EQ(style_name(t.node(phone_headline).rare().styles.text), "Display");
}

// Both frames: seven sections, each holding one Container, with the
// paddings the phone halves and the directions it turns.
TEST_F(LandingPage, TwoFramesOfSevenSections) {
  EXPECT_EQ(t.node(t.page(0)).name, "Landing page");
  ASSERT_EQ(t.doc().pages.size(), 1u);
  EXPECT_EQ(t.child_names(t.page(0)), (std::vector<std::string>{"Desktop", "Phone"}));
  EXPECT_EQ(t.number(frame("Desktop"), "x"), 0);
  EXPECT_EQ(t.number(frame("Desktop"), "width"), 1440);
  // The phone starts 100 to the right of the desktop's edge: 1440 + 100 = 1540.
  EXPECT_EQ(t.number(frame("Phone"), "x"), 1540);
  EXPECT_EQ(t.number(frame("Phone"), "width"), 390);
  const std::vector<std::string> sections = {"Navigation", "Hero",           "Features", "Figures",
                                             "Quote",      "Call to action", "Footer"};
  for (std::string_view name : {"Desktop", "Phone"}) {
    EXPECT_EQ(t.child_names(frame(name)), sections) << name;
    for (NodeId section : t.children(frame(name)))
      EXPECT_EQ(t.child_names(section), std::vector<std::string>{"Container"}) << name << " " << t.node(section).name;
  }
  // One section's expected values in both frames. For example, Hero goes from 88 and 40 to 44 and
  // 20, and its Container turns from horizontal to vertical.
  struct Row {
    std::string_view section;
    std::vector<double> desktop, phone;
    std::string_view desktop_mode, phone_mode;
  };
  const Row rows[] = {
      {"Navigation", {20, 40, 20, 40}, {10, 20, 10, 20}, "horizontal", "horizontal"},
      {"Hero", {88, 40, 88, 40}, {44, 20, 44, 20}, "horizontal", "vertical"},
      {"Features", {88, 40, 88, 40}, {44, 20, 44, 20}, "vertical", "vertical"},
      {"Figures", {64, 40, 64, 40}, {32, 20, 32, 20}, "horizontal", "vertical"},
      {"Quote", {88, 40, 88, 40}, {44, 20, 44, 20}, "vertical", "vertical"},
      {"Call to action", {0, 40, 88, 40}, {0, 20, 44, 20}, "vertical", "vertical"},
      {"Footer", {32, 40, 32, 40}, {16, 20, 16, 20}, "horizontal", "vertical"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(padding(t.child(frame("Desktop"), row.section)), row.desktop) << row.section;
    EXPECT_EQ(padding(t.child(frame("Phone"), row.section)), row.phone) << row.section;
    EXPECT_EQ(layout(container("Desktop", row.section), "mode"), row.desktop_mode) << row.section;
    EXPECT_EQ(layout(container("Phone", row.section), "mode"), row.phone_mode) << row.section;
  }
  EXPECT_EQ(layout(t.at(container("Desktop", "Features"), {"Cards"}), "mode"), "horizontal");
  EXPECT_EQ(layout(t.at(container("Phone", "Features"), {"Cards"}), "mode"), "vertical");
  // The desktop has 1440 - 2 * 40 = 1360 between its side paddings, so the limit of 1120 applies.
  // The phone has 390 - 2 * 20 = 350, which is under the limit and is used whole.
  EXPECT_EQ(t.number(container("Desktop", "Hero"), "width"), 1120);
  EXPECT_EQ(t.number(container("Phone", "Hero"), "width"), 350);
}

TEST_F(LandingPage, ThePhoneTradesTheLinksForAMenuAndKeepsTwoStartButtons) {
  EXPECT_EQ(t.child_names(container("Desktop", "Navigation")), (std::vector<std::string>{"Logo", "Links", "Actions"}));
  EXPECT_EQ(t.child_names(container("Phone", "Navigation")), (std::vector<std::string>{"Logo", "Menu"}));
  // The phone's navigation has no Actions group, and its count is one lower than the desktop's.
  EXPECT_EQ(count_text(frame("Desktop"), "Start free"), 3u);
  EXPECT_EQ(count_text(frame("Phone"), "Start free"), 2u);
  EXPECT_EQ(sides(t.child(frame("Desktop"), "Navigation")), (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(sides(t.child(frame("Phone"), "Footer")), (std::vector<double>{1, 0, 0, 0}));
  for (std::string_view name : {"Desktop", "Phone"}) {
    const NodeId card = t.child(container(name, "Call to action"), "Card");
    const bool phone = name == "Phone";
    // The round brackets matter: they make four copies of the number, where braces would make the
    // two-element list {4, 56}.
    EXPECT_EQ(padding(card), std::vector<double>(4, phone ? 28 : 56)) << name;
    EXPECT_EQ(layout(card, "crossAlign"), phone ? "min" : "center") << name;
    EXPECT_EQ(t.child_names(container(name, "Footer")), (std::vector<std::string>{"Logo", std::string("\u00A9 2026 Brackwend Studio, an invented company")}));
    EXPECT_EQ(t.child_names(container(name, "Features")), (std::vector<std::string>{"Heading", "Cards"}));
    EXPECT_EQ(t.child_names(t.child(container(name, "Features"), "Cards")),
              (std::vector<std::string>{"Routes everyone can edit", "Ready without signal", "Plans that fit the day"}));
  }
}

TEST_F(LandingPage, TheFiguresFadeTheirLabelsAndTheQuoteKeepsItsMarks) {
  // The loop below would pass on an empty section, so the figures are counted and checked
  // afterwards.
  std::size_t figures = 0;
  for (NodeId figure : t.children(container("Desktop", "Figures"))) {
    ++figures;
    const std::vector<NodeId> texts = t.children(figure);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(t.characters(texts[1]), t.node(figure).name);
    // 0.8 has no exact binary form, so it is compared with a tolerance. 1 has one, so the next
    // check can be exact.
    EXPECT_NEAR(t.node(texts[1]).opacity, 0.8, 1e-6);
    EXPECT_EQ(t.node(texts[0]).opacity, 1);
  }
  EXPECT_EQ(figures, 4u);
  const std::string quote = t.characters(t.children(container("Desktop", "Quote"))[0]);
  // This counts characters, not bytes. The curly quotation marks take three bytes each in UTF-8,
  // so size() would give a larger number.
  EXPECT_EQ(base::utf8::char_count(quote), 109u);
  EXPECT_TRUE(quote.starts_with("\u201C"));
  EXPECT_TRUE(quote.ends_with("\u201D"));
  EXPECT_EQ(t.fill(t.child(frame("Desktop"), "Figures")), "#1F6F5C");
  EXPECT_EQ(t.fill(t.child(frame("Desktop"), "Quote")), "none");
  const std::string pitch = t.characters(t.children(t.at(container("Desktop", "Hero"), {"Words", "Headline"}))[1]);
  // Here size() counts bytes, so a character outside ASCII in the pitch would count more than
  // once.
  EXPECT_EQ(pitch.size(), 138u);
}

// Comparing with an empty list, instead of asking whether the result is empty, makes a failure
// print the problems found.
TEST_F(LandingPage, TheBuiltTreeIsSound) { EXPECT_EQ(doc::validate_tree(t.doc()), std::vector<std::string>{}); }

// A refused command while the desktop is built leaves no phone frame.
CommandResult refuse_the_quote(Engine& engine, const Value& args) {
  // Only a string name equal to "Quote" is refused. A call with no name, or with a name that is
  // not a string, goes on to the real handler.
  const Value* name = args.find("name");
  if (name && name->is_string() && name->as_string() == "Quote") return std::unexpected(CommandError::failed("no quotes"));
  // The handler comes from the built-in registry, not from the engine's table, where node.create
  // is this very function and the call would never end.
  return command_registry().find("node.create")->handler(engine, args);
}

TEST(LandingPageBuild, AFailureInTheDesktopLeavesNoPhone) {
  // The kit's engine keeps a pointer to this table, so the table is declared first and is
  // destroyed after the kit.
  const CommandRegistry table = testing::table_replacing("node.create", refuse_the_quote);
  TemplateKit kit = make_template_kit("Landing page");
  kit.engine.commands = &table;
  auto done = template_landing_page(kit);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().to_string(), CommandError::failed("no quotes").to_string());
  // The unfinished Desktop frame stays in the document, because a failed build is not rolled back.
  // What the test proves is that no Phone frame was started after it.
  const doc::Document& d = *kit.engine.tabs.front().document;
  std::vector<std::string> tops;
  for (NodeId id : d.node(d.pages.at(0))->children) tops.push_back(d.node(id)->name);
  EXPECT_EQ(tops, std::vector<std::string>{"Desktop"});
}

}  // namespace
}  // namespace sketvane::engine
