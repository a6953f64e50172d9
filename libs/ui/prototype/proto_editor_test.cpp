// The prototype edit runners through the real dispatcher: which layers an
// edit reaches, what the runner's own members and the extra ones do, a
// refused command reported and undone, the open action's memory, the
// trigger of a menu label and a fixed value's JSON.

#include "ui/prototype/proto_editor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using doc::Action;

doc::Interaction going_to(doc::NodeId dest) {
  doc::Interaction i;
  i.actions = {Action{Action::Navigate{dest, false}}};
  return i;
}

// Frames A and B, and three rectangles: r1 and r2 with the same two
// interactions (to A, then to B), r3 with one to B.
struct Scene {
  doc::Document d;
  doc::NodeId a = 0, b = 0, r1 = 0, r2 = 0, r3 = 0;
  Scene() {
    const auto add = [&](doc::NodeType type, std::string name, double x) {
      return doc::insert_new_node(d, 1, doc::NodeKind::of_type(type), std::move(name), x, 0, 100, 100).value();
    };
    a = add(doc::NodeType::Frame, "A", 0);
    b = add(doc::NodeType::Frame, "B", 200);
    r1 = add(doc::NodeType::Rectangle, "r1", 400);
    r2 = add(doc::NodeType::Rectangle, "r2", 500);
    r3 = add(doc::NodeType::Rectangle, "r3", 600);
    for (const doc::NodeId r : {r1, r2}) d.node_mut(r).value()->rare_mut().interactions = {going_to(a), going_to(b)};
    d.node_mut(r3).value()->rare_mut().interactions = {going_to(b)};
  }
};

struct App {
  EditorApp app;
  explicit App(const doc::Document& d) : app(engine::Engine::from_document(d), HostHooks{}) {}
  void select(std::vector<doc::NodeId> ids) { app.engine.active_tab()->selection = std::move(ids); }
  const std::vector<doc::Interaction>& interactions(doc::NodeId id) {
    return app.engine.active_tab()->document->node(id)->rare().interactions;
  }
  std::size_t undo_steps() { return app.engine.active_tab()->undo.size(); }
};

TEST(InteractionEditIds, TheWholeSelectionOnlyWhileItsInteractionsAreEqual) {
  const Scene s;
  App t(s.d);
  struct Case {
    std::vector<doc::NodeId> selection;
    doc::NodeId edited;
    std::vector<doc::NodeId> expected;
  };
  const std::vector<Case> cases = {
      {{s.r2, s.r1}, s.r1, {s.r2, s.r1}},  // equal lists: every layer, in selection order
      {{s.r1}, s.r1, {s.r1}},              // a selection of one
      {{s.r1, s.r2}, s.r3, {s.r3}},        // the edited layer is not selected
      {{s.r1, s.r3}, s.r1, {s.r1}},        // one difference
      {{s.r1, 999}, s.r1, {s.r1}},         // a missing layer equals only a missing one
      {{998, 999}, 999, {998, 999}},
      {{}, s.r1, {s.r1}},
  };
  for (const Case& c : cases) {
    t.select(c.selection);
    EXPECT_EQ(interaction_edit_ids(t.app, c.edited), c.expected) << "edited " << c.edited;
  }
}

TEST(RunProtoEdit, EditsEverySelectedLayerUntilTheyDiffer) {
  const Scene s;
  App t(s.d);
  t.select({s.r1, s.r2});
  const ProtoAddress first{.layer = s.r1, .interaction = 0, .path = {0}};
  set_proto_action(t.app, first, Action{Action::Back{}});
  EXPECT_FALSE(t.app.last_error) << *t.app.last_error;
  EXPECT_EQ(t.interactions(s.r1)[0].actions[0], Action{Action::Back{}});
  EXPECT_EQ(t.interactions(s.r2)[0].actions[0], Action{Action::Back{}}) << "both selected layers";
  EXPECT_EQ(t.undo_steps(), 1u) << "one command, one undo step";

  // While both are selected, an interaction field reaches both as well.
  set_interaction_fields(t.app, s.r2, 0, json::Value(json::Object{{"duration_ms", json::Value(500)}}));
  EXPECT_EQ(t.interactions(s.r1)[0].duration_ms, 500u);
  EXPECT_EQ(t.interactions(s.r2)[0].duration_ms, 500u);
  // r2 alone gets another easing: the next edit reaches only the edited layer.
  (void)t.app.run_command("proto.interaction.set",
                          json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(s.r2)})},
                                                   {"index", json::Value(0)},
                                                   {"easing", json::Value("linear")}}));
  EXPECT_FALSE(t.app.last_error) << *t.app.last_error;
  EXPECT_EQ(t.interactions(s.r2)[0].easing, doc::Easing{doc::Easing::Linear{}});
  EXPECT_EQ(t.interactions(s.r1)[0].easing, doc::Easing{doc::Easing::EaseOut{}});
  set_proto_action(t.app, first, Action{Action::CloseOverlay{}});
  EXPECT_EQ(t.interactions(s.r1)[0].actions[0], Action{Action::CloseOverlay{}});
  EXPECT_EQ(t.interactions(s.r2)[0].actions[0], Action{Action::Back{}});
  EXPECT_EQ(t.undo_steps(), 4u);
}

TEST(RunProtoEdit, ExtraMembersOverrideTheRunnersOwnAndOthersAreDropped) {
  const Scene s;
  App t(s.d);
  const ProtoAddress first{.layer = s.r1, .interaction = 0, .path = {0}};
  // "index" of the extra members wins: the second interaction changes.
  const json::Value extra(json::Object{{"index", json::Value(1)},
                                       {"action", json::Value(json::Object{{"type", json::Value("back")}})}});
  EXPECT_TRUE(run_proto_edit(t.app, first, "proto.action.set", extra));
  EXPECT_EQ(t.interactions(s.r1)[1].actions[0], Action{Action::Back{}});
  EXPECT_EQ(t.interactions(s.r1)[0], going_to(s.a));
  // Extra arguments that are not an object are dropped: the command runs
  // with the runner's members alone (and refuses for want of "to").
  EXPECT_FALSE(run_proto_edit(t.app, first, "proto.action.move", json::Value(3)));
  ASSERT_TRUE(t.app.last_error);
  EXPECT_NE(t.app.last_error->find("to"), std::string::npos) << *t.app.last_error;
}

TEST(RunProtoEdit, ARefusedCommandIsReportedAndChangesNothing) {
  const Scene s;
  App t(s.d);
  const ProtoAddress past_the_end{.layer = s.r1, .interaction = 0, .path = {5}};
  const std::vector<doc::Interaction> before = t.interactions(s.r1);
  EXPECT_FALSE(run_proto_edit(t.app, past_the_end, "proto.action.remove", json::Value()));
  ASSERT_TRUE(t.app.last_error) << "the runner reported the refusal";
  EXPECT_EQ(t.interactions(s.r1), before);
  EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(SetProtoCondition, SetsTheBlockOfTheConditionalAtThePath) {
  Scene s;
  Action::Conditional conditional;
  conditional.blocks.resize(3);
  conditional.blocks[0].condition = doc::Expr::boolean(true);
  conditional.blocks[1].condition = doc::Expr::boolean(true);
  conditional.blocks[2].condition = doc::Expr::boolean(true);
  s.d.node_mut(s.r3).value()->rare_mut().interactions[0].actions.push_back(Action{conditional});
  App t(s.d);
  const doc::Expr condition = doc::Expr::boolean(false);
  set_proto_condition(t.app, {.layer = s.r3, .interaction = 0, .path = {1}}, 2, condition);
  EXPECT_FALSE(t.app.last_error) << *t.app.last_error;
  const auto& blocks = std::get<Action::Conditional>(t.interactions(s.r3)[0].actions[1].value).blocks;
  EXPECT_EQ(blocks[2].condition, condition);
  EXPECT_EQ(blocks[1].condition, doc::Expr::boolean(true));
  EXPECT_EQ(t.undo_steps(), 1u);
}

TEST(OpenAction, TheFirstActionUntilOneIsStoredPerInteraction) {
  WidgetMemory memory;
  EXPECT_EQ(open_action(memory, 7, 0), (std::vector<std::size_t>{0}));
  set_open_action(memory, 7, 0, {1, 0, 2});
  set_open_action(memory, 7, 1, {});
  EXPECT_EQ(open_action(memory, 7, 0), (std::vector<std::size_t>{1, 0, 2}));
  EXPECT_EQ(open_action(memory, 7, 1), (std::vector<std::size_t>{})) << "an empty path opens no row";
  EXPECT_EQ(open_action(memory, 8, 0), (std::vector<std::size_t>{0}));
  set_open_action(memory, 7, 0, {3});
  EXPECT_EQ(open_action(memory, 7, 0), (std::vector<std::size_t>{3})) << "a later one replaces it";
}

TEST(TriggerForLabel, EveryLabelAndWhatItKeeps) {
  using T = doc::Trigger;
  const T click{T::OnClick{}};
  const T delay{T::AfterDelay{1500}};
  const T key{T::KeyPress{"Space"}};
  struct Case {
    std::string_view label;
    T current;
    T expected;
  };
  const std::vector<Case> cases = {
      {"On click", delay, click},
      {"While hovering", click, {T::OnHover{}}},
      {"While pressing", click, {T::OnPress{}}},
      {"On drag", click, {T::OnDrag{}}},
      {"Mouse enter", click, {T::MouseEnter{}}},
      {"Mouse leave", click, {T::MouseLeave{}}},
      {"Mouse down", click, {T::MouseDown{}}},
      {"Mouse up", click, {T::MouseUp{}}},
      {"After delay", delay, delay},
      {"After delay", click, {T::AfterDelay{800}}},
      {"After delay", key, {T::AfterDelay{800}}},
      {"Key/Gamepad", key, key},
      {"Key/Gamepad", delay, {T::KeyPress{""}}},
      {"Nach Verzögerung", delay, click},  // a translation is no label
      {"after delay", delay, click},
  };
  for (const Case& c : cases) EXPECT_EQ(trigger_for_label(c.label, c.current), c.expected) << c.label;
}

}  // namespace
}  // namespace sketvane::ui
