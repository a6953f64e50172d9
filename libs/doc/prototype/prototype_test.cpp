/*
 * Checks the default values of the prototype records, then how nested action lists are copied,
 * compared, visited and pruned. The helpers build small trees whose navigation targets serve as
 * labels, and flatten a tree into the list of labels a visit meets, so expectations are plain
 * number lists. Chains of 20 nested conditionals go past the 16-level limit that both visiting and
 * pruning keep.
 */
#include "doc/prototype/prototype.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

Action nav(NodeId dest) { return {Action::Navigate{dest, false}}; }

// Takes one action list per block and leaves each block without a condition; an empty argument
// gives a conditional with no blocks.
Action cond(std::vector<std::vector<Action>> blocks) {
  Action::Conditional c;
  for (auto& actions : blocks) c.blocks.push_back(ConditionalBlock{std::nullopt, std::move(actions)});
  return {std::move(c)};
}

// Level d holds nav(d) followed by a conditional whose one block is level d + 1.
std::vector<Action> nested(int levels) {
  std::vector<Action> list = {nav(static_cast<NodeId>(levels))};
  // Builds from the inside out, each step wrapping the list made so far. For 2 levels: [nav 2],
  // then [nav 1, cond], then [nav 0, cond], so the result holds 2 conditionals and targets 0 to 2.
  for (int d = levels - 1; d >= 0; --d) list = {nav(static_cast<NodeId>(d)), cond({std::move(list)})};
  return list;
}

// The navigation targets in visiting order, conditionals written as 1000.
std::vector<NodeId> visit_order(const std::vector<Action>& actions) {
  std::vector<NodeId> out;
  visit_entries(actions, [&](const Action& a) {
    const auto* n = std::get_if<Action::Navigate>(&a.value);
    // Anything other than a navigation becomes 1000, so targets in these tests must stay below
    // that.
    out.push_back(n ? n->dest : 1000);
  });
  return out;
}

TEST(Prototype, Defaults) {
  Interaction i;
  i.actions = {Action{Action::Back{}}};
  EXPECT_TRUE(std::holds_alternative<Trigger::OnClick>(i.trigger.value));
  EXPECT_TRUE(std::holds_alternative<Transition::Instant>(i.transition.value));
  EXPECT_EQ(i.duration_ms, 300u);
  EXPECT_TRUE(std::holds_alternative<Easing::EaseOut>(i.easing.value));
  EXPECT_EQ(i.delay_ms, 0u);

  const Action::OpenOverlay overlay;
  EXPECT_EQ(overlay.position, OverlayPosition::Center);
  EXPECT_TRUE(overlay.close_on_outside);
  // Passes only when both optionals are unset.
  EXPECT_FALSE(overlay.background || overlay.offset);

  const PrototypeSettings s;
  EXPECT_EQ(s.device, "None");
  // Exact comparison works because both sides divide 30 by 255 in float.
  EXPECT_EQ(s.background, (Color{30 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1}));
  EXPECT_EQ(s.rotation, DeviceRotation::Portrait);
  EXPECT_EQ(s.color, "");
  EXPECT_EQ(s.custom_size, (geom::Point{1280, 720}));
  EXPECT_FALSE(s.responsive);
}

TEST(Prototype, NestedActionListsCopyDeeply) {
  Interaction original;
  original.actions = nested(5);
  // Index 1 is the conditional, as each level puts its navigation first. The condition makes the
  // copy cover an expression tree as well.
  std::get<Action::Conditional>(original.actions[1].value).blocks[0].condition =
      Expr::op(ExprOp::Less, {Expr::alias("V:1"), Expr::number(3)});
  Interaction copy = original;
  ASSERT_EQ(copy, original);
  // Change the innermost navigation of the copy only.
  int changed = 0;
  visit_entries(copy.actions, [&](Action& a) {
    // Target 5 occurs once, five conditionals down, so the count must end at 1.
    if (auto* n = std::get_if<Action::Navigate>(&a.value); n && n->dest == 5) n->dest = 50, ++changed;
  });
  EXPECT_EQ(changed, 1);
  EXPECT_NE(copy, original);
  // The original still ends in 5, so the copy shares no nested list with it.
  EXPECT_EQ(visit_order(original.actions), (std::vector<NodeId>{0, 1000, 1, 1000, 2, 1000, 3, 1000, 4, 1000, 5}));

  Interaction other = original;
  // The actions stay equal here; the condition alone must make the two differ.
  std::get<Action::Conditional>(other.actions[1].value).blocks[0].condition = Expr::number(1);
  EXPECT_NE(other, original);
}

TEST(Prototype, VisitEntriesOrderAndDepthLimit) {
  // A conditional is visited before its contents, and its blocks follow in order; the empty block
  // adds nothing.
  EXPECT_EQ(visit_order({nav(1), cond({{nav(2), nav(3)}, {}, {nav(4)}}), nav(5)}),
            (std::vector<NodeId>{1, 1000, 2, 3, 4, 5}));
  // Block lists are entered down to 16 levels below the top-level list:
  // navigations 0..16 are visited, deeper ones are not.
  std::vector<NodeId> seen;
  for (NodeId id : visit_order(nested(20))) {
    // Dropping the markers leaves only how deep the navigations were reached.
    if (id != 1000) seen.push_back(id);
  }
  std::vector<NodeId> expected;
  for (NodeId d = 0; d <= 16; ++d) expected.push_back(d);
  EXPECT_EQ(seen, expected);
}

TEST(Prototype, PruneActions) {
  auto drop = [](NodeId dest) {
    // Keeps everything that is not the given navigation, conditionals included, so a conditional
    // can disappear only by running empty.
    return [dest](const Action& a) {
      const auto* n = std::get_if<Action::Navigate>(&a.value);
      return !n || n->dest != dest;
    };
  };
  auto keep_all = [](const Action&) { return true; };
  auto no_conditionals = [](const Action& a) { return !std::holds_alternative<Action::Conditional>(a.value); };
  struct Case {
    std::string name;
    std::vector<Action> actions;
    // Each lambda has its own type; std::function lets one table hold them all.
    std::function<bool(const Action&)> keep;
    std::vector<Action> want;
  };
  // An emptied block keeps its place while a sibling still has an action: [[2], [3]] without 2
  // becomes [[], [3]]. In the last case the inner conditional loses its only action and goes,
  // which empties the outer one too, so contents must be pruned before their conditional is
  // judged.
  const std::vector<Case> cases = {
      {"rejected actions go, the rest keep their order", {nav(1), nav(2), nav(3), nav(2)}, drop(2),
       {nav(1), nav(3)}},
      {"a conditional stays while a block has an action", {cond({{nav(2)}, {nav(3)}})}, drop(2),
       {cond({{}, {nav(3)}})}},
      {"a conditional left without actions goes", {nav(1), cond({{nav(2)}, {nav(2)}}), nav(4)}, drop(2),
       {nav(1), nav(4)}},
      {"a conditional without blocks goes", {cond({}), nav(1)}, keep_all, {nav(1)}},
      {"a rejected conditional goes whole", {cond({{nav(1)}}), nav(2)}, no_conditionals, {nav(2)}},
      {"emptiness propagates upwards", {cond({{cond({{nav(2)}})}})}, drop(2), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pruning works in place, so it gets a copy of the constant case.
    auto actions = c.actions;
    prune_actions(actions, c.keep);
    EXPECT_EQ(actions, c.want);
  }
}

TEST(Prototype, PruneRemovesConditionalsBeyondTheDepthLimit) {
  // The conditional at depth 16 is removed, so the level-15 block keeps only
  // its navigation.
  auto actions = nested(20);
  // The predicate accepts everything, so only the depth limit and emptiness can remove an action.
  prune_actions(actions, [](const Action&) { return true; });
  std::vector<NodeId> seen = visit_order(actions);
  std::erase(seen, NodeId{1000});
  std::vector<NodeId> expected;
  for (NodeId d = 0; d <= 16; ++d) expected.push_back(d);
  EXPECT_EQ(seen, expected);

  // A caller may start deeper: at depth 16 every conditional goes.
  auto shallow = nested(2);
  // The last argument is the depth the given list counts as; at 16 the first conditional is
  // already too deep and takes targets 1 and 2 with it.
  prune_actions(shallow, [](const Action&) { return true; }, 16);
  EXPECT_EQ(shallow, (std::vector<Action>{nav(0)}));
}

}  // namespace
}  // namespace sketvane::doc
