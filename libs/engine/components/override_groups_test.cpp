/*
 * Exercises the override group operations on small hand-built layers. The comparing and copying
 * tests are tables: a row supplies callables that build and edit its layers, and a single loop at
 * the end runs the operation, so a new case needs only a new row. The binding, set and reference
 * tests work step by step on records they keep editing, so the order of their statements matters
 * there. The expected lists are vectors, which makes the order of the groups part of what is
 * checked.
 */
#include "engine/components/override_groups.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "base/json/typed.hpp"
#include "doc/prototype/prototype.hpp"

namespace sketvane::engine {
namespace {

using doc::Node;
using doc::NodeKind;
using doc::NodeType;
using G = OverrideGroup;

// Takes the same arguments each time, so two layers of one type start out equal and differ only in
// what a row changes afterwards.
Node layer(NodeType type) { return Node::make(7, NodeKind::of_type(type), "Layer", 100, 50); }
// The default AutoLayout matters by being present: padding, gap and alignment are compared only
// when both layers have a layout.
Node laid_out(NodeType type) {
  Node n = layer(type);
  n.layout = doc::AutoLayout{};
  return n;
}
// Dereferences the result of as without a check, so the layer must be a text layer; a row that
// replaces the kind must not call this afterwards.
doc::NodeKind::Text& text_of(Node& n) { return *n.as<NodeKind::Text>(); }
// The same precondition holds here for instance layers.
doc::NodeKind::Instance& instance_of(Node& n) { return *n.as<NodeKind::Instance>(); }

// The names stand in the order of the enumerators, because the loop turns an index into a group;
// adding a group means adding its name at the same place.
TEST(OverrideGroups, NamesAndTheirJsonForm) {
  const std::vector<std::string_view> names = {"fills",   "strokes", "effects",  "opacity",      "visible",
                                               "name",    "corners", "characters", "textStyle",  "padding",
                                               "gap",     "alignment", "grids",  "exports",      "interactions",
                                               "size",    "position", "component", "props",      "slot"};
  // Asserted rather than expected: with a longer list the loop would cast indices that have no
  // enumerator, and with a shorter one some groups would go unchecked.
  ASSERT_EQ(names.size(), kOverrideGroupCount);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Works because the enumerators count up from 0 without gaps: index 8 is "textStyle" and also
    // OverrideGroup::TextStyle.
    const auto g = static_cast<OverrideGroup>(i);
    EXPECT_EQ(override_group_name(g), names[i]);
    EXPECT_EQ(override_group_from_name(names[i]), g);
    // The JSON form has the quotes of a JSON string around the name. A failed write falls back to
    // a text without them, so it shows up as a mismatch.
    EXPECT_EQ(base::json::to_text(g).value_or(""), fmt::format("\"{}\"", names[i]));
  }
  // Near misses: another case, a missing last letter, a trailing space. The lookup neither folds
  // case nor trims.
  for (std::string_view other : {"Fills", "fill", "", "other", "slot "})
    EXPECT_EQ(override_group_from_name(other), std::nullopt) << other;
  // The stored set reads as groups, and what no group names is refused.
  auto read = base::json::from_text<std::vector<OverrideGroup>>(R"(["size","fills"])");
  // Must stop the test on failure, since the next line dereferences the result. That line also
  // shows that the list keeps its written order, Size before Fills, although Fills comes first in
  // the enumeration.
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (std::vector<G>{G::Size, G::Fills}));
  EXPECT_FALSE((base::json::from_text<std::vector<OverrideGroup>>(R"(["Size"])").has_value()));
}

// The rows pair differences that count with those that do not. For the width, 100 against
// 100.0000005 differs by 5e-7, inside the 1e-6 tolerance, while 100.00001 differs by 1e-5 and
// reports Size.
TEST(OverrideGroups, ChangedGroups) {
  const struct {
    std::string_view what;
    std::function<Node()> a;
    // Applied to a copy of the first layer, so whatever the edit leaves alone is equal on both
    // sides.
    std::function<void(Node&)> change;
    // Expected in the fixed reporting order, which is not that of the enumeration: Size and
    // Position come right after Corners.
    std::vector<G> groups;
  } cases[] = {
      {"a copy of one record", [] { return layer(NodeType::Frame); }, [](Node&) {}, {}},
      {"only the children changed", [] { return layer(NodeType::Frame); }, [](Node& n) { n.children = {3, 4}; }, {}},
      {"width 100 against 100.0000005 is the same size", [] { return layer(NodeType::Frame); },
       [](Node& n) { n.width = 100.0000005; }, {}},
      {"width 100 against 100.00001", [] { return layer(NodeType::Frame); }, [](Node& n) { n.width = 100.00001; },
       {G::Size}},
      {"a translation off by 1e-12", [] { return layer(NodeType::Frame); },
       [](Node& n) { n.transform.e += 1e-12; }, {G::Position}},
      {"blend alone", [] { return layer(NodeType::Rectangle); },
       [](Node& n) { n.blend = doc::BlendMode::Multiply; }, {G::Opacity}},
      {"text against a rectangle, however different", [] { return layer(NodeType::Text); },
       [](Node& n) { n.kind = NodeKind::of_type(NodeType::Rectangle); }, {}},
      {"leading trim alone", [] { return layer(NodeType::Text); },
       [](Node& n) { text_of(n).leading_trim = doc::LeadingTrim::CapHeight; }, {}},
      {"characters and the line limit", [] { return layer(NodeType::Text); },
       [](Node& n) {
         // Two fields of one text record land in two groups: the characters in their own, the line
         // limit in the text style.
         text_of(n).characters = "Hi";
         text_of(n).max_lines = 2;
       },
       {G::Characters, G::TextStyle}},
      {"auto layout on one side only", [] { return laid_out(NodeType::Frame); },
       [](Node& n) { n.layout = std::nullopt; }, {}},
      {"equal fills with other fill style links", [] { return layer(NodeType::Rectangle); },
       [](Node& n) { n.rare_mut().styles.fill = "S:1"; }, {}},
      {"another grid style link", [] { return layer(NodeType::Frame); },
       [](Node& n) { n.rare_mut().styles.grid = "S:2"; }, {G::Grids}},
      {"an instance against a frame", [] { return layer(NodeType::Instance); },
       [](Node& n) { n.kind = NodeKind::of_type(NodeType::Frame); }, {}},
      {"every compared field of two laid-out instances, in the fixed order",
       [] { return laid_out(NodeType::Instance); },
       [](Node& n) {
         // The 17 edits of this row touch one group apiece. Left out are Characters and TextStyle,
         // which need two text layers, and Slot, which the comparison does not report.
         n.fills = {doc::solid_paint({1, 0, 0, 1})};
         n.stroke.mut().weight = 3;
         n.cold_mut().effects.push_back(doc::Effect{});
         n.opacity = 0.5f;
         n.visible = false;
         n.name = "Other";
         // Smoothing alone is enough for Corners; no radius is touched.
         n.cold_mut().corners.smoothing = 0.5;
         n.height = 60;
         // Position has no tolerance, unlike size: an earlier row shifts the transform by 1e-12
         // and still expects Position.
         n.transform.f = 3;
         // One layout record feeds three groups, so the three edits below must come back as
         // Padding, Gap and Alignment separately. A single changed side is enough for Padding.
         doc::AutoLayout l = *n.layout;
         l.padding[2] = 1;
         l.cross_gap = 1;
         l.content_align = doc::ContentAlign::SpaceBetween;
         n.layout = l;
         n.rare_mut().grids.push_back(doc::LayoutGrid{});
         n.rare_mut().exports.push_back(doc::ExportSetting{});
         n.rare_mut().interactions.push_back(doc::Interaction{});
         // The component and the property values sit in the same instance record but are reported
         // as separate groups.
         instance_of(n).component = 9;
         instance_of(n).props["p"] = true;
       },
       {G::Fills, G::Strokes, G::Effects, G::Opacity, G::Visible, G::Name, G::Corners, G::Size, G::Position,
        G::Padding, G::Gap, G::Alignment, G::Grids, G::Exports, G::Interactions, G::Component, G::Props}},
      {"an instance property value", [] { return layer(NodeType::Instance); },
       [](Node& n) { instance_of(n).props["p"] = "x"; }, {G::Props}},
  };
  for (const auto& c : cases) {
    const Node a = c.a();
    // The edit must reach the copy alone. If a write through one of the mut accessors also showed
    // in the first layer, the two would compare equal and the row would fail.
    Node b = a;
    c.change(b);
    EXPECT_EQ(changed_override_groups(a, b), c.groups) << c.what;
    // The swapped call catches a comparison that tests the kind or the layout of only one side, as
    // in the rows with a text against a rectangle or a layout on one side.
    EXPECT_EQ(changed_override_groups(b, a), c.groups) << c.what << " (swapped)";
  }
}

// Layers of unlike types are paired on purpose: properties the target has no place for are left
// out, while bindings and style links still travel because layers of any type can hold them.
TEST(OverrideGroups, CopyingAGroup) {
  const struct {
    std::string_view what;
    std::function<Node()> from;
    std::function<Node()> to;
    // Kept as text so that the call goes through the overload taking a name, which lets a row pass
    // a name that no group has.
    std::string_view group;
    // Receives both layers, so a row can compare the result with its source instead of spelling
    // the value out again.
    std::function<void(const Node& from, const Node& to)> check;
  } cases[] = {
      {"padding onto a layer without auto layout moves only the bindings",
       [] {
         Node n = laid_out(NodeType::Frame);
         doc::AutoLayout l = *n.layout;
         l.padding = {1, 2, 3, 4};
         n.layout = l;
         n.rare_mut().bound = {{"paddingTop", "v:1"}};
         return n;
       },
       [] { return layer(NodeType::Frame); }, "padding",
       [](const Node&, const Node& to) {
         // Copying the padding must not give the target a layout it did not have.
         EXPECT_FALSE(to.layout.has_value());
         EXPECT_EQ(to.rare().bound, (BindingMap{{"paddingTop", "v:1"}}));
       }},
      {"text style onto a frame takes only the text style link",
       [] {
         Node n = layer(NodeType::Text);
         // A frame has no line limit, so this value has nowhere to go; only the link set below
         // arrives.
         text_of(n).max_lines = 3;
         n.rare_mut().styles.text = "T:1";
         return n;
       },
       [] { return layer(NodeType::Frame); }, "textStyle",
       [](const Node&, const Node& to) {
         EXPECT_EQ(to.rare().styles.text, "T:1");
         EXPECT_TRUE(to.is(NodeType::Frame));
       }},
      {"props onto a frame takes only the component property bindings",
       [] {
         Node n = layer(NodeType::Instance);
         instance_of(n).props["p"] = true;
         // Two bindings of different groups, to show that copying "props" picks out the component
         // property one.
         n.rare_mut().bound = {{"componentProperties/p", "v:1"}, {"opacity", "v:2"}};
         return n;
       },
       [] {
         Node n = layer(NodeType::Frame);
         n.rare_mut().bound = {{"componentProperties/q", "v:3"}};
         return n;
       },
       "props",
       [](const Node&, const Node& to) {
         EXPECT_TRUE(to.is(NodeType::Frame));
         // Of the three bindings involved, "p" arrives, "q" is dropped because the source lacks
         // it, and "opacity" stays behind because it belongs to another group.
         EXPECT_EQ(to.rare().bound, (BindingMap{{"componentProperties/p", "v:1"}}));
       }},
      {"props between instances",
       [] {
         Node n = layer(NodeType::Instance);
         instance_of(n).props["p"] = true;
         return n;
       },
       [] { return layer(NodeType::Instance); }, "props",
       [](const Node& from, const Node& to) {
         EXPECT_EQ(to.as<NodeKind::Instance>()->props, from.as<NodeKind::Instance>()->props);
       }},
      {"slot changes nothing", [] { return layer(NodeType::Frame); },
       [] {
         Node n = layer(NodeType::Frame);
         // Differs from the name the helper gives the source, so a copy of the name would be
         // noticed.
         n.name = "Mine";
         return n;
       },
       "slot", [](const Node&, const Node& to) { EXPECT_EQ(to.name, "Mine"); }},
      {"a name no group has changes nothing", [] { return layer(NodeType::Frame); },
       [] {
         Node n = layer(NodeType::Frame);
         n.name = "Mine";
         // This binding is the probe: if "Name" were taken for the name group, the source's lack
         // of such a binding would drop it and leave 0 bindings instead of 1.
         n.rare_mut().bound = {{"name", "v:1"}};
         return n;
       },
       "Name", [](const Node&, const Node& to) { EXPECT_EQ(to.rare().bound.size(), 1u); }},
      {"fills from a layer without fill bindings drop the other's",
       [] {
         Node n = layer(NodeType::Rectangle);
         n.fills = {doc::solid_paint({0, 1, 0, 1})};
         return n;
       },
       [] {
         Node n = layer(NodeType::Rectangle);
         // One binding inside the group and one outside it: the first must go, the second must
         // survive.
         n.rare_mut().bound = {{"fills/0", "v:1"}, {"opacity", "v:2"}};
         n.rare_mut().styles.fill = "S:1";
         return n;
       },
       "fills",
       [](const Node& from, const Node& to) {
         EXPECT_EQ(to.fills.get(), from.fills.get());
         EXPECT_EQ(to.rare().bound, (BindingMap{{"opacity", "v:2"}}));
         // An absent link is carried over as well, so "S:1" is cleared, even though
         // changed_override_groups does not count differing fill links as a difference.
         EXPECT_EQ(to.rare().styles.fill, std::nullopt);
       }},
      {"size carries the child layout, and auto resize between text layers",
       [] {
         Node n = layer(NodeType::Text);
         n.width = 30;
         // The sizing mode within a parent's layout belongs to the size group, along with width
         // and height.
         n.child_layout.mut().sizing_h = doc::Sizing::Fill;
         text_of(n).auto_resize = doc::TextAutoResize::Height;
         // Shares the text record with auto_resize, so this catches a copy that moves the whole
         // record instead of the one field.
         text_of(n).characters = "kept apart";
         return n;
       },
       [] { return layer(NodeType::Text); }, "size",
       [](const Node&, const Node& to) {
         EXPECT_EQ(to.width, 30);
         EXPECT_EQ(to.child_layout->sizing_h, doc::Sizing::Fill);
         EXPECT_EQ(to.as<NodeKind::Text>()->auto_resize, doc::TextAutoResize::Height);
         EXPECT_EQ(to.as<NodeKind::Text>()->characters, "");
       }},
      {"characters carry their runs and paragraphs",
       [] {
         Node n = layer(NodeType::Text);
         text_of(n).characters = "Hello";
         // Runs go with the characters rather than with "textStyle".
         text_of(n).runs = {doc::StyleRun{0, 2, {}}};
         return n;
       },
       [] { return layer(NodeType::Text); }, "characters",
       [](const Node& from, const Node& to) {
         EXPECT_EQ(to.as<NodeKind::Text>()->characters, "Hello");
         EXPECT_EQ(to.as<NodeKind::Text>()->runs, from.as<NodeKind::Text>()->runs);
       }},
  };
  for (const auto& c : cases) {
    const Node from = c.from();
    Node to = c.to();
    // The checks run inside lambdas, where a failure would name only its own line; the trace adds
    // the row. It has to be set before the copy and the check.
    SCOPED_TRACE(c.what);
    copy_override_group(from, to, c.group);
    c.check(from, to);
  }
}

// Covers the mapping from key to group first, then the groups two layers share through equal
// bindings.
TEST(OverrideGroups, BindingGroups) {
  // Paint paths go by their list and plain keys by their property, so "fills/0/color" and "fill"
  // both give Fills. "layoutGrids" paths give none although a Grids group exists, and
  // "componentPropertie" falls short of the prefix and is no known key either.
  const std::pair<std::string_view, std::optional<G>> keys[] = {
      {"componentProperties/x", std::nullopt},
      {"componentProperties/", std::nullopt},
      {"componentPropertie", std::nullopt},
      {"fills/0/color", G::Fills},
      {"fills/3", G::Fills},
      {"fill", G::Fills},
      {"strokes/0/color", G::Strokes},
      {"effects/1/radius", G::Effects},
      {"layoutGrids/0/size", std::nullopt},
      {"opacity", G::Opacity},
      {"width", G::Size},
      {"itemSpacing", G::Gap},
      {"fontSize", G::TextStyle},
      {"characters", G::Characters},
      {"cornerRadius", G::Corners},
      {"rotation", std::nullopt},
  };
  for (const auto& [key, group] : keys) EXPECT_EQ(binding_group_of_key(key), group) << key;

  Node a = layer(NodeType::Frame);
  Node b = layer(NodeType::Frame);
  // Against the bindings below, "opacity" has another variable and drops out, "rotation" matches
  // but has no group, and the two matching fill keys give Fills once.
  a.rare_mut().bound = {{"opacity", "v:1"}, {"fills/0/color", "v:2"}, {"fill", "v:2"}, {"rotation", "v:3"}};
  b.rare_mut().bound = {{"opacity", "v:9"}, {"fills/0/color", "v:2"}, {"fill", "v:2"}, {"rotation", "v:3"}};
  EXPECT_EQ(shared_binding_groups(a, b), std::vector<G>{G::Fills});
  // Now "opacity" matches too. The map is walked in key order, "fill" before "opacity", hence
  // Fills before Opacity.
  b.rare_mut().bound["opacity"] = "v:1";
  EXPECT_EQ(shared_binding_groups(a, b), (std::vector<G>{G::Fills, G::Opacity}));
}

TEST(OverrideGroups, SetsBindingsAndReferences) {
  // "custom" belongs to no group and stands for a hand-edited name: the removals must leave it
  // alone, while keeping a list of groups drops it.
  OverrideSet set = {"fills", "name", "position", "props", "component", "custom"};
  remove_top_level_groups(set);
  EXPECT_EQ(set, (OverrideSet{"custom", "fills", "name"}));
  // Size is not in the set; removing an absent group has no effect.
  remove_override_groups(set, std::vector<G>{G::Fills, G::Size});
  EXPECT_EQ(set, (OverrideSet{"custom", "name"}));
  keep_override_groups(set, std::vector<G>{G::Name});
  EXPECT_EQ(set, OverrideSet{"name"});
  // An empty list means keep nothing, not keep everything.
  keep_override_groups(set, {});
  EXPECT_TRUE(set.empty());

  std::vector<std::optional<G>> groups;
  // A field without a group still adds an empty entry, so the result has one entry per reference.
  prop_ref_groups(BindingMap{{"slot", "content"}}, groups);
  EXPECT_EQ(groups, std::vector<std::optional<G>>{std::nullopt});
  prop_ref_groups(BindingMap{{"mainComponent", "a"}, {"characters", "b"}, {"visible", "c"}}, groups);
  // The vector was not cleared, so the first entry is from the call before. The rest follow key
  // order, "characters", "mainComponent", "visible", not the order written in the call.
  EXPECT_EQ(groups, (std::vector<std::optional<G>>{std::nullopt, G::Characters, G::Component, G::Visible}));

  // The takes below edit this map in turn, and what is left after both shows that neither removed
  // more than it handed back.
  BindingMap bound = {{"componentProperties/a", "v:1"}, {"opacity", "v:2"}, {"fills/0/color", "v:3"}};
  EXPECT_EQ(take_group_bindings(bound, G::Fills), (BindingMap{{"fills/0/color", "v:3"}}));
  EXPECT_EQ(take_component_property_bindings(bound), (BindingMap{{"componentProperties/a", "v:1"}}));
  EXPECT_EQ(bound, (BindingMap{{"opacity", "v:2"}}));
  // Matched by the property a field refers to, not by the field, so one call takes both references
  // to "title".
  BindingMap refs = {{"characters", "title"}, {"visible", "title"}, {"mainComponent", "icon"}};
  EXPECT_EQ(take_property_references_to(refs, "title"), (BindingMap{{"characters", "title"}, {"visible", "title"}}));
  EXPECT_EQ(refs, (BindingMap{{"mainComponent", "icon"}}));
}

// Starts from one filled-in interaction and changes a single part at a time, so a part the
// comparison forgets makes exactly its own index fail.
TEST(OverrideGroups, InteractionsCompareEveryPart) {
  doc::Interaction a;
  a.actions = {doc::Action{doc::Action::Navigate{5, false}}};
  // Given a direction so that a change can keep the same kind of transition and differ only inside
  // it; the easing below likewise goes from 15 to 16 in its last value.
  a.transition.value = doc::Transition::Push{doc::Direction::Right};
  a.easing.value = doc::Easing::CustomSpring{1, 100, 15};
  const std::vector<std::function<void(doc::Interaction&)>> changes = {
      [](doc::Interaction& i) { i.duration_ms = 1; },
      [](doc::Interaction& i) { i.delay_ms = 1; },
      [](doc::Interaction& i) { i.trigger.value = doc::Trigger::AfterDelay{5}; },
      [](doc::Interaction& i) { i.actions.push_back(doc::Action{doc::Action::Back{}}); },
      [](doc::Interaction& i) { i.transition.value = doc::Transition::Push{doc::Direction::Left}; },
      [](doc::Interaction& i) { i.easing.value = doc::Easing::CustomSpring{1, 100, 16}; },
  };
  // Without this, a comparison that always answered false would pass the loop.
  EXPECT_TRUE(interactions_equal(a, a));
  for (std::size_t k = 0; k < changes.size(); ++k) {
    // A fresh copy for each change; otherwise earlier differences would hide a part that is not
    // compared.
    doc::Interaction b = a;
    changes[k](b);
    EXPECT_FALSE(interactions_equal(a, b)) << k;
  }
}

}  // namespace
}  // namespace sketvane::engine
