// The action of a kind the editor sends for a new interaction or a changed
// kind: its targets from the page's frames, the layer's variants, the
// frame's layers and the document's variables and modes.

#include "ui/prototype/default_action.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "doc/tree/tree.hpp"

namespace sketvane::ui {
namespace {

using doc::Action;

// Every layer gets the same name and size, so the tests tell layers apart by id and parent alone.
doc::NodeId add(doc::Document& d, doc::NodeId parent, doc::NodeType type, double x, double y = 0) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", x, y, 100, 100).value();
}

// Frames A, B and C in presentation order, left to right.
struct Frames {
  // The document has to be declared before the ids, because members are initialised in declaration
  // order and each id comes from an insert into it. Parent 1 is the page.
  doc::Document d{"Plan"};
  doc::NodeId a = add(d, 1, doc::NodeType::Frame, 0);
  doc::NodeId b = add(d, 1, doc::NodeType::Frame, 200);
  doc::NodeId c = add(d, 1, doc::NodeType::Frame, 400);
};

// Gives 0 both for no action and for an action without a destination, so a missing result fails an
// id comparison instead of dereferencing an empty optional.
doc::NodeId dest_of(const std::optional<Action>& action) {
  if (!action) return 0;
  return std::visit(
      [](const auto& a) -> doc::NodeId {
        // Asks at compile time whether the alternative has a dest member, so this helper needs no
        // list of kinds.
        if constexpr (requires { a.dest; }) {
          return a.dest;
        } else {
          return 0;
        }
      },
      action->value);
}

TEST(DefaultAction, NavigateGoesToTheFirstOtherFrameOrTheOnlyOne) {
  Frames f;
  const doc::NodeId in_b = add(f.d, f.b, doc::NodeType::Rectangle, 210, 10);
  const doc::NodeId in_a = add(f.d, f.a, doc::NodeType::Rectangle, 10, 10);
  // Frame A comes first and does not hold the layer, so it is taken. For the layer in A the search
  // passes over A and stops at B.
  EXPECT_EQ(default_action("Navigate to", f.d, 1, in_b), (Action{Action::Navigate{f.a, false}}));
  EXPECT_EQ(dest_of(default_action("Navigate to", f.d, 1, in_a)), f.b);
  // A rectangle on the page itself has no frame of its own.
  const doc::NodeId loose = add(f.d, 1, doc::NodeType::Rectangle, 900);
  EXPECT_EQ(dest_of(default_action("Navigate to", f.d, 1, loose)), f.a);

  doc::Document one("Plan");
  const doc::NodeId only = add(one, 1, doc::NodeType::Frame, 0);
  const doc::NodeId inside = add(one, only, doc::NodeType::Rectangle, 10, 10);
  // With no other frame to offer, the layer's own frame is used in place of no action.
  EXPECT_EQ(dest_of(default_action("Navigate to", one, 1, inside)), only);
}

TEST(DefaultAction, APageWithoutFramesGivesNoneForFrameKindsButBackStillWorks) {
  doc::Document d("Plan");
  // The rectangle lies on the page, outside any frame or component, and the document has no
  // variables, so each kind in the loop below lacks the target it looks for.
  const doc::NodeId r = add(d, 1, doc::NodeType::Rectangle, 0);
  for (const char* kind : {"Navigate to", "Open overlay", "Swap overlay", "Scroll to", "Change to", "Set variable",
                           "Set variable mode"})
    EXPECT_FALSE(default_action(kind, d, 1, r)) << kind;
  EXPECT_EQ(default_action("Back", d, 1, r), (Action{Action::Back{}}));
  EXPECT_EQ(default_action("Close overlay", d, 1, r), (Action{Action::CloseOverlay{}}));
  EXPECT_EQ(default_action("Open link", d, 1, r), (Action{Action::OpenUrl{""}}));
  const std::optional<Action> conditional = default_action("Conditional", d, 1, r);
  // Stops the test here if there is no action, since the next line dereferences it; the size check
  // below guards blocks[0] in the same way.
  ASSERT_TRUE(conditional);
  const auto& blocks = std::get<Action::Conditional>(conditional->value).blocks;
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].condition, doc::Expr::boolean(true)) << "without variables a new block holds true";
  EXPECT_TRUE(blocks[0].actions.empty());
  // Labels are compared byte for byte.
  EXPECT_FALSE(default_action("back", d, 1, r));
  EXPECT_FALSE(default_action("Teleport", d, 1, r));
}

TEST(DefaultAction, AChangedKindKeepsADestinationThatIsStillAFrame) {
  Frames f;
  const doc::NodeId in_a = add(f.d, f.a, doc::NodeType::Rectangle, 10, 10);
  // Both values differ from what a fresh action would get, which is frame B and no preserved
  // scroll, so finding C and true in the results proves they were carried over.
  const Action to_c{Action::Navigate{f.c, true}};
  EXPECT_EQ(default_action("Swap overlay", f.d, 1, in_a, &to_c), (Action{Action::SwapOverlay{f.c}}));
  EXPECT_EQ(default_action("Navigate to", f.d, 1, in_a, &to_c), (Action{Action::Navigate{f.c, true}}))
      << "preserve scroll comes along from a navigate action";
  EXPECT_EQ(default_action("Open overlay", f.d, 1, in_a, &to_c),
            (Action{Action::OpenOverlay{f.c, doc::OverlayPosition::Center, true, {}, {}}}));
  // Points at a rectangle inside A. The destination is dropped and the usual choice applies: the
  // first frame that is not A, which is B.
  const Action to_rect{Action::Navigate{in_a, false}};
  EXPECT_EQ(dest_of(default_action("Swap overlay", f.d, 1, in_a, &to_rect)), f.b) << "a layer that is no frame";
}

TEST(DefaultAction, ScrollToTheFirstOtherLayerOfTheFrame) {
  Frames f;
  const doc::NodeId first = add(f.d, f.a, doc::NodeType::Rectangle, 10, 10);
  const doc::NodeId second = add(f.d, f.a, doc::NodeType::Rectangle, 10, 50);
  // The frame's subtree is walked in order: the frame itself is passed over, then the first
  // rectangle matches. When that rectangle is the one scrolling, the walk goes on to the second.
  EXPECT_EQ(default_action("Scroll to", f.d, 1, second), (Action{Action::ScrollTo{first, geom::Point{0, 0}}}));
  EXPECT_EQ(dest_of(default_action("Scroll to", f.d, 1, first)), second);
  EXPECT_EQ(dest_of(default_action("Scroll to", f.d, 1, f.a)), first) << "the frame itself is skipped";
  EXPECT_FALSE(default_action("Scroll to", f.d, 1, f.b)) << "a frame with nothing in it";
}

TEST(DefaultAction, ChangeToTheFirstOtherVariant) {
  doc::Document d("Plan");
  const doc::NodeId set = add(d, 1, doc::NodeType::ComponentSet, 0);
  const doc::NodeId small = add(d, set, doc::NodeType::Component, 0);
  const doc::NodeId large = add(d, set, doc::NodeType::Component, 200);
  // Lies inside the large variant, so the component that owns it is large and the first other
  // variant is small.
  const doc::NodeId label = add(d, large, doc::NodeType::Rectangle, 210, 10);
  EXPECT_EQ(variant_choices(d, label), (std::vector<doc::NodeId>{small, large}));
  EXPECT_EQ(default_action("Change to", d, 1, label), (Action{Action::ChangeTo{small}}));
  // Here the first variant is the layer itself, so the search moves on to the next one.
  EXPECT_EQ(default_action("Change to", d, 1, small), (Action{Action::ChangeTo{large}}));
  // A component outside a set is its only variant.
  const doc::NodeId alone = add(d, 1, doc::NodeType::Component, 600);
  EXPECT_EQ(variant_choices(d, alone), (std::vector<doc::NodeId>{alone}));
  // With a single choice the component becomes its own target instead of giving no action.
  EXPECT_EQ(default_action("Change to", d, 1, alone), (Action{Action::ChangeTo{alone}}));
  const doc::NodeId plain = add(d, 1, doc::NodeType::Rectangle, 900);
  // The rectangle is neither inside a component nor an instance, so there is nothing to start
  // from.
  EXPECT_TRUE(variant_choices(d, plain).empty());
}

TEST(DefaultAction, VariablesAndModes) {
  doc::Document d("Plan");
  const doc::NodeId r = add(d, 1, doc::NodeType::Rectangle, 0);
  // The variable gets a type but no value, so the value checked below must come from the fallback
  // for a boolean.
  doc::Variable flag;
  flag.id = "VariableID:1";
  flag.name = "flag";
  flag.resolved_type = doc::VariableType::Boolean;
  d.variables.variables = std::vector<doc::Variable>{flag};
  // The first collection has no modes and must be passed over; the second offers two, of which the
  // later one is expected.
  d.variables.collections = {doc::Collection{"C:0", "Empty", {}, {}},
                             doc::Collection{"C:1", "Theme", {{"m1", "Light"}, {"m2", "Dark"}}, {}}};
  EXPECT_EQ(default_action("Set variable mode", d, 1, r), (Action{Action::SetVariableMode{"C:1", "m2"}}));
  // With a single mode there is no second to prefer, so that one is used.
  d.variables.collections = {doc::Collection{"C:1", "Theme", {{"m1", "Light"}}, {}}};
  EXPECT_EQ(default_action("Set variable mode", d, 1, r), (Action{Action::SetVariableMode{"C:1", "m1"}}));
  const std::optional<Action> set = default_action("Set variable", d, 1, r);
  ASSERT_TRUE(set);
  const auto& sv = std::get<Action::SetVariable>(set->value);
  EXPECT_EQ(sv.variable, "VariableID:1");
  EXPECT_EQ(sv.value, (doc::VariableValue{doc::VariableValue::Boolean{true}}));
  // The new action holds a plain value only; no expression is set beside it.
  EXPECT_FALSE(sv.expr);
}

}  // namespace
}  // namespace sketvane::ui
