// The editor under a real mouse and keyboard, continued: what a click on a
// top-level frame picks, a layer row whose name is very long, one Escape
// out of a text edit begun after a design panel field, the cursor the
// canvas reports, and the hover state and tooltip that go when the pointer
// leaves the window. Input goes through
// the X server (XTEST) at a person's pace; the document and the UI state
// are read back through the control protocol, and what the window shows
// after the pointer left is read from the X server, without asking the
// editor for anything that would make it draw.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputSelectTest : public RealInputWindowTest {
 protected:
  using RealInputWindowTest::RealInputWindowTest;
  bool selection_becomes(const std::vector<std::string>& want) {
    return wait_until([&] { return selected_ids() == want; });
  }
  // Where a top-level frame's name is drawn: just above its top-left
  // corner, 16 points up at zoom 1.
  std::array<float, 2> on_name_of(double frame_x, double frame_y) {
    std::array<float, 2> p = on_screen(frame_x + 12, frame_y);
    p[1] -= 9;
    return p;
  }
  std::string cursor() { return json::to_string(member(inspect(), "cursor")); }
};

// A click on a top-level frame's name selects the frame, and a drag on the
// name moves it. A click on the empty background of a top-level frame that
// holds layers is a click on empty canvas (it clears the selection), unless
// the frame is already selected, Ctrl is held (deep select) or the frame is
// empty; a click on a layer inside it selects that layer.
TEST_F(RealInputSelectTest, ClicksOnATopLevelFramesNameAndBackground) {
  new_file();
  const std::string frame = make("frame", 100, 100, 300, 250);
  const std::string child = make("rectangle", 40, 40, 80, 60, R"(,"parent":)" + frame);
  const std::string empty = make("frame", 500, 100, 200, 200);
  const std::string other = make("rectangle", 500, 400, 50, 50);
  select({other});

  hand().click(on_name_of(100, 100));
  EXPECT_TRUE(selection_becomes({frame})) << "the name picks the frame: " << selection();

  // Its background while it is selected keeps it.
  hand().click(on_screen(300, 300));
  EXPECT_TRUE(selection_becomes({frame})) << selection();
  // A layer in it.
  hand().click(on_screen(170, 170));
  EXPECT_TRUE(selection_becomes({child})) << selection();
  // Its background, unselected: empty canvas.
  hand().click(on_screen(300, 300));
  EXPECT_TRUE(selection_becomes({})) << selection();
  // The same with Ctrl held: the frame itself.
  hand().click(on_screen(300, 300), Button::Primary, {.ctrl = true});
  EXPECT_TRUE(selection_becomes({frame})) << selection();
  // An empty top-level frame is taken by its background.
  hand().click(on_screen(600, 200));
  EXPECT_TRUE(selection_becomes({empty})) << selection();

  // A drag on the name moves the frame in one undo step.
  const std::size_t steps = undo_steps();
  hand().drag(on_name_of(100, 100), [&] {
    std::array<float, 2> to = on_name_of(100, 100);
    to[0] += 60;
    to[1] += 40;
    return to;
  }());
  EXPECT_TRUE(wait_until([&] { return box(frame)[0] == 160 && box(frame)[1] == 140; }))
      << box(frame)[0] << "," << box(frame)[1];
  EXPECT_EQ(selected_ids(), std::vector<std::string>{frame});
  EXPECT_EQ(undo_steps(), steps + 1);
}

// A Shift-click adds a layer to the selection, and the Design tab shows
// the grown selection: a width the added layer does not share reads
// "Mixed" and a height it shares stays; a Shift-click on a layer of the
// same width keeps showing that width.
TEST_F(RealInputSelectTest, ShiftClickAddsALayerAndTheDesignTabShowsTheGrownSelection) {
  new_file();
  const std::string a = make("rectangle", 100, 100, 100, 40);
  const std::string b = make("rectangle", 100, 200, 100, 40);
  const std::string narrow = make("rectangle", 300, 100, 50, 40);
  const std::string wide = make("rectangle", 300, 200, 100, 40);
  auto shown = [&](std::string_view label) {
    return json::to_string(member(wait_for("button", label).node, "value"));
  };
  auto shows = [&](std::string_view label, const std::string& want) {
    return wait_until([&] { return shown(label) == want; });
  };
  select({a, b});
  EXPECT_TRUE(shows("Width", R"("100")")) << shown("Width");

  hand().click(on_screen(325, 120), Button::Primary, {.shift = true});
  ASSERT_TRUE(selection_becomes({a, b, narrow})) << selection();
  EXPECT_TRUE(shows("Width", R"("Mixed")")) << shown("Width");
  EXPECT_TRUE(shows("Height", R"("40")")) << shown("Height");

  select({a, b});
  ASSERT_TRUE(shows("Width", R"("100")")) << shown("Width");
  hand().click(on_screen(350, 220), Button::Primary, {.shift = true});
  ASSERT_TRUE(selection_becomes({a, b, wide})) << selection();
  EXPECT_TRUE(shows("Width", R"("100")")) << shown("Width");
}

// A layer and its page named with a hundred thousand characters: the left
// panel cuts both names on every frame and still answers the hand, so a
// click on the layer's row selects it.
TEST_F(RealInputSelectTest, ALayerWithAVeryLongNameIsSelectedFromItsRow) {
  new_file();
  const std::string name = "Card " + std::string(100000, 'x');
  const std::string rect = make("rectangle", 100, 100, 50, 50, R"(,"name":")" + name + "\"");
  exec("page.rename", R"({"name":")" + name + "\"}");
  select({});
  hand().click(wait_steady("treeItem", name).centre());
  EXPECT_TRUE(selection_becomes({rect})) << "the row takes the click";
}

// One Escape ends the text edit and the next key is a tool shortcut again,
// for a text in an auto-layout frame whose gap was typed into the design
// panel just before, made with the toolbar's button: the press on the
// canvas takes the keyboard back from the panel, so that Escape is not
// spent on leaving it.
TEST_F(RealInputSelectTest, OneEscapeEndsTextEditingAfterAPanelField) {
  new_file();
  const std::string frame = make("frame", 100, 100, 300, 400);
  select({frame});
  hand().move(on_screen(700, 300));
  hand().key("a", {.shift = true});
  ASSERT_TRUE(wait_until([&] { return prop(frame, "layout").is_object(); })) << json::to_string(prop(frame, "layout"));
  // Auto layout makes the empty frame hug nothing: it is given its size
  // back, so that the text below is made inside it.
  set_props(frame, R"({"sizingH":"fixed","sizingV":"fixed","width":300,"height":400})");
  ASSERT_TRUE(wait_until([&] { return json::to_string(prop(frame, "height")) == "400.0"; }))
      << json::to_string(prop(frame, "height"));
  hand().click(wait_steady("button", "Gap between items").centre());
  hand().type("16");
  hand().key("Return");
  ASSERT_TRUE(wait_until([&] {
    return json::to_string(prop(frame, "layout")).find(R"("gap":16.0)") != std::string::npos;
  })) << json::to_string(prop(frame, "layout"));
  hand().click(wait_steady("button", "Text").centre());
  ASSERT_EQ(wait_text([&] { return tool(); }, R"("text")"), R"("text")");

  hand().click(on_screen(150, 150));
  std::string text;
  ASSERT_TRUE(wait_until([&] {
    const std::vector<std::string> ids = selected_ids();
    text = ids.size() == 1 && ids[0] != frame ? ids[0] : "";
    return !text.empty();
  })) << selection();
  const json::Value kids = member(node(frame), "children");
  ASSERT_TRUE(kids.is_array() && kids.as_array().size() == 1) << "made in the frame: " << json::to_string(kids);
  EXPECT_EQ(json::to_string(member(kids.as_array()[0], "id")), text);
  expect_one_escape_ends_typing(text);
}

// "ui.inspect" tells which cursor the canvas shows: the resize cursor on
// a selected layer's corner handle, the move tool's arrow over a layer,
// the crosshair of a shape tool, and none while the pointer is over a
// panel.
TEST_F(RealInputSelectTest, InspectReportsTheCanvasCursor) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 200, 150);
  select({rect});
  auto shows = [&](const std::string& want) { return wait_until([&] { return cursor() == want; }); };
  hand().move(on_screen(300, 250));
  EXPECT_TRUE(shows(R"("nwse-resize")")) << cursor();
  hand().move(on_screen(300, 175));
  EXPECT_TRUE(shows(R"("ew-resize")")) << cursor();
  hand().move(on_screen(200, 175));
  EXPECT_TRUE(shows(R"("default")")) << cursor();
  hand().key("r");
  EXPECT_TRUE(shows(R"("crosshair")")) << cursor();
  hand().move(wait_steady("button", "Width").centre());
  EXPECT_TRUE(shows("null")) << cursor();
}

// A screen larger than the editor's window, so that the pointer can leave
// it.
class RealInputLeaveTest : public RealInputSelectTest {
 protected:
  RealInputLeaveTest() : RealInputSelectTest(kScreenWidth + 200, kScreenHeight + 200) {}
};

// Pixels of the window as the X server shows them, read until they stop
// changing: the editor draws on its own after input, and nothing here asks
// it for a frame.
std::vector<std::uint32_t> settled(RealInput& hand, std::array<float, 4> box) {
  std::vector<std::uint32_t> now = hand.shown(box);
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::uint32_t> again = hand.shown(box);
    if (again == now) break;
    now = std::move(again);
  }
  return now;
}

// Waits until the pixels that `holds` looks at are as it wants; the last
// look.
template <class Holds>
std::vector<std::uint32_t> watch(RealInput& hand, std::array<float, 4> box, Holds holds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::uint32_t> now = hand.shown(box);
  while (!holds(now) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    now = hand.shown(box);
  }
  return now;
}

// Hovered things stop looking hovered when the pointer leaves the window,
// in the frames the leaving itself brings, with no more input and nothing
// asked of the editor: a toolbar button hovered until its tooltip showed,
// and a layer on the canvas outlined under the pointer.
TEST_F(RealInputLeaveTest, HoverAndTooltipsGoWhenThePointerLeaves) {
  new_file();
  make("rectangle", 100, 100, 200, 150);
  exec("select.set", R"({"ids":[]})");
  const std::array<float, 2> away{-60, -60};
  hand().move(away);
  const Widget button = wait_steady("button", "Rectangle");
  // The button and room around it for the tooltip on either side.
  const std::array<float, 4> around{button.bounds[0] - 160, button.bounds[1] - 90, button.bounds[2] + 160,
                                    button.bounds[3] + 90};
  const std::vector<std::uint32_t> calm = settled(hand(), around);
  ASSERT_FALSE(calm.empty());
  // Pixels that differ from the calm picture, inside the button or outside
  // it (where the tooltip goes).
  const int width = static_cast<int>(around[2] - around[0]);
  auto changed = [&](const std::vector<std::uint32_t>& now, bool on_button) {
    int n = 0;
    for (std::size_t i = 0; i < now.size() && i < calm.size(); ++i) {
      const float x = around[0] + static_cast<float>(static_cast<int>(i) % width);
      const float y = around[1] + static_cast<float>(static_cast<int>(i) / width);
      const bool inside =
          x >= button.bounds[0] && x < button.bounds[2] && y >= button.bounds[1] && y < button.bounds[3];
      if (inside == on_button && now[i] != calm[i]) ++n;
    }
    return n;
  };
  // The tooltip shows after its delay by itself; a person keeps still.
  hand().move(button.centre());
  const std::vector<std::uint32_t> hovered =
      watch(hand(), around, [&](const std::vector<std::uint32_t>& now) { return changed(now, false) > 0; });
  ASSERT_GT(changed(hovered, false), 0) << "no tooltip showed beside the button";
  EXPECT_GT(changed(hovered, true), 0) << "the button did not look hovered";
  hand().move(away);
  EXPECT_TRUE(watch(hand(), around, [&](const std::vector<std::uint32_t>& now) { return now == calm; }) == calm)
      << "the tooltip or the button's hover look stayed after the pointer left";

  // The layer's edge, where its hover outline is drawn.
  const std::array<float, 2> a = on_screen(100, 100), b = on_screen(300, 250);
  const std::array<float, 4> edge{a[0] - 6, a[1] - 6, b[0] + 6, b[1] + 6};
  const std::vector<std::uint32_t> plain = settled(hand(), edge);
  hand().move(on_screen(200, 175));
  ASSERT_TRUE(watch(hand(), edge, [&](const std::vector<std::uint32_t>& now) { return now != plain; }) != plain)
      << "the layer under the pointer was not outlined";
  hand().move(away);
  EXPECT_TRUE(watch(hand(), edge, [&](const std::vector<std::uint32_t>& now) { return now == plain; }) == plain)
      << "the hover outline stayed after the pointer left";
  EXPECT_EQ(json::to_string(member(inspect(), "cursor")), "null");
}

}  // namespace
}  // namespace sketvane::app

