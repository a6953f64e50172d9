// The Design tab's Layout and Position sections under a real mouse: auto
// layout added from the section's header, a sizing and a gap mode picked
// from their menus, a cell of the alignment grid clicked, a padding
// scrubbed by its label, "Clip content" toggled, and a child taken out of
// the flow and given a constraint. Every gesture goes through the X server
// as a mouse gives it (XTEST); widgets are found in the accessibility tree
// and the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputLayoutTest : public RealInputWindowTest {
 protected:
  // The frame's auto layout member `key`, as node.get writes it.
  std::string layout_value(const std::string& id, std::string_view key) {
    return json::to_string(member(prop(id, "layout"), key));
  }
  // Waits until `read()` gives `want`; false when it never did.
  template <class Read>
  bool becomes(Read read, const std::string& want) {
    return wait_until([&] { return read() == want; });
  }
  // The grip of the layout grid row whose summary is `summary`, once it
  // stays put.
  Widget grid_grip(std::string_view summary) {
    for (int n = 0; n < 8; ++n) {
      const Widget grip = wait_steady("button", "Reorder", n);
      if (json::to_string(member(grip.node, "value")) == "\"" + std::string(summary) + "\"") return grip;
    }
    ADD_FAILURE() << "no grip of " << summary;
    return {};
  }
  // A new file with a frame in auto layout holding one rectangle, the
  // rectangle selected; its id.
  std::string selected_child_of_an_auto_layout() {
    new_file();
    const std::string frame = make("frame", 100, 100, 300, 200);
    const std::string child =
        create(R"({"type":"rectangle","parent":)" + frame + R"(,"width":40,"height":30})");
    exec("layout.add", R"({"ids":[)" + frame + "]}");
    select({child});
    return child;
  }
  // Opens the drop-down named `combo` and picks `entry` from its menu.
  void choose(std::string_view combo, std::string_view entry) {
    hand().click(wait_steady("comboBox", combo).centre());
    hand().click(wait_steady("menuItem", entry).centre());
    EXPECT_TRUE(wait_until([&] { return !find("menuItem", entry); })) << "the menu closes on a pick";
  }
};

TEST_F(RealInputLayoutTest, TheLayoutSectionByHand) {
  new_file();
  const std::string frame = make("frame", 100, 100, 300, 200);
  for (int i = 0; i < 2; ++i) {
    (void)create(R"({"type":"rectangle","parent":)" + frame + R"(,"width":40,"height":30})");
  }
  select({frame});

  std::size_t steps = undo_steps();
  hand().click(wait_steady("button", "Add auto layout").centre());
  ASSERT_TRUE(wait_until([&] { return prop(frame, "layout").is_object(); })) << json::to_string(node(frame));
  (void)wait_steady("heading", "Auto layout");
  EXPECT_EQ(undo_steps(), steps + 1);

  // A frame with auto layout that is not itself in auto layout can hug
  // its contents but not fill a container.
  hand().click(wait_steady("comboBox", "Horizontal sizing").centre());
  (void)wait_steady("menuItem", "Hug contents");
  EXPECT_FALSE(find("menuItem", "Fill container"));
  hand().click(wait_steady("menuItem", "Hug contents").centre());
  EXPECT_TRUE(
      becomes([&] { return json::to_string(member(prop(frame, "sizing"), "horizontal")); }, R"("hug")"))
      << json::to_string(prop(frame, "sizing"));

  hand().click(wait_steady("button", "Align bottom right").centre());
  EXPECT_TRUE(becomes([&] { return layout_value(frame, "mainAlign"); }, R"("max")"));
  EXPECT_EQ(layout_value(frame, "crossAlign"), R"("max")");

  steps = undo_steps();
  choose("Auto gap", "Auto (space between)");
  EXPECT_TRUE(becomes([&] { return layout_value(frame, "mainAlign"); }, R"("spaceBetween")"));
  EXPECT_TRUE(becomes(
      [&] { return json::to_string(member(wait_steady("button", "Gap between items").node, "value")); },
      R"("Auto")"))
      << "an automatic gap shows no number";
  EXPECT_EQ(undo_steps(), steps + 1);

  // The padding's label scrubs it: a point a unit, the whole drag one step.
  // Adding auto layout kept the children in place with unequal paddings,
  // which the field shows as Mixed; even ones first.
  set_props(frame, R"({"paddingHorizontal":10,"paddingVertical":10})");
  EXPECT_TRUE(becomes(
      [&] { return json::to_string(member(wait_steady("button", "Horizontal padding").node, "value")); },
      R"("10")"));
  const auto left_padding = [&] {
    const json::Value padding =
        prop(frame, "layout").is_object() ? member(prop(frame, "layout"), "padding") : json::Value();
    return padding.is_array() && padding.as_array().size() == 4 ? number(padding.as_array()[3]) : -1.0;
  };
  const double before = left_padding();
  steps = undo_steps();
  const Widget padding = wait_steady("button", "Horizontal padding");
  const std::array<float, 2> lead{padding.bounds[0] - 12, (padding.bounds[1] + padding.bounds[3]) / 2};
  hand().drag(lead, {lead[0] + 30, lead[1]});
  EXPECT_TRUE(wait_until([&] { return left_padding() == before + 30; })) << left_padding();
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit");

  const std::string clip = json::to_string(prop(frame, "clip"));
  hand().click(wait_steady("button", "Clip content").centre());
  EXPECT_TRUE(wait_until([&] { return json::to_string(prop(frame, "clip")) != clip; })) << clip;
}

// A child of an auto-layout frame: the absolute toggle takes it out of the
// flow, after which the Constraints block shows and its menu sets one axis.
TEST_F(RealInputLayoutTest, AChildLeavesTheFlowAndTakesAConstraint) {
  const std::string child = selected_child_of_an_auto_layout();
  (void)wait_steady("button", "Ignore auto layout (absolute position)");
  EXPECT_FALSE(find("comboBox", "Horizontal constraint")) << "no constraints while it follows the layout";

  hand().click(wait_steady("button", "Ignore auto layout (absolute position)").centre());
  EXPECT_TRUE(becomes([&] { return json::to_string(prop(child, "absolute")); }, "true"));
  (void)wait_steady("button", "Use auto layout");

  choose("Horizontal constraint", "Scale");
  EXPECT_TRUE(becomes([&] { return json::to_string(member(prop(child, "constraints"), "horizontal")); },
                      R"("scale")"));
  EXPECT_EQ(json::to_string(member(prop(child, "constraints"), "vertical")), R"("top")")
      << "the other axis is left alone";
}

// The layout grids of a frame by hand: the top row dragged by its grip
// below the bottom one reorders the list in one step and takes its open
// settings along; a count typed there and the eye act on that grid.
TEST_F(RealInputLayoutTest, LayoutGridsReorderedByTheirGrips) {
  new_file();
  const std::string frame = make("frame", 100, 100, 400, 300);
  set_props(frame, R"({"fills":[],"grids":[{"kind":"grid","size":8},{"kind":"columns","count":3}]})");
  select({frame});
  const auto kinds = [&] {
    std::string out;
    const json::Value grids = prop(frame, "grids");
    if (!grids.is_array()) return json::to_string(grids);
    for (const json::Value& g : grids.as_array()) out += json::to_string(member(g, "kind")) + " ";
    return out;
  };
  ASSERT_EQ(kinds(), R"("grid" "columns" )");

  // The section sits low in the panel: the wheel brings it into view.
  hand().move({wait_steady("heading", "Position").centre()[0], 500});
  hand().wheel(-10);
  (void)wait_steady("comboBox", "Layout grid type", 1);

  // The top row is the last grid: its settings open under it.
  hand().click(wait_steady("button", "Layout grid settings", 0).centre());
  (void)wait_steady("button", "Count");
  hand().wheel(-10);
  (void)wait_steady("button", "Count");

  const std::size_t steps = undo_steps();
  const Widget top = grid_grip("3 columns");
  const Widget bottom = grid_grip("Grid (8)");
  ASSERT_LT(top.bounds[1], bottom.bounds[1]) << "the last grid is the top row";
  hand().drag(top.centre(), {bottom.centre()[0], bottom.centre()[1] + 8});
  EXPECT_TRUE(becomes(kinds, R"("columns" "grid" )")) << kinds();
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_GT(grid_grip("3 columns").bounds[1], grid_grip("Grid (8)").bounds[1])
      << "the moved grid is the bottom row";

  // Its settings came along: the Count field edits the columns grid.
  hand().click(wait_steady("button", "Count").centre());
  hand().type("6");
  hand().key("Return");
  EXPECT_TRUE(
      becomes([&] { return json::to_string(member(prop(frame, "grids").as_array()[0], "count")); }, "6"));
  EXPECT_EQ(json::to_string(member(prop(frame, "grids").as_array()[1], "kind")), R"("grid")");

  hand().click(wait_steady("button", "Toggle", 1).centre());
  EXPECT_TRUE(becomes([&] { return json::to_string(member(prop(frame, "grids").as_array()[0], "visible")); },
                      "false"));
}

// A grid frame by hand: a column track turned fixed from its menu and
// sized by typing; a child pinned to a cell by typing its column, aligned
// in its cell from a menu, and handed back to automatic placement.
TEST_F(RealInputLayoutTest, AGridsTracksAndAChildsCell) {
  new_file();
  const std::string frame = make("frame", 100, 100, 400, 300);
  std::vector<std::string> kids;
  for (int i = 0; i < 2; ++i) {
    kids.push_back(create(R"({"type":"rectangle","parent":)" + frame + R"(,"width":40,"height":30})"));
  }
  exec("layout.add", R"({"ids":[)" + frame + "]}");
  set_props(frame, R"({"layout":"grid","gridColumns":2,"gridRows":1})");
  select({frame});
  const auto track = [&](std::string_view key) {
    const json::Value tracks = member(prop(frame, "layout"), "columnTracks");
    return tracks.is_array() && !tracks.as_array().empty()
               ? json::to_string(member(tracks.as_array()[0], key))
               : json::to_string(tracks);
  };

  hand().move({wait_steady("heading", "Position").centre()[0], 500});
  hand().wheel(-5);
  std::size_t steps = undo_steps();
  choose("Column sizes", "Fixed");
  EXPECT_TRUE(becomes([&] { return track("sizing"); }, R"("fixed")")) << track("sizing");
  EXPECT_EQ(undo_steps(), steps + 1);
  // The field of a fixed track is its laid-out size; a typed one sets it.
  hand().click(wait_steady("button", "1", 0).centre());
  hand().type("120");
  hand().key("Return");
  EXPECT_TRUE(becomes([&] { return track("value"); }, "120.0")) << track("value");

  const auto cell = [&](std::string_view key) {
    return json::to_string(member(prop(kids[1], "gridCell"), key));
  };
  select({kids[1]});
  (void)wait_steady("button", "Column span");
  EXPECT_FALSE(find("button", "Place automatically")) << "an automatically placed child";
  hand().click(wait_steady("button", "Column").centre());
  hand().type("1");
  hand().key("Return");
  EXPECT_TRUE(becomes([&] { return cell("column"); }, "0")) << cell("column");
  EXPECT_EQ(cell("anchored"), "true");

  choose("Horizontal align", "Center");
  EXPECT_TRUE(becomes([&] { return cell("alignH"); }, R"("center")")) << cell("alignH");

  steps = undo_steps();
  hand().click(wait_steady("button", "Place automatically").centre());
  EXPECT_TRUE(becomes([&] { return cell("anchored"); }, "false")) << cell("anchored");
  EXPECT_EQ(undo_steps(), steps + 1);
}

// The Scale tool by hand: K chooses it, a click on the bottom-right dot
// makes that the anchor, and a width typed into the section scales the
// selection about that corner by the width's ratio, in one step.
TEST_F(RealInputLayoutTest, TheScaleSectionAboutAPickedAnchor) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 200, 100);
  select({rect});
  // A click on the empty canvas gives it the keyboard and clears the
  // selection; the rectangle is selected again only once the click has
  // landed, which on a busy machine can come after a command sent later.
  hand().click(on_screen(600, 500));
  ASSERT_TRUE(wait_until([&] { return selected_ids().empty(); })) << "the click on the canvas did not land";
  select({rect});
  hand().key("K");
  ASSERT_TRUE(becomes([&] { return tool(); }, R"("scale")")) << tool();
  const Widget anchor = wait_steady("button", "Bottom right");
  ASSERT_FALSE(anchor.node.is_null()) << "no Scale section for the selection";
  hand().click(anchor.centre());
  EXPECT_TRUE(becomes(
      [&] {
        const std::optional<Widget> now = find_in(a11y(), "button", "Bottom right");
        return now ? json::to_string(member(now->node, "toggled")) : std::string("none");
      },
      "true"));

  const std::size_t steps = undo_steps();
  // The Scale section comes first in the tab, before the Layout section's
  // own Width.
  hand().click(wait_steady("button", "Width", 0).centre());
  hand().type("100");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] {
    return box(rect) == std::array<double, 4>{200, 150, 100, 50};
  })) << json::to_string(node(rect));
  EXPECT_EQ(undo_steps(), steps + 1);
}

// A child of an auto-layout frame by hand: it fills its container from
// the sizing menu, takes a minimum width from the same menu, a maximum
// from the empty slot beside it, and the minus button clears both.
TEST_F(RealInputLayoutTest, SizingAndLimitsOfAChild) {
  const std::string child = selected_child_of_an_auto_layout();
  const auto limit = [&](std::string_view key) { return json::to_string(prop(child, key)); };

  choose("Horizontal sizing", "Fill container");
  EXPECT_TRUE(
      becomes([&] { return json::to_string(member(prop(child, "sizing"), "horizontal")); }, R"("fill")"))
      << json::to_string(prop(child, "sizing"));
  const std::string width = json::to_string(prop(child, "width"));

  std::size_t steps = undo_steps();
  choose("Horizontal sizing", "Add min width");
  EXPECT_TRUE(becomes([&] { return limit("minWidth"); }, width))
      << "the width it has now: " << limit("minWidth");
  EXPECT_EQ(undo_steps(), steps + 1);
  hand().click(wait_steady("button", "Add max width").centre());
  EXPECT_TRUE(becomes([&] { return limit("maxWidth"); }, width)) << limit("maxWidth");

  steps = undo_steps();
  hand().click(wait_steady("button", "Remove min and max width").centre());
  EXPECT_TRUE(wait_until([&] {
    return prop(child, "minWidth").is_null() && prop(child, "maxWidth").is_null();
  })) << limit("minWidth")
      << " " << limit("maxWidth");
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_FALSE(find("button", "Remove min and max width")) << "no limits row without limits";
}

// A frame's bottom-right corner handle resizes it, with auto layout or
// without, from the corner itself or from just outside it: where the right
// and bottom padding bands meet the corner, the handle wins, and the
// paddings stay as they were.
TEST_F(RealInputLayoutTest, ACornerHandleResizesAnAutoLayoutFrameAndLeavesItsPadding) {
  const struct {
    const char* name;
    bool auto_layout;
    float outside;
  } cases[] = {
      {"auto layout, from the corner", true, 0},
      {"auto layout, from 2 points outside", true, 2},
      {"no auto layout, from the corner", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_file();
    const std::string frame = make("frame", 0, 0, 390, 844);
    if (c.auto_layout) set_props(frame, R"({"layoutMode":"vertical","paddingHorizontal":24,"paddingVertical":24})");
    exec("view.set", R"({"zoom":1,"cx":300,"cy":600})");
    select({frame});
    ASSERT_EQ(box(frame)[2], 390);
    const std::array<float, 2> corner = on_screen(390, 844);
    const std::array<float, 2> from{corner[0] + c.outside, corner[1] + c.outside};
    hand().drag(from, {from[0] + 56, from[1]});
    // The handle's corner goes where the pointer goes.
    const double width = 390 + c.outside + 56, height = 844 + c.outside;
    EXPECT_TRUE(wait_until([&] { return std::abs(box(frame)[2] - width) < 0.5; }))
        << "the width follows the handle: " << box(frame)[2];
    EXPECT_NEAR(box(frame)[3], height, 0.5);
    if (c.auto_layout) {
      const json::Value padding = member(prop(frame, "layout"), "padding");
      ASSERT_TRUE(padding.is_array() && padding.as_array().size() == 4) << json::to_string(padding);
      for (const json::Value& side : padding.as_array()) EXPECT_EQ(number(side), 24) << json::to_string(padding);
    }
    exec("file.close", R"({"force":true})");
  }
}

// The padding bands of a selected auto-layout frame under a real mouse:
// hovered, each shows its resize cursor; held, the grabbing one, and the
// drag is one step. While the engine runs a drag of its own, started by a
// control client's pointer events, the bands stay out of the way.
TEST_F(RealInputLayoutTest, PaddingBandsShowTheirCursorsUnlessTheEngineDrags) {
  new_file();
  const std::string frame = make("frame", 200, 150, 400, 240);
  for (int i = 0; i < 2; ++i) create(R"({"type":"rectangle","width":80,"height":80,"select":false,"parent":)" + frame + "}");
  exec("layout.add", R"({"ids":[)" + frame + "]}");
  set_props(frame, R"({"padding":24})");
  select({frame});
  const double width = number(prop(frame, "width")), height = number(prop(frame, "height"));
  const auto cursor = [&] { return json::to_string(member(inspect(), "cursor")); };
  const auto shows = [&](std::string_view want) {
    return wait_until([&] { return cursor() == "\"" + std::string(want) + "\""; });
  };
  const std::array<float, 2> left = on_screen(200 + 12, 150 + height / 2);
  const std::array<float, 2> top = on_screen(200 + width / 2, 150 + 12);
  hand().move(top);
  EXPECT_TRUE(shows("ns-resize")) << cursor();
  hand().move(left);
  EXPECT_TRUE(shows("ew-resize")) << cursor();

  const std::size_t steps = undo_steps();
  hand().press_and_move(left, {left[0] + 12, left[1]});
  EXPECT_TRUE(shows("grabbing")) << cursor();
  hand().finish_drag();
  const auto left_padding = [&] { return number(member(prop(frame, "layout"), "padding").as_array()[3]); };
  EXPECT_TRUE(wait_until([&] { return left_padding() > 24; })) << json::to_string(prop(frame, "layout"));
  EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps();

  // A press on the frame through the control protocol: the engine moves it
  // while the button is down, and the band under the mouse is no band.
  const std::array<double, 4> at = box(frame);
  const double px = at[0] + 12, py = at[1] + at[3] / 2;
  pointer(R"({"x":)" + std::to_string(px) + R"(,"y":)" + std::to_string(py) + R"(,"kind":"down"})");
  const std::array<float, 2> band = on_screen(px, py);
  hand().move({band[0] + 1, band[1]});
  frames(5);
  hand().move(band);
  frames(5);
  EXPECT_NE(cursor(), R"("ew-resize")");
  pointer(R"({"x":)" + std::to_string(px) + R"(,"y":)" + std::to_string(py) + R"(,"kind":"up"})");
}

}  // namespace
}  // namespace sketvane::app
