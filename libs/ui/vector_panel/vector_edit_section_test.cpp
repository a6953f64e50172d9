/*
 * Tests the section from the inside out: first the plain functions that turn fields and style
 * bytes into arguments and texts, then the folding of vertex settings, then whole drawn frames.
 * The frame fixture builds a stroked three-point vector, enters vector edit mode and redraws the
 * section from the active tab. Frame tests change state with commands, operate rows by their
 * accessible labels, and check the displayed values, the network or the logged commands. A log
 * position taken before an action limits the search to what ran afterwards.
 */
#include "ui/vector_panel/vector_edit_section.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "ui/right/paint_frames_test_support.hpp"
#include "ui/vector_panel/vector_point_menus.hpp"
#include "ui/vector_panel/vector_point_rows.hpp"

namespace sketvane::ui {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PointFieldArgs, Table) {
  struct Case {
    PointField field;
    double v;
    std::string args;
  };
  // Each case is called with index 3 and side "left", so the expected texts also prove that the
  // position, size and radius fields leave both out. A percentage above 100 is kept: 150 becomes
  // 1.5. NaN becomes null for a position but 0 for a size or radius, and infinity becomes null.
  const Case cases[] = {
      {PointField::WidthPointT, 25, R"({"index":3,"t":0.25})"},
      {PointField::WidthPointT, 150, R"({"index":3,"t":1.5})"},
      {PointField::WidthPointWidth, -2, R"({"index":3,"width":0.0})"},
      {PointField::WidthPointSide, 3, R"({"index":3,"side":"left","width":3.0})"},
      {PointField::X, -2, R"({"x":-2.0})"},
      {PointField::Y, kNaN, R"({"y":null})"},
      {PointField::X, kNaN, R"({"x":null})"},
      {PointField::Width, -2, R"({"width":0.0})"},
      {PointField::Height, kNaN, R"({"height":0.0})"},
      {PointField::Radius, kNaN, R"({"radius":0.0})"},
      {PointField::Radius, -5, R"({"radius":0.0})"},
      {PointField::Radius, kInf, R"({"radius":null})"},
  };
  for (const Case& c : cases) {
    // Comparing written text makes key order and number form count as well: 3.0 is not the same as
    // 3.
    EXPECT_EQ(base::json::to_string(point_field_args(c.field, c.v, 3, "left")), c.args)
        << point_field_command(c.field) << " " << c.v;
  }
  EXPECT_EQ(point_field_command(PointField::WidthPointSide), "vector.edit.widthPoint");
  EXPECT_EQ(point_field_command(PointField::Width), "vector.edit.resize");
  EXPECT_EQ(point_field_command(PointField::Radius), "vector.edit.cornerRadius");
}

TEST(PointStyleTexts, CapAndJoinBytes) {
  EXPECT_EQ(point_cap_text(1), "Round");
  EXPECT_EQ(point_cap_text(6), "Circle");
  EXPECT_EQ(point_cap_text(kMixedPointStyle), "Mixed");
  // Bytes that stand for no cap or join of a point's own, such as 8 for a cap and 3 for a join,
  // read as the layer's style; the mixed byte has a text of its own.
  EXPECT_EQ(point_cap_text(8), "Same as layer");
  EXPECT_EQ(point_cap_text(kLayerPointStyle), "Same as layer");
  EXPECT_EQ(point_join_text(2), "Round");
  EXPECT_EQ(point_join_text(3), "Same as layer");
  EXPECT_EQ(point_join_text(kMixedPointStyle), "Mixed");
}

TEST(TouchedPointValues, CommonSettings) {
  doc::VectorNetwork network = doc::VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}, {10, 10}}, false);
  network.vertices[0].radius = 4;
  network.vertices[1].radius = 4;
  TouchedPointValues v = touched_point_values(network, std::vector<std::uint64_t>{0, 1});
  EXPECT_EQ(v.radius, 4.0);
  EXPECT_EQ(v.cap, kLayerPointStyle) << "neither has a cap of its own";
  // The comparison has no tolerance, so a difference of 0.0001 is enough to leave the radius
  // empty.
  network.vertices[1].radius = 4.0001;
  network.vertices[1].cap = doc::StrokeCap::Round;
  v = touched_point_values(network, std::vector<std::uint64_t>{0, 1});
  EXPECT_FALSE(v.radius);
  EXPECT_EQ(v.cap, kMixedPointStyle) << "an own cap beside the layer's";
  // Now both vertices carry the same cap and the same join, so the bytes must be the enumerators
  // themselves. The radii still differ, which must not affect the styles.
  network.vertices[0].cap = doc::StrokeCap::Round;
  network.vertices[0].join = doc::StrokeJoin::Bevel;
  network.vertices[1].join = doc::StrokeJoin::Bevel;
  v = touched_point_values(network, std::vector<std::uint64_t>{0, 1});
  EXPECT_EQ(v.cap, static_cast<std::uint8_t>(doc::StrokeCap::Round));
  EXPECT_EQ(v.join, static_cast<std::uint8_t>(doc::StrokeJoin::Bevel));

  // With one vertex there is no second value to disagree with, so this reaches the check of the
  // first radius against itself.
  network.vertices[2].radius = kNaN;
  EXPECT_FALSE(touched_point_values(network, std::vector<std::uint64_t>{2}).radius) << "NaN never matches";

  // A stale index: radius, cap and join mixed; its mirroring counts as none.
  v = touched_point_values(network, std::vector<std::uint64_t>{0, 1, 99});
  EXPECT_FALSE(v.radius);
  EXPECT_EQ(v.cap, kMixedPointStyle);
  EXPECT_EQ(v.join, kMixedPointStyle);
  v = touched_point_values(network, std::vector<std::uint64_t>{0, 99});
  EXPECT_EQ(v.mirroring, doc::HandleMirror::None) << "an end point and a stale index both mirror nothing";
}

// Draws the section on its own in test frames. The body looks up the tab, session and document
// anew each time it runs, so the effect of a command is visible in the next frame without further
// setup.
struct VectorEditFrames : testing::PaintSectionFrames {
  void text_run(std::string_view command, const std::string& args) { SectionFrames::run(command, args); }
  // When set, it takes the place of the tab's session, which lets a test draw a session it filled
  // in by hand. Empty means the tab's own session is used.
  std::optional<engine::VectorEditSession> given;
  doc::NodeId vector = 0;

  void SetUp() override {
    PaintSectionFrames::SetUp();
    body = [this] {
      const engine::OpenDoc* tab = app->engine.active_tab();
      // This is a copy, so the section reads one unchanging session even if a row runs a command
      // that alters the tab's session during the frame.
      const std::optional<engine::VectorEditSession> session = given ? given : tab->edit.vector_edit;
      // The frame holds its snapshot, as the Design tab does.
      const engine::DocHandle snapshot = tab->document;
      if (session) vector_edit_section(*app, *snapshot, *session);
    };
    // The new node is expected to be selected afterwards, as its id is read from the front of the
    // selection. The stroke follows because the width rows need one, and edit mode is entered
    // last, by that id.
    text_run("node.create", R"({"type":"vector","points":[[10,20],[50,20],[50,60]],"x":0,"y":0})");
    vector = document().node(app->engine.active_tab()->selection.front())->id;
    text_run("stroke.add", R"({"ids":[)" + std::to_string(vector) + "]}");
    text_run("vector.edit.begin", R"({"id":)" + std::to_string(vector) + "}");
  }
  // An empty result has two meanings: no node with that label was drawn, or the node has no value.
  // Tests that need to tell them apart call `find` themselves.
  std::optional<std::string> shown(std::string_view label) {
    const std::optional<A11yNode> f = find(label, std::nullopt, 0);
    return f ? f->value : std::nullopt;
  }
  // Gives the first heading drawn, or an empty text when there is none.
  std::string heading() {
    for (const A11yNode& n : nodes())
      if (n.role == A11yRole::Heading) return n.label;
    return "";
  }
  // Walks the log from the newest entry back to `from`, so several runs of one command yield the
  // last. The space after the name keeps a longer command name from matching, and skipping one
  // character more than the name's length leaves just the arguments. An empty text means the
  // command did not run.
  std::string last_args(std::size_t from, std::string_view command) const {
    const std::vector<std::string> ran = commands_since(from);
    for (auto it = ran.rbegin(); it != ran.rend(); ++it) {
      if (it->starts_with(std::string(command) + " ")) return it->substr(command.size() + 1);
    }
    return "";
  }
  // The layer must still exist and be a vector, since the result is dereferenced unchecked.
  const doc::VectorNetwork& network() const { return node(vector).as<doc::NodeKind::Vector>()->network; }
};

TEST_F(VectorEditFrames, WidthPointRows) {
  text_run("vector.edit.tool", R"({"tool":"width"})");
  EXPECT_EQ(heading(), "Width point");
  EXPECT_TRUE(has("Drag the stroke to add a width point"));

  // A weight of 4 gives the figures below: the new point shows the full 4, split evenly into 2 and
  // 2.
  text_run("node.set", R"({"ids":[)" + std::to_string(vector) + R"(],"props":{"strokeWeight":4}})");
  text_run("vector.edit.widthPoint", R"({"action":"add","t":0.5})");
  EXPECT_FALSE(has("Drag the stroke to add a width point"));
  EXPECT_EQ(shown("Position"), "50%");
  EXPECT_EQ(shown("Width"), "4");
  EXPECT_EQ(shown("Left side width"), "2");
  EXPECT_EQ(shown("Right side width"), "2");
  // Read back from the session, because the rows put the selected point's index into their
  // arguments.
  const std::uint64_t index = *app->engine.active_tab()->edit.vector_edit->width_point;

  std::size_t from = logged();
  type_into("Position", "25");
  // The field shows a percentage while the command takes a fraction, so a typed 25 is sent as
  // 0.25.
  EXPECT_EQ(last_args(from, "vector.edit.widthPoint"), R"({"index":)" + std::to_string(index) + R"(,"t":0.25})");
  from = logged();
  type_into("Left side width", "3");
  EXPECT_EQ(last_args(from, "vector.edit.widthPoint"),
            R"({"index":)" + std::to_string(index) + R"(,"side":"left","width":3.0})");
  EXPECT_EQ(shown("Left side width"), "3");
  EXPECT_EQ(shown("Right side width"), "2") << "the other side kept";

  // A selected index past the profile's end, or a stroke without a profile.
  app->engine.tabs[app->engine.active].edit.vector_edit->width_point = 99;
  // The profile still has its point, but 99 lies past the end, so the hint replaces the rows.
  EXPECT_TRUE(has("Drag the stroke to add a width point"));
}

TEST_F(VectorEditFrames, TouchedPointRows) {
  EXPECT_EQ(heading(), "Point");
  EXPECT_TRUE(has("Select points to edit their position, radius and mirroring"));

  text_run("vector.edit.select", R"({"vertices":[1]})");
  EXPECT_EQ(heading(), "Point");
  EXPECT_EQ(shown("X"), "50");
  EXPECT_EQ(shown("Y"), "20");
  EXPECT_FALSE(find("Width", std::nullopt, 0)) << "one point has no box";
  EXPECT_EQ(find("Mirroring", A11yRole::ComboBox, 0)->value, "No mirroring");
  EXPECT_EQ(find("End point", A11yRole::ComboBox, 0)->value, "Same as layer");
  EXPECT_EQ(find("Join", A11yRole::ComboBox, 0)->value, "Same as layer");

  text_run("vector.edit.select", R"({"vertices":[],"segments":[0]})");
  EXPECT_EQ(heading(), "Points") << "a segment touches its two ends";
  // Segment 0 runs from (10, 20) to (50, 20): the box is 40 wide and, the line being level, 0
  // high.
  EXPECT_EQ(shown("Width"), "40");
  EXPECT_EQ(shown("Height"), "0");

  // A typed X is one step; W, H and the radius never go below 0.
  std::size_t steps = undo_count();
  // Unlike the sizes, a position may be negative and must come back as typed.
  type_into("X", "-2");
  EXPECT_EQ(shown("X"), "-2");
  EXPECT_EQ(undo_count(), steps + 1);
  std::size_t from = logged();
  type_into("Width", "-2");
  EXPECT_EQ(last_args(from, "vector.edit.resize"), R"({"width":0.0})");
  // The log position from before the width edit still serves, as the search goes by command name.
  type_into("Corner radius", "-5");
  EXPECT_EQ(last_args(from, "vector.edit.cornerRadius"), R"({"radius":0.0})");

  // A drag on a field is one step titled "Edit points".
  steps = undo_count();
  const std::optional<A11yNode> x = find("X", std::nullopt, 0);
  ASSERT_TRUE(x);
  // The drag starts 3 units left of the field's own bounds, at its middle height.
  const float px = x->bounds.min_x - 3, py = cy(*x);
  // Three moves must merge into a single undo step rather than one each.
  drag(px, py, {{px + 10, py}, {px + 20, py}, {px + 30, py}});
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Edit points");
  // The step count alone would not show that the drag changed the value.
  EXPECT_NE(shown("X"), "-2");
}

TEST_F(VectorEditFrames, PointMenus) {
  text_run("vector.edit.select", R"({"vertices":[0,1]})");
  // One log position serves all the picks below: each check takes the newest run of its command,
  // so the later cap picks hide the earlier ones.
  std::size_t from = logged();
  pick("Mirroring", "Mirror angle and length");
  EXPECT_EQ(last_args(from, "vector.edit.mirroring"), R"({"mode":"angleAndLength"})");
  pick("End point", "Circle");
  // The menu label, the command's text and the enumerator differ: "Circle" is sent as
  // "circleFilled" and stored as `CircleFilled`.
  EXPECT_EQ(last_args(from, "vector.edit.strokeCap"), R"({"cap":"circleFilled"})");
  EXPECT_EQ(network().vertices[0].cap, doc::StrokeCap::CircleFilled);
  EXPECT_EQ(find("End point", A11yRole::ComboBox, 0)->value, "Circle");
  pick("End point", "Diamond");
  EXPECT_EQ(last_args(from, "vector.edit.strokeCap"), R"({"cap":"diamondFilled"})");
  pick("End point", "Same as layer");
  EXPECT_EQ(last_args(from, "vector.edit.strokeCap"), R"({"cap":null})");
  // Null removes the vertex's own cap, leaving the optional empty instead of storing a copy of the
  // layer's cap.
  EXPECT_FALSE(network().vertices[0].cap);
  pick("Join", "Round");
  // The caps were checked on vertex 0 and the join on vertex 1; both are selected.
  EXPECT_EQ(network().vertices[1].join, doc::StrokeJoin::Round);
  pick("Join", "Same as layer");
  EXPECT_EQ(last_args(from, "vector.edit.strokeJoin"), R"({"join":null})");
}

TEST_F(VectorEditFrames, NothingForALayerThatIsNoVector) {
  const doc::NodeId rect = make("rectangle");
  engine::VectorEditSession session;
  session.id = rect;
  given = session;
  // Without a vector layer the section ends before its heading, so the frame has no nodes at all.
  EXPECT_EQ(heading(), "");
  EXPECT_TRUE(nodes().empty());
  session.tool = engine::VectorTool::Width;
  // `given` holds a copy, so the changed tool has no effect until the session is assigned again.
  given = session;
  EXPECT_EQ(heading(), "Width point") << "the width tool still shows its hint";
  EXPECT_TRUE(has("Drag the stroke to add a width point"));
}

}  // namespace
}  // namespace sketvane::ui
