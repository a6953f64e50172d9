/*
 * Checks how a number from a field becomes command arguments, and how those commands reach the
 * undo list. The builder tests compare printed JSON, so clamping, rounding and null handling are
 * pinned to the exact text. The fixture tests feed field responses to a headless app one frame at
 * a time, then read the document, the undo list and the open gesture. A drag may span frames and
 * ends as one step, while a typed value is a step of its own.
 */
#include "ui/right/field_edit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "engine/core/undo.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
namespace json = base::json;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string text(const json::Value& v) { return json::to_string(v); }

// The props value a builder writes for the ids [3].
struct BuilderCase {
  const char* name;
  NodeSetBuilder builder;
  double x;
  const char* expected;
};

// Counts are rounded and held to 3 through 120. Percents become fractions or degrees: a sweep of
// -40 is -40 / 100 × 360 = -144, and 150 stops at a full turn. An infinite width is not clamped
// but written as null, like NaN.
TEST(NodeSetBuilders, BringValuesIntoRange) {
  const std::vector<doc::NodeId> ids{3};
  const BuilderCase cases[] = {
      {"count 2.5", node_set_args_point_count, 2.5, "3.0"},
      {"count 2.4", node_set_args_point_count, 2.4, "3.0"},
      {"count 130", node_set_args_point_count, 130, "120.0"},
      {"count 7.5", node_set_args_point_count, 7.5, "8.0"},
      {"count 5 as float", node_set_args_point_count, 5, "5.0"},
      {"sweep 50", node_set_args_sweep, 50, "180.0"},
      {"sweep 150", node_set_args_sweep, 150, "360.0"},
      {"sweep -120", node_set_args_sweep, -120, "-360.0"},
      {"sweep -40", node_set_args_sweep, -40, "-144.0"},
      {"arc inner 100", node_set_args_arc_inner, 100, "0.99"},
      {"star ratio 0", node_set_args_star_ratio, 0, "0.001"},
      {"opacity 150", node_set_args_percent, 150, "1.0"},
      {"opacity -5", node_set_args_percent, -5, "0.0"},
      {"grid columns 0", node_set_args_at_least_one, 0, "1.0"},
      {"width -4", node_set_args_non_negative, -4, "0.0"},
      {"width infinite", node_set_args_non_negative, kInf, "null"},
      {"x plain", node_set_args_plain, -12.5, "-12.5"},
      {"arc start NaN", node_set_args_plain, std::nan(""), "null"},
  };
  for (const BuilderCase& c : cases) {
    const json::Value args = c.builder(ids, "k", c.x);
    EXPECT_EQ(text(args), std::string(R"({"ids":[3],"props":{"k":)") + c.expected + "}}") << c.name;
  }
}

TEST(NodeSetBuilders, DashesAndBrushesSendWholeValues) {
  const std::vector<doc::NodeId> ids{3};
  EXPECT_EQ(text(*node_set_args_dash(ids, "dashes", 4, 2).find("props")), R"({"dashes":[4.0,2.0]})");
  EXPECT_EQ(text(*node_set_args_dash(ids, "dashes", -3, 2).find("props")), R"({"dashes":[0.0,2.0]})");
  // The edited gap comes first and the kept dash second, yet the dash is written first.
  EXPECT_EQ(text(*node_set_args_dash_gap(ids, "dashes", 6, 4).find("props")), R"({"dashes":[4.0,6.0]})");

  doc::Brush brush;
  brush.preset = "ink";
  brush.seed = 7;
  auto brush_of = [](const json::Value& args) { return *args.find("props")->find("brush"); };
  EXPECT_EQ(text(*brush_of(node_set_args_brush_spacing(ids, "brush", 0, brush)).find("spacing")), "0.1");
  EXPECT_EQ(text(*brush_of(node_set_args_brush_spacing(ids, "brush", 500, brush)).find("spacing")), "100.0");
  EXPECT_EQ(text(*brush_of(node_set_args_brush_scatter(ids, "brush", 9, brush)).find("scatter")), "4.0");
  EXPECT_EQ(text(*brush_of(node_set_args_brush_size_jitter(ids, "brush", 250, brush)).find("size_jitter")),
            "1.0");
  // Editing one brush value must not carry a NaN along from another: the spacing comes out as 1.5,
  // while the edited 50 percent becomes 0.5 and the preset and seed stay as given.
  doc::Brush broken = brush;
  broken.spacing = std::nan("");
  const json::Value whole = brush_of(node_set_args_brush_rotation_jitter(ids, "brush", 50, broken));
  EXPECT_EQ(
      text(whole),
      R"({"preset":"ink","rotation_jitter":0.5,"scatter":0.0,"seed":7,"size_jitter":0.0,"spacing":1.5})");
}

TEST(NodeSetBuilders, IdsAreWholeUnsignedNumbersInOrder) {
  // This is 21474836489, which needs more than 32 bits, so an id cut to its low half would print
  // as 9. An id turned into a float would print with a trailing .0.
  const doc::NodeId live = (std::uint64_t{5} << 32) | 9;
  const std::vector<doc::NodeId> ids{3, 7, live};
  EXPECT_EQ(text(*node_set_args_plain(ids, "x", 1).find("ids")), "[3,7," + std::to_string(live) + "]");
}

// The layout fields' builders: clamping first, then the finite check, so
// −∞ comes into range and +∞ is null.
TEST(LayoutBuilders, CellsGapsAndTracks) {
  struct Case {
    const char* name;
    json::Value args;
    const char* expected;
  };
  const std::vector<doc::NodeId> ids{4, 9};
  // The track starts as hug with no value. The builder keeps axis, ids and index but replaces the
  // sizing: true gives fill, false gives fixed.
  const json::Value base(json::Object{{"axis", json::Value("columns")}, {"ids", json::Value(json::Array{json::Value(std::uint64_t{7})})},
                                      {"index", json::Value(std::uint64_t{2})}, {"sizing", json::Value("hug")}});
  // Cells are typed from 1 and stored from 0, so row 3 becomes 2 and column 0.4 is held at 0. A
  // gap edit also sets contentAlign to auto. For tracks NaN becomes 0, while +∞ is null.
  const Case cases[] = {
      {"cell 1, 1", grid_cell_args(7, 1, 1), R"({"ids":[7],"props":{"gridColumn":0.0,"gridRow":0.0}})"},
      {"cell 0.4", grid_cell_args(7, 0.4, 3), R"({"ids":[7],"props":{"gridColumn":0.0,"gridRow":2.0}})"},
      {"cell -inf, +inf", grid_cell_args(7, -kInf, kInf), R"({"ids":[7],"props":{"gridColumn":0.0,"gridRow":null}})"},
      {"line gap -5", cross_gap_args(ids, -5), R"({"ids":[4,9],"props":{"contentAlign":"auto","crossGap":0.0}})"},
      {"line gap 12", cross_gap_args(ids, 12), R"({"ids":[4,9],"props":{"contentAlign":"auto","crossGap":12.0}})"},
      {"fill track 2", track_sizing_args(base, true, 2),
       R"({"axis":"columns","ids":[7],"index":2,"sizing":"fill","value":2.0})"},
      {"hug track typed 120", track_sizing_args(base, false, 120),
       R"({"axis":"columns","ids":[7],"index":2,"sizing":"fixed","value":120.0})"},
      {"track -5", track_sizing_args(base, false, -5),
       R"({"axis":"columns","ids":[7],"index":2,"sizing":"fixed","value":0.0})"},
      {"track NaN", track_sizing_args(base, true, std::nan("")),
       R"({"axis":"columns","ids":[7],"index":2,"sizing":"fill","value":0.0})"},
      {"track +inf", track_sizing_args(base, false, kInf),
       R"({"axis":"columns","ids":[7],"index":2,"sizing":"fixed","value":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.args), c.expected) << c.name;
}

TEST(LayoutBuilders, LayoutGridAppliers) {
  struct Case {
    double value;
    doc::GridAlign align;
    std::uint32_t count;
  };
  // The count is rounded and stops at 1000; the lower end depends on the alignment. So 0.4 rounds
  // to 0, which stays 0 under Center but is raised to 1 under Stretch, where NaN lands on 1 too.
  for (const Case c : {Case{0.5, doc::GridAlign::Stretch, 1}, Case{0.5, doc::GridAlign::Min, 1},
                       Case{0.4, doc::GridAlign::Stretch, 1}, Case{0.4, doc::GridAlign::Center, 0},
                       Case{5000, doc::GridAlign::Max, 1000}, Case{-3, doc::GridAlign::Min, 0},
                       Case{std::nan(""), doc::GridAlign::Stretch, 1}}) {
    doc::LayoutGrid g;
    g.align = c.align;
    apply_grid_count(c.value, g);
    EXPECT_EQ(g.count, c.count) << c.value << " align " << static_cast<int>(c.align);
  }
  for (const auto& [percent, alpha] : {std::pair{150.0, 1.0f}, std::pair{-20.0, 0.0f}, std::pair{std::nan(""), 0.0f},
                                      std::pair{50.0, 0.5f}}) {
    doc::LayoutGrid g;
    apply_grid_opacity(percent, g);
    EXPECT_FLOAT_EQ(g.color.a, alpha) << percent;
  }

  const std::vector<doc::NodeId> ids{3};
  std::vector<doc::LayoutGrid> grids(2);
  grids[1].kind = doc::GridKind::Columns;
  // The applier does its own clamping, so -5 is stored as 0, and only the grid at the given index
  // goes through it.
  const GridApplier gutter = apply_grid_field([](double v, doc::LayoutGrid& g) { g.gutter = v < 0 ? 0 : v; });
  const json::Value changed = layout_grids_args(ids, grids, 1, gutter, -5);
  const json::Value& list = *changed.find("props")->find("grids");
  ASSERT_EQ(list.as_array().size(), 2u);
  EXPECT_EQ(text(*list.as_array()[1].find("gutter")), "0.0");
  EXPECT_EQ(text(*list.as_array()[0].find("gutter")), "20.0") << "the other grid as it was";
  // Both indices lie past a list of two. The second comes with a null applier, so the applier must
  // not be called when no grid matches.
  EXPECT_EQ(text(layout_grids_args(ids, grids, 2, gutter, 7)), text(layout_grids_args(ids, grids, 9, nullptr, 0)))
      << "an index past the end sends the list unchanged";
  EXPECT_EQ(text(*layout_grids_args(ids, grids, 2, gutter, 7).find("props")->find("grids")->as_array()[1].find("gutter")),
            "20.0");
}

// An Add carries its operand over as a typed value, so adding 5 sets 5 with both flags false.
// Multiply and Divide have no number to start from and give nothing.
TEST(DirectEdit, OnlyAnAddBecomesASet) {
  EXPECT_EQ(direct_edit(FieldEdit{4, true, false}), (FieldEdit{4, true, false}));
  EXPECT_EQ(direct_edit(FieldArithmetic{ArithOp::Add, 5}), (FieldEdit{5, false, false}));
  EXPECT_FALSE(direct_edit(FieldArithmetic{ArithOp::Multiply, 2}));
  EXPECT_FALSE(direct_edit(FieldArithmetic{ArithOp::Divide, 2}));
  EXPECT_FALSE(direct_edit(FieldUnchanged{}));
}

// Field edits through the real dispatcher, frame by frame.
class FieldEditTest : public AppFixture {
 protected:
  // The undo size is taken after both stars are made, so the tests count only their own steps. If
  // making a star fails, the ASSERT leaves early and gtest skips the test body.
  void SetUp() override {
    AppFixture::SetUp();
    for (int i = 0; i < 2; ++i) {
      auto made = app->run_command("node.create", json::Value(json::Object{{"type", json::Value("star")}}));
      ASSERT_TRUE(made) << notice_text();
      stars.push_back(made->find("id")->as_u64());
    }
    steps = undo_count();
  }

  std::size_t undo_count() const { return app->engine.active_tab()->undo.size(); }
  std::string last_title() const { return app->engine.active_tab()->undo.back().title; }
  // The id must belong to a star in the active document, as the lookup is dereferenced directly.
  std::uint32_t count(doc::NodeId id) const {
    return app->engine.active_tab()->document->node(id)->as<doc::NodeKind::Star>()->count;
  }
  bool gesture() const { return app->engine.active_tab()->gesture.has_value(); }

  // One frame in which the field reports `response`, then the frame's end.
  void frame(std::span<const doc::NodeId> ids, const FieldResponse& response) {
    // The end call comes last because it depends on what was reported in the same frame: a drag
    // reported without a release stays open into the next frame, and one that was not reported is
    // closed.
    toolkit.frame([&] {
      commit_field_edit(*app, ids, "pointCount", node_set_args_point_count, response);
      end_field_edits(*app);
    });
  }
  void quiet_frame() {
    toolkit.frame([&] { end_field_edits(*app); });
  }

  testing::ToolkitFrames toolkit;
  std::vector<doc::NodeId> stars;
  std::size_t steps = 0;
};

TEST_F(FieldEditTest, ATypedValueIsOneStepUnderTheCommandsTitle) {
  // The flags after the value mark a drag and its release; both false means a typed value. The
  // builder rounds 7.5 to 8.
  frame({&stars[0], 1}, FieldEdit{7.5, false, false});
  EXPECT_EQ(count(stars[0]), 8u);
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_title(), "Set properties");
}

TEST_F(FieldEditTest, ADragIsOneEditStepThatOneUndoReverts) {
  const std::uint32_t before = count(stars[0]);
  frame({&stars[0], 1}, FieldEdit{6, true, false});
  frame({&stars[0], 1}, FieldEdit{7, true, false});
  // The release frame still carries a value, which is applied before the gesture closes, so the
  // count ends at 9 and not 7.
  frame({&stars[0], 1}, FieldEdit{9, true, true});
  EXPECT_EQ(count(stars[0]), 9u);
  EXPECT_FALSE(gesture());
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_title(), "Edit");
  ASSERT_TRUE(engine::undo(app->engine).value_or(false));
  EXPECT_EQ(count(stars[0]), before);
}

TEST_F(FieldEditTest, ADragBackToItsStartLeavesNoStep) {
  const double before = count(stars[0]);
  frame({&stars[0], 1}, FieldEdit{before + 2, true, false});
  frame({&stars[0], 1}, FieldEdit{before, true, true});
  EXPECT_EQ(undo_count(), steps);
}

TEST_F(FieldEditTest, AReleaseOnTheFirstFrameIsOneStep) {
  // Drag and release arrive together, so this one frame has to open the gesture, apply 11 and
  // close it. The step is still titled as a drag, not as a typed value.
  frame({&stars[0], 1}, FieldEdit{11, true, true});
  EXPECT_EQ(count(stars[0]), 11u);
  ASSERT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_title(), "Edit");
}

// The field stopped reporting without a release: the gesture ends with
// that frame, and the next typed value is a step of its own.
TEST_F(FieldEditTest, AGestureNeverOutlivesItsDrag) {
  frame({&stars[0], 1}, FieldEdit{6, true, false});
  EXPECT_TRUE(gesture());
  quiet_frame();
  EXPECT_FALSE(gesture());
  ASSERT_EQ(undo_count(), steps + 1);
  frame({&stars[0], 1}, FieldEdit{10, false, false});
  ASSERT_EQ(undo_count(), steps + 2);
  EXPECT_EQ(last_title(), "Set properties");
}

// The selection changed under the drag: the drag ends, and the new layers
// are not edited by it.
TEST_F(FieldEditTest, ADragOfOtherLayersEndsTheOpenOne) {
  const std::uint32_t second = count(stars[1]);
  frame({&stars[0], 1}, FieldEdit{6, true, false});
  // These ids differ from the ones the gesture was opened for, so 12 is dropped and the gesture
  // closes. The 6 already applied to the first star remains as the one step.
  frame({&stars[1], 1}, FieldEdit{12, true, false});
  EXPECT_FALSE(gesture());
  EXPECT_EQ(count(stars[1]), second);
  EXPECT_EQ(count(stars[0]), 6u);
  ASSERT_EQ(undo_count(), steps + 1);
}

TEST_F(FieldEditTest, MixedValuesTakeAnAddAsTheirValue) {
  // Both stars take 7 outright, whatever their counts were, and one command covers them, hence one
  // step. The Multiply and Divide frames that follow add none.
  frame(stars, FieldArithmetic{ArithOp::Add, 7});
  EXPECT_EQ(count(stars[0]), 7u);
  EXPECT_EQ(count(stars[1]), 7u);
  frame(stars, FieldArithmetic{ArithOp::Multiply, 2});
  frame(stars, FieldArithmetic{ArithOp::Divide, 2});
  EXPECT_EQ(count(stars[0]), 7u);
  EXPECT_EQ(undo_count(), steps + 1);
}

TEST_F(FieldEditTest, NoIdsRunNothing) {
  // The log is compared too, since a command that ran without changing anything could leave the
  // undo list as it was.
  const std::size_t commands = app->engine.command_log.size();
  for (const FieldResponse& r :
       {FieldResponse{FieldEdit{5, false, false}}, FieldResponse{FieldEdit{5, true, true}},
        FieldResponse{FieldArithmetic{ArithOp::Add, 1}}}) {
    frame({}, r);
  }
  // The command refuses this key, so running it would leave a notice; the empty id list has to
  // stop the call before that.
  set_node_props(*app, {}, json::Value(json::Object{{"bogus", json::Value(1)}}));
  EXPECT_EQ(app->engine.command_log.size(), commands);
  EXPECT_EQ(undo_count(), steps);
  EXPECT_FALSE(app->notice);
}

TEST_F(FieldEditTest, SetNodePropsIsOneCommandAndAFailureIsTheNotice) {
  set_node_props(*app, stars, json::Value(json::Object{{"pointCount", json::Value::f64_or_null(9)}}));
  EXPECT_EQ(count(stars[1]), 9u);
  EXPECT_EQ(undo_count(), steps + 1);
  // A refused command adds no step, and its notice names the rejected key.
  set_node_props(*app, stars, json::Value(json::Object{{"bogus", json::Value(1)}}));
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_NE(notice_text().find("bogus"), std::string::npos) << notice_text();
}

}  // namespace
}  // namespace sketvane::ui
