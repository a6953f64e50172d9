/*
 * Checks the tool commands mostly from the outside: a JSON command goes through `answer`, and the
 * tests compare the reply text and then the engine state it left, such as the tool, selection,
 * undo list or change counter. The brush and anchor handlers are also called directly on a local
 * ToolSettings, which lets them run without a tab. Most tests build a fresh engine, but steps
 * within one test often build on each other, so their order matters. The reply texts are compared
 * whole, so a change in wording, key order or number format fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/cmd/view_p.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/labels.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;
using testing::answer;

// The tail of the refusal. The tests put "command", the quoted command id and a space in front of
// it.
constexpr std::string_view kViewOnly =
    "is not available right now: View only: the link you joined with lets you see this file, not change it";

// A guest of a view-only link editing the engine's only tab.
void join_view_only(Engine& engine) {
  // Needs an active tab. The session's home and edit tab are both set to it, so choose_tool finds
  // the session for that tab, and view_only supplies the reason to refuse. The map key and the
  // session's id are the same number.
  LiveSession s;
  s.id = 1;
  s.kind = LiveKind::Guest;
  s.view_only = true;
  s.home_tab = engine.active_tab()->id;
  s.edit_tab = engine.active_tab()->id;
  engine.live.sessions.emplace(1, s);
}

TEST(ToolCommands, EveryToolCommandChoosesItsTool) {
  // Has to match the tool count used by the name lookup, or a new tool goes untested.
  for (std::size_t i = 0; i < 18; ++i) {
    const auto tool = static_cast<Tool>(i);
    Engine engine = testing::frames_engine();
    // Starts from a different tool than the one asked for, so the last check proves a change: Hand
    // when Move is tested, Move otherwise.
    engine.tool = tool == Tool::Move ? Tool::Hand : Tool::Move;
    const std::string_view id = tool_command(tool);
    EXPECT_EQ(answer(engine, id, "{}"), "{\"tool\":\"" + std::string(tool_name(tool)) + "\"}") << id;
    EXPECT_EQ(engine.tool, tool) << id;
  }
}

TEST(ToolCommands, Table) {
  struct Case {
    std::string_view id, args, answer;
    Tool after;
  };
  // Each case starts with the Pen, so Tool::Pen in the last column means that the refused command
  // left the tool alone. The letter case of the input is ignored and the reply has the tool's own
  // spelling. Spaces are not trimmed, and the number 7 is read as the text "7" while an array is
  // no string at all.
  const Case cases[] = {
      {"tool.set", R"({"tool": "RECTANGLE"})", R"({"tool":"rectangle"})", Tool::Rectangle},
      {"tool.set", R"({"tool": "shapebuilder"})", R"({"tool":"shapeBuilder"})", Tool::ShapeBuilder},
      {"tool.set", R"({"tool": "eyedropper"})", R"({"tool":"eyedropper"})", Tool::Eyedropper},
      {"tool.set", R"({"tool": " rectangle"})", "invalid parameters for `tool.set`: unknown tool ` rectangle`",
       Tool::Pen},
      {"tool.set", R"({"tool": 7})", "invalid parameters for `tool.set`: unknown tool `7`", Tool::Pen},
      {"tool.set", "{}", "invalid parameters for `tool.set`: `tool` must be a string", Tool::Pen},
      {"tool.set", R"({"tool": ["move"]})", "invalid parameters for `tool.set`: `tool` must be a string", Tool::Pen},
      {"tool.place", "{}", "command `tool.place` is not available right now: choose a shape or frame tool first",
       Tool::Pen},
      // The tool stays chosen although nothing could be placed.
      {"tool.place", R"({"tool": "text"})",
       "command `tool.place` is not available right now: choose a shape or frame tool first", Tool::Text},
      {"tool.place", R"({"tool": "bogus"})", "invalid parameters for `tool.place`: unknown tool `bogus`", Tool::Pen},
  };
  for (const Case& c : cases) {
    Engine engine = testing::frames_engine();
    engine.tool = Tool::Pen;
    EXPECT_EQ(answer(engine, c.id, c.args), c.answer) << c.id << " " << c.args;
    EXPECT_EQ(engine.tool, c.after) << c.id << " " << c.args;
    // Neither choosing a tool nor a refused placing may leave an undo step.
    EXPECT_TRUE(engine.active_tab()->undo.empty());
  }
}

TEST(ToolCommands, ViewOnlySessionAllowsOnlyLookingAround) {
  Engine engine = testing::frames_engine();
  join_view_only(engine);
  // Hand comes before Move on purpose: the refusals below expect the tool to be still Move, the
  // last one that was allowed.
  EXPECT_EQ(answer(engine, "tool.hand", "{}"), R"({"tool":"hand"})");
  EXPECT_EQ(answer(engine, "tool.move", "{}"), R"({"tool":"move"})");
  // A refusal names the tool's own command, whichever way it was asked for.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"tool.rectangle", "{}"},
      {"tool.set", R"({"tool": "Rectangle"})"},
      {"tool.place", R"({"tool": "rectangle"})"},
      {"tool.scale", "{}"},
  };
  for (const auto& [id, args] : refused) {
    const std::string want = std::string(id == "tool.scale" ? "tool.scale" : "tool.rectangle");
    EXPECT_EQ(answer(engine, id, args), "command `" + want + "` " + std::string(kViewOnly)) << id;
    EXPECT_EQ(engine.tool, Tool::Move) << id;
  }
  // Picking a colour chooses the eyedropper, so the refusal carries the tool's id and not
  // `edit.pickColor`.
  EXPECT_EQ(answer(engine, "edit.pickColor", "{}"), "command `tool.eyedropper` " + std::string(kViewOnly));
}

TEST(ToolCommands, VectorEditStaysOnlyForMoveScaleAndHand) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  // The vector edit session below needs a real vector layer to point at; this one is 10 by 10 at
  // the origin.
  auto vector = doc::insert_new_node(tab.document.make_mut(), 1, doc::NodeKind::of_type(doc::NodeType::Vector), "V",
                                     0, 0, 10, 10);
  ASSERT_TRUE(vector.has_value());
  tab.edit.vector_edit = VectorEditSession{.id = *vector};
  const auto counter = tab.change_counter;
  // Scale keeps the vector edit session open but still has to raise the change counter. The Pen,
  // chosen next in the same session, ends it.
  ASSERT_EQ(answer(engine, "tool.scale", "{}"), R"({"tool":"scale"})");
  EXPECT_TRUE(tab.edit.vector_edit.has_value());
  EXPECT_GT(tab.change_counter, counter);
  ASSERT_EQ(answer(engine, "tool.pen", "{}"), R"({"tool":"pen"})");
  EXPECT_FALSE(tab.edit.vector_edit.has_value());
}

TEST(ToolPlace, RefusesWhileADragIsPendingAndWithoutATab) {
  Engine engine = testing::frames_engine();
  // A shape tool is set first, so the refusal can come from the pending drag and not from the lack
  // of a tool that places something.
  engine.tool = Tool::Rectangle;
  pointer_state(engine).drag = MarqueeDrag{};
  EXPECT_EQ(answer(engine, "tool.place", "{}"), "command `tool.place` is not available right now: finish the drag first");
  // An engine without any document. Both coordinates are given, so no view is needed to find the
  // point, and the missing document is what gets reported.
  Engine empty;
  empty.tool = Tool::Frame;
  EXPECT_EQ(answer(empty, "tool.place", R"({"x": 1, "y": 2})"), "no open document");
  // Choosing works without a tab.
  EXPECT_EQ(answer(empty, "tool.set", R"({"tool": "star"})"), R"({"tool":"star"})");
}

// Without both coordinates the shape goes to the middle of the view; the
// click of the tool made it, so it is one undo step under the tool's name
// and the tool goes back to Move.
TEST(ToolPlace, PlacesTheDefaultShapeAtTheViewCentre) {
  Engine engine = testing::frames_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.view.center_x = 500;
  tab.view.center_y = 300;
  // The lone `x` must be ignored. The ellipse is centred on the view at (500, 300); its origin at
  // (450, 250) lies 50 less on both axes, as for a default size of 100 by 100.
  const std::string placed = answer(engine, "tool.place", R"({"tool": "ellipse", "x": 5})");
  ASSERT_EQ(tab.selection.size(), 1u) << placed;
  const NodeId id = tab.selection.front();
  EXPECT_EQ(placed, R"({"ids":[)" + std::to_string(id) + R"(]})");
  const doc::Node& n = *tab.document->node(id);
  EXPECT_EQ(n.type(), doc::NodeType::Ellipse);
  EXPECT_EQ(n.transform.e, 450);
  EXPECT_EQ(n.transform.f, 250);
  ASSERT_EQ(tab.undo.size(), 1u);
  EXPECT_EQ(tab.undo.back().title, "Ellipse");
  EXPECT_EQ(engine.tool, Tool::Move);
}

// Calls one of the two setting handlers directly and turns a value or an error into text, so both
// can be compared the same way. `tab` matters to the anchor alone; the brush handler does not take
// one.
std::string run(ToolSettings& settings, OpenDoc* tab, bool brush, std::string_view args) {
  auto parsed = testing::table_detail::parse_json(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = brush ? view_cmd::pencil_brush_on(settings, *parsed) : view_cmd::scale_anchor_on(settings, tab, *parsed);
  return r ? base::json::to_string(*r) : r.error().to_string();
}

TEST(PencilBrush, ReadsSetsAndClears) {
  constexpr std::string_view kRefused =
      "invalid parameters for `tool.pencilBrush`: brush: a preset (taper|ink|ribbon|bristle: stretched; "
      "dots|stars|confetti|leaves: scattered), {preset, spacing? (× weight), sizeJitter? (0-1), rotationJitter? "
      "(0-1), scatter? (0-4 × weight), seed?}, or null (a plain stroke)";
  ToolSettings s;
  EXPECT_EQ(run(s, nullptr, true, "{}"), R"({"brush":null})");
  const std::string ink =
      R"({"brush":{"preset":"ink","rotation_jitter":0.0,"scatter":0.0,"seed":0,"size_jitter":0.0,"spacing":1.5}})";
  // Giving just the preset fills in the remaining values, here a spacing of 1.5 and zeros. The
  // next call, without arguments, reads the same brush back.
  EXPECT_EQ(run(s, nullptr, true, R"({"preset": "ink"})"), ink);
  EXPECT_EQ(run(s, nullptr, true, "{}"), ink);
  // A refused brush keeps the one there was.
  EXPECT_EQ(run(s, nullptr, true, R"({"preset": "nonsense"})"), kRefused);
  // A known preset does not save the rest: one value of the wrong type refuses the whole brush,
  // and ink is still there afterwards.
  EXPECT_EQ(run(s, nullptr, true, R"({"preset": "dots", "spacing": "wide"})"), kRefused);
  EXPECT_EQ(run(s, nullptr, true, "{}"), ink);
  // A number out of range is limited rather than refused: scatter 9 becomes 4.0. The values that
  // are left out come from the defaults, not from the ink brush set before.
  EXPECT_EQ(run(s, nullptr, true, R"({"preset": "dots", "scatter": 9, "seed": 4})"),
            R"({"brush":{"preset":"dots","rotation_jitter":0.0,"scatter":4.0,"seed":4,"size_jitter":0.0,)"
            R"("spacing":1.5}})");
  EXPECT_EQ(run(s, nullptr, true, R"({"preset": null})"), R"({"brush":null})");
  EXPECT_FALSE(s.pencil_brush.has_value());
}

TEST(ScaleAnchor, NamesInAnyCaseTrimmed) {
  Engine engine = testing::frames_engine();
  OpenDoc* tab = engine.active_tab();
  ToolSettings s;
  // Fresh settings have row 0 and column 0, which is "tl". This read comes before the counter is
  // noted, so the later difference of 1 belongs to the set alone.
  EXPECT_EQ(run(s, tab, false, "{}"), R"({"anchor":"tl"})");
  const auto counter = tab->change_counter;
  EXPECT_EQ(run(s, tab, false, R"({"anchor": " BR "})"), R"({"anchor":"br"})");
  EXPECT_EQ(s.anchor_column, 2);
  EXPECT_EQ(s.anchor_row, 2);
  EXPECT_EQ(tab->change_counter, counter + 1);
  EXPECT_EQ(run(s, tab, false, R"({"anchor": " x "})"), "invalid parameters for `tool.scaleAnchor`: unknown anchor ` x `");
  // Works without a tab. "r" is index 5, so the column is 5 % 3 = 2 and the row is 5 / 3 = 1.
  EXPECT_EQ(run(s, nullptr, false, R"({"anchor": "r"})"), R"({"anchor":"r"})");
  EXPECT_EQ(s.anchor_column, 2);
  EXPECT_EQ(s.anchor_row, 1);
  EXPECT_EQ(run(s, nullptr, false, "{}"), R"({"anchor":"r"})");
}

// The commands keep their settings in the engine, for the next stroke or
// scale to use.
TEST(ToolSettingsCommands, KeptByTheEngine) {
  Engine engine = testing::frames_engine();
  // Goes through the registered command this time, which shows that the handler writes to the
  // engine's own settings and that a second command reads them back.
  EXPECT_EQ(answer(engine, "tool.scaleAnchor", R"({"anchor": "br"})"), R"({"anchor":"br"})");
  EXPECT_EQ(engine.tool_settings.anchor_column, 2);
  EXPECT_EQ(engine.tool_settings.anchor_row, 2);
  EXPECT_EQ(answer(engine, "tool.scaleAnchor", "{}"), R"({"anchor":"br"})");
  EXPECT_FALSE(engine.tool_settings.pencil_brush);
}

}  // namespace
}  // namespace sketvane::engine
