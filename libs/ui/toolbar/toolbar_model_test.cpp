// The toolbar's rules apart from drawing: faces, shown tools, geometry,
// clicks and texts.

#include <gtest/gtest.h>

#include "ui/toolbar/toolbar_model.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Builds the expected arguments by hand instead of calling set_tool_command, so the tests also pin
// the "tool" key and the name's form.
json::Value tool_args(std::string_view name) {
  return json::Value(json::Object{{"tool", json::Value(name)}});
}

// Rows where several conditions hold at once pin the precedence: with all three set the answer is
// ViewOnly, and without the block it is VectorEdit.
TEST(ToolbarModel, FaceFollowsBlockThenVectorEditThenShapeBuilder) {
  struct Case {
    bool blocked;
    bool vector_edit;
    Tool tool;
    ToolbarFace face;
  } cases[] = {
      {false, false, Tool::Move, ToolbarFace::Normal},
      {false, false, Tool::Pencil, ToolbarFace::Normal},
      {false, false, Tool::ShapeBuilder, ToolbarFace::ShapeBuilder},
      {false, true, Tool::ShapeBuilder, ToolbarFace::VectorEdit},
      {true, true, Tool::ShapeBuilder, ToolbarFace::ViewOnly},
      {true, false, Tool::Rectangle, ToolbarFace::ViewOnly},
  };
  for (const Case& c : cases) {
    ToolbarInputs in;
    in.tool = c.tool;
    if (c.blocked)
      in.block_reason = "View only: the link you joined with lets you see this file, not change it";
    if (c.vector_edit) in.vector_tool = VectorTool::Pen;
    // The streamed flags and tool number identify the failing row, since the loop shares one
    // assertion.
    EXPECT_EQ(choose_face(in), c.face) << c.blocked << c.vector_edit << static_cast<int>(c.tool);
  }
}

TEST(ToolbarModel, GroupButtonShowsEngineToolElseRememberedElseFirst) {
  std::vector<std::string_view> firsts;
  for (const ToolGroup& g : tool_groups()) {
    // The Eyedropper is in no group and nothing is remembered, so every button has to fall back to
    // its first tool.
    ShownTool s = shown_tool(g, Tool::Eyedropper, std::nullopt);
    firsts.push_back(engine::tool_name(s.tool));
    EXPECT_FALSE(s.selected);
  }
  EXPECT_EQ(firsts, (std::vector<std::string_view>{"move", "frame", "rectangle", "pen", "text", "comment"}));

  // find_tool_group returns null for an unknown id; dereferencing is fine only because "shape" is
  // in the table.
  const ToolGroup& shape = *find_tool_group("shape");
  EXPECT_EQ(shown_tool(shape, Tool::Ellipse, std::nullopt).tool, Tool::Ellipse);
  // The engine's Ellipse has to win over the remembered Star, and only an engine tool counts as
  // selected.
  EXPECT_TRUE(shown_tool(shape, Tool::Ellipse, static_cast<int>(Tool::Star)).selected);
  // The engine's tool elsewhere: the remembered tool, unselected.
  ShownTool remembered = shown_tool(shape, Tool::Move, static_cast<int>(Tool::Ellipse));
  EXPECT_EQ(remembered.tool, Tool::Ellipse);
  EXPECT_FALSE(remembered.selected);
  // A remembered value that is no tool is ignored.
  for (int bad : {-1, 18, 200}) EXPECT_EQ(shown_tool(shape, Tool::Move, bad).tool, Tool::Rectangle) << bad;
}

// The order matters twice: it is the order in the flyout, and the first tool is the button's
// default.
TEST(ToolbarModel, GroupsHoldTheirToolsInFlyoutOrder) {
  auto names = [](std::string_view id) {
    std::vector<std::string_view> out;
    for (const ToolGroupTool& t : find_tool_group(id)->tools) out.push_back(engine::tool_name(t.tool));
    return out;
  };
  EXPECT_EQ(names("move"), (std::vector<std::string_view>{"move", "hand", "scale"}));
  EXPECT_EQ(names("shape"),
            (std::vector<std::string_view>{"rectangle", "line", "arrow", "ellipse", "polygon", "star"}));
  EXPECT_EQ(names("pen"), (std::vector<std::string_view>{"pen", "pencil", "shapeBuilder"}));
  // Pick color is in no group and has no icon.
  for (const ToolGroup& g : tool_groups()) EXPECT_FALSE(group_has(g, Tool::Eyedropper));
  EXPECT_FALSE(tool_icon(Tool::Eyedropper));
  // Star is the last tool whose icon comes from the numeric cast, and ShapeBuilder takes the
  // switch, so both paths are covered.
  EXPECT_EQ(tool_icon(Tool::Star), Icon::Star);
  EXPECT_EQ(tool_icon(Tool::ShapeBuilder), Icon::ShapeBuilder);
}

TEST(ToolbarModel, BarGeometry) {
  const Rect canvas{300, 40, 1100, 840};
  const Rect bar = toolbar_rect(canvas, kNormalBarWidth);
  // The canvas centre is x 700 and half the width is 252, giving 448 to 952; the bottom edge 840
  // less 60 and 12 gives 780 to 828.
  EXPECT_EQ(bar, (Rect{448, 780, 952, 828}));
  const NormalBarLayout l = normal_bar_layout(bar.min_x);
  // Four groups with handles (46 each), two without (36), two buttons, the
  // mode track: the content ends 20 points before the bar's right edge.
  EXPECT_EQ(l.group_button[0], bar.min_x + 8);
  EXPECT_EQ(l.flyout_handle[0], bar.min_x + 40);
  EXPECT_EQ(l.group_button[4], bar.min_x + 8 + 4 * 46);
  // The text group holds one tool, so its handle keeps the initial 0 rather than a position.
  EXPECT_EQ(l.flyout_handle[4], 0);
  // 8 for the left margin, 4 * 46 for groups with handles and 2 * 36 for the others make 264.
  EXPECT_EQ(l.resources, bar.min_x + 264);
  EXPECT_EQ(l.actions, bar.min_x + 300);
  EXPECT_EQ(l.separator, bar.min_x + 338);
  // The track starts at 344 and is 140 wide, so it ends at 484 of the bar's 504 points.
  EXPECT_EQ(l.content_end, bar.max_x - 20);

  // The centre is (1068, 808), and the square reaches 16 points to each side.
  EXPECT_EQ(help_button_rect(canvas), (Rect{1052, 792, 1084, 824}));
  EXPECT_EQ(view_only_width(53), 197);
  EXPECT_EQ(shape_builder_width(120), 300);
}

TEST(ToolbarModel, FlyoutHeightFollowsItsToolsAndSitsAboveTheBar) {
  const Rect bar{100, 500, 604, 548};
  const Rect move = flyout_rect(108, bar, find_tool_group("move")->tools.size());
  // Three rows of 32 plus 16 of padding.
  EXPECT_EQ(move.max_y - move.min_y, 112);
  const Rect shape = flyout_rect(200, bar, find_tool_group("shape")->tools.size());
  // Six rows give 6 * 32 + 16 = 208. The flyout starts at the button's left edge, not the bar's,
  // and ends at 200 + 220 = 420.
  EXPECT_EQ(shape, (Rect{200, 500 - 8 - 208, 420, 492}));
}

// The Pencil rows with right tabs 1 and 2 show that the tab outranks the tool; the Pencil means
// Draw only on tab 0.
TEST(ToolbarModel, ModeSegmentAndItsClicks) {
  struct Case {
    int right_tab;
    Tool tool;
    int active;
  } cases[] = {{0, Tool::Move, 1},
               {0, Tool::Pencil, 0},
               {1, Tool::Pencil, 2},
               {2, Tool::Pencil, 3},
               {2, Tool::Move, 3}};
  for (const Case& c : cases) EXPECT_EQ(active_mode_segment(c.right_tab, c.tool), c.active) << c.right_tab;

  // Starting from Inspect, Draw has to change both the tab and the tool in one click.
  ModeClick draw = mode_segment_click(0, 2, Tool::Move);
  EXPECT_EQ(draw.right_tab, 0);
  EXPECT_EQ(draw.command, (ToolbarCommand{"tool.set", tool_args("pencil")}));
  // Design leaves the Pencil for Move, and leaves any other tool alone.
  EXPECT_EQ(mode_segment_click(1, 0, Tool::Pencil).command, (ToolbarCommand{"tool.set", tool_args("move")}));
  // The missing command does not make the click idle: the tab still goes from 1 to 0.
  EXPECT_FALSE(mode_segment_click(1, 1, Tool::Rectangle).command);
  // Prototype and Inspect change only the tab, so the Pencil stays the tool underneath, unlike
  // with Design.
  for (Tool tool : {Tool::Pencil, Tool::Move}) {
    EXPECT_EQ(mode_segment_click(2, 0, tool).right_tab, 1);
    EXPECT_FALSE(mode_segment_click(2, 0, tool).command);
    EXPECT_EQ(mode_segment_click(3, 0, tool).right_tab, 2);
    EXPECT_FALSE(mode_segment_click(3, 0, tool).command);
  }
}

// Frame and Star are the two ends of the placing range, with Move before it and Pen after it. The
// Slice and unselected Rectangle rows each drop one of the other conditions.
TEST(ToolbarModel, EnterOnASelectedFrameOrShapeToolPlacesIt) {
  struct Case {
    Tool tool;
    bool selected, enter;
    std::string_view command;
  } cases[] = {
      {Tool::Rectangle, true, true, "tool.place"}, {Tool::Frame, true, true, "tool.place"},
      {Tool::Star, true, true, "tool.place"},      {Tool::Pen, true, true, "tool.set"},
      {Tool::Slice, true, false, "tool.set"},      {Tool::Rectangle, false, true, "tool.set"},
      {Tool::Move, true, true, "tool.set"},
  };
  for (const Case& c : cases) {
    ToolClick click = tool_button_click({c.tool, c.selected}, c.enter);
    EXPECT_EQ(click.command.id, c.command) << engine::tool_name(c.tool);
    // Focus moves to the canvas exactly when the tool is placed; a plain tool change leaves it
    // alone.
    EXPECT_EQ(click.focus_canvas, c.command == "tool.place");
    if (c.command == "tool.place") { EXPECT_EQ(click.command.args, json::Value(json::Object{})); }
    if (c.command == "tool.set") { EXPECT_EQ(click.command.args, tool_args(engine::tool_name(c.tool))); }
  }
}

// Covers the three transitions: nothing open, another group open, and the same group open, which
// is the only one that closes.
TEST(ToolbarModel, FlyoutToggle) {
  EXPECT_EQ(toggle_flyout(std::nullopt, "shape"), "shape");
  EXPECT_EQ(toggle_flyout(std::string("shape"), "frame"), "frame");
  EXPECT_EQ(toggle_flyout(std::string("frame"), "frame"), std::nullopt);
}

TEST(ToolbarModel, TooltipsJoinLabelAndShortcutWithTwoSpaces) {
  EXPECT_EQ(tool_tooltip(Tool::Section, plain_key_label), "Section  Shift+S");
  EXPECT_EQ(tool_tooltip(Tool::Hand, plain_key_label), "Hand tool  H");
  // Without a shortcut the text still ends in the two spaces.
  EXPECT_EQ(tool_tooltip(Tool::Polygon, plain_key_label), "Polygon  ");
  // Changes every shortcut visibly, so a tooltip that skipped the supplied function would show the
  // raw text and fail.
  KeyLabel words = [](std::string_view s) {
    return s == "Cmd" ? std::string("Ctrl") : "<" + std::string(s) + ">";
  };
  EXPECT_EQ(tool_tooltip(Tool::Frame, words), "Frame  <F>");
  // Bend takes the "hold" sentence, while Width below takes the common label-and-shortcut path.
  EXPECT_EQ(vector_tool_tooltip(VectorTool::Bend, words), "Bend  hold Ctrl");
  EXPECT_EQ(vector_tool_tooltip(VectorTool::Width, words), "Variable width  <Shift+W>");
}

TEST(ToolbarModel, ViewOnlyLabelAndShapeBuilderHint) {
  EXPECT_EQ(view_only_label(kPublishingReason), "Publishing…");
  EXPECT_EQ(view_only_label("View only: the link you joined with lets you see this file, not change it"),
            "View only");
  ToolbarInputs in;
  in.tool = Tool::ShapeBuilder;
  KeyLabel words = [](std::string_view s) { return s == "Alt" ? std::string("Alt ⌥") : std::string(s); };
  EXPECT_EQ(shape_builder_hint(in, words), "Select overlapping shapes");
  // A preview with zero regions has to read the same as no preview at all.
  in.preview_regions = 0;
  EXPECT_EQ(shape_builder_hint(in, words), "Select overlapping shapes");
  in.preview_regions = 3;
  EXPECT_EQ(shape_builder_hint(in, words), "Click or drag to merge · Alt ⌥ removes");
  // Switching the mode swaps both verbs, because Alt always names the other action.
  in.shape_builder_mode = ShapeBuilderMode::Remove;
  EXPECT_EQ(shape_builder_hint(in, words), "Click or drag to remove · Alt ⌥ merges");
}

TEST(ToolbarModel, CommandModifierBendsOnlyTheMoveTool) {
  // Draws the bar as eight characters, one per VectorTool value, so each comparison also proves
  // that no second button is lit.
  auto selected = [](VectorTool current, bool held) {
    std::string marks;
    for (int i = 0; i < 8; ++i)
      marks += vector_tool_selected(static_cast<VectorTool>(i), current, held) ? 'x' : '.';
    return marks;
  };
  EXPECT_EQ(selected(VectorTool::Move, false), "x.......");
  // The mark jumps from Move at index 0 to Bend at index 2, though the current tool is still Move.
  EXPECT_EQ(selected(VectorTool::Move, true), "..x.....");
  // Pen ignores the held modifier; only Move bends temporarily.
  EXPECT_EQ(selected(VectorTool::Pen, true), ".x......");
  EXPECT_EQ(selected(VectorTool::Bend, false), "..x.....");
  EXPECT_EQ(selected(VectorTool::Width, true), ".......x");
}

}  // namespace
}  // namespace sketvane::ui
