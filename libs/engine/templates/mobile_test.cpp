// The mobile-app starter: its components, the four screens in a row and
// the prototype that joins them, as a user plays it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/variables/style.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/templates/mobile.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Object;
using json::Value;
using testing::BuiltTemplate;

// Every test gets a freshly built template, because the fixture is constructed anew for each one;
// a test can therefore resize a card or add an instance without disturbing the others. Page 0
// holds the screens and page 1 the components, and the lookups below go by layer name, so renaming
// a layer in the builder breaks them.
struct MobileApp : ::testing::Test {
  BuiltTemplate t{template_mobile_app, "Mobile app"};

  NodeId screens() { return t.page(0); }
  NodeId components() { return t.page(1); }
  NodeId screen(std::string_view name) { return t.child(screens(), name); }
  // Meant for instances only: the found property is dereferenced without a check, so the node must
  // have a main component name.
  std::string main_name(NodeId instance) { return std::string(t.get(instance).find("mainComponentName")->as_string()); }
  // Collects text depth first, a node's own characters before those of its children, so an
  // expected list has to follow layer order.
  std::vector<std::string> texts(NodeId id) {
    std::vector<std::string> out;
    if (const auto* text = t.node(id).as<doc::NodeKind::Text>()) out.push_back(text->characters);
    for (NodeId c : t.children(id))
      for (std::string& s : texts(c)) out.push_back(std::move(s));
    return out;
  }
};

TEST_F(MobileApp, TwoPagesAndTheComponents) {
  ASSERT_EQ(t.doc().pages.size(), 2u);
  EXPECT_EQ(t.node(screens()).name, "Screens");
  EXPECT_EQ(t.node(components()).name, "Components");
  // Building the second page must not leave it showing; the user starts on the screens.
  EXPECT_EQ(t.kit.engine.active_tab()->page, screens());
  EXPECT_EQ(t.child_names(components()), (std::vector<std::string>{"Button", "Trail card", "Tab bar"}));
  const NodeId bar = t.child(components(), "Tab bar");
  EXPECT_EQ(t.node(bar).type(), doc::NodeType::ComponentSet);
  EXPECT_EQ(t.child_names(bar), (std::vector<std::string>{"Current=Explore", "Current=Profile"}));
  // One brand-coloured item per variant, icon and label alike.
  for (NodeId variant : t.children(bar)) {
    // The sides run top, right, bottom, left, so index 0 is the line above the bar and index 2 the
    // missing one below it.
    EXPECT_EQ(t.get(variant).find("strokeSides")->as_array()[0].as_f64(), 1);
    EXPECT_EQ(t.get(variant).find("strokeSides")->as_array()[2].as_f64(), 0);
    // Cutting the "Current=" prefix turns "Current=Explore" into "Explore", which must also be the
    // name of the highlighted item.
    const std::string current = t.node(variant).name.substr(std::string("Current=").size());
    std::size_t brand = 0;
    for (NodeId item : t.children(variant)) {
      // An item holds its icon first and its label second. The icon's colour is the stroke of its
      // first inner layer, while the label's colour is its fill.
      const std::vector<NodeId> inside = t.children(item);
      const std::string icon = t.stroke(t.children(inside[0])[0]);
      const std::string label = t.fill(inside[1]);
      EXPECT_EQ(icon, label) << t.node(item).name;
      if (label == "#1F6F5C") {
        ++brand;
        EXPECT_EQ(t.node(item).name, current);
      }
    }
    // Together with the name check above, a count of one proves that the highlighted item is the
    // variant's own, and that no variant is left without one.
    EXPECT_EQ(brand, 1u) << t.node(variant).name;
  }
  EXPECT_EQ(std::vector<std::string>(texts(t.child(components(), "Trail card"))),
            (std::vector<std::string>{"Trail name", "Distance \u00B7 Difficulty"}));
}

// Screens of 390 × 844 that clip, in a row 80 apart, each ending with what
// its Part puts last.
TEST_F(MobileApp, FourScreensInARow) {
  EXPECT_EQ(t.child_names(screens()), (std::vector<std::string>{"Welcome", "Explore", "Trail", "Profile"}));
  struct Row {
    std::string_view name;
    double x;
    std::vector<std::string> children;
  };
  const Row rows[] = {{"Welcome", 0, {"Picture", "Content"}},
                      {"Explore", 470, {"Content", "Tab bar"}},
                      {"Trail", 940, {"Picture", "Back", "Content"}},
                      {"Profile", 1410, {"Content", "Tab bar"}}};
  for (const Row& row : rows) {
    const NodeId s = screen(row.name);
    EXPECT_EQ(t.number(s, "x"), row.x) << row.name;
    EXPECT_EQ(t.number(s, "y"), 0) << row.name;
    EXPECT_EQ(t.number(s, "width"), 390);
    EXPECT_EQ(t.number(s, "height"), 844);
    EXPECT_EQ(t.get(s).find("clip")->as_bool(), true);
    EXPECT_EQ(t.child_names(s), row.children) << row.name;
  }
  // Both screens use the same set, so the main component's name tells which variant each one
  // picked.
  EXPECT_EQ(main_name(t.child(screen("Explore"), "Tab bar")), "Current=Explore");
  EXPECT_EQ(main_name(t.child(screen("Profile"), "Tab bar")), "Current=Profile");
}

// The absolute Back tile stays at (20, 52) while the picture and the
// content are stacked under it; the trail cards keep 342 and their Words
// take what is left.
TEST_F(MobileApp, TheBackTileFloatsAndTheCardsKeepTheirWidth) {
  const NodeId trail = screen("Trail");
  const NodeId back = t.child(trail, "Back");
  EXPECT_EQ(t.number(back, "x"), 20);
  EXPECT_EQ(t.number(back, "y"), 52);
  EXPECT_EQ(t.number(t.child(trail, "Picture"), "y"), 0);
  // Back sits between the picture and the content in layer order but takes no room in the stack:
  // if it did, the content would start lower than 300.
  EXPECT_EQ(t.number(t.child(trail, "Content"), "y"), 300);
  EXPECT_EQ(t.fill(back), "#FFFFFF");

  const std::vector<NodeId> cards = t.children(t.at(screen("Explore"), {"Content", "Trails"}));
  // Stops the test here on a wrong count, since the loop indexes the three expected rows by card.
  ASSERT_EQ(cards.size(), 3u);
  const std::vector<std::vector<std::string>> shown = {{"Cedar Hollow Loop", "8.4 km \u00B7 Moderate"},
                                                       {"Lantern Ridge", "12.1 km \u00B7 Hard"},
                                                       {"Mill Pond Walk", "3.2 km \u00B7 Easy"}};
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(texts(cards[i]), shown[i]);
    EXPECT_EQ(t.number(cards[i], "width"), 342);
    // 342 less the padding, the 72 picture, the two gaps and the chevron.
    EXPECT_EQ(t.number(t.child(cards[i], "Words"), "width"), 342 - 2 * 12 - 72 - 2 * 14 - 20);
  }
  // A wider card keeps its Words filling what is left.
  t.run("node.set", Value(Object{{"ids", Value(json::Array{Value(std::uint64_t{cards[1]})})},
                                  {"props", Value(Object{{"sizingH", "fixed"}, {"width", Value(300)}})}}));
  // At a card width of 300 the sum gives 156: the words absorb the whole change of 42, while the
  // picture, gaps and chevron keep their sizes.
  EXPECT_EQ(t.number(t.child(cards[1], "Words"), "width"), 300 - 2 * 12 - 72 - 2 * 14 - 20);

  // Only the first filter chip is in the brand colour.
  std::vector<std::string> chips;
  // Comparing the whole list checks the number of chips and their order as well as the colours.
  for (NodeId chip : t.children(t.at(screen("Explore"), {"Content", "Filters"}))) chips.push_back(t.fill(chip));
  EXPECT_EQ(chips, (std::vector<std::string>{"#1F6F5C", "#E9EEEC", "#E9EEEC", "#E9EEEC"}));
  EXPECT_EQ(t.child_names(t.at(screen("Profile"), {"Content", "Menu"})),
            (std::vector<std::string>{"Saved trails", "Offline maps", "Notifications", "Settings"}));
}

TEST_F(MobileApp, AButtonWithoutItsLabelSaysButton) {
  // No property is passed here, so the text must come from the component's own default.
  const NodeId plain = t.instance_of(t.child(components(), "Button"), screens());
  EXPECT_EQ(texts(plain), std::vector<std::string>{"Button"});
  t.set_properties(plain, Value(Object{{"Label", "Go"}}));
  EXPECT_EQ(texts(plain), std::vector<std::string>{"Go"});
  // The label set on the new instance belongs to it alone; the one on Welcome keeps its text.
  EXPECT_EQ(texts(t.at(screen("Welcome"), {"Content", "Actions", "Button"})), std::vector<std::string>{"Get started"});
}

// One flow from Welcome and five clicks that dissolve over 200 ms: followed
// from Welcome they reach every screen and come back to Explore.
TEST_F(MobileApp, ThePrototypeLeadsFromWelcomeThroughEveryScreen) {
  const auto& flows = t.node(screens()).as<doc::NodeKind::Page>()->flows;
  ASSERT_EQ(flows.size(), 1u);
  EXPECT_EQ(flows[0].name, "Onboarding");
  EXPECT_EQ(flows[0].start, screen("Welcome"));

  std::map<NodeId, NodeId> leads;
  // Walks the whole document rather than the five expected layers, so an interaction on an
  // unexpected layer shows up in the size check below.
  for (const auto& [id, record] : t.doc().nodes()) {
    for (const doc::Interaction& i : record.get().rare().interactions) {
      EXPECT_TRUE(std::holds_alternative<doc::Trigger::OnClick>(i.trigger.value)) << id;
      // This check and the null check on the action come first because the code after them reads
      // the first action and its destination.
      ASSERT_EQ(i.actions.size(), 1u);
      const auto* go = std::get_if<doc::Action::Navigate>(&i.actions[0].value);
      ASSERT_NE(go, nullptr) << id;
      EXPECT_TRUE(std::holds_alternative<doc::Transition::Dissolve>(i.transition.value)) << id;
      EXPECT_EQ(i.duration_ms, 200u);
      leads[id] = go->dest;
    }
  }
  ASSERT_EQ(leads.size(), 5u);
  const NodeId explore = screen("Explore");
  const NodeId trail = screen("Trail");
  const NodeId profile = screen("Profile");
  const NodeId start = t.at(screen("Welcome"), {"Content", "Actions", "Button"});
  const std::vector<NodeId> cards = t.children(t.at(explore, {"Content", "Trails"}));
  // Explore is the hub: the trail and the profile are each reached from it and each lead back to
  // it.
  EXPECT_EQ(leads[start], explore);
  EXPECT_EQ(leads[cards[0]], trail);
  EXPECT_EQ(leads[t.child(trail, "Back")], explore);
  EXPECT_EQ(leads[t.child(explore, "Tab bar")], profile);
  EXPECT_EQ(leads[t.child(profile, "Tab bar")], explore);
  // Uses contains because indexing the map with a missing key would insert an entry instead of
  // reporting its absence.
  EXPECT_FALSE(leads.contains(cards[1]));
  EXPECT_FALSE(leads.contains(cards[2]));
}

TEST_F(MobileApp, TheBuiltTreeIsSoundAndEveryInstanceIsInSync) { testing::expect_sound_and_in_sync(t); }

// A refused component leaves no screen and no interaction.
TEST(MobileAppBuild, AFailingComponentLeavesNoScreens) {
  // A plain test, not the fixture, since the fixture would build the template with the full
  // command table. The table is declared before the kit because the engine holds only a pointer to
  // it, and locals are destroyed in reverse order.
  const CommandRegistry table = testing::table_without("component.combineVariants");
  TemplateKit kit = make_template_kit("Mobile app");
  // Swapped in after the kit is made and before the build, so only the template's own steps meet
  // the missing command.
  kit.engine.commands = &table;
  ASSERT_FALSE(template_mobile_app(kit));
  const doc::Document& d = *kit.engine.tabs.front().document;
  // An empty first page shows that the components are made before any screen: the failure comes
  // before the first screen is added.
  EXPECT_TRUE(d.node(d.pages.at(0))->children.empty());
  EXPECT_TRUE(d.node(d.pages.at(0))->as<doc::NodeKind::Page>()->flows.empty());
}

}  // namespace
}  // namespace sketvane::engine
