/*
 * Sends typed operations through the commands of a headless app and checks the layers, the command
 * log and the undo steps. Helpers create and change layers by command, then type_op plays one
 * frame in which a field reports an operation. Counts of undo steps and log entries are taken
 * after the set-up, so only the operation under test adds to them. The planning function and the
 * text parser are also called directly, where no document needs to change.
 */
#include "ui/right/arithmetic_edit.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/core/undo.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::AppFixture;

class ArithmeticEditTest : public AppFixture {
 protected:
  // Creates the layer with "node.create" and returns the id from the command's result, or 0 after
  // recording a failure. Without a parent the argument is left out altogether, so the command's
  // own default applies.
  doc::NodeId make(const char* type, double width, double height = 40,
                   std::optional<doc::NodeId> parent = std::nullopt) {
    json::Object args{{"type", json::Value(type)},
                      {"width", json::Value::f64_or_null(width)},
                      {"height", json::Value::f64_or_null(height)}};
    if (parent) args.insert("parent", json::Value(*parent));
    auto made = app->run_command("node.create", json::Value(std::move(args)));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  // Takes the properties as JSON text, so one key can be given a number or a list, as
  // "cornerRadius" is below. A failed ASSERT leaves only this helper; the calling test runs on.
  void set(doc::NodeId id, const char* props) {
    auto parsed = json::parse(props);
    ASSERT_TRUE(parsed);
    const doc::NodeId one[] = {id};
    ASSERT_TRUE(app->run_command("node.set", json::Value(json::Object{
                                                 {"ids", json::Value(json::Array{json::Value(one[0])})},
                                                 {"props", std::move(*parsed)}})))
        << notice_text();
  }
  // Looks the layer up through the active tab on every call, so it reads the document as the last
  // command left it.
  const doc::Node& node(doc::NodeId id) const { return *app->engine.active_tab()->document->node(id); }
  std::size_t undo_count() const { return app->engine.active_tab()->undo.size(); }

  // One frame in which a field over `ids` reports the operation.
  void type_op(std::span<const doc::NodeId> ids, std::string_view key, NodeSetBuilder rule, ArithOp op,
               double operand) {
    // The edit is reported and then ended within the same frame, so a test can check the result as
    // soon as type_op returns.
    toolkit.frame([&] {
      commit_field_edit(*app, ids, key, rule, FieldArithmetic{op, operand});
      end_field_edits(*app);
    });
  }

  testing::ToolkitFrames toolkit;
};

// "*2" over three widths: one "node.set" of one id per layer, one undo
// step "Edit" that restores all three.
TEST_F(ArithmeticEditTest, EachLayerTakesItsOwnValueInOneStep) {
  const std::vector<doc::NodeId> ids{make("rectangle", 100), make("rectangle", 200), make("rectangle", 50.5)};
  const std::size_t steps = undo_count();
  // Log and undo are counted apart because they must differ: three commands, one undo step.
  const std::size_t logged = app->engine.command_log.size();
  type_op(ids, "width", node_set_args_non_negative, ArithOp::Multiply, 2);
  EXPECT_EQ(node(ids[0]).width, 200);
  EXPECT_EQ(node(ids[1]).width, 400);
  EXPECT_EQ(node(ids[2]).width, 101);
  const auto& log = app->engine.command_log;
  ASSERT_EQ(log.size(), logged + 3);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[logged + i].first, "node.set");
    // Each entry names exactly one layer, in the order of the list. A single command over all
    // three ids could not carry three different widths.
    EXPECT_EQ(json::to_string(*log[logged + i].second.find("ids")), "[" + std::to_string(ids[i]) + "]");
  }
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(app->engine.active_tab()->undo.back().title, "Edit");
  // undo returns a result around a bool; value_or(false) makes an error fail the test just as
  // "nothing to undo" does.
  ASSERT_TRUE(engine::undo(app->engine).value_or(false));
  EXPECT_EQ(node(ids[0]).width, 100);
  EXPECT_EQ(node(ids[1]).width, 200);
  EXPECT_EQ(node(ids[2]).width, 50.5);
}

// What typing over "Mixed" reports: "-5" is a plain number, "+10%" in a
// field without a percent unit a multiplication by 1.1.
TEST(ArithmeticEntry, TypedOperations) {
  EXPECT_EQ(commit_field_text("-5", "", std::nullopt, ""), FieldResponse(FieldEdit{-5, false, false}));
  EXPECT_EQ(commit_field_text("*2", "", std::nullopt, ""), FieldResponse(FieldArithmetic{ArithOp::Multiply, 2}));
  const FieldResponse percent = commit_field_text("+10%", "", std::nullopt, "");
  const auto* op = std::get_if<FieldArithmetic>(&percent);
  // get_if gives null when the response holds another kind, so the test has to stop before op is
  // read.
  ASSERT_TRUE(op);
  EXPECT_EQ(op->op, ArithOp::Multiply);
  // The tolerance is there because 1.1 has no exact binary form.
  EXPECT_NEAR(op->value, 1.1, 1e-12);
}

// With both layers left out the plan is empty, so the edit ends before a gesture is opened. The
// last two checks show that no gesture stays open and that skipping a layer is not reported as an
// error.
TEST_F(ArithmeticEditTest, DivisionByZeroDoesNothing) {
  const std::vector<doc::NodeId> ids{make("rectangle", 100), make("rectangle", 200)};
  const std::size_t steps = undo_count();
  const std::size_t logged = app->engine.command_log.size();
  type_op(ids, "width", node_set_args_non_negative, ArithOp::Divide, 0);
  EXPECT_EQ(app->engine.command_log.size(), logged);
  EXPECT_EQ(undo_count(), steps);
  EXPECT_FALSE(app->engine.active_tab()->gesture);
  EXPECT_FALSE(app->notice);
}

// The value each property's field shows for one layer, and what the
// operation makes of it.
TEST_F(ArithmeticEditTest, CurrentValuesByProperty) {
  const doc::NodeId uneven = make("rectangle", 100);
  set(uneven, R"({"cornerRadius": [4, 8, 0, 0]})");
  const doc::NodeId even = make("rectangle", 100);
  set(even, R"({"cornerRadius": 6})");
  const doc::NodeId faint = make("rectangle", 100);
  set(faint, R"({"opacity": 0.25})");
  const doc::NodeId half = make("rectangle", 100);
  set(half, R"({"opacity": 0.5})");
  // If the half turn read as -180, adding 10 would give -170 instead of the 190 wanted below.
  const doc::NodeId turned = make("rectangle", 100);
  set(turned, R"({"rotation": 180})");
  const doc::NodeId thin = make("rectangle", 100);
  set(thin, R"({"rotation": 1e-12})");
  // Reads as 100.00, so times 1.1 gives 110; the stored width would give 110.0044.
  const doc::NodeId rounded = make("rectangle", 100.004);

  struct Case {
    const char* name;
    doc::NodeId id;
    const char* key;
    FieldArithmetic op;
    double want;
  };
  // The wanted numbers are in the field's unit and not brought into any range: opacity 0.25 counts
  // as 25 and becomes 35, and a rotation may pass 180.
  const Case cases[] = {
      {"uneven corners: the largest", uneven, "cornerRadius", {ArithOp::Add, 2}, 10},
      {"even corners", even, "cornerRadius", {ArithOp::Add, 2}, 8},
      {"opacity in percent", faint, "opacity", {ArithOp::Add, 10}, 35},
      {"opacity in percent", half, "opacity", {ArithOp::Add, 10}, 60},
      {"a half turn counts as 180", turned, "rotation", {ArithOp::Add, 10}, 190},
      {"a tiny rotation is 0", thin, "rotation", {ArithOp::Add, 0}, 0},
      {"a width to two decimals", rounded, "width", {ArithOp::Multiply, 1.1}, 110.0},
  };
  for (const Case& c : cases) {
    const doc::NodeId one[] = {c.id};
    const auto plan = arithmetic_plan(*app->engine.active_tab()->document, one, c.key, c.op);
    ASSERT_EQ(plan.size(), 1u) << c.name;
    EXPECT_NEAR(plan[0].value, c.want, 1e-9) << c.name;
    // EXPECT_NEAR accepts a negative zero or a tiny negative number as 0, so the sign is checked
    // separately.
    EXPECT_FALSE(std::signbit(plan[0].value)) << c.name;
  }
  EXPECT_FALSE(takes_arithmetic("pointCount"));

  // Applied: opacities go back through the percent builder.
  const std::vector<doc::NodeId> both{faint, half};
  // Planning changed nothing in the document, so the layers still start at 25 and 50 percent; the
  // targets 35 and 60 are stored as 0.35 and 0.6.
  type_op(both, "opacity", node_set_args_percent, ArithOp::Add, 10);
  EXPECT_NEAR(node(faint).opacity, 0.35, 1e-6);
  EXPECT_NEAR(node(half).opacity, 0.6, 1e-6);
  const std::vector<doc::NodeId> corners{uneven, even};
  // The uneven layer starts from its largest corner, 8, and the result 10 is written to all four,
  // so its separate radii are gone.
  type_op(corners, "cornerRadius", node_set_args_non_negative, ArithOp::Add, 2);
  EXPECT_EQ(node(uneven).cold().corners.radii, (std::array<double, 4>{10, 10, 10, 10}));
  EXPECT_EQ(node(even).cold().corners.radii, (std::array<double, 4>{8, 8, 8, 8}));
}

// X of a layer in a group is measured from the frame that holds the group.
TEST_F(ArithmeticEditTest, XIsMeasuredFromTheFrameAboveAGroup) {
  const doc::NodeId frame = make("frame", 400, 400);
  set(frame, R"({"x": 100, "y": 100})");
  const doc::NodeId a = make("rectangle", 20, 20, frame);
  const doc::NodeId b = make("rectangle", 20, 20, frame);
  set(a, R"({"x": 30})");
  set(b, R"({"x": 60})");
  const std::vector<doc::NodeId> pair{a, b};
  // The group command below is given no ids and works on this selection.
  ASSERT_TRUE(app->run_command("select.set", json::Value(json::Object{{"ids", json::Value(json::Array{
                                                                                   json::Value(a), json::Value(b)})}})));
  ASSERT_TRUE(app->run_command("object.group", json::Value(json::Object{})));
  // Measured from the frame, a goes from 30 to 40 and b from 60 to 70. Measured from the page, a
  // would start at 130, because the frame itself sits at 100.
  type_op(pair, "x", node_set_args_plain, ArithOp::Add, 10);
  const doc::Document& d = *app->engine.active_tab()->document;
  EXPECT_NEAR(doc::frame_relative_transform(d, a).e, 40, 1e-9);
  EXPECT_NEAR(doc::frame_relative_transform(d, b).e, 70, 1e-9);
}

// A deleted layer is skipped; one whose change is refused is reported
// while the others still change, all in the one step.
TEST_F(ArithmeticEditTest, MissingAndRefusedLayers) {
  const doc::NodeId gone = make("rectangle", 10);
  const doc::NodeId kept = make("rectangle", 30);
  // A layer inside an instance takes its position from the main component.
  const doc::NodeId main = make("frame", 100, 100);
  // The instance made below holds a counterpart of this rectangle, and that counterpart is the
  // layer whose move is refused.
  make("rectangle", 20, 20, main);
  ASSERT_TRUE(app->run_command("component.create", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(main)})}})));
  auto instance = app->run_command("instance.create", json::Value(json::Object{{"component", json::Value(main)}}));
  ASSERT_TRUE(instance) << notice_text();
  const doc::NodeId inside = node(instance->find("id")->as_u64()).children.front();
  ASSERT_TRUE(app->run_command("edit.delete", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(gone)})}})));
  // Drops any notice left by the set-up, so the one found at the end comes from the edit.
  app->notice.reset();
  const std::size_t steps = undo_count();
  const std::size_t logged = app->engine.command_log.size();
  // The refused layer comes before the kept one, so the kept layer's move also shows that the edit
  // carries on after an error.
  const std::vector<doc::NodeId> ids{gone, inside, kept};
  type_op(ids, "x", node_set_args_plain, ArithOp::Add, 5);
  // The kept layer starts at x 0, so adding 5 puts it at 5.
  EXPECT_EQ(node(kept).transform.e, 5);
  EXPECT_EQ(app->engine.command_log.size(), logged + 1) << "the kept layer's change; the refused one is not logged";
  EXPECT_TRUE(app->notice) << "the refused layer is reported";
  EXPECT_EQ(undo_count(), steps + 1);
}

}  // namespace
}  // namespace sketvane::ui
