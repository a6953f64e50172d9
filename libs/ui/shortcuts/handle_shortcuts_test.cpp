/*
 * Feeds made-up input frames to `handle_shortcuts` and compares what the host was asked to do, in
 * order, with the expected list. The fixture builds a small document, opens it in an engine and
 * hooks up a host that mostly writes each request down as a line of text instead of carrying it
 * out. So a menu action or command in the list has changed nothing in the document, while text
 * typing and vector point edits reach the engine directly and are checked there. Engine, state and
 * host live for one test, and several tests depend on what an earlier press left behind.
 */
#include "ui/shortcuts/handle_shortcuts.hpp"

#include <gtest/gtest.h>

#include <array>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::ui {
namespace {

using Kind = InputEvent::Kind;

// `pressed` keeps its default of true, so this is a key going down. `physical` matters only where
// the layout decides the row, as with "/" typed on the key that carries 7.
InputEvent key(std::string name, KeyModifiers mods = {}, bool repeat = false,
               std::optional<std::string> physical = std::nullopt) {
  return InputEvent{
      .kind = Kind::Key,
      .text = {},
      .press = KeyPress{
          .key = std::move(name), .physical_key = std::move(physical), .modifiers = mods, .repeat = repeat}};
}
InputEvent clipboard(Kind kind, std::string text = {}) {
  return InputEvent{.kind = kind, .text = std::move(text), .press = {}};
}
InputEvent typed(std::string text) {
  return InputEvent{.kind = Kind::Text, .text = std::move(text), .press = {}};
}

constexpr KeyModifiers kShift{.shift = true};
// A Ctrl press carries both flags, `ctrl` and `command`; the popover test spells out the same
// pair.
constexpr KeyModifiers kCtrl{.ctrl = true, .command = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kCtrlShift{.ctrl = true, .shift = true, .command = true};

// A page with a rectangle, a frame and a text layer; the host writes down
// everything it is asked to do.
class ShortcutsTest : public ::testing::Test {
 protected:
  // The ids are taken while the document is still local, because it is moved into the engine
  // afterwards. The guide, layer list, gradient stop and drag hooks stay empty, so arrows and
  // Delete reach the ordinary commands unless a test sets them.
  void SetUp() override {
    doc::Document d("Plan");
    doc::NodeId page = d.pages.front();
    rect = *doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Card", 0, 0, 320,
                                 200);
    frame_id =
        *doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Frame), "Box", 0, 300, 100, 100);
    text =
        *doc::insert_new_node(d, page, doc::NodeKind::of_type(doc::NodeType::Text), "Title", 0, 500, 100, 20);
    engine = engine::Engine::from_document(std::move(d));
    host.run_menu_action = [this](std::string_view id) { calls.push_back("menu " + std::string(id)); };
    host.run_command = [this](std::string_view id, const base::json::Value& args) {
      calls.push_back("run " + std::string(id) + " " + base::json::to_string(args));
    };
    // A request without text is written as `<clipboard>`, which tells the fallback that reads the
    // system clipboard apart from a paste that brought its own text.
    host.paste_from_clipboard = [this](std::optional<std::string> t) {
      calls.push_back("paste " + t.value_or("<clipboard>"));
    };
    host.set_notice = [this](std::string t) { calls.push_back("notice " + t); };
    host.select_none_key = [this]() -> std::expected<void, std::string> {
      calls.push_back("select none");
      return {};
    };
    host.close_context_menu = [this] { calls.push_back("close menu"); };
    host.set_clipboard_text = [this](std::string t) { calls.push_back("clipboard " + t); };
  }

  // One call is one frame. The list is emptied first, so an expectation sees only its own frame,
  // but `engine` and `state` carry over: a pending opacity digit or a moved selection box is still
  // there at the next press.
  std::vector<std::string> press(std::vector<InputEvent> events, ShortcutFrame frame = {}) {
    calls.clear();
    handle_shortcuts(engine, state, host, events, frame);
    return calls;
  }
  void select(std::vector<doc::NodeId> ids) { engine::set_selection(engine, std::move(ids)); }

  engine::Engine engine;
  ShortcutState state;
  ShortcutHost host;
  std::vector<std::string> calls;
  doc::NodeId rect = 0, frame_id = 0, text = 0;
};

using Calls = std::vector<std::string>;

ShortcutFrame at(double time) {
  ShortcutFrame frame;
  frame.time = time;
  return frame;
}
ShortcutFrame clicked(double x, double y) {
  ShortcutFrame frame;
  frame.triple_click = std::array{x, y};
  return frame;
}

TEST_F(ShortcutsTest, CanvasKeysRunTheirRowsOnWindows) {
  struct Case {
    InputEvent event;
    Calls want;
  };
  // The two held keys differ by row: Ctrl+Z repeats while Ctrl+D acts on the first press only. An
  // empty list means the key was not turned into a request.
  const Case cases[] = {
      {key("S"), {"menu tool.slice"}},
      {key("S", kShift), {"menu tool.section"}},
      {key("K", kCtrl), {"menu app.actions"}},
      {key("]", kCtrl), {"menu arrange.forward"}},
      // "/" typed as Shift+7 on a German layout: Shift only reached the key.
      {key("/", kShift, false, "7"), {"menu collab.cursorChat"}},
      // On a United States layout Shift+/ is its own row.
      {key("/", kShift, false, "/"), {"menu object.removeStroke"}},
      {key("Z", kCtrl, true), {"menu edit.undo"}},
      {key("D", kCtrl, true), {}},
      {key("D", kCtrl), {"menu edit.duplicate"}},
      {key("C", kCtrl), {}},  // copying comes as its own event
      {key("Q"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(press({c.event}), c.want) << c.event.press.key;
}

TEST_F(ShortcutsTest, ClipboardEventsAndThePasteFallback) {
  // The toolkit may deliver both a Copy event and the key press for one Ctrl+C; the key adds
  // nothing, so the copy runs once.
  EXPECT_EQ(press({clipboard(Kind::Copy), key("C", kCtrl)}),
            Calls{"menu edit.copy"});
  EXPECT_EQ(press({key("V", kCtrl)}), Calls{"paste <clipboard>"});
  // With a Paste event in the frame the Ctrl+V press must not paste a second time; without one,
  // the key alone asks the host to read the clipboard.
  EXPECT_EQ(press({clipboard(Kind::Paste, "hi"), key("V", kCtrl)}),
            Calls{"paste hi"});
  EXPECT_EQ(press({key("V", kCtrlShift)}), Calls{"menu edit.pasteOver"});
}

TEST_F(ShortcutsTest, NothingActsWhileTheKeyboardBelongsElsewhere) {
  ShortcutFrame skip, focused, palette;
  skip.skip = true;
  focused.widget_has_focus = true;
  palette.palette_open = true;
  // Each flag is tried alone. "S" stands for the shortcut table and the arrow for the separate
  // arrow handling, so both paths have to be blocked.
  for (const ShortcutFrame& frame : {skip, focused, palette})
    EXPECT_EQ(press({key("S"), key("ArrowUp")}, frame), Calls{});
}

TEST_F(ShortcutsTest, ArrowsNudgeResizeOrPan) {
  // With nothing selected an arrow pans the view, and with a layer selected it nudges. Shift sets
  // `big`, Ctrl changes the size instead of the position, and a held arrow keeps working. Up is
  // negative, so Ctrl+ArrowUp gives `dh` -1.
  EXPECT_EQ(press({key("ArrowDown")}), Calls{R"(run view.pan {"big":false,"dx":0,"dy":1})"});
  EXPECT_EQ(press({key("ArrowLeft", kAlt)}), Calls{});
  select({rect});
  EXPECT_EQ(press({key("ArrowRight", kShift)}), Calls{R"(run transform.nudge {"big":true,"dx":1,"dy":0})"});
  EXPECT_EQ(press({key("ArrowUp", kCtrl, true)}),
            Calls{R"(run transform.nudgeSize {"big":false,"dh":-1,"dw":0})"});
}

TEST_F(ShortcutsTest, TwoDigitsWithinTheWindowMakeOneOpacity) {
  select({rect});
  EXPECT_EQ(press({key("4")}, at(1.0)), Calls{R"(run object.opacityKeys {"digits":"4"})"});
  // The second digit comes 0.5 s after the first, inside the 0.6 s window, so 4 and 5 join to
  // "45". Below, the gap from 3.0 to 3.7 is 0.7 s, so the 5 starts over by itself.
  EXPECT_EQ(press({key("5")}, at(1.5)), Calls{R"(run object.opacityKeys {"digits":"45"})"});
  EXPECT_EQ(press({key("4")}, at(3.0)), Calls{R"(run object.opacityKeys {"digits":"4"})"});
  EXPECT_EQ(press({key("5")}, at(3.7)), Calls{R"(run object.opacityKeys {"digits":"5"})"});
  // A repeat or a modifier keeps the digit away from the opacity.
  EXPECT_EQ(press({key("7", {}, true)}, at(5.0)), Calls{});
  engine.prefs.number_keys_opacity = false;
  EXPECT_EQ(press({key("7")}, at(6.0)), Calls{});
  engine.prefs.number_keys_opacity = true;
  select({});
  EXPECT_EQ(press({key("7")}, at(7.0)), Calls{});
}

TEST_F(ShortcutsTest, EnterPlacesEditsOrSelectsChildren) {
  engine.tool = engine::Tool::Rectangle;
  EXPECT_EQ(press({key("Enter")}), Calls{"run tool.place {}"});
  // A shape tool takes Enter for placing, so the tool has to be Move again before the selection
  // can decide what Enter does.
  engine.tool = engine::Tool::Move;
  select({rect});
  EXPECT_EQ(press({key("Enter")}), Calls{"run vector.edit.begin {\"id\":" + std::to_string(rect) + "}"});
  select({frame_id});
  EXPECT_EQ(press({key("Enter")}), Calls{"menu select.children"});
  select({text});
  EXPECT_EQ(press({key("Enter")}), Calls{});
  // Text editing starts in the engine without going through the host, so the empty call list is
  // expected and the open session is the proof.
  EXPECT_TRUE(engine.active_tab()->edit.text_edit.has_value());
}

TEST_F(ShortcutsTest, EscapeClearsTheSelectionAndClosesTheContextMenu) {
  select({rect});
  // The extra parentheses keep the comma inside `Calls{...}` from splitting the macro's arguments.
  EXPECT_EQ(press({key("Escape")}), (Calls{"select none", "close menu"}));
  // A failing hook turns its error into a notice, and the context menu is closed all the same.
  host.select_none_key = []() -> std::expected<void, std::string> { return std::unexpected("busy"); };
  EXPECT_EQ(press({key("Escape")}), (Calls{"notice busy", "close menu"}));
  host.select_none_key = nullptr;
  EXPECT_EQ(press({key("Escape")}), (Calls{"menu select.none", "close menu"}));
}

// With a menu open, Escape belongs to the menu: the selection stays.
TEST_F(ShortcutsTest, EscapeOnlyClosesAnOpenMenu) {
  select({rect});
  ShortcutFrame menu;
  menu.menu_open = true;
  EXPECT_EQ(press({key("Escape")}, menu), Calls{});
  // Only Escape is withheld by `menu_open`; the arrow in the same frame still nudges the selected
  // layer.
  EXPECT_EQ(press({key("Escape"), key("ArrowDown")}, menu), Calls{R"(run transform.nudge {"big":false,"dx":0,"dy":1})"});
  EXPECT_EQ(engine.active_tab()->selection, std::vector<doc::NodeId>{rect});
}

// With a menu or a popover open no key reaches the canvas: letters, arrows,
// Escape and the modified shortcuts are all the popover's.
TEST_F(ShortcutsTest, NoKeyPassesAnOpenPopover) {
  select({rect});
  ShortcutFrame popover;
  popover.popover_open = true;
  EXPECT_EQ(press({key("O"), key("ArrowDown"), key("Escape"), key("D", {.ctrl = true, .command = true})}, popover),
            Calls{});
  EXPECT_EQ(engine.active_tab()->selection, std::vector<doc::NodeId>{rect});
}

TEST_F(ShortcutsTest, DeleteEndsADragOrRemovesAGradientStopFirst) {
  bool dragging = true;
  // The hook reads `dragging` by reference, so flipping the variable ends the drag for the later
  // presses without setting the hook again.
  host.pointer_drag_active = [&] { return dragging; };
  host.end_pointer_drag = [this] { calls.push_back("end drag"); };
  EXPECT_EQ(press({key("Delete")}), Calls{"end drag"});
  dragging = false;
  EXPECT_EQ(press({key("Backspace")}), Calls{"menu edit.delete"});
  host.remove_selected_gradient_stop = [this] {
    calls.push_back("stop removed");
    return true;
  };
  // A hook that returns true has used up the key, so no delete of the layer follows. Shift+Delete
  // matches a row of its own and does not ask the gradient hook, though it is still set.
  EXPECT_EQ(press({key("Delete")}), Calls{"stop removed"});
  EXPECT_EQ(press({key("Delete", kShift)}), Calls{"menu vector.deleteHeal"});
}

// In vector edit mode the canvas keys edit points: the editor's own
// shortcuts never see the keys the mode takes, and the mode's errors are
// notices.
TEST_F(ShortcutsTest, VectorEditModeTakesItsKeysFirst) {
  // The mode is entered through the engine itself, since the host's `run_command` would only write
  // the request down.
  ASSERT_TRUE(engine::execute_command(engine, "vector.edit.begin",
                                      base::json::Value(base::json::Object{{"id", rect}})));
  ASSERT_TRUE(engine::execute_command(
      engine, "vector.edit.select", base::json::Value(base::json::Object{{"vertices", base::json::Array{2}}})));
  // Looks the node up again on each call, so no pointer is kept across an edit of the document.
  const auto point = [&] {
    const doc::Node* n = engine.active_tab()->document->node(rect);
    const doc::Vertex& v = n->as<doc::NodeKind::Vector>()->network.vertices.at(2);
    return std::array{v.x, v.y};
  };
  EXPECT_EQ(press({key("ArrowRight", kShift), key("ArrowUp")}), Calls{});
  // The selected corner starts at (320, 200), the rectangle's far corner. Shift+Right adds 10 and
  // plain Up takes 1 off, both within one frame, which gives (330, 199).
  EXPECT_EQ(point(), (std::array{330.0, 199.0}));
  // Ctrl+arrows stay the editor's.
  EXPECT_EQ(press({key("ArrowRight", kCtrl)}), Calls{R"(run transform.nudgeSize {"big":false,"dh":0,"dw":1})"});
  EXPECT_EQ(press({key("Backspace")}), Calls{});
  // Backspace removed the selected vertex, leaving three of the rectangle's four.
  EXPECT_EQ(engine.active_tab()->document->node(rect)->as<doc::NodeKind::Vector>()->network.vertices.size(), 3u);
  // The width tool's Backspace with a width point runs its removal, whose
  // error is shown.
  engine.active_tab()->edit.vector_edit->tool = engine::VectorTool::Width;
  // A width point index is set although the stroke has none, which makes the removal fail and
  // brings out the notice.
  engine.active_tab()->edit.vector_edit->width_point = 0;
  EXPECT_EQ(press({key("Delete")}),
            Calls{"notice invalid parameters for `vector.edit.widthPoint`: the stroke has no width points (add one "
                  "first)"});
  // Enter leaves the mode; the next Enter is the editor's, which opens the
  // selected vector again.
  EXPECT_EQ(press({key("Enter")}), Calls{});
  EXPECT_FALSE(engine.active_tab()->edit.vector_edit);
  EXPECT_EQ(press({key("Enter")}), Calls{"run vector.edit.begin {\"id\":" + std::to_string(rect) + "}"});
}

TEST_F(ShortcutsTest, SelectionBoxMovesResizesAndSelects) {
  engine.active_tab()->view.zoom = 2.0;
  state.selection_box = {.active = true, .x0 = 0, .y0 = 0, .x1 = 10, .y1 = 10};
  EXPECT_EQ(press({key("ArrowRight"), key("ArrowDown", kShift), key("ArrowDown", kCtrlShift)}), Calls{});
  const SelectionBox& box = state.selection_box;
  // The plain arrow shifts both x edges by 5 page units, which is 10 on screen at zoom 2. The two
  // modified Down presses leave `y0` alone and together push `y1` from 10 to 40, so they resize.
  EXPECT_EQ((std::array{box.x0, box.y0, box.x1, box.y1}), (std::array{5.0, 0.0, 15.0, 40.0}));
  // Shift becomes `add`. The corners turn into a position and a size: width 15 - 5 = 10, height 40
  // - 0 = 40. Running the command also switches the box off.
  EXPECT_EQ(press({key("Enter", kShift)}),
            Calls{R"(run select.area {"add":true,"deep":false,"height":40.0,"width":10.0,"x":5.0,"y":0.0})"});
  EXPECT_FALSE(state.selection_box.active);
  // Once the box is gone Enter is an ordinary key again.
  EXPECT_EQ(press({key("Enter")}), Calls{"menu select.children"});
  state.selection_box = {.active = true, .x0 = 0, .y0 = 0, .x1 = 1e308, .y1 = 0};
  // Each corner is finite, but the width 1e308 - (-1e308) overflows to infinity, which is passed
  // on as null.
  state.selection_box.x0 = -1e308;
  EXPECT_EQ(
      press({key("Enter")}),
      Calls{R"(run select.area {"add":false,"deep":false,"height":0.0,"width":null,"x":-1e+308,"y":0.0})"});
}

TEST_F(ShortcutsTest, TextModeTypesAndLetsOnlyTextShortcutsThrough) {
  ASSERT_TRUE(engine::begin_text_edit(engine, text, std::nullopt, false));
  // The character comes from the Text event, not from the key press; a press of "S" neither types
  // nor picks the slice tool here.
  EXPECT_EQ(press({key("S"), typed("s"), key("S", kShift), typed("S")}), Calls{});
  EXPECT_EQ(engine::text_node_data(engine, text)->characters, "sS");
  // Ctrl+K makes a link here; the text it would type is dropped.
  EXPECT_EQ(press({key("K", kCtrl), typed("k"), typed("!")}), Calls{"menu text.link"});
  EXPECT_EQ(engine::text_node_data(engine, text)->characters, "sS!");
  EXPECT_EQ(press({key("]", kCtrl)}), Calls{"menu text.listIndent"});
  EXPECT_EQ(press({key("B", kCtrl)}), Calls{"menu text.bold"});
  EXPECT_EQ(press({key("Backspace")}), Calls{});
  EXPECT_EQ(engine::text_node_data(engine, text)->characters, "sS");
  EXPECT_EQ(press({clipboard(Kind::Copy)}), Calls{});  // nothing selected
  // Events are handled in order, so the cut already sees the selection made by Ctrl+A. The text
  // goes to the clipboard hook directly rather than as a menu action.
  EXPECT_EQ(press({key("A", kCtrl), clipboard(Kind::Cut)}),
            Calls{"clipboard sS"});
  EXPECT_EQ(engine::text_node_data(engine, text)->characters, "");
}

TEST_F(ShortcutsTest, TextModeUndoEndsEditingFirst) {
  ASSERT_TRUE(engine::begin_text_edit(engine, text, std::nullopt, false));
  // Redo goes through the command runner here, and the session is closed on the way; otherwise the
  // edit would still be open.
  EXPECT_EQ(press({key("Z", kCtrlShift)}), Calls{"run edit.redo {}"});
  EXPECT_FALSE(engine.active_tab()->edit.text_edit.has_value());
}

TEST_F(ShortcutsTest, TripleClickSelectsALineOnlyInsideTheLayer) {
  ASSERT_TRUE(engine::begin_text_edit(engine, text, std::nullopt, false));
  // Stands in for hit testing: the layer is 100 wide from x = 0, so anything beyond counts as
  // outside. The click at x = 500 therefore selects no line, and the typed "x" asks nothing of the
  // host.
  host.text_index_at_point = [](double x, double) -> std::optional<std::uint64_t> {
    if (x > 100) return std::nullopt;
    return 3;
  };
  EXPECT_EQ(press({typed("abcd")}, clicked(10.0, 505.0)), Calls{R"(run text.edit.selectLine {"index":3})"});
  EXPECT_EQ(press({typed("x")}, clicked(500.0, 505.0)), Calls{});
}

}  // namespace
}  // namespace sketvane::ui
