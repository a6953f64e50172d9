/*
 * Tests the Layout section end to end: real commands build a document, the section is drawn
 * headlessly, and clicks land on widgets found through their accessibility descriptions. A test
 * sets ids and calls the helpers, each lookup drawing a fresh frame from the current document.
 * Results are checked in the document, in the widgets described afterwards and in the length of
 * the undo list. Labels therefore tie the tests to the interface text, and a changed caption
 * breaks the lookups.
 */
#include "ui/layout_panel/layout_section.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/a11y/a11y_state.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The section of the design tab drawn frame by frame in a panel 248
// points wide, driven by pointer clicks at the widgets it describes.
struct LayoutSectionFrames : testing::AppFixture {
  // Held by pointer so that it can be created after the base fixture is set up and destroyed
  // before that is torn down.
  std::unique_ptr<testing::ToolkitFrames> toolkit;
  std::vector<doc::NodeId> ids;

  void SetUp() override {
    AppFixture::SetUp();
    toolkit = std::make_unique<testing::ToolkitFrames>(1200, 2000);
  }
  void TearDown() override {
    toolkit.reset();
    AppFixture::TearDown();
  }

  // Creates a node through the command runner and returns its id. On failure it records the error
  // and returns 0, so the calling test goes on with an id that names no created node.
  doc::NodeId make(std::string_view type, double w = 100, double h = 80,
                   std::optional<doc::NodeId> parent = std::nullopt) {
    json::Object args{{"type", json::Value(type)}, {"width", json::Value::f64_or_null(w)}, {"height", json::Value::f64_or_null(h)}};
    if (parent) args.insert("parent", json::Value(*parent));
    auto made = app->run_command("node.create", json::Value(std::move(args)));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  // A failed ASSERT leaves just this helper: the test is marked as failed, but its next lines
  // still run.
  void run(std::string_view command, json::Value args) {
    ASSERT_TRUE(app->run_command(command, args)) << command << ": " << notice_text();
  }
  void set(doc::NodeId id, json::Object props) {
    run("node.set", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(id)})},
                                             {"props", json::Value(std::move(props))}}));
  }
  // These accessors dereference without a check, so they need an active tab and the id of an
  // existing node.
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  const doc::Node& node(doc::NodeId id) const { return *document().node(id); }
  std::size_t undo_count() const { return app->engine.active_tab()->undo.size(); }

  // The closure reads ids and the document when it is drawn, not when it is made. Assigning ids or
  // running a command is therefore enough for the next frame to show the new state.
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("panel", 248, 2000);
      // Vertical item spacing is set to zero around the section, so the rows' distances come from
      // the section's own spacing. The pop has to stay inside the closure to balance every frame.
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      const LayoutFacts facts = layout_facts(document(), ids);
      auto_layout_section(*app, ids, facts);
      ImGui::PopStyleVar();
      ImGui::End();
    };
  }
  // Draws a frame before reading, so the result reflects the current state. It also means that has
  // and find each advance the interface by one frame.
  std::vector<A11yNode> nodes() {
    toolkit->frame(draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  // Returns the first match in description order. The role tells widgets with the same label
  // apart, and without it the label alone decides.
  std::optional<A11yNode> find(std::string_view label, std::optional<A11yRole> role = std::nullopt) {
    for (const A11yNode& n : nodes()) {
      if (n.label == label && (!role || n.role == *role)) return n;
    }
    return std::nullopt;
  }
  std::vector<std::string> labels(A11yRole role) {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == role) out.push_back(n.label);
    }
    return out;
  }
  bool has(std::string_view label) { return find(label).has_value(); }
  // Aims at the centre of the bounds from the frame find has just drawn, so the layout has to stay
  // put until the click arrives.
  void click(std::string_view label, std::optional<A11yRole> role = std::nullopt) {
    const std::optional<A11yNode> n = find(label, role);
    ASSERT_TRUE(n) << "no widget " << label;
    toolkit->click((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw());
  }
  // Opens the dropdown described by `caption` and chooses `entry`.
  void choose(std::string_view caption, std::string_view entry) {
    // The role picks the dropdown itself, in case another widget carries the same caption.
    click(caption, A11yRole::ComboBox);
    // One more frame lets the menu open before its entry is looked up.
    toolkit->frame(draw());
    // The entry is matched by label without a role, so a widget described earlier under the same
    // text would be clicked instead.
    click(entry);
  }
};

// A frame without auto layout: "Layout" with the Plus; the Plus adds auto
// layout in one step, and the title and button turn over.
TEST_F(LayoutSectionFrames, HeaderAddsAndRemovesAutoLayout) {
  const doc::NodeId frame = make("frame");
  ids = {frame};
  EXPECT_TRUE(has("Layout"));
  EXPECT_TRUE(has("Clip content"));
  // Counted after the frame was created, so the difference covers the click alone.
  const std::size_t steps = undo_count();
  click("Add auto layout");
  EXPECT_TRUE(node(frame).layout.has_value());
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_TRUE(has("Auto layout"));
  EXPECT_TRUE(has("Gap between items"));
  click("Remove auto layout");
  EXPECT_FALSE(node(frame).layout.has_value());

  // A group among the selection: no header button and no clip row.
  const doc::NodeId a = make("rectangle"), b = make("rectangle");
  run("select.set", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(a), json::Value(b)})}}));
  run("object.group", json::Value(json::Object{}));
  // The group is read back from the selection, which object.group leaves on the new group.
  // Combined with the frame it makes a selection that is not frame-like as a whole.
  ids = {frame, app->engine.active_tab()->selection.front()};
  EXPECT_TRUE(has("Layout"));
  EXPECT_FALSE(has("Add auto layout"));
  EXPECT_FALSE(has("Clip content"));
}

// The direction row: the selected segment re-sent leaves no undo step;
// another changes the direction; the wrap toggle flips wrapping.
TEST_F(LayoutSectionFrames, DirectionAndWrap) {
  const doc::NodeId frame = make("frame");
  run("layout.add", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(frame)})}}));
  ids = {frame};
  // The direction is read and not assumed, so the test holds whichever one layout.add picks.
  const doc::LayoutMode mode = node(frame).layout->mode;
  const std::size_t steps = undo_count();
  click(mode == doc::LayoutMode::Horizontal ? "Horizontal" : "Vertical");
  EXPECT_EQ(undo_count(), steps) << "the same value again is no step";
  click("Grid");
  EXPECT_EQ(node(frame).layout->mode, doc::LayoutMode::Grid);
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_FALSE(has("Wrap")) << "a grid does not wrap";
  EXPECT_FALSE(has("Align text baselines"));
  EXPECT_TRUE(has("Columns"));
  EXPECT_TRUE(has("Column sizes"));
  // Leaves the grid again, because wrap and the baseline box are not offered there.
  click("Horizontal");
  EXPECT_TRUE(has("Align text baselines"));
  click("Wrap");
  EXPECT_TRUE(node(frame).layout->wrap);
  EXPECT_TRUE(has("Gap between rows")) << "the line gap of a wrapped row";
  // "Row gap" is the dropdown's caption; the number field beside it is described as "Gap between
  // rows".
  choose("Row gap", "Auto (space between)");
  EXPECT_EQ(node(frame).layout->content_align, doc::ContentAlign::SpaceBetween);
}

// The alignment grid and the gap mode menu: a click keeps an automatic
// gap, "Fixed" sends min, baselines are replaced.
TEST_F(LayoutSectionFrames, AlignmentGridAndGapMode) {
  const doc::NodeId frame = make("frame");
  run("layout.add", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(frame)})}}));
  set(frame, {{"layout", json::Value("horizontal")}, {"crossAlign", json::Value("baseline")}});
  // The starting layout is horizontal with baselines, so the click below has a baseline to
  // replace.
  ids = {frame};
  EXPECT_EQ(find("Align text baselines")->toggled, true);
  // In a horizontal layout the column sets the main axis and the row the cross axis, so bottom
  // right gives Max for both.
  click("Align bottom right");
  EXPECT_EQ(node(frame).layout->main_align, doc::MainAlign::Max);
  EXPECT_EQ(node(frame).layout->cross_align, doc::CrossAlign::Max);
  choose("Auto gap", "Auto (space evenly)");
  EXPECT_EQ(node(frame).layout->main_align, doc::MainAlign::SpaceEvenly);
  // The closed dropdown shows the short text, while the menu entry chosen above reads "Auto (space
  // evenly)".
  EXPECT_EQ(find("Auto gap", A11yRole::ComboBox)->value, "Space evenly");
  // The left column would mean Min with a fixed gap. With an automatic gap just the row takes
  // effect, and middle gives Center.
  click("Align middle left");
  EXPECT_EQ(node(frame).layout->main_align, doc::MainAlign::SpaceEvenly) << "the automatic gap is kept";
  EXPECT_EQ(node(frame).layout->cross_align, doc::CrossAlign::Center);
  choose("Auto gap", "Fixed");
  EXPECT_EQ(node(frame).layout->main_align, doc::MainAlign::Min);
}

// A selected instance: no header button, direction and advanced settings
// disabled, Dimensions and the gaps not; a layer inside one loses the
// Dimensions block too.
TEST_F(LayoutSectionFrames, InstancesDisableWhatComesFromTheMain) {
  const doc::NodeId frame = make("frame");
  // Gives the main component a child, so that its instance has a layer to select at the end.
  make("rectangle", 20, 20, frame);
  run("layout.add", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(frame)})}}));
  run("select.set", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(frame)})}}));
  run("component.create", json::Value(json::Object{}));
  // Creating the component leaves it selected, which is how its id is obtained here.
  const doc::NodeId main = app->engine.active_tab()->selection.front();
  auto made = app->run_command("instance.create", json::Value(json::Object{{"component", json::Value(main)}}));
  ASSERT_TRUE(made) << notice_text();
  const doc::NodeId instance = made->find("id")->as_u64();
  // Without a distinct instance the checks below would be made on the main component, whose rows
  // are not meant to be locked.
  ASSERT_NE(instance, main);
  ASSERT_FALSE(node(instance).children.empty());
  ids = {instance};
  EXPECT_FALSE(has("Add auto layout"));
  EXPECT_FALSE(has("Remove auto layout"));
  EXPECT_TRUE(find("Vertical")->disabled);
  EXPECT_TRUE(find("Strokes", A11yRole::ComboBox)->disabled);
  // The dimensions, gap and padding stay enabled here: they are overrides a selected instance may
  // have, unlike its direction and strokes.
  EXPECT_FALSE(find("Width")->disabled);
  EXPECT_FALSE(find("Gap between items")->disabled);
  EXPECT_FALSE(find("Horizontal padding")->disabled);
  const std::size_t steps = undo_count();
  click("Vertical");
  EXPECT_EQ(undo_count(), steps) << "a disabled row runs nothing";

  // Selecting a layer within the instance switches from the locked case to the inside_instance
  // case, which disables the dimensions.
  ids = {node(instance).children.front()};
  EXPECT_TRUE(find("Width")->disabled);
}

// The sizing menus offer what the selection allows; the Add entries set
// the first layer's size as the limit; the remove button clears both.
TEST_F(LayoutSectionFrames, SizingMenusAndLimits) {
  const doc::NodeId frame = make("frame", 300, 200);
  run("layout.add", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(frame)})}}));
  const doc::NodeId child = make("rectangle", 40, 30, frame);
  ids = {child};
  // Opens the menu and leaves it open: the two checks read its entries, and the click after them
  // chooses one.
  click("Horizontal sizing", A11yRole::ComboBox);
  EXPECT_TRUE(has("Fill container"));
  EXPECT_FALSE(has("Hug contents"));
  click("Add min width");
  ASSERT_TRUE(node(child).child_layout->min_w);
  // The limit starts from the child's current width, the 40 it was created with, so adding it does
  // not resize the layer.
  EXPECT_EQ(*node(child).child_layout->min_w, 40);
  EXPECT_TRUE(has("Min W"));
  EXPECT_TRUE(has("Add max width")) << "an empty slot beside the field";
  choose("Horizontal sizing", "Fill container");
  EXPECT_EQ(node(child).child_layout->sizing_h, doc::Sizing::Fill);
  click("Remove min and max width");
  EXPECT_FALSE(node(child).child_layout->min_w);
  EXPECT_FALSE(has("Min W")) << "no limits row without limits";

  // A rectangle without an auto layout parent has no sizing to choose, so the dropdown is absent,
  // but its plain size fields remain.
  const doc::NodeId loose = make("rectangle");
  ids = {loose};
  EXPECT_TRUE(has("Width"));
  EXPECT_FALSE(find("Horizontal sizing", A11yRole::ComboBox)) << "a rectangle outside auto layout";
  EXPECT_TRUE(find("Constrain proportions").has_value());
  click("Constrain proportions");
  EXPECT_TRUE(node(loose).constrain_proportions);
}

// A grid frame's counts and tracks, and a child's cell controls: the cell
// fields only for one layer, "Place automatically" only when pinned.
TEST_F(LayoutSectionFrames, GridTracksAndCells) {
  const doc::NodeId frame = make("frame", 300, 200);
  run("layout.add", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(frame)})}}));
  set(frame, {{"layout", json::Value("grid")}});
  const doc::NodeId a = make("rectangle", 20, 20, frame);
  const doc::NodeId b = make("rectangle", 20, 20, frame);
  ids = {frame};
  ASSERT_TRUE(has("Row sizes"));
  // The stored list may be shorter than the rows shown, so its length is kept for comparison.
  const std::size_t tracks = node(frame).layout->column_tracks.size();
  // All column tracks share this caption, so the first match is the dropdown of track 0, the one
  // checked below.
  choose("Column sizes", "Fixed");
  // The command may add stored tracks but must not drop any. Starting from 0 stored, at least
  // max(0, 1) = 1 has to exist afterwards.
  EXPECT_GE(node(frame).layout->column_tracks.size(), std::max<std::size_t>(tracks, 1));
  EXPECT_EQ(node(frame).layout->column_tracks[0].sizing, doc::Sizing::Fixed);
  choose("Strokes", "Excluded from layout");
  EXPECT_FALSE(node(frame).layout->strokes_included);
  EXPECT_EQ(find("Strokes", A11yRole::ComboBox)->value, "Excluded");

  ids = {a};
  EXPECT_TRUE(has("Column"));
  EXPECT_FALSE(has("Place automatically"));
  set(a, {{"gridRow", json::Value::f64_or_null(1.0)}});
  // Setting the row alone already counts as pinned; the column was not given.
  EXPECT_TRUE(has("Place automatically"));
  click("Place automatically");
  EXPECT_FALSE(node(a).child_layout->grid_row);
  // A cell belongs to one layer, so with two selected the cell fields disappear, while spans and
  // alignment still apply to both.
  ids = {a, b};
  EXPECT_FALSE(has("Column")) << "two layers: spans and alignment only";
  EXPECT_TRUE(has("Column span"));
  choose("Vertical align", "Bottom");
  EXPECT_EQ(node(a).child_layout->grid_align_v, doc::GridCellAlign::Max);
  EXPECT_EQ(node(b).child_layout->grid_align_v, doc::GridCellAlign::Max);
  // "Auto" clears the stored alignment, so the optional is empty again and does not hold some
  // automatic value.
  choose("Vertical align", "Auto");
  EXPECT_FALSE(node(a).child_layout->grid_align_v);
}

// Nothing selected: "Layout" with "Add auto layout", the Dimensions block
// and an unchecked "Clip content" whose click runs nothing.
TEST_F(LayoutSectionFrames, EmptySelection) {
  ids = {};
  EXPECT_TRUE(has("Add auto layout"));
  EXPECT_TRUE(has("Width"));
  ASSERT_TRUE(has("Clip content"));
  EXPECT_EQ(find("Clip content")->toggled, false);
  const std::size_t steps = undo_count();
  // The click still goes through the check row, but with no ids there is nothing to change, and
  // the undo list keeps its length.
  click("Clip content");
  EXPECT_EQ(undo_count(), steps);
}

}  // namespace
}  // namespace sketvane::ui
