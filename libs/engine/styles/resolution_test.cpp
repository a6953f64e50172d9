// The resolution steps through the real commit: each case edits a copy of a
// small document and commits it against the document before, as the
// dispatcher does, with the steps an engine installs.

#include "engine/styles/resolution.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
#include "engine/props/style_link.hpp"
#include "engine/styles/binding_index_p.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine {
namespace {

using testing::make_collection;
using testing::make_style;
using testing::make_variable;
using doc::Document;
using doc::NodeKind;
using doc::NodeType;
using doc::VariableType;
using doc::VariableValue;

// The id of the collection, whose name is "Theme"; the two below are the ids of its modes, light
// being the first and so the one shown where no layer chooses.
constexpr std::string_view kTheme = "C";
constexpr std::string_view kLight = "C/light";
constexpr std::string_view kDark = "C/dark";

// The opacity goes on the paint and the colour's alpha stays 1, so `solid(0, 1, 0, 0.5f)` is not
// equal to a paint whose colour has alpha 0.5.
doc::Paint solid(float r, float g, float b, float opacity = 1) {
  doc::Paint p = doc::solid_paint({r, g, b, 1});
  p.opacity = opacity;
  return p;
}
const doc::Paint kRed = solid(1, 0, 0);
const doc::Paint kBlue = solid(0, 0, 1);
const doc::Paint kGrey = solid(0.5f, 0.5f, 0.5f);

VariableValue color(float r, float g, float b, float a = 1) { return {VariableValue::Color{{r, g, b, a}}}; }
VariableValue number(double v) { return {VariableValue::Number{v}}; }
VariableValue text(std::string v) { return {VariableValue::String{std::move(v)}}; }
// The text may be a variable's id or its name: a case below aliases "redName", the name of the
// variable with the id "red".
VariableValue alias(std::string id) { return {VariableValue::Alias{std::move(id)}}; }

// Page 1 with frames 2 "Light" and 3 "Dark" (which chooses the dark mode of
// collection "C"); no layers inside yet, no variables, no styles.
struct Fixture {
  Document doc{"Themes"};

  // The order of the two adds matters: ids are handed out in turn, and the cases below address the
  // light frame as 2 and the dark one as 3.
  Fixture() {
    add(1, NodeType::Frame, "Light");
    add(1, NodeType::Frame, "Dark");
    doc.get_node_mut(3)->rare_mut().var_modes = {{std::string(kTheme), std::string(kDark)}};
    doc.variables.collections = {
        make_collection(std::string(kTheme), "Theme", {{std::string(kLight), "Light"}, {std::string(kDark), "Dark"}})};
    doc.changed.clear();
  }

  NodeId add(NodeId parent, NodeType type, std::string_view name) { return add(parent, NodeKind::of_type(type), name); }
  NodeId add(NodeId parent, NodeKind kind, std::string_view name) {
    const NodeId id = doc::insert_new_node(doc, parent, std::move(kind), name, 0, 0, 10, 10).value();
    // The fills are emptied so that any paint found on the layer later was put there by the test,
    // a binding or a style.
    doc.get_node_mut(id)->fills = {};
    doc.changed.clear();
    return id;
  }
  // A variable of collection C with its light and dark values.
  void variable(std::string id, VariableValue light, std::optional<VariableValue> dark = std::nullopt) {
    // The name is the id with "Name" added, so "red" can also be reached as "redName". Variables
    // are appended, so their index follows the order of the calls, which some cases rely on.
    doc::Variable v = make_variable(id, id + "Name", std::string(kTheme), {});
    v.values.emplace(std::string(kLight), std::move(light));
    if (dark) v.values.emplace(std::string(kDark), std::move(*dark));
    doc.variables.variables.push_back(std::move(v));
  }
  doc::Node& node(NodeId id) { return *doc.get_node_mut(id); }
  // Only records the binding; the layer keeps its old value until a resolution step runs over it.
  // The change set is emptied so that the setup does not look like an edit.
  void bind(NodeId id, std::string key, std::string variable) {
    node(id).rare_mut().bound.insert_or_assign(std::move(key), std::move(variable));
    doc.changed.clear();
  }
};

// Each call makes a new memo, so a commit with the default steps starts from an empty index. A
// test that needs the index to carry over has to pass the same steps again.
pathops::CommitSteps installed_steps() {
  pathops::CommitSteps steps;
  install_resolution_steps(steps);
  return steps;
}

// The document after `edit` on a copy of `before`, committed against it.
Document commit(const Document& before, const std::function<void(Document&)>& edit,
                const pathops::CommitSteps& steps = installed_steps()) {
  // The copy leaves `before` as it was, so one document can serve several commits. Its change set
  // is emptied first, so that it holds only what `edit` touches.
  Document d = before;
  d.changed.clear();
  edit(d);
  (void)pathops::commit_document(d, before, steps);
  return d;
}

// An edit of the layer that changes nothing it shows.
std::function<void(Document&)> touch(NodeId id) {
  // The new name puts the layer into the change set, which brings it into the scope of the
  // commit's steps while its paints, sizes and text stay as they were.
  return [id](Document& d) { d.get_node_mut(id)->name += "'"; };
}

// Every case gets its own document with one text layer and one bound variable. Numbers for the
// opacity are percentages: 50 becomes 0.5, while 150 would be 1.5 and stops at 1. A value of the
// wrong type or an unknown key leaves the layer as it was.
TEST(ResolveVariables, LayerPropertiesTakeTheirVariablesConverted) {
  struct Case {
    std::string key;
    VariableValue value;
    std::function<bool(const doc::Node&)> holds;
    std::string what;
  };
  auto text_is = [](std::string want) {
    return [want](const doc::Node& n) { return n.as<NodeKind::Text>()->characters == want; };
  };
  auto opacity_is = [](float want) { return [want](const doc::Node& n) { return n.opacity == want; }; };
  const std::vector<Case> cases = {
      {"opacity", number(50), opacity_is(0.5f), "opacity 50 is half"},
      {"opacity", number(150), opacity_is(1), "opacity 150 is at most 1"},
      {"opacity", number(-20), opacity_is(0), "opacity -20 is at least 0"},
      {"characters", number(3), text_is("3"), "a whole number without decimals"},
      {"characters", number(2.5), text_is("2.5"), "one decimal"},
      {"characters", number(3.14159), text_is("3.14"), "two decimals at most"},
      {"characters", text("Hi"), text_is("Hi"), "a text"},
      {"width", number(42), [](const doc::Node& n) { return n.width == 42; }, "a plain size"},
      {"visible", VariableValue{VariableValue::Boolean{false}}, [](const doc::Node& n) { return !n.visible; },
       "a boolean"},
      {"fills/0/color", number(3), [](const doc::Node& n) { return n.fills.empty(); }, "a number on a colour"},
      {"unknownKey", number(3), [](const doc::Node& n) { return n.opacity == 1; }, "a key the setter refuses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const NodeId t = f.add(2, NodeKind{NodeKind::Text{}}, "T");
    f.variable("v", c.value);
    f.bind(t, c.key, "v");
    const Document after = commit(f.doc, touch(t));
    EXPECT_TRUE(c.holds(*after.node(t)));
    // This holds for the refused cases as well: a binding that has no effect stays on the layer.
    EXPECT_EQ(after.node(t)->rare().bound.size(), 1u) << "a binding is never removed";
  }
}

// The variable is green with alpha 0.5, and the cases show where that alpha ends up: in the colour
// when an existing paint is replaced, in the paint's opacity when a first fill has to be made.
TEST(ResolveVariables, PaintBindings) {
  doc::Gradient g;
  g.stops = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  // The opacity of 0.4 differs from the variable's alpha of 0.5, so the result tells which of the
  // two was kept.
  const doc::Paint gradient{g, 0.4f};
  struct Case {
    std::vector<doc::Paint> fills;
    std::string key;
    std::vector<doc::Paint> want;
    std::string what;
  };
  // Only index 0 may create a fill. With an empty list "fills/1/color" would leave a gap before
  // it, and the list stays empty.
  const std::vector<Case> cases = {
      {{gradient}, "fills/0/color", {solid(0, 1, 0, 0.4f)}, "a gradient turns solid and keeps its opacity"},
      {{}, "fills/0/color", {solid(0, 1, 0, 0.5f)}, "no fills: a solid fill whose opacity is the alpha"},
      {{}, "fill", {solid(0, 1, 0, 0.5f)}, "the short key"},
      {{}, "fills/1/color", {}, "the second fill of none adds nothing"},
      {{kRed, kBlue}, "fills/1/color", {kRed, solid(0, 1, 0, 1)}, "the second fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const NodeId r = f.add(2, NodeType::Rectangle, "R");
    f.node(r).fills = c.fills;
    f.variable("green", color(0, 1, 0, 0.5f));
    f.bind(r, c.key, "green");
    // The colour keeps its alpha where it replaces a paint's kind.
    std::vector<doc::Paint> want = c.want;
    // `solid` builds its colours with alpha 1. Where a paint was replaced, the expected green is
    // therefore given alpha 0.5 here, while its opacity stays at 0.4 or 1. With no fills before,
    // the 0.5 already sits in the opacity and the colour's alpha stays 1. Red in the two-fill case
    // does not match and is left alone.
    if (!c.fills.empty())
      for (doc::Paint& p : want)
        if (p.kind == doc::PaintKind{doc::SolidPaint{{0, 1, 0, 1}}}) p.kind = doc::SolidPaint{{0, 1, 0, 0.5f}};
    EXPECT_EQ(commit(f.doc, touch(r)).node(r)->fills.get(), want);
  }
  {  // a stop of a gradient stroke
    Fixture f;
    const NodeId r = f.add(2, NodeType::Rectangle, "R");
    f.node(r).strokes = {gradient};
    f.variable("green", color(0, 1, 0));
    f.bind(r, "strokes/0/stops/1/color", "green");
    // The gradient has two stops, so index 2 names none. This binding is passed over and the one
    // for stop 1 still takes effect.
    f.bind(r, "strokes/0/stops/2/color", "green");
    const Document after = commit(f.doc, touch(r));
    const auto& stops = std::get<doc::Gradient>(after.node(r)->strokes[0].kind).stops;
    EXPECT_EQ(stops[1].color, (doc::Color{0, 1, 0, 1}));
    EXPECT_EQ(stops[0].color, (doc::Color{0, 0, 0, 1}));
  }
}

// All five bindings sit on one layer, so the case also shows that those which cannot be resolved
// do not hold up the others.
TEST(ResolveVariables, EffectsGridsAndAliasChains) {
  Fixture f;
  const NodeId r = f.add(2, NodeType::Rectangle, "R");
  f.node(r).cold_mut().effects = {doc::Effect{doc::DropShadow{}}};
  f.node(r).rare_mut().grids = {doc::LayoutGrid{}};
  f.variable("five", number(5));
  // "a0" ... "a31": each aliases the next, "a31" holds 7, so "a0" needs 31
  // steps and "b" (aliasing "a0") 32.
  for (int i = 0; i < 31; ++i) f.variable("a" + std::to_string(i), alias("a" + std::to_string(i + 1)));
  f.variable("a31", number(7));
  f.variable("b", alias("a0"));
  // Following this alias leads back to the same variable, so no number of steps reaches a value.
  f.variable("self", alias("self"));
  f.bind(r, "effects/0/spread", "five");
  f.bind(r, "effects/0/radius", "a0");
  // From "b" to "a0" is one step and from there to "a31" another 31. That makes 32, one more than
  // is followed.
  f.bind(r, "layoutGrids/0/count", "b");
  f.bind(r, "opacity", "self");
  f.bind(r, "layoutGrids/0/gutter", "five");
  const Document after = commit(f.doc, touch(r));
  const auto& shadow = std::get<doc::DropShadow>(after.node(r)->cold().effects[0].kind);
  EXPECT_EQ(shadow.spread, 5);
  EXPECT_EQ(shadow.radius, 7) << "31 alias steps resolve";
  // Compared with a new grid's count, so the check does not depend on what that default is.
  EXPECT_EQ(after.node(r)->rare().grids[0].count, doc::LayoutGrid{}.count) << "32 steps do not";
  EXPECT_EQ(after.node(r)->rare().grids[0].gutter, 5);
  EXPECT_EQ(after.node(r)->opacity, 1) << "a loop leaves the value";
}

// The layer is bound once, and only the mode choices above it change: the nearest ancestor that
// chooses a mode for the collection decides, and with none the first mode applies.
TEST(ResolveVariables, ModesFollowTheNearestChoiceAndItsRemoval) {
  Fixture f;
  const NodeId inner = f.add(3, NodeType::Frame, "Inner");
  const NodeId r = f.add(inner, NodeType::Rectangle, "R");
  f.variable("brand", color(1, 0, 0), color(0, 0, 1));
  f.bind(r, "fills/0/color", "brand");
  // Neither the layer nor "Inner" chooses a mode, so the choice of frame 3 two levels up applies
  // and the blue dark value is shown.
  const Document dark = commit(f.doc, touch(r));
  EXPECT_EQ(dark.node(r)->fills.get(), std::vector<doc::Paint>{kBlue});
  // Removing the frame's choice puts its whole subtree in scope.
  const Document light = commit(dark, [&](Document& d) { d.get_node_mut(3)->rare_mut().var_modes.clear(); });
  // The edit touched only frame 3, yet the layer two levels below it has to follow.
  EXPECT_EQ(light.node(r)->fills.get(), std::vector<doc::Paint>{kRed});
  // A nearer choice wins over the frame's.
  const Document nearer = commit(dark, [&](Document& d) {
    // "Inner" lies between the layer and frame 3, so its light choice is met first, although frame
    // 3 still says dark.
    d.get_node_mut(inner)->rare_mut().var_modes = {{std::string(kTheme), std::string(kLight)}};
  });
  EXPECT_EQ(nearer.node(r)->fills.get(), std::vector<doc::Paint>{kRed});
  // Moving the layer out of the dark frame shows the first mode.
  const Document moved = commit(dark, [&](Document& d) { ASSERT_TRUE(doc::move_node(d, r, 2).has_value()); });
  EXPECT_EQ(moved.node(r)->fills.get(), std::vector<doc::Paint>{kRed});
}

// A binding to a variant property changes which component the instance shows; a binding to any
// other declared property stores a value in the instance's own `props`.
TEST(ResolveVariables, ComponentPropertiesSwitchVariantsAndSetValues) {
  Fixture f;
  const NodeId set = f.add(2, NodeType::ComponentSet, "Button");
  const NodeId small_rest = f.add(set, NodeType::Component, "Size=Small, State=Rest");
  const NodeId large_hover = f.add(set, NodeType::Component, "Size=Large, State=Hover");
  // The extra spaces are deliberate: the name has to be read as Size "Large" and State "Rest" all
  // the same.
  const NodeId large_rest = f.add(set, NodeType::Component, " Size = Large , State=Rest");
  // The two properties are declared only on the variant the instance ends up with, not on the one
  // it starts from.
  f.node(large_rest).as<NodeKind::Component>()->props = {{"Label", doc::TextProp{}}, {"Icon", doc::BooleanProp{}}};
  NodeKind::Instance kind;
  kind.component = small_rest;
  const NodeId inst = f.add(2, NodeKind{kind}, "Btn");
  // The instance starts at Small and Rest. Taking "Large" and keeping Rest leads to `large_rest`,
  // and `large_hover` is there to show that State is not changed along the way.
  f.variable("size", text("Large"), text("Huge"));
  f.variable("label", text("Go"));
  f.variable("on", VariableValue{VariableValue::Boolean{true}});
  f.bind(inst, "componentProperties/Size", "size");
  f.bind(inst, "componentProperties/Label", "label");
  f.bind(inst, "componentProperties/Icon", "on");
  // No component declares this property, so nothing may be stored for it; the comparison of the
  // whole map below would show an extra entry.
  f.bind(inst, "componentProperties/Nope", "label");
  const Document after = commit(f.doc, touch(inst));
  const auto* i = after.node(inst)->as<NodeKind::Instance>();
  EXPECT_EQ(i->component, large_rest) << "the other variant values stay";
  EXPECT_EQ(i->props, (std::map<std::string, json::Value, std::less<>>{{"Icon", json::Value(true)},
                                                                        {"Label", json::Value("Go")}}));
  (void)large_hover;
  // In Dark "size" holds no option of Size: the variant stays.
  const Document moved = commit(after, [&](Document& d) { ASSERT_TRUE(doc::move_node(d, inst, 3).has_value()); });
  EXPECT_EQ(moved.node(inst)->as<NodeKind::Instance>()->component, large_rest);
}

// Calls the step directly instead of through a commit, so that the scope can be given by hand and
// the change set read right after it.
TEST(ResolveVariables, CostFollowsWhatChanged) {
  Fixture f;
  const NodeId bound = f.add(2, NodeType::Rectangle, "Bound");
  const NodeId plain = f.add(2, NodeType::Rectangle, "Plain");
  const NodeId copy = f.add(2, NodeType::Rectangle, "Copy");
  f.node(copy).cold_mut().source = plain;  // a layer of an instance
  // Already what the variable gives, 50 percent being 0.5. The copy's 0.2 below is out of line and
  // has to be written.
  f.node(bound).opacity = 0.5f;
  f.node(copy).opacity = 0.2f;
  f.variable("half", number(50));
  f.bind(bound, "opacity", "half");
  f.bind(copy, "opacity", "half");
  // No variable has this id or name, so the layer is bound but has nothing to take. This last
  // `bind` also empties the change set, which the checks below need.
  f.bind(plain, "opacity", "gone");

  // Already in line: the record stays shared and leaves no change behind.
  Document d = f.doc;
  // Keeps hold of the record itself: comparing values could not tell an untouched layer from one
  // that was copied and written with the same value.
  const doc::NodeRef before = *d.node_ref(bound);
  resolve_variables(d, pathops::ScopeIds{bound, plain});
  EXPECT_TRUE(d.node_ref(bound)->same_record(before));
  EXPECT_TRUE(d.changed.empty());

  // An instance copy takes the value as no override of its own.
  resolve_variables(d, std::nullopt);
  EXPECT_EQ(d.node(copy)->opacity, 0.5f);
  EXPECT_TRUE(d.node(copy)->rare().overrides.empty());
  // The full run visits the bound layers again, but only the one whose value really changed may
  // stay in the set.
  EXPECT_EQ(d.changed.sorted(), std::vector<NodeId>{copy});

  // Without variables nothing is resolved, bindings or not.
  Document none = f.doc;
  none.variables.variables.clear();
  // 0.9 differs from the 0.5 the binding would have given, so a resolution that ran after all
  // would show.
  none.get_node_mut(bound)->opacity = 0.9f;
  resolve_variables(none, std::nullopt);
  EXPECT_EQ(none.node(bound)->opacity, 0.9f);
}

// Three layers each use "red" directly, "red" through an alias, and an unrelated variable. The
// test checks both the scope handed to the step and what the layers show afterwards.
TEST(ResolveVariables, OneChangedVariableReachesOnlyTheLayersThatUseIt) {
  Fixture f;
  f.variable("red", color(1, 0, 0));
  f.variable("alias", alias("redName"));
  f.variable("other", color(0, 0, 1));
  std::vector<NodeId> via_alias, direct, others;
  for (int i = 0; i < 3; ++i) {
    direct.push_back(f.add(2, NodeType::Rectangle, "D"));
    f.bind(direct.back(), "fill", "red");
    via_alias.push_back(f.add(2, NodeType::Rectangle, "A"));
    f.bind(via_alias.back(), "fill", "alias");
    others.push_back(f.add(2, NodeType::Rectangle, "O"));
    f.bind(others.back(), "fill", "other");
  }
  // Everything is brought in line first, so that whatever differs after the commit comes from the
  // edit alone.
  Document resolved = f.doc;
  resolve_variables(resolved, std::nullopt);
  resolved.changed.clear();
  // An edit of "red" reaches its layers and those of its alias, no others.
  const pathops::CommitSteps steps = installed_steps();
  std::vector<pathops::ResolveScope> scopes;
  pathops::CommitSteps spy = steps;
  // Notes the scope and then passes the call on to the real step, so the commit's result is the
  // same as without the spy. The step may run more than once in a commit, which is why the scopes
  // are kept in a list and the first one is checked.
  spy.resolve_variables = [&](Document& d, const pathops::ResolveScope& scope) {
    scopes.push_back(scope);
    steps.resolve_variables(d, scope);
  };
  const Document after = commit(resolved, [&](Document& d) {
    // "red" was added first and has only a light value, so index 0 and `begin()` reach exactly
    // that value. No layer is touched by this edit.
    d.variables.variables[0].values.begin()->second = color(0, 1, 0);
  }, spy);
  ASSERT_FALSE(scopes.empty());
  // A scope without a value would mean every layer, which is the cost this case rules out.
  ASSERT_TRUE(scopes.front().has_value());
  std::set<NodeId> want(direct.begin(), direct.end());
  want.insert(via_alias.begin(), via_alias.end());
  EXPECT_EQ(*scopes.front(), want);
  for (NodeId id : via_alias) EXPECT_EQ(after.node(id)->fills.get(), std::vector<doc::Paint>{solid(0, 1, 0)});
  // The fills must be the same shared record and not merely equal, which shows that these layers
  // were not rewritten.
  for (NodeId id : others) EXPECT_TRUE(after.node(id)->fills.same_record(resolved.node(id)->fills));
}

// The result is every id and name under which a binding could now find another value, or none when
// the change cannot be narrowed down and every reference has to count.
TEST(ResolveVariables, ChangedReferencesCoverNamesAliasesAndOrder) {
  doc::Variables before;
  before.collections = {make_collection("C", "C", {{"m", "m"}})};
  auto var = [](std::string id, std::string name, VariableValue v) {
    return make_variable(id, name, "C", {{"m", std::move(v)}});
  };
  // A chain through names: "three" aliases "two", which aliases "one". "four" stands alone.
  before.variables = {var("1", "one", number(1)), var("2", "two", alias("one")), var("3", "three", alias("two")),
                      var("4", "four", number(4))};
  using detail::RefSet;
  {
    doc::Variables now = before;
    // Only variable 1 changes, but 2 and 3 take their values from it through the chain, so they
    // are listed with it. Variable 4 is not.
    now.variables[0].values.begin()->second = number(2);
    EXPECT_EQ(detail::changed_variable_references(before, now),
              (RefSet{"1", "one", "2", "two", "3", "three"}));
  }
  {
    doc::Variables now = before;
    // Both names count: a binding to "four" loses its variable, and one to "FOUR" now finds it.
    now.variables[3].name = "FOUR";
    EXPECT_EQ(detail::changed_variable_references(before, now), (RefSet{"4", "four", "FOUR"}));
  }
  {
    doc::Variables now = before;
    // Two changes at once: variable 4 goes, and a new variable 5 shares the name "one". Whatever
    // refers to "one" could now find another variable, so the aliases "two" and "three" are listed
    // too. The id "1" still finds the same variable and is not.
    now.variables.erase(now.variables.begin() + 3);
    now.variables.push_back(var("5", "one", number(5)));
    EXPECT_EQ(detail::changed_variable_references(before, now), (RefSet{"4", "four", "5", "one", "2", "two", "3", "three"}));
  }
  {
    doc::Variables now = before;
    std::swap(now.variables[0], now.variables[3]);
    EXPECT_EQ(detail::changed_variable_references(before, now), std::nullopt) << "a reordering may change any lookup";
  }
  {
    doc::Variables now = before;
    // No variable changes here, but a different list of modes may change what each of them
    // resolves to.
    now.collections.mut()[0].modes.push_back({"n", "n"});
    EXPECT_EQ(detail::changed_variable_references(before, now), std::nullopt);
  }
}

// The index is asked about one document and then about an edited copy of it, and it has to drop
// old entries as well as add new ones.
TEST(BindingIndex, FollowsTheLayersItSawChange) {
  Fixture f;
  const NodeId a = f.add(2, NodeType::Rectangle, "A");
  const NodeId t = f.add(2, NodeKind{NodeKind::Text{}}, "T");
  f.bind(a, "fill", "v");
  f.node(a).rare_mut().styles.fill = "S:1";
  // Here the link is the style id on the text's characters, not one of the layer's own link slots;
  // `linked_to` has to find both kinds.
  f.node(t).as<NodeKind::Text>()->style.style_id = "S:2";
  detail::BindingIndex index;
  index.sync(f.doc);
  EXPECT_EQ(index.rebuilds(), 1u);
  EXPECT_EQ(index.linked_to("S:1"), std::vector<NodeId>{a});
  EXPECT_EQ(index.linked_to("S:2"), std::vector<NodeId>{t});
  Document d = f.doc;
  d.get_node_mut(a)->rare_mut().bound.clear();
  // The link moves from one style to the other, so the layer must leave the list of "S:1" and join
  // that of "S:2". The text layer that was there before is removed below.
  d.get_node_mut(a)->rare_mut().styles.fill = "S:2";
  ASSERT_TRUE(doc::remove_node(d, t).has_value());
  index.sync(d);
  EXPECT_EQ(index.rebuilds(), 1u) << "a few changes are followed, not rebuilt";
  EXPECT_TRUE(index.bound_layers().empty());
  EXPECT_TRUE(index.linked_to("S:1").empty());
  EXPECT_EQ(index.linked_to("S:2"), std::vector<NodeId>{a});
}

// Fixture styles: "S:1" paint "Brand" bound to "brand" (red light, blue
// dark), "S:2" text "Body" bound to "size" (16 light, 24 dark).
struct StyleFixture : Fixture {
  StyleFixture() {
    variable("brand", color(1, 0, 0), color(0, 0, 1));
    variable("size", number(16), number(24));
    doc::TextStyle body;
    // Differs from both values of "size", so a text style that was never resolved can be told
    // apart. Grey does the same for the paint style.
    body.font_size = 12;
    doc.styles = {make_style("S:1", "Brand", {doc::StyleKind::Paint{{kGrey}}}, {{"fills/0/color", "brand"}}),
                  make_style("S:2", "Body", {doc::StyleKind::Text{body}}, {{"fontSize", "size"}})};
    // From here on the stored values are those of the light mode: red for "S:1" and 16 for "S:2".
    resolve_style_variables(doc);
  }
  NodeId linked_rect(NodeId parent, std::string_view slot = "fillStyle", std::string_view style = "S:1") {
    const NodeId r = add(parent, NodeType::Rectangle, "R");
    // Linking also writes the style into the layer as its parent's mode shows it, so a rectangle
    // in frame 2 starts red and one in frame 3 blue.
    EXPECT_TRUE(apply_style_to_node(doc, r, slot, style).has_value());
    doc.changed.clear();
    return r;
  }
};

TEST(ResolveStyles, LinkedLayersShowTheStyleInTheirOwnModes) {
  StyleFixture f;
  EXPECT_EQ(std::get<doc::StyleKind::Paint>(f.doc.styles[0].kind.value).paints, std::vector<doc::Paint>{kRed})
      << "the stored value is the first mode's";
  const NodeId light = f.linked_rect(2);
  const NodeId dark = f.linked_rect(3);
  EXPECT_EQ(f.doc.node(light)->fills.get(), std::vector<doc::Paint>{kRed});
  EXPECT_EQ(f.doc.node(dark)->fills.get(), std::vector<doc::Paint>{kBlue});

  // The variable changes: both layers follow, each in its mode.
  const Document after = commit(f.doc, [&](Document& d) {
    // Only the variable is edited. The layers are reached through the style that binds it, and
    // each takes the value of its own mode: green in light, yellow in dark.
    d.variables.variables[0].values = {{std::string(kLight), color(0, 1, 0)}, {std::string(kDark), color(1, 1, 0)}};
  });
  EXPECT_EQ(after.node(light)->fills.get(), std::vector<doc::Paint>{solid(0, 1, 0)});
  EXPECT_EQ(after.node(dark)->fills.get(), std::vector<doc::Paint>{solid(1, 1, 0)});
  EXPECT_EQ(after.node(dark)->rare().styles.fill, "S:1");

  // An edit of the layer's own fills in the same edit is left alone here.
  const Document edited = commit(f.doc, [&](Document& d) {
    d.variables.variables[0].values.at(std::string(kLight)) = color(0, 1, 0);
    // The fills now differ from those before the edit, so the style does not overwrite them. The
    // style itself has turned green, grey does not match it, and the link is dropped.
    d.get_node_mut(light)->fills = {kGrey};
  });
  EXPECT_EQ(edited.node(light)->fills.get(), std::vector<doc::Paint>{kGrey});
  EXPECT_FALSE(edited.node(light)->rare().styles.fill) << "and then no longer matches its style";
}

TEST(ResolveStyles, AChangedStyleReachesEveryLinkThatNamesItsId) {
  StyleFixture f;
  // This style binds no variables, so its new value has to reach the layers through the step for
  // changed styles.
  f.doc.styles.mut().push_back(make_style("S:3", "Plain", {doc::StyleKind::Paint{{kGrey}}}));
  const NodeId a = f.linked_rect(2, "fillStyle", "S:3");
  const NodeId b = f.linked_rect(3, "fillStyle", "S:3");
  const NodeId c = f.linked_rect(2, "strokeStyle", "S:3");
  const NodeId by_name = f.linked_rect(2, "fillStyle", "S:3");
  // The layer is linked by id first so that it shows the style's paint, and then the link is
  // rewritten to the style's name.
  f.node(by_name).rare_mut().styles.fill = "Plain";
  f.doc.changed.clear();
  const Document after = commit(f.doc, [&](Document& d) {
    // Index 2 is "S:3", which was appended after the two styles of the fixture.
    std::get<doc::StyleKind::Paint>(d.styles.mut()[2].kind.value).paints = {kBlue};
    d.get_node_mut(a)->name = "edited";  // a style edit alone commits nothing
  });
  EXPECT_EQ(after.node(a)->fills.get(), std::vector<doc::Paint>{kBlue});
  EXPECT_EQ(after.node(b)->fills.get(), std::vector<doc::Paint>{kBlue});
  EXPECT_EQ(after.node(c)->strokes.get(), std::vector<doc::Paint>{kBlue});
  EXPECT_EQ(after.node(by_name)->fills.get(), std::vector<doc::Paint>{kGrey}) << "links are compared exactly";
  // The link stays although the layer no longer looks like the style.
  EXPECT_EQ(after.node(by_name)->rare().styles.fill, "Plain");
}

TEST(ResolveStyles, TextRunsOfABoundStyleTakeTheLayersMode) {
  StyleFixture f;
  NodeKind::Text t;
  t.characters = "one two three";
  t.style.font_size = 12;
  doc::TextStyle linked = t.style;
  // The id is set on the run alone; neither the text's base style nor the layer's link names the
  // style.
  linked.style_id = "S:2";
  // The range is half open: 4 to 7 covers the word "two".
  t.runs = {doc::StyleRun{4, 7, linked}};
  const NodeId text = f.add(3, NodeKind{t}, "T");
  const Document d = commit(f.doc, touch(text));
  const auto* data = d.node(text)->as<NodeKind::Text>();
  EXPECT_EQ(data->style.font_size, 12) << "the other runs stay";
  ASSERT_EQ(data->runs.size(), 1u);
  EXPECT_EQ(data->runs[0].style.font_size, 24) << "the middle run takes Dark's size";
}

TEST(ResolveStyles, StyleVariablesKeepWhatCannotBeResolved) {
  StyleFixture f;
  Document d = f.doc;
  d.styles.mut().push_back(make_style("S:9", "Gone", {doc::StyleKind::Paint{{kGrey}}}, {{"fills/0/color", "deleted"}}));
  d.styles.mut().push_back(make_style("S:10", "Free", {doc::StyleKind::Paint{{kGrey}}}));
  // The whole list is compared, so the fixture's two resolved styles must also come through a
  // second run unchanged.
  const std::vector<doc::Style> before = d.styles;
  resolve_style_variables(d);
  EXPECT_EQ(d.styles, before);
}

TEST(StyleLinks, DirectEditsDropLinksThatNoLongerMatch) {
  StyleFixture f;
  f.doc.styles.mut().push_back(make_style("S:3", "Line", {doc::StyleKind::Paint{{kGrey}}}));
  const NodeId r = f.linked_rect(2);
  const NodeId dark = f.linked_rect(3);
  // Link and paint are set by hand and agree, so the stroke link has no reason to go unless a case
  // changes the strokes.
  f.node(r).rare_mut().styles.stroke = "S:3";
  f.node(r).strokes = {kGrey};
  const NodeId unlinked = f.add(2, NodeType::Rectangle, "U");
  f.doc.changed.clear();
  struct Case {
    std::function<void(Document&)> edit;
    NodeId layer;
    bool fill_kept;
    bool stroke_kept;
    std::string what;
  };
  const std::vector<Case> cases = {
      {[&](Document& d) { d.get_node_mut(r)->fills = {kBlue}; }, r, false, true, "a fill unlike the style"},
      {[&](Document& d) { d.get_node_mut(dark)->fills = {kBlue}; }, dark, true, true,
       "the colour the style shows in the layer's mode"},
      {[&](Document& d) { d.get_node_mut(r)->stroke.mut().weight = 7; }, r, true, true, "a stroke weight"},
      {[&](Document& d) {
         d.get_node_mut(r)->fills = {kBlue};
         // The style's light value turns blue in the same edit, so the layer's new blue fill
         // matches it again. The comparison has to use the style as it is after the variables were
         // resolved.
         d.variables.variables[0].values.at(std::string(kLight)) = color(0, 0, 1);
       },
       r, true, true, "the same edit made on the style's variable"},
      {[&](Document& d) { d.get_node_mut(unlinked)->fills = {kBlue}; }, unlinked, false, false, "no links at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Document after = commit(f.doc, c.edit);
    const doc::StyleRefs& refs = after.node(c.layer)->rare().styles;
    EXPECT_EQ(refs.fill.has_value(), c.fill_kept);
    // Only `r` was given a stroke link, so the layers of the other cases never have one, whatever
    // their row says.
    EXPECT_EQ(refs.stroke.has_value(), c.stroke_kept && c.layer == r);
  }
}

TEST(StyleLinks, TextRunsCarryTheIdOfTheStyleTheyLookLike) {
  StyleFixture f;
  // Read back after the fixture resolved the style, so its size is the light mode's 16 and not the
  // 12 it was made with.
  doc::TextStyle body = std::get<doc::StyleKind::Text>(f.doc.styles[1].kind.value).style;
  doc::TextStyle bold = body;
  bold.font_style = "Bold";
  auto text_layer = [&](NodeId parent, const doc::TextStyle& base, std::vector<doc::StyleRun> runs) {
    NodeKind::Text t;
    t.characters = "one two";
    t.style = base;
    t.runs = std::move(runs);
    const NodeId id = f.add(parent, NodeKind{t}, "T");
    // Only the layer is linked here; putting the id on the characters is left to the step under
    // test.
    f.node(id).rare_mut().styles.text = "S:2";
    f.doc.changed.clear();
    return id;
  };
  const NodeId adopts = text_layer(2, body, {});
  const Document adopted = commit(f.doc, touch(adopts));
  const auto* a = adopted.node(adopts)->as<NodeKind::Text>();
  EXPECT_EQ(a->style.style_id, "S:2") << "characters that look like the style carry its id";
  EXPECT_EQ(adopted.node(adopts)->rare().styles.text, "S:2");

  // One word made bold: that run loses the id, and the link goes.
  const Document bolder = commit(adopted, [&](Document& d) {
    // Copying the text's style copies its style id too, so the bold run still claims to be "S:2"
    // until the commit compares the two.
    auto* t = d.get_node_mut(adopts)->as<NodeKind::Text>();
    doc::TextStyle s = t->style;
    s.font_style = "Bold";
    t->runs = {doc::StyleRun{0, 3, s}};
  });
  const auto* b = bolder.node(adopts)->as<NodeKind::Text>();
  ASSERT_EQ(b->runs.size(), 1u);
  EXPECT_FALSE(b->runs[0].style.style_id);
  EXPECT_EQ(b->style.style_id, "S:2");
  // The link speaks for the whole text, so one run that differs is enough to drop it, while the
  // remaining characters keep their id.
  EXPECT_FALSE(bolder.node(adopts)->rare().styles.text);

  // Ids of a deleted style are removed, and the link with them.
  doc::TextStyle gone = bold;
  // No style in the fixture has this id.
  gone.style_id = "S:7";
  const NodeId stale = text_layer(2, gone, {});
  f.node(stale).rare_mut().styles.text = "S:7";
  f.doc.changed.clear();
  const Document cleaned = commit(f.doc, touch(stale));
  EXPECT_FALSE(cleaned.node(stale)->as<NodeKind::Text>()->style.style_id);
  EXPECT_FALSE(cleaned.node(stale)->rare().styles.text);

  // In the dark frame the style shows size 24: a text of size 12 is not it.
  const NodeId dark = text_layer(3, body, {});
  const Document dark_after = commit(f.doc, touch(dark));
  EXPECT_FALSE(dark_after.node(dark)->as<NodeKind::Text>()->style.style_id);
}

TEST(StyleLinks, LinkingTakesTheStyleInTheLayersModes) {
  StyleFixture f;
  // A style named like another style's id: whichever comes first wins.
  f.doc.styles.mut().insert(f.doc.styles.begin(),
                      make_style("S:8", "S:1", {doc::StyleKind::Paint{{kGrey}}}));
  const NodeId r = f.add(3, NodeType::Rectangle, "R");
  ASSERT_TRUE(apply_style_to_node(f.doc, r, "fillStyle", "S:1").has_value());
  // The lookup text "S:1" meets the name of the style placed in front before it meets the id of
  // the next one. The link then stores the id of the style found, not the text that was asked for.
  EXPECT_EQ(f.doc.node(r)->rare().styles.fill, "S:8");
  ASSERT_TRUE(apply_style_to_node(f.doc, r, "fillStyle", "Brand").has_value());
  // The stored value of "Brand" is red; the layer sits in the dark frame and so takes blue.
  EXPECT_EQ(f.doc.node(r)->fills.get(), std::vector<doc::Paint>{kBlue});
  const auto missing = apply_style_to_node(f.doc, 99, "fillStyle", "Brand");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "no such node 99");
}

// The instance stand-in writes the main component's layer into its copy,
// as synchronisation does; the copy's dark mode must still win.
TEST(Commit, LayersWrittenByInstanceSyncAreResolvedAgain) {
  StyleFixture f;
  const NodeId main_rect = f.linked_rect(2);
  const NodeId copy = f.linked_rect(3);
  f.node(copy).cold_mut().source = main_rect;
  f.doc.changed.clear();
  pathops::CommitSteps steps = installed_steps();
  // Set after the installation, so it stands beside the real resolution steps in the same commit.
  // It writes the main layer's red into the copy, which should show blue.
  steps.sync_instances = [&](Document& d, const Document&, const std::vector<NodeId>&, std::span<const NodeId>) {
    doc::Node& c = *d.get_node_mut(copy);
    c.fills = d.node(main_rect)->fills;
  };
  // Only the main layer is edited. The copy enters the change set through the write of the
  // synchronisation step, and its blue can only come back if the layers written there are resolved
  // afterwards.
  const Document after = commit(f.doc, touch(main_rect), steps);
  EXPECT_EQ(after.node(copy)->fills.get(), std::vector<doc::Paint>{kBlue});
  EXPECT_EQ(after.node(copy)->rare().styles.fill, "S:1");
}

TEST(ReadFile, StylesFollowTheirVariablesOnceRead) {
  auto loaded = open_document_file(std::string(SKETVANE_TEST_DATA_DIR) + "/styles/themes.json");
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  const Document& d = loaded->document;
  // Resolving the styles after reading must not make a newly opened document look edited.
  EXPECT_TRUE(d.changed.empty());
  const auto& stored = std::get<doc::StyleKind::Paint>(d.styles[0].kind.value).paints;
  EXPECT_EQ(stored, std::vector<doc::Paint>{kRed}) << "the stored value takes the first mode";
  EXPECT_EQ(d.node(3)->fills.get(), std::vector<doc::Paint>{kRed});
  // Blue, although the stored value is red: a layer's fill is not simply a copy of what the style
  // stores.
  EXPECT_EQ(d.node(6)->fills.get(), std::vector<doc::Paint>{kBlue});
  EXPECT_EQ(d.node(4)->as<NodeKind::Text>()->style.font_size, 16);
}

}  // namespace
}  // namespace sketvane::engine
