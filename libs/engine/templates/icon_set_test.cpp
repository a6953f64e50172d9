// The icon-set starter as a user finds it in the opened document.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/templates/icon_set.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Object;
using json::Value;

// One document is built for the whole suite and shared by its tests, which read it through const
// nodes. A test that changed it would affect the ones after it.
struct IconSet : ::testing::Test {
  static void SetUpTestSuite() {
    auto built = build_template(*find_template("icon-set"), doc::Color{1, 1, 1, 1});
    // A failed assertion returns at once, so the result is not dereferenced when the build gave an
    // error.
    ASSERT_TRUE(built) << built.error().to_string();
    document = new doc::Document(std::move(*built));
  }
  // The fixture owns the raw pointer. Clearing it after the delete keeps a stale address from
  // surviving if the suite is run again in the same process.
  static void TearDownTestSuite() {
    delete document;
    document = nullptr;
  }
  static doc::Document* document;

  // Dereferences the lookup, so the id must belong to a node of the document.
  const doc::Node& node(NodeId id) { return *document->node(id); }
  // Returns a copy in child order, which the tests rely on when they compare names or take an
  // index.
  std::vector<NodeId> children(NodeId id) {
    std::vector<NodeId> out;
    out = node(id).children.to_vector();
    return out;
  }
  // The child of that name; fails the test when there is none.
  NodeId child(NodeId parent, std::string_view name) {
    for (NodeId c : children(parent))
      if (node(c).name == name) return c;
    // The non-fatal form is needed because the fatal assertions of GoogleTest work only in
    // functions returning void; that is also why a value is still returned.
    ADD_FAILURE() << "no child " << name << " in " << node(parent).name;
    return 0;
  }
  // An unset or unresolved style turns into a bracketed marker, so a mismatch prints what went
  // wrong instead of stopping on a null pointer.
  std::string style_name(const std::optional<std::string>& id) {
    if (!id) return "(none)";
    const doc::Style* s = doc::style_by_name(std::span<const doc::Style>(document->styles.data(), document->styles.size()), *id);
    return s ? s->name : "(missing " + *id + ")";
  }
};
doc::Document* IconSet::document = nullptr;

// Splits the styles by kind while keeping their order. Whatever is not the first alternative lands
// in the text list, so a style of a further kind would show up there as an unexpected name.
// Icon/Stroke comes last among the paints because the template adds it after the theme.
TEST_F(IconSet, StylesAndPage) {
  std::vector<std::string> paint, text;
  for (const doc::Style& s : document->styles)
    (s.kind.value.index() == 0 ? paint : text).push_back(s.name);
  EXPECT_EQ(paint, (std::vector<std::string>{"Brand/Primary", "Brand/Soft", "Brand/Accent", "Text/Primary",
                                             "Text/Secondary", "Text/On brand", "Surface/Page", "Surface/Card",
                                             "Surface/Sunken", "Border/Default", "Icon/Stroke"}));
  EXPECT_EQ(text, (std::vector<std::string>{"Display", "Heading/L", "Heading/M", "Heading/S", "Body/L", "Body/M",
                                            "Body/S", "Label/M", "Label/S"}));
  // Must be fatal, since front() on an empty list is undefined.
  ASSERT_EQ(document->pages.size(), 1u);
  const NodeId page = document->pages.front();
  EXPECT_EQ(node(page).name, "Icons");
  std::vector<std::string> tops;
  for (NodeId c : children(page)) tops.push_back(node(c).name);
  EXPECT_EQ(tops, (std::vector<std::string>{"Anatomy", "Library"}));
  // The field e is the horizontal offset: 544 for the anatomy card plus 80 between the two.
  EXPECT_EQ(node(child(page, "Library")).transform.e, 624);
}

// Checks each cell against the table entry at the same index, so reordering either side alone
// fails.
TEST_F(IconSet, TwentyFourComponentsInTableOrder) {
  const NodeId page = document->pages.front();
  const NodeId set = child(child(child(page, "Library"), "Icons"), "Set");
  const auto icons = icon_set_icons();
  const std::vector<NodeId> cells = children(set);
  // Equal sizes are required before the loop below uses one index for both lists.
  ASSERT_EQ(cells.size(), icons.size());
  std::size_t components = 0;
  // Walks the whole document and not just the set, so a component made elsewhere would push the
  // count past 24. The enlarged Home is a frame and the size previews are instances, so neither
  // adds to it.
  for (const auto& [id, record] : document->nodes()) {
    if (record.get().type() == doc::NodeType::Component) ++components;
    EXPECT_NE(record.get().type(), doc::NodeType::ComponentSet);
  }
  EXPECT_EQ(components, 24u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::vector<NodeId> in_cell = children(cells[i]);
    // A cell holds the component first and its caption second; the indexes below depend on that.
    ASSERT_EQ(in_cell.size(), 2u);
    const doc::Node& component = node(in_cell[0]);
    EXPECT_EQ(component.type(), doc::NodeType::Component);
    EXPECT_EQ(component.name, "Icon/" + std::string(icons[i].name));
    EXPECT_EQ(component.width, 24);
    EXPECT_EQ(component.height, 24);
    const std::vector<NodeId> glyphs = children(in_cell[0]);
    ASSERT_EQ(glyphs.size(), 1u);
    const doc::Node& glyph = node(glyphs[0]);
    EXPECT_EQ(glyph.name, "Glyph");
    EXPECT_EQ(glyph.stroke->weight, 2);
    EXPECT_EQ(glyph.stroke->cap_start, doc::StrokeCap::Round);
    EXPECT_EQ(glyph.stroke->cap_end, doc::StrokeCap::Round);
    EXPECT_EQ(glyph.stroke->join, doc::StrokeJoin::Round);
    // Scale on both axes lets the glyph grow with an instance: at 48 px it is drawn twice as large
    // as in its 24 px component.
    EXPECT_EQ(glyph.constraints.horizontal, doc::HConstraint::Scale);
    EXPECT_EQ(glyph.constraints.vertical, doc::VConstraint::Scale);
    EXPECT_EQ(style_name(glyph.rare().styles.stroke), "Icon/Stroke");
    EXPECT_EQ(node(in_cell[1]).type(), doc::NodeType::Text);
    EXPECT_EQ(style_name(node(in_cell[1]).rare().styles.text), "Label/S");
    EXPECT_EQ(style_name(node(in_cell[1]).rare().styles.fill), "Text/Secondary");
  }
}

TEST_F(IconSet, SizesAreInstancesOfHome) {
  const NodeId page = document->pages.front();
  const NodeId row = child(child(child(page, "Library"), "Sizes"), "Row");
  // Home is reached by position: the first child of the first cell in the set.
  const NodeId home = children(children(child(child(child(page, "Library"), "Icons"), "Set"))[0])[0];
  std::vector<std::string> names;
  for (NodeId cell : children(row)) {
    names.push_back(node(cell).name);
    const std::vector<NodeId> in_cell = children(cell);
    ASSERT_EQ(in_cell.size(), 2u);
    const doc::Node& instance = node(in_cell[0]);
    ASSERT_EQ(instance.type(), doc::NodeType::Instance);
    EXPECT_EQ(instance.as<doc::NodeKind::Instance>()->component, home);
    // Parsing stops at the first character that is not part of a number, so "16 px" gives 16 and
    // the cell's name is checked against the instance's real size.
    const double size = std::stod(node(cell).name);
    EXPECT_EQ(instance.width, size);
    EXPECT_EQ(instance.height, size);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"16 px", "24 px", "32 px", "48 px"}));
}

TEST_F(IconSet, AnatomyGridUnitsAndKeylines) {
  const NodeId page = document->pages.front();
  const NodeId grid = child(child(page, "Anatomy"), "Grid");
  std::vector<std::string> names;
  for (NodeId c : children(grid)) names.push_back(node(c).name);
  // Child order is also stacking order, with the unit lines at the bottom and the icon on top.
  EXPECT_EQ(names, (std::vector<std::string>{"Units", "Margin", "Circle keyline", "Square keyline", "Home"}));
  const std::string units = grid_lines_path(480, 1, 24);
  // Calls the path helper directly, so the trailing space is still there. Vertical and horizontal
  // lines alternate from 20 to 460, leaving out the outer edges at 0 and 480.
  EXPECT_TRUE(units.starts_with("M20 0 V480 M0 20 H480 M40 0 V480"));
  EXPECT_TRUE(units.ends_with("M460 0 V480 M0 460 H480 "));
  const doc::Node& home = node(children(grid).back());
  EXPECT_EQ(home.width, 480);
  EXPECT_EQ(home.height, 480);
  EXPECT_EQ(home.transform.e, 0);
  EXPECT_EQ(home.transform.f, 0);
  const doc::Node& glyph = node(children(children(grid).back())[0]);
  // The weight follows the enlargement: 2 * 480 / 24 = 40.
  EXPECT_EQ(glyph.stroke->weight, 40);
  // Compared with a tolerance because 0.9 has no exact binary form.
  EXPECT_FLOAT_EQ(glyph.opacity, 0.9f);
  const doc::Node& square = node(child(grid, "Square keyline"));
  EXPECT_EQ(square.width, 360);
  // An offset of 60 centres the square: 60 + 360 + 60 = 480.
  EXPECT_EQ(square.transform.e, 60);
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// The kit sends {"fontSize", "fontStyle", "lineHeight"} and no family.
TEST_F(IconSet, HeadingMIsSemiBoldTwentyTwoOnThirtyInTheDefaultFamily) {
  const doc::Style* s = doc::style_by_name(std::span<const doc::Style>(document->styles.data(), document->styles.size()), "Heading/M");
  ASSERT_NE(s, nullptr);
  // get_if gives null when the style holds another kind, so a paint style of this name would fail
  // the next assertion and not crash.
  const auto* text = std::get_if<doc::StyleKind::Text>(&s->kind.value);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->style.font_family, "Inter");
  EXPECT_EQ(text->style.font_style, "Semi Bold");
  EXPECT_EQ(text->style.font_size, 22);
  EXPECT_EQ(text->style.line_height, (doc::LineHeight{doc::LineHeight::Pixels{30}}));
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// What the anatomy card sends for its grid: the inner lines without the
// grid_lines_path's trailing space.
TEST(IconSetSends, TheUnitsPathHasNoTrailingSpace) {
  TemplateKit kit = make_template_kit("Icon set starter");
  // Set before the template runs, so that the commands it sends are there to search afterwards.
  kit.keep_log = true;
  ASSERT_TRUE(template_icon_set(kit));
  const base::json::Value* units = nullptr;
  // The pointer refers into the kit's log, since the binding is a reference; it holds while the
  // kit lives and its log stays unchanged.
  for (const auto& [id, args] : kit.sent)
    if (id == "node.create" && args.find("name") && args.find("name")->as_string() == "Units") units = args.find("path");
  ASSERT_NE(units, nullptr);
  const std::string_view path = units->as_string();
  EXPECT_TRUE(path.starts_with("M20 0 V480 M0 20 H480 M40 0 V480")) << path;
  EXPECT_TRUE(path.ends_with("M440 0 V480 M0 440 H480 M460 0 V480 M0 460 H480")) << path;
  // Each line starts with one M: 23 inner positions times 2 directions makes 46.
  EXPECT_EQ(std::count(path.begin(), path.end(), 'M'), 46);
}

// A build whose command fails: the command's own error comes back from
// "file.newFromTemplate" unchanged, and no tab opens.

TEST(IconSetBuild, AFailingCommandEndsTheBuildWithItsOwnError) {
  // The rename comes after the theme and the stroke style, so the build fails partway, with
  // commands already carried out. The engine keeps only a pointer to this table, which is why it
  // is declared first and outlives the engine.
  const CommandRegistry table = testing::table_without("page.rename");
  Engine e;
  e.commands = &table;
  add_tab(e, open_document(doc::Document("Mine")));
  auto r = execute_command(e, "file.newFromTemplate", Value(Object{{"template", "icon-set"}}));
  ASSERT_FALSE(r);
  // Running the same command directly supplies the expected error, so its wording is not written
  // into the test.
  auto direct = execute_command(e, "page.rename", Value(Object{{"name", "Icons"}}));
  ASSERT_FALSE(direct);
  EXPECT_EQ(r.error().to_string(), direct.error().to_string());
  // The one tab left is the one opened above, and its empty undo history shows that the failed
  // build recorded nothing there.
  EXPECT_EQ(e.tabs.size(), 1u);
  EXPECT_TRUE(e.tabs[0].undo.empty());
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// The other starters take their icons from the set by name.
TEST(StarterIcon, NamesAnIconOfTheSet) {
  // Covers a plain name, a name with a space, which must match whole, and a miss, which gives an
  // empty path and no error.
  EXPECT_EQ(starter_icon("Mountain").path, "M3 19 L9 7 L13 14 L16 10 L21 19 Z");
  EXPECT_EQ(starter_icon("Chevron right").path, "M9 6 L15 12 L9 18");
  EXPECT_EQ(starter_icon("Nothing").path, "");
}

}  // namespace
}  // namespace sketvane::engine
