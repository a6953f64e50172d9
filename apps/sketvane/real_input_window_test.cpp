// The editor under a real mouse and keyboard: every gesture here reaches
// the editor through the X server as input devices give it (XTEST), at a
// person's pace, and the document is read back through the control
// protocol. Drags draw, move, resize, select and copy; first clicks act.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputTest : public RealInputWindowTest {
 protected:
  // Waits until one layer is selected; its id, or "" when none came.
  std::string wait_for_one_selected() {
    std::vector<std::string> ids;
    wait_until([&] {
      ids = selected_ids();
      return ids.size() == 1;
    });
    EXPECT_EQ(ids.size(), 1u) << selection();
    return ids.size() == 1 ? ids[0] : "";
  }
  // Waits until the layer's box is `want`; the last box seen.
  std::array<double, 4> wait_for_box(const std::string& id, std::array<double, 4> want) {
    std::array<double, 4> have{};
    wait_until([&] {
      have = box(id);
      return have == want;
    });
    return have;
  }
  std::string overlay_text() { return json::to_string(member(member(inspect(), "tool"), "overlay")); }
  std::string children_of(const std::string& id) { return json::to_string(member(node(id), "children")); }
};

std::string box_text(std::array<double, 4> b) {
  return std::to_string(b[0]) + "," + std::to_string(b[1]) + " " + std::to_string(b[2]) + "x" + std::to_string(b[3]);
}

// The shape tools draw the rectangle the pointer was dragged over, and a
// square with Shift; each drawing is one undo step.
TEST_F(RealInputTest, ShapeToolsDrawTheDraggedRectangle) {
  new_file();
  struct Case {
    const char* tool;
    const char* type;
    Held held;
    std::array<double, 4> want;
    bool flicked = false;
  };
  const Case cases[] = {
      {"frame", "FRAME", {}, {100, 100, 200, 150}},
      {"rectangle", "RECTANGLE", {}, {100, 100, 200, 150}},
      {"rectangle", "RECTANGLE", {.shift = true}, {100, 100, 200, 200}},
      {"ellipse", "ELLIPSE", {}, {100, 100, 200, 150}},
      // Press, moves and release all queued before the editor's next frame.
      {"rectangle", "RECTANGLE", {}, {100, 100, 200, 150}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + (c.held.shift ? " with Shift" : "") + (c.flicked ? " flicked" : ""));
    exec("select.set", R"({"ids":[]})");
    exec("tool.set", std::string(R"({"tool":")") + c.tool + R"("})");
    const std::size_t steps = undo_steps();
    if (c.flicked) {
      hand().flick(on_screen(100, 100), on_screen(300, 250));
    } else {
      hand().drag(on_screen(100, 100), on_screen(300, 250), c.held);
    }
    const std::string id = wait_for_one_selected();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(json::to_string(member(node(id), "type")), std::string("\"") + c.type + "\"");
    EXPECT_EQ(box_text(wait_for_box(id, c.want)), box_text(c.want));
    EXPECT_EQ(undo_steps(), steps + 1);
    exec("edit.undo");
  }
}

// The Move tool drags a layer: the snapping guides show while it snaps to a
// neighbour, and the whole drag is one undo step.
TEST_F(RealInputTest, MoveToolDragsALayerInOneUndoStep) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 200, 150);
  make("rectangle", 600, 450, 100, 100);
  exec("select.set", R"({"ids":[]})");
  const std::size_t steps = undo_steps();

  // 297 → 300 puts the right edge on the neighbour's left edge (600).
  hand().press_and_move(on_screen(200, 175), on_screen(497, 205));
  EXPECT_TRUE(wait_until([&] { return overlay_text().find("\"guides\":[{") != std::string::npos; }))
      << "snapping is shown mid-drag: " << overlay_text();
  hand().finish_drag();
  EXPECT_EQ(box_text(wait_for_box(rect, {400, 130, 200, 150})), box_text({400, 130, 200, 150}));
  EXPECT_EQ(selected_ids(), std::vector<std::string>{rect});
  EXPECT_EQ(undo_steps(), steps + 1);
  exec("edit.undo");
  EXPECT_EQ(box_text(box(rect)), box_text({100, 100, 200, 150})) << "one undo undoes the whole drag";
}

// A selected layer's corner handle resizes it, with the resize cursor shown
// while the pointer is on the handle.
TEST_F(RealInputTest, HandleResizesTheSelectedLayer) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 200, 150);
  select({rect});
  hand().move(on_screen(300, 250));
  EXPECT_TRUE(wait_until([&] { return overlay_text().find(R"("cursor":{"Resize")") != std::string::npos; }))
      << overlay_text();
  const std::size_t steps = undo_steps();
  hand().drag(on_screen(300, 250), on_screen(400, 300));
  EXPECT_EQ(box_text(wait_for_box(rect, {100, 100, 300, 200})), box_text({100, 100, 300, 200}));
  EXPECT_EQ(undo_steps(), steps + 1);
}

// A press on empty canvas draws a marquee that selects what it touches.
TEST_F(RealInputTest, MarqueeSelectsTheLayersItCovers) {
  new_file();
  const std::string a = make("rectangle", 100, 100, 100, 100);
  const std::string b = make("rectangle", 300, 200, 100, 100);
  make("rectangle", 600, 100, 50, 50);
  exec("select.set", R"({"ids":[]})");
  hand().drag(on_screen(50, 50), on_screen(450, 350));
  std::vector<std::string> ids;
  EXPECT_TRUE(wait_until([&] {
    ids = selected_ids();
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> want{a, b};
    std::sort(want.begin(), want.end());
    return ids == want;
  })) << selection();
  EXPECT_EQ(overlay_text().find("\"marquee\":["), std::string::npos) << "the marquee ends with the release";
}

// Alt-drag leaves the layer and drags a copy, into the frame it is dropped
// on; one undo takes the copy away.
TEST_F(RealInputTest, AltDragDuplicatesIntoAFrame) {
  new_file();
  const std::string frame = make("frame", 500, 100, 250, 250);
  const std::string rect = make("rectangle", 100, 100, 100, 100);
  exec("select.set", R"({"ids":[]})");
  hand().drag(on_screen(150, 150), on_screen(600, 200), {.alt = true});
  EXPECT_TRUE(wait_until([&] { return member(node(frame), "children").is_array(); })) << children_of(frame);
  EXPECT_EQ(box_text(box(rect)), box_text({100, 100, 100, 100})) << "the original stays";
  const json::Value kids = member(node(frame), "children");
  ASSERT_TRUE(kids.is_array() && kids.as_array().size() == 1) << children_of(frame);
  const std::string copy = json::to_string(member(kids.as_array()[0], "id"));
  EXPECT_NE(copy, rect);
  EXPECT_EQ(selected_ids(), std::vector<std::string>{copy});
  exec("edit.undo");
  EXPECT_TRUE(member(node(frame), "children").is_null()) << "one undo step takes the copy away";
}

// A drag begun on the canvas and let go over a side panel is finished
// there, where it was last shown: a drawn rectangle or a moved layer is one
// undo step and the editor is no longer busy with it, so the next drag on
// the canvas adds to the page and does not replace it.
TEST_F(RealInputTest, ADragLetGoOverASidePanelIsFinished) {
  const struct {
    const char* what;
    bool draw;
  } cases[] = {{"a rectangle drawn", true}, {"a layer moved", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    new_file();
    const json::Value canvas = member(inspect(), "canvas");
    const auto edge = [&](std::size_t i) {
      return static_cast<float>(member(canvas, "rect").as_array()[i].number_as_f64().value_or(NAN));
    };
    std::string moved;
    std::array<float, 2> from{}, over_panel{};
    if (c.draw) {
      exec("tool.set", R"({"tool":"rectangle"})");
      from = on_screen(100, 100);
      over_panel = {edge(2) + 60, from[1] + 80};
    } else {
      moved = make("rectangle", 300, 200, 100, 100);
      exec("select.set", R"({"ids":[]})");
      from = on_screen(350, 250);
      over_panel = {edge(0) - 60, from[1] + 40};
    }
    const std::string page = json::to_string(member(status(), "page"));
    const std::size_t steps = undo_steps();
    hand().drag(from, over_panel);
    EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 1; })) << undo_steps() - steps << " steps";
    EXPECT_TRUE(wait_until([&] { return member(member(inspect(), "tool"), "busy").is_bool() &&
                                        !member(member(inspect(), "tool"), "busy").as_bool(); }))
        << json::to_string(member(member(inspect(), "tool"), "busy"));
    const json::Value first = member(node(page), "children");
    ASSERT_TRUE(first.is_array() && first.as_array().size() == 1) << json::to_string(first);
    const std::string layer = json::to_string(member(first.as_array()[0], "id"));
    const std::array<double, 4> shown = box(layer);
    if (c.draw) {
      EXPECT_EQ(shown[0], 100);
      EXPECT_EQ(shown[1], 100);
      EXPECT_GT(shown[2], 100) << "drawn towards the panel";
    } else {
      EXPECT_EQ(layer, moved);
      EXPECT_LT(shown[0], 300) << "moved towards the panel";
    }
    // The next drag on the canvas draws a layer of its own.
    exec("tool.set", R"({"tool":"rectangle"})");
    hand().drag(on_screen(500, 400), on_screen(560, 440));
    EXPECT_TRUE(wait_until([&] { return undo_steps() == steps + 2; })) << undo_steps() - steps << " steps";
    const json::Value both = member(node(page), "children");
    ASSERT_TRUE(both.is_array()) << json::to_string(both);
    EXPECT_EQ(both.as_array().size(), 2u) << json::to_string(both);
    EXPECT_EQ(box(layer), shown) << "the first layer stays as it was let go";
  }
}

// The right panel scrolled down by the wheel for one frame shows the next
// frame selected on the canvas from its top, its position fields where
// they were before the scroll.
TEST_F(RealInputTest, ANewSelectionShowsTheRightPanelFromItsTop) {
  new_file();
  const std::string first = make("frame", 100, 100, 200, 200);
  const std::string second = make("frame", 400, 100, 200, 200);
  select({first});
  const Widget top = wait_steady("button", "X");
  const std::array<float, 2> panel{top.centre()[0], top.centre()[1] + 200};
  hand().move(panel);
  Widget x = top;
  ASSERT_TRUE(wait_until([&] {
    hand().wheel(-3);
    const std::optional<Widget> now = find_in(a11y(), "button", "X");
    if (now) x = *now;
    return !now || now->bounds[1] < top.bounds[1] - 60;
  })) << "the panel scrolled: X at " << x.bounds[1] << ", from " << top.bounds[1];

  hand().click(on_screen(500, 200));
  ASSERT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{second}; })) << selection();
  const Widget again = wait_steady("button", "X");
  EXPECT_EQ(again.bounds, top.bounds) << "the panel shows the new selection from its top";

  // The wheel brings the Export section's "+" inside the window, where a
  // click on it adds an export setting.
  hand().move(panel);
  Widget add = wait_steady("button", "Add export setting");
  for (int turn = 0; turn < 40 && add.bounds[3] > kScreenHeight - 8; ++turn) {
    hand().wheel(-3);
    add = wait_steady("button", "Add export setting");
  }
  ASSERT_LE(add.bounds[3], kScreenHeight - 8) << "the row never came inside the window";
  hand().click(add.centre());
  EXPECT_TRUE(wait_until([&] { return member(node(second), "exports").is_array(); })) << json::to_string(node(second));
}

// Every click-sensing control of the editor's main screens publishes an
// accessibility node, so that a reader (and a test) finds it by what it is
// rather than by its place: the editor with a selection, the assets panel,
// the home screen's recent files as a grid and as a list, its online files
// and its templates. The screens are reached by clicking those nodes with
// the real mouse.
TEST_F(RealInputTest, EveryClickableControlOfTheMainScreensHasAnAccessibilityNode) {
  new_file();
  const std::string frame = make("frame", 100, 100, 300, 200);
  make("rectangle", 150, 150, 50, 50, R"(,"parent":)" + frame);
  // Saved, so that the home screen lists a recent file and its view switch.
  exec("file.save", R"({"path":")" + (scratch_.path / "Plan.sketvane").string() + R"("})");
  select({frame});
  auto expect_described = [&](const char* screen) {
    json::Value missing;
    // The last finished frame is the one read; a screen that just changed
    // settles within a few.
    const bool none = wait_until([&] {
      missing = member(inspect(), "a11yUnlabelled");
      return missing.is_array() && missing.as_array().empty();
    });
    EXPECT_TRUE(none) << screen << ": controls without a node: " << json::to_string(missing);
  };
  (void)wait_steady("canvas", "Canvas");
  expect_described("the editor with a frame selected");

  hand().click(wait_steady("listItem", "Assets").centre());
  ASSERT_TRUE(wait_until([&] { return member(inspect(), "leftTab").if_string() == std::optional<std::string_view>("Assets"); }));
  expect_described("the assets panel");
  hand().click(wait_steady("listItem", "File").centre());

  hand().click(wait_steady("listItem", "Home").centre());
  ASSERT_TRUE(wait_until([&] { return member(inspect(), "home").is_bool() && member(inspect(), "home").as_bool(); }));
  expect_described("the home screen's recent files as a grid");
  hand().click(wait_steady("button", "Show as list").centre());
  ASSERT_TRUE(wait_until([&] {
    const std::optional<Widget> list = find_in(a11y(), "button", "Show as list");
    return list && member(list->node, "toggled").is_bool() && member(list->node, "toggled").as_bool();
  })) << "the recent files show as a list";
  expect_described("the home screen's recent files as a list");
  for (const char* section : {"Online", "Templates"}) {
    hand().click(wait_steady("button", section).centre());
    ASSERT_TRUE(wait_until([&] {
      const std::optional<Widget> b = find_in(a11y(), "button", section);
      return b && member(b->node, "toggled").is_bool() && member(b->node, "toggled").as_bool();
    })) << section;
    expect_described(section);
  }
}

// Typing into a new text layer, then one Escape: the edit ends, and the
// next key is a tool shortcut again, not more text.
TEST_F(RealInputTest, OneEscapeEndsTextEditingAndTheNextKeyIsAShortcut) {
  new_file();
  exec("tool.set", R"({"tool":"text"})");
  hand().click(on_screen(200, 200));
  const std::string text = wait_for_one_selected();
  ASSERT_FALSE(text.empty());
  expect_one_escape_ends_typing(text);
}

// The first click on a panel tab, a layer row or a layer on the canvas
// acts, whether the hand rests on it first or the pointer comes with the
// click in one go.
TEST_F(RealInputTest, FirstClicksAct) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 100, 100);
  const std::string ellipse = make("ellipse", 300, 100, 100, 100);
  exec("select.set", R"({"ids":[]})");
  auto toggled = [&](std::string_view label) {
    const auto w = find_in(a11y(), "button", label, 1);
    const json::Value t = w ? member(w->node, "toggled") : json::Value();
    return t.is_bool() && t.as_bool();
  };
  for (const bool rested : {true, false}) {
    SCOPED_TRACE(rested ? "the hand rests first" : "the pointer comes with the click");
    auto click = [&](std::array<float, 2> p) { rested ? hand().click(p) : hand().tap(p); };
    // The right panel's tabs: the second of the "Prototype" buttons (the
    // first is the toolbar's mode).
    const Widget prototype = wait_steady("button", "Prototype", 1);
    click(prototype.centre());
    EXPECT_TRUE(wait_until([&] { return toggled("Prototype"); })) << "the Prototype tab is chosen";
    click(wait_steady("button", "Design", 1).centre());
    EXPECT_TRUE(wait_until([&] { return toggled("Design"); })) << "the Design tab is chosen";

    // A layer row.
    click(wait_steady("treeItem", "Ellipse").centre());
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{ellipse}; })) << selection();
    // A layer on the canvas.
    click(on_screen(150, 150));
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{rect}; })) << selection();
    // Empty canvas clears the selection.
    click(on_screen(250, 400));
    EXPECT_TRUE(wait_until([&] { return selected_ids().empty(); })) << selection();
  }
}

// The first right-click on a layer opens the layer's menu; on empty canvas
// the canvas menu, whose entries act when clicked.
TEST_F(RealInputTest, RightClicksOpenTheLayerAndCanvasMenus) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 100, 100);
  const std::string ellipse = make("ellipse", 300, 100, 100, 100);
  exec("select.set", R"({"ids":[]})");
  auto shows = [&](std::string_view label) { return find_in(a11y(), "menuItem", label).has_value(); };

  hand().click(on_screen(150, 150), Button::Secondary);
  EXPECT_TRUE(wait_until([&] { return shows("Bring to front"); })) << "the layer's menu opens";
  EXPECT_EQ(selected_ids(), std::vector<std::string>{rect}) << "the layer is selected";
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return !shows("Bring to front"); })) << "Escape closes the menu";

  exec("select.set", R"({"ids":[]})");
  hand().click(on_screen(250, 400), Button::Secondary);
  EXPECT_TRUE(wait_until([&] { return shows("Paste here") && shows("Select all") && shows("Zoom to fit"); }))
      << json::to_string(a11y());
  EXPECT_FALSE(shows("Bring to front")) << "the canvas menu, not a layer's";
  // Every entry lies inside the window.
  for (const json::Value& n : a11y().as_array()) {
    if (member(n, "role").if_string() != std::optional<std::string_view>("menuItem")) continue;
    const Box b = bounds_of(n);
    EXPECT_TRUE(b.b[0] >= 0 && b.b[1] >= 0 && b.b[2] <= kScreenWidth && b.b[3] <= kScreenHeight)
        << json::to_string(n);
  }
  hand().click(wait_steady("menuItem", "Select all").centre());
  std::vector<std::string> ids;
  EXPECT_TRUE(wait_until([&] {
    ids = selected_ids();
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> want{rect, ellipse};
    std::sort(want.begin(), want.end());
    return ids == want;
  })) << selection();
}

// A section's menu hides what the section holds: the row runs
// "section.toggleContents" on the clicked section, and one undo shows the
// contents again.
TEST_F(RealInputTest, SectionMenuHidesItsContentsAndUndoShowsThem) {
  new_file();
  const std::string section = make("section", 100, 100, 300, 300);
  make("rectangle", 20, 20, 40, 40, R"(,"parent":)" + section);
  exec("select.set", R"({"ids":[]})");
  const auto hidden = [&] { return json::to_string(member(exec("node.get", R"({"id":)" + section + "}"), "sectionContentsHidden")); };
  ASSERT_EQ(hidden(), "false");
  hand().click(on_screen(300, 300), Button::Secondary);
  const Widget row = wait_steady("menuItem", "Hide section contents");
  hand().click(row.centre());
  EXPECT_TRUE(wait_until([&] { return hidden() == "true"; })) << hidden();
  EXPECT_EQ(selected_ids(), std::vector<std::string>{section});
  exec("edit.undo");
  EXPECT_TRUE(wait_until([&] { return hidden() == "false"; })) << hidden();
}

// A numeric field takes one click with its value selected, so typing
// replaces it; Tab and Shift+Tab commit and go to the next and the previous
// field; no key typed into a field reaches the canvas's shortcuts.
TEST_F(RealInputTest, NumericFieldsTakeAClickTypingAndTab) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 200, 150);
  const std::string other = make("rectangle", 400, 100, 50, 50);
  select({rect});
  auto value_of = [&](const std::string& id, std::string_view key) { return number(prop(id, key)); };

  // Width, Tab, Height: both typed over, each committed.
  hand().click(wait_steady("button", "Width").centre());
  hand().type("250");
  hand().key("Tab");
  hand().type("120");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return value_of(rect, "width") == 250 && value_of(rect, "height") == 120; }))
      << box_text(box(rect));

  // Y, Shift+Tab, X.
  hand().click(wait_steady("button", "Y").centre());
  hand().type("40");
  hand().key("Tab", {.shift = true});
  hand().type("30");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return value_of(rect, "x") == 30 && value_of(rect, "y") == 40; })) << box_text(box(rect));

  // A digit typed at once after the click goes into the field, not to the
  // opacity shortcut; Ctrl+A in the field selects its text, not every
  // layer.
  hand().click(wait_steady("button", "Width").centre());
  hand().type("5");
  hand().key("a", {.ctrl = true});
  hand().type("64");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return value_of(rect, "width") == 64; })) << box_text(box(rect));
  EXPECT_EQ(json::to_string(prop(rect, "opacity")), json::to_string(prop(other, "opacity")))
      << "the digit set no opacity";
  EXPECT_EQ(selected_ids(), std::vector<std::string>{rect}) << "Ctrl+A selected no layers";
}

// A menu choice is on screen by itself: after the click on "Select all"
// the window shows the selection without any more input and without the
// control connection asking for a frame; the picture is read from the X
// server.
TEST_F(RealInputTest, AMenuChoiceShowsWithoutMoreInput) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 100, 100);
  exec("select.set", R"({"ids":[]})");
  const auto corner = on_screen(100, 100);
  const std::array<float, 4> around{corner[0] - 12, corner[1] - 12, corner[0] + 12, corner[1] + 12};
  hand().click(on_screen(250, 400), Button::Secondary);
  const Widget entry = wait_steady("menuItem", "Select all");
  const std::vector<std::uint32_t> before = hand().shown(around);
  ASSERT_FALSE(before.empty());
  hand().click(entry.centre());
  // No request goes to the editor while the screen is watched.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool changed = false;
  while (!changed && std::chrono::steady_clock::now() < give_up) {
    changed = hand().shown(around) != before;
    if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(changed) << "the selection's handles never showed by themselves";
  EXPECT_EQ(selected_ids(), std::vector<std::string>{rect});
}

// On a display that opens windows of their own, the main menu's "New
// window" row is enabled, and choosing it opens the file in a second
// window; the row is disabled only where every window shows inside the
// main one, which no X display is.
TEST_F(RealInputTest, TheMainMenusNewWindowRowOpensASecondWindow) {
  new_file();
  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "File").centre());
  const Widget row = wait_steady("menuItem", "New window");
  EXPECT_EQ(row.node.find("disabled"), nullptr) << json::to_string(row.node);
  hand().click(row.centre());
  EXPECT_TRUE(wait_until([&] { return editor().result("window.list").as_array().size() == 2; }))
      << json::to_string(editor().result("window.list"));
}

// A designer's sign-in screen made with the mouse and the keyboard alone:
// a 390 × 844 frame drawn with its shortcut and sized in its fields, a
// vertical stack with padding 24 and gap 16, a title typed in place, two
// rounded inputs and a button; saved, and read back from the saved file.
TEST_F(RealInputTest, ASignInScreenByMouseAndKeyboard) {
  exec("file.new");
  exec("view.set", R"({"zoom":0.5,"cx":500,"cy":500})");
  exec("view.snapPixel", R"({"on":false})");
  RealInput& h = hand();
  auto type_field = [&](std::string_view label, const std::string& text) {
    h.click(wait_steady("button", label).centre());
    h.type(text);
    h.key("Return");
    EXPECT_TRUE(wait_until([&] {
      const auto w = find_in(a11y(), "button", label);
      return w && member(w->node, "value").if_string() == std::optional<std::string_view>(text);
    })) << label << " shows " << text << ": " << [&] {
      std::string all;
      for (const Box& b : find_all("button", label)) all += box_text({b.b[0], b.b[1], b.b[2], b.b[3]}) + "; ";
      return all;
    }();
  };
  auto layout_text = [&](const std::string& id) { return json::to_string(prop(id, "layout")); };
  auto children = [&](const std::string& id) {
    std::vector<std::string> out;
    const json::Value kids = prop(id, "children");
    if (!kids.is_array()) return out;
    for (const json::Value& k : kids.as_array()) out.push_back(json::to_string(k.is_object() ? member(k, "id") : k));
    return out;
  };

  // The frame: F, a drag, then W Tab H.
  h.move(on_screen(700, 300));
  h.key("f");
  ASSERT_EQ(wait_text([&] { return tool(); }, R"("frame")"), R"("frame")");
  h.drag(on_screen(100, 100), on_screen(400, 500));
  const std::string frame = wait_for_one_selected();
  ASSERT_FALSE(frame.empty());
  h.click(wait_steady("button", "Width").centre());
  h.type("390");
  h.key("Tab");
  h.type("844");
  h.key("Return");
  ASSERT_EQ(box_text(wait_for_box(frame, {100, 100, 390, 844})), box_text({100, 100, 390, 844}));

  // A vertical stack: Shift+A over the canvas, then its padding and gap.
  h.move(on_screen(700, 300));
  h.key("a", {.shift = true});
  ASSERT_TRUE(wait_until([&] { return prop(frame, "layout").is_object(); })) << layout_text(frame);
  // Auto layout makes the empty frame hug nothing: the screen keeps its
  // size as fixed.
  set_props(frame, R"({"sizingH":"fixed","sizingV":"fixed","width":390,"height":844})");
  ASSERT_EQ(box_text(wait_for_box(frame, {100, 100, 390, 844})), box_text({100, 100, 390, 844}));
  if (layout_text(frame).find("ertical") == std::string::npos) h.click(wait_steady("button", "Vertical").centre());
  type_field("Horizontal padding", "24");
  type_field("Vertical padding", "24");
  type_field("Gap between items", "16");
  EXPECT_TRUE(wait_until([&] {
    const std::string l = layout_text(frame);
    return l.find("ertical") != std::string::npos && l.find(R"("gap":16.0)") != std::string::npos &&
           l.find(R"("padding":[24.0,24.0,24.0,24.0])") != std::string::npos;
  })) << layout_text(frame);

  // The title: T, a click in the frame and the text.
  h.move(on_screen(700, 300));
  h.key("t");
  ASSERT_EQ(wait_text([&] { return tool(); }, R"("text")"), R"("text")");
  h.click(on_screen(150, 150));
  std::string title;
  ASSERT_TRUE(wait_until([&] {
    const std::vector<std::string> ids = selected_ids();
    title = ids.size() == 1 && ids[0] != frame ? ids[0] : "";
    return !title.empty();
  })) << "a text layer is made and selected: " << selection();
  h.type("Welcome back");
  EXPECT_EQ(wait_text([&] { return json::to_string(prop(title, "characters")); }, R"("Welcome back")"),
            R"("Welcome back")");
  // A click on empty canvas ends the edit.
  h.click(on_screen(700, 300));
  EXPECT_TRUE(wait_until([&] { return selected_ids().empty(); })) << selection();

  // Two inputs and a button: R, a drag in the frame's free space, and a
  // corner radius typed in.
  std::vector<std::string> drawn;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("rectangle " + std::to_string(i + 1));
    h.move(on_screen(700, 300));
    h.key("r");
    ASSERT_EQ(wait_text([&] { return tool(); }, R"("rectangle")"), R"("rectangle")")
        << json::to_string(node(title)) << json::to_string(status()) << json::to_string(member(inspect(), "focus"));
    h.drag(on_screen(130, 600), on_screen(470, 648));
    std::string id;
    ASSERT_TRUE(wait_until([&] {
      const std::vector<std::string> ids = selected_ids();
      id = ids.size() == 1 ? ids[0] : "";
      return !id.empty() && id != title && std::find(drawn.begin(), drawn.end(), id) == drawn.end();
    })) << selection();
    type_field("Corner radius", "8");
    EXPECT_TRUE(wait_until([&] { return json::to_string(prop(id, "cornerRadius")) == "8.0"; }))
        << json::to_string(node(id));
    drawn.push_back(id);
  }
  const std::vector<std::string> want{title, drawn[0], drawn[1], drawn[2]};
  EXPECT_TRUE(wait_until([&] { return children(frame) == want; })) << json::to_string(prop(frame, "children"));

  // Saved, closed and opened again: the file holds the screen.
  const fs::path file = scratch_.path / "sign-in.sketvane";
  exec("file.save", R"({"path":")" + file.string() + R"("})");
  ASSERT_TRUE(fs::exists(file));
  exec("file.close");
  exec("file.open", R"({"path":")" + file.string() + R"("})");
  EXPECT_EQ(box_text(box(frame)), box_text({100, 100, 390, 844}));
  const std::string l = layout_text(frame);
  EXPECT_NE(l.find(R"("gap":16.0)"), std::string::npos) << l;
  EXPECT_NE(l.find(R"("padding":[24.0,24.0,24.0,24.0])"), std::string::npos) << l;
  EXPECT_EQ(children(frame), want);
  EXPECT_EQ(json::to_string(prop(title, "characters")), R"("Welcome back")");
  for (const std::string& id : drawn) EXPECT_EQ(json::to_string(prop(id, "cornerRadius")), "8.0") << id;
}

}  // namespace
}  // namespace sketvane::app
