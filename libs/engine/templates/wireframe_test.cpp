// The wireframe starter as its users find it: the grey palette, the nine
// components on their page and how their instances behave, and the two
// screens made of them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/variables/style.hpp"
#include "engine/core/args.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/templates/template_test_support.hpp"
#include "engine/templates/wireframe.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using testing::BuiltTemplate;

// GoogleTest constructs a new fixture for each test, so each one gets its own built template and
// may edit it without affecting the others.
struct Wireframes : ::testing::Test {
  // Runs the template function directly on a kit that stays open. The log of sent commands and the
  // engine's state can therefore be checked as well as the document.
  BuiltTemplate t{template_wireframes, "Wireframe kit"};

  NodeId screens() { return t.page(0); }
  NodeId components() { return t.page(1); }
  NodeId component(std::string_view name) { return t.child(components(), name); }
  // Every text inside the layer, in tree order.
  std::vector<std::string> texts(NodeId id) {
    // Depth first, a layer before its children, so the result follows the layer order. An Input
    // gives {"Label", "Placeholder"}, and a layer without texts gives an empty list.
    std::vector<std::string> out;
    if (const auto* text = t.node(id).as<doc::NodeKind::Text>()) out.push_back(text->characters);
    for (NodeId c : t.children(id))
      for (std::string& s : texts(c)) out.push_back(std::move(s));
    return out;
  }
  // Goes through the same "node.set" command that other edits use, so layout and instance updates
  // run as they would for a user.
  void set(NodeId id, Value props) {
    t.run("node.set", Value(Object{{"ids", Value(Array{Value(std::uint64_t{id})})}, {"props", std::move(props)}}));
  }
  std::string main_name(NodeId instance) { return std::string(t.get(instance).find("mainComponentName")->as_string()); }
  // A layer without "strokeSides" gives an empty list, which then fails the comparison with four
  // expected numbers instead of passing unnoticed.
  std::vector<double> stroke_sides(NodeId id) {
    std::vector<double> out;
    const Value layer = t.get(id);
    if (const Value* sides = layer.find("strokeSides"))
      for (const Value& v : sides->as_array()) out.push_back(v.as_f64());
    return out;
  }
};

// The grey palette before the type scale; no style of the other starters.
TEST_F(Wireframes, TheWirePaletteComesBeforeTheTypeScaleAndNothingElse) {
  // The full list is compared, so a style that is missing, added or out of order fails the test.
  std::vector<std::string> names;
  for (const doc::Style& s : t.doc().styles) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Wire/Ink", "Wire/Mid", "Wire/Line", "Wire/Fill", "Wire/Paper",
                                             "Display", "Heading/L", "Heading/M", "Heading/S", "Body/L", "Body/M",
                                             "Body/S", "Label/M", "Label/S"}));
  const std::span<const doc::Style> styles(t.doc().styles.data(), t.doc().styles.size());
  for (const KitPaintStyle& wire : wire_palette()) {
    // The style has to hold paints and not some other kind of style; get_if gives null in that
    // case, and the assertion below stops before the pointer is used.
    const auto* paint = std::get_if<doc::StyleKind::Paint>(&doc::style_by_name(styles, wire.name)->kind.value);
    ASSERT_NE(paint, nullptr) << wire.name;
    ASSERT_EQ(paint->paints.size(), 1u);
  }
  EXPECT_TRUE(t.doc().variables.variables.empty());
}

// The builder leaves "Components" current; the opened document shows
// "Wireframes", the first page.
TEST_F(Wireframes, TheBuildEndsOnComponentsAndTheOpenedDocumentOnWireframes) {
  ASSERT_EQ(t.doc().pages.size(), 2u);
  EXPECT_EQ(t.node(screens()).name, "Wireframes");
  EXPECT_EQ(t.node(components()).name, "Components");
  // Read from the kit's engine, where adding the second page made it current and nothing switched
  // back.
  EXPECT_EQ(t.kit.engine.active_tab()->page, components());

  // Builds a second time through the catalogue, the way a new document is opened. There the
  // current page is the first one, unlike in the kit above.
  auto built = build_template(*find_template("wireframe-kit"), doc::Color{1, 1, 1, 1});
  ASSERT_TRUE(built) << built.error().to_string();
  ASSERT_EQ(built->pages.size(), 2u);
  EXPECT_EQ(built->current_page, built->pages[0]);
  EXPECT_EQ(built->node(built->pages[0])->name, "Wireframes");
}

// The map of the "Components" page, and the two Button variants at x 0 and
// 140 before they were combined.
TEST_F(Wireframes, EveryComponentStandsWhereThePageMapPutsIt) {
  // The layer order is the order the builders ran in, with the button set in the place of its two
  // variants.
  EXPECT_EQ(t.child_names(components()),
            (std::vector<std::string>{"Button", "Input", "Image", "Paragraph", "Avatar", "List item", "Card",
                                      "Navigation bar", "Tab bar"}));
  struct Row {
    std::string_view name;
    double x, y, width;
  };
  // Button is left out because its variants were placed before being combined; their corners are
  // checked from the log further down.
  const Row rows[] = {{"Avatar", 300, 0, 40},      {"Input", 0, 120, 260},      {"Paragraph", 300, 120, 240},
                      {"Image", 0, 220, 240},      {"Card", 400, 220, 280},     {"List item", 0, 420, 342},
                      {"Tab bar", 0, 510, 390},    {"Navigation bar", 0, 620, 1280}};
  for (const Row& row : rows) {
    const NodeId c = component(row.name);
    EXPECT_EQ(t.node(c).type(), doc::NodeType::Component) << row.name;
    EXPECT_EQ(t.number(c, "x"), row.x) << row.name;
    EXPECT_EQ(t.number(c, "y"), row.y) << row.name;
    EXPECT_EQ(t.number(c, "width"), row.width) << row.name;
  }
  for (const auto& [name, x] : {std::pair{"Kind=Primary", 0.0}, std::pair{"Kind=Secondary", 140.0}}) {
    // The variants' positions can change once they sit inside the set, so the test reads what was
    // sent when they were created.
    const std::vector<Value> made = t.sent_named("node.create", name);
    // Exactly one creation per variant, and the guard for the made[0] below.
    ASSERT_EQ(made.size(), 1u) << name;
    EXPECT_EQ(made[0].find("props")->find("x")->as_f64(), x) << name;
    EXPECT_EQ(made[0].find("props")->find("y")->as_f64(), 0) << name;
  }
}

// Two variants, Primary first; "Label" edits the text of whichever an
// instance shows.
TEST_F(Wireframes, TheButtonSetHasTwoKindsAndOneLabel) {
  const NodeId set = component("Button");
  EXPECT_EQ(t.node(set).type(), doc::NodeType::ComponentSet);
  EXPECT_EQ(t.child_names(set), (std::vector<std::string>{"Kind=Primary", "Kind=Secondary"}));
  const std::vector<NodeId> variants = t.children(set);
  EXPECT_EQ(t.fill(variants[0]), "#2B2B2B");
  EXPECT_EQ(t.fill(variants[1]), "#FFFFFF");
  for (NodeId v : variants) {
    EXPECT_EQ(t.stroke(v), "#2B2B2B");
    EXPECT_EQ(t.number(v, "cornerRadius"), 6);
  }
  // The label is the only child of a variant. Its fill is the reverse of the frame's: white on the
  // dark Primary, dark on the white Secondary.
  EXPECT_EQ(t.fill(t.children(variants[0])[0]), "#FFFFFF");
  EXPECT_EQ(t.fill(t.children(variants[1])[0]), "#2B2B2B");

  const NodeId button = t.instance_of(set, components());
  // No "Kind" has been set yet, so this shows that the first variant is the default.
  EXPECT_EQ(main_name(button), "Kind=Primary");
  t.set_properties(button, Value(Object{{"Label", "Save"}}));
  EXPECT_EQ(texts(button), std::vector<std::string>{"Save"});
  // The label was changed before the switch. That the text still reads "Save" afterwards shows
  // both variants' texts are tied to the same property.
  t.set_properties(button, Value(Object{{"Kind", "Secondary"}}));
  EXPECT_EQ(main_name(button), "Kind=Secondary");
  EXPECT_EQ(texts(button), std::vector<std::string>{"Save"});
}

// Resized instances keep the cross in the Image's corners and scale the
// Avatar's circle; a paragraph that fills its parent stretches its first
// two bars only.
TEST_F(Wireframes, ResizedInstancesKeepTheirDrawings) {
  // 480 × 90 doubles the width and shrinks the height from 160, so a cross that scaled evenly, or
  // on one axis, would fail.
  const NodeId image = t.instance_of(component("Image"), components());
  set(image, Value(Object{{"width", Value(480)}, {"height", Value(90)}}));
  for (NodeId cross : t.children(image)) {
    EXPECT_EQ(t.node(cross).name, "Cross");
    EXPECT_EQ(t.number(cross, "x"), 0);
    EXPECT_EQ(t.number(cross, "y"), 0);
    EXPECT_EQ(t.number(cross, "width"), 480);
    EXPECT_EQ(t.number(cross, "height"), 90);
  }
  const NodeId avatar = t.instance_of(component("Avatar"), components());
  set(avatar, Value(Object{{"width", Value(64)}, {"height", Value(64)}}));
  const NodeId circle = t.children(avatar).at(0);
  EXPECT_EQ(t.node(circle).name, "Circle");
  EXPECT_EQ(t.number(circle, "width"), 64);
  EXPECT_EQ(t.number(circle, "height"), 64);

  // The desktop's paragraph fills "Words".
  const NodeId words = t.at(screens(), {"Desktop \u00B7 Home", "Content", "Hero", "Words"});
  // The children of "Words" are the headline, the paragraph and the actions, so index 1 is the
  // paragraph.
  const NodeId paragraph = t.children(words).at(1);
  const double width = t.number(words, "width");
  // Guards the checks that follow: at exactly 240, the component's own width, a paragraph that had
  // not stretched would pass too.
  EXPECT_GT(width, 240);
  EXPECT_EQ(t.number(paragraph, "width"), width);
  std::vector<double> bars;
  for (NodeId line : t.children(paragraph)) bars.push_back(t.number(line, "width"));
  // The third bar has a fixed width of 150 and must not grow with the other two.
  EXPECT_EQ(bars, (std::vector<double>{width, width, 150}));
}

// "Placeholder" and "Title" change their own texts and nothing else of the
// instance.
TEST_F(Wireframes, TextPropertiesChangeOnlyTheirTexts) {
  struct Row {
    std::string_view component, property;
    std::vector<std::string> before, after;
  };
  // Input appears twice, once per property, to show that setting one leaves the other text alone.
  // Card's second text, "Action", belongs to the nested button and must survive a new title.
  const Row rows[] = {
      {"Input", "Placeholder", {"Label", "Placeholder"}, {"Label", "Find a trail"}},
      {"Input", "Label", {"Label", "Placeholder"}, {"Find a trail", "Placeholder"}},
      {"List item", "Title", {"List item"}, {"Find a trail"}},
      {"Card", "Title", {"Card title", "Action"}, {"Find a trail", "Action"}},
  };
  for (const Row& row : rows) {
    // A new instance for each row, so the value set for one Input row is not present in the next.
    const NodeId instance = t.instance_of(component(row.component), components());
    EXPECT_EQ(texts(instance), row.before) << row.component;
    // Beyond the text itself, layers only move or resize to fit it, and
    // the instance records the value.
    const auto shown = [&](NodeId id) {
      Value layer = node_json(t.doc(), id, 0);
      // These keys may change for good reasons: a longer text pushes or resizes its neighbours,
      // and the instance stores the property it was given. Left in, they would make layers count
      // as changed when their look is the same.
      for (std::string_view key : {"x", "y", "width", "height", "absoluteBounds", "componentProperties"})
        layer.mut_object().erase(key);
      return layer;
    };
    std::vector<std::pair<NodeId, Value>> layers;
    // Walks the whole instance with an explicit stack and takes a snapshot before the edit. The
    // visiting order does not matter, since each snapshot is stored with its id.
    std::vector<NodeId> todo{instance};
    while (!todo.empty()) {
      const NodeId id = todo.back();
      todo.pop_back();
      layers.emplace_back(id, shown(id));
      for (NodeId c : t.children(id)) todo.push_back(c);
    }
    t.set_properties(instance, Value(Object{{row.property, "Find a trail"}}));
    EXPECT_EQ(texts(instance), row.after) << row.component << " " << row.property;
    std::vector<NodeId> differ;
    for (const auto& [id, was] : layers)
      if (!(shown(id) == was)) differ.push_back(id);
    // One difference exactly: zero would mean the property had no effect, two or more that it
    // reached another layer. The next line confirms that the one layer is the edited text.
    ASSERT_EQ(differ.size(), 1u) << row.component << " " << row.property;
    EXPECT_EQ(t.characters(differ[0]), "Find a trail");
  }
}

// The three bars are separated from their surroundings by a single rule. The tab bar has its
// non-zero entry in the first place, the other two in the third.
TEST_F(Wireframes, RulesAreDrawnOnOneSideOnly) {
  EXPECT_EQ(stroke_sides(component("List item")), (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(stroke_sides(component("Navigation bar")), (std::vector<double>{0, 0, 1, 0}));
  EXPECT_EQ(stroke_sides(component("Tab bar")), (std::vector<double>{1, 0, 0, 0}));
  for (std::string_view name : {"List item", "Navigation bar", "Tab bar"})
    EXPECT_EQ(t.stroke(component(name)), "#C4C4C4") << name;
}

TEST_F(Wireframes, TheCompositeComponentsHoldTheirParts) {
  EXPECT_EQ(t.child_names(component("List item")), (std::vector<std::string>{"Avatar", "Words", "Chevron right"}));
  // The icon frame is 20 wide, and its colour sits on the stroke of the "Glyph" inside it, so the
  // stroke is checked and not a fill.
  const NodeId chevron = t.child(component("List item"), "Chevron right");
  EXPECT_EQ(t.number(chevron, "width"), 20);
  EXPECT_EQ(t.stroke(t.child(chevron, "Glyph")), "#8A8A8A");
  EXPECT_EQ(t.number(t.at(component("List item"), {"Words", "Line"}), "width"), 160);

  const std::vector<NodeId> card = t.children(component("Card"));
  // Image, title, paragraph and button, in that order; the indexes below depend on it.
  ASSERT_EQ(card.size(), 4u);
  EXPECT_EQ(t.number(card[0], "height"), 132);
  // 250: the card's 280 less its padding of 14 on both sides and a stroke of 1 on both sides.
  EXPECT_EQ(t.number(card[0], "width"), 280 - 2 * 14 - 2);
  EXPECT_EQ(t.characters(card[1]), "Card title");
  EXPECT_EQ(main_name(card[3]), "Kind=Secondary");
  EXPECT_EQ(texts(card[3]), std::vector<std::string>{"Action"});

  const NodeId nav = component("Navigation bar");
  EXPECT_EQ(t.child_names(nav), (std::vector<std::string>{"Logo", "Links", "Button"}));
  EXPECT_EQ(texts(t.child(nav, "Links")), (std::vector<std::string>{"Link", "Link", "Link", "Link"}));
  // Primary here and Secondary in the card, from the same set: the navigation bar sets a label but
  // no kind.
  EXPECT_EQ(main_name(t.child(nav, "Button")), "Kind=Primary");
  EXPECT_EQ(texts(t.child(nav, "Button")), std::vector<std::string>{"Action"});
  // "spaceBetween": the logo at the left padding, the button at the right.
  EXPECT_EQ(t.number(t.child(nav, "Logo"), "x"), 40);
  const NodeId action = t.child(nav, "Button");
  // Compares the right edge, not x, because the button's width follows its label. The edge must be
  // at 1240.
  EXPECT_EQ(t.number(action, "x") + t.number(action, "width"), 1280 - 40);

  // The first tab differs from the others in its two fills alone.
  const std::vector<NodeId> tabs = t.children(component("Tab bar"));
  ASSERT_EQ(tabs.size(), 4u);
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(t.child_names(tabs[i]), (std::vector<std::string>{"Icon", "Tab"}));
    EXPECT_EQ(t.fill(t.children(tabs[i])[0]), i == 0 ? "#2B2B2B" : "#C4C4C4");
    EXPECT_EQ(t.fill(t.children(tabs[i])[1]), i == 0 ? "#2B2B2B" : "#8A8A8A");
    // Equal widths show that the four tabs share the bar evenly, whatever their contents.
    EXPECT_EQ(t.number(tabs[i], "width"), t.number(tabs[0], "width"));
  }
}

TEST_F(Wireframes, TheScreensAreMadeOfInstancesAndClipWithOutsideStrokes) {
  EXPECT_EQ(t.child_names(screens()), (std::vector<std::string>{"Phone \u00B7 List", "Desktop \u00B7 Home"}));
  const NodeId phone = t.child(screens(), "Phone \u00B7 List");
  const NodeId desktop = t.child(screens(), "Desktop \u00B7 Home");
  struct Row {
    NodeId id;
    double x, width, height;
    std::vector<std::string> children;
  };
  // The order of the children differs on purpose: the phone has its bar at the bottom, after the
  // content, and the desktop has its bar at the top, before it.
  const Row rows[] = {{phone, 0, 390, 844, {"Content", "Tab bar"}},
                      {desktop, 470, 1280, 900, {"Navigation bar", "Content"}}};
  for (const Row& row : rows) {
    const Value layer = t.get(row.id);
    EXPECT_EQ(layer.find("clip")->as_bool(), true);
    EXPECT_EQ(layer.find("strokeAlign")->as_string(), "outside");
    EXPECT_EQ(layer.find("strokeWeight")->as_f64(), 1);
    EXPECT_EQ(t.stroke(row.id), "#C4C4C4");
    EXPECT_EQ(t.fill(row.id), "#FFFFFF");
    EXPECT_EQ(t.number(row.id, "x"), row.x);
    EXPECT_EQ(t.number(row.id, "y"), 0);
    EXPECT_EQ(t.number(row.id, "width"), row.width);
    EXPECT_EQ(t.number(row.id, "height"), row.height);
    EXPECT_EQ(t.child_names(row.id), row.children);
  }
  // The phone's tab bar sits at its bottom edge, across its width.
  const NodeId tab_bar = t.children(phone)[1];
  EXPECT_EQ(t.node(tab_bar).type(), doc::NodeType::Instance);
  // The sum reaches the screen's full height just when the content above fills the space that is
  // left; content that shrank to its children would let the bar move up.
  EXPECT_EQ(t.number(tab_bar, "y") + t.number(tab_bar, "height"), 844);
  EXPECT_EQ(t.number(tab_bar, "width"), 390);

  const NodeId content = t.child(phone, "Content");
  EXPECT_EQ(t.child_names(content), (std::vector<std::string>{"Header", "Input", "List", "Card"}));
  EXPECT_EQ(texts(t.child(content, "Header")), std::vector<std::string>{"Screen title"});
  EXPECT_EQ(texts(t.child(content, "Input")), (std::vector<std::string>{"Search", "Type to search"}));
  std::vector<std::string> items;
  for (NodeId item : t.children(t.child(content, "List"))) {
    // The avatar comes first in the row but holds no text, so the first text found is the title.
    items.push_back(texts(item).at(0));
    // 342: the screen's 390 less the content's side padding of 24, twice. The list adds no padding
    // of its own.
    EXPECT_EQ(t.number(item, "width"), 390 - 2 * 24);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"First item", "Second item", "Third item"}));
  EXPECT_EQ(texts(t.child(content, "Card")).at(0), "Featured");

  const NodeId words = t.at(desktop, {"Content", "Hero", "Words"});
  const NodeId headline = t.children(words).at(0);
  EXPECT_EQ(t.characters(headline), "Headline goes here");
  EXPECT_EQ(t.get(headline).find("textAutoResize")->as_string(), "height");
  // The headline takes the column's width while its height follows the text.
  EXPECT_EQ(t.number(headline, "width"), t.number(words, "width"));
  const std::vector<NodeId> actions = t.children(t.child(words, "Actions"));
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(main_name(actions[0]), "Kind=Primary");
  EXPECT_EQ(texts(actions[0]), std::vector<std::string>{"Primary action"});
  // The second action is the same button set with "Kind" changed, not a separate component.
  EXPECT_EQ(main_name(actions[1]), "Kind=Secondary");
  EXPECT_EQ(texts(actions[1]), std::vector<std::string>{"Secondary"});
  const NodeId image = t.at(desktop, {"Content", "Hero", "Image"});
  EXPECT_EQ(t.number(image, "width"), 520);
  EXPECT_EQ(t.number(image, "height"), 300);
  // "Words" takes what the image and the gap leave of the hero row.
  EXPECT_EQ(t.number(words, "width"), 1280 - 2 * 80 - 520 - 64);
  std::vector<std::string> cards;
  // A card's first text is its title; the button's "Action" comes after it.
  for (NodeId card : t.children(t.at(desktop, {"Content", "Cards"}))) cards.push_back(texts(card).at(0));
  EXPECT_EQ(cards, (std::vector<std::string>{"First card", "Second card", "Third card", "Fourth card"}));
}

TEST_F(Wireframes, TheBuiltTreeIsSoundAndEveryInstanceIsInSync) {
  // The 19 nested ones are 6 on the phone, from three list items and one card of three, and 13 on
  // the desktop, from the navigation bar and four cards of three. The total is 40, so a changed
  // screen or component needs this sum worked out again.
  testing::expect_sound_and_in_sync(t);
  // In the components 5, on the phone 7 and on the desktop 9, and nested
  // in those 19 (an avatar in each list item; image, paragraph and button
  // in each card; the navigation bar's button).
  EXPECT_EQ(t.of_type(doc::NodeType::Instance).size(), 5u + 7 + 9 + 19);
}

// A coordinate that is not a finite number is left out of what is sent.
TEST(WireComponentStack, LeavesOutACoordinateThatIsNotFinite) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Row {
    double x, y;
    bool has_x, has_y;
  };
  // Covers both coordinates present, either one missing and both missing, with NaN and both
  // infinities among the values.
  const Row rows[] = {{10, 20, true, true}, {kNaN, 20, false, true}, {10, kInf, true, false}, {-kInf, kNaN, false, false}};
  for (const Row& row : rows) {
    TemplateKit kit = make_template_kit("Wires");
    // Switched on before the component is made, because the check below reads the command from the
    // log.
    kit.keep_log = true;
    const NodeId page = *kit.engine.active_tab()->page;
    // The extra properties are empty, so a coordinate found in the log can have come from nowhere
    // but the x and y arguments.
    auto made = wire_component_stack(kit, page, "Box", "vertical", 4, row.x, row.y, Value(0), Value(Object{}));
    ASSERT_TRUE(made) << made.error().to_string();
    // The kit is new for each row and the component is the last thing made, so the newest entry is
    // its creation.
    const Value* props = kit.sent.back().second.find("props");
    EXPECT_EQ(props->find("x") != nullptr, row.has_x) << row.x;
    EXPECT_EQ(props->find("y") != nullptr, row.has_y) << row.y;
    // Leaving out a coordinate must not stop the component from being made.
    EXPECT_EQ(kit.engine.tabs.front().document->node(*made)->type(), doc::NodeType::Component);
  }
}

// A command refused in the middle of the components: those made before it
// stay, and "Wireframes" has no screen.
CommandResult refuse_the_card(Engine& engine, const Value& args) {
  const Value* name = args.find("name");
  // Checks that the name is there and is a string before reading it; a creation without one goes
  // on to the normal handler.
  if (name && name->is_string() && name->as_string() == "Card") return std::unexpected(CommandError::failed("no cards"));
  // Everything but the card is passed to the registered handler, so the components before it are
  // really created.
  return command_registry().find("node.create")->handler(engine, args);
}

TEST(WireframesBuild, AFailingCardLeavesTheEarlierComponentsAndNoScreens) {
  // The engine keeps a pointer to this table. Declared before the kit, it is destroyed after it
  // and stays valid for as long as the kit can use it.
  const CommandRegistry table = testing::table_replacing("node.create", refuse_the_card);
  TemplateKit kit = make_template_kit("Wireframe kit");
  kit.engine.commands = &table;
  auto done = template_wireframes(kit);
  ASSERT_FALSE(done);
  // The text matches the handler's own error, so the build passed it up without replacing or
  // wrapping it.
  EXPECT_EQ(done.error().to_string(), CommandError::failed("no cards").to_string());
  const doc::Document& d = *kit.engine.tabs.front().document;
  std::vector<std::string> made;
  for (NodeId id : d.node(d.pages.at(1))->children) made.push_back(d.node(id)->name);
  // The six builders that run before the card. The navigation bar and the tab bar are missing
  // because the build stops at the first error.
  EXPECT_EQ(made, (std::vector<std::string>{"Button", "Input", "Image", "Paragraph", "Avatar", "List item"}));
  // The page itself exists, renamed at the start, but has no layers, since the screens are built
  // after the last component.
  EXPECT_TRUE(d.node(d.pages.at(0))->children.empty());
}

}  // namespace
}  // namespace sketvane::engine
