/*
 * Drives the vector edit mode on fixture engines and checks what it leaves behind in the tab's
 * session, document, undo stack, selection and change counter, and in the engine's overlay. Many
 * steps go in as JSON commands whose answer text is compared whole, so key order and message
 * wording are pinned too. Others call the session functions directly or write session fields by
 * hand to reach a state quickly. Engines are built inside the tests, so no state passes between
 * them, but within a test later steps rely on earlier ones. Layers are addressed by fixture ids,
 * such as 7 for a rectangle, 14 for a text layer and 19 for a vector.
 */
#include "engine/vectoredit/session.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using testing::vector_answer;
using Indices = std::vector<std::uint64_t>;

// The full refusal text, compared word for word. Tool switching, escape and the point targets all
// have to give it outside the mode.
constexpr std::string_view kModeError = "command `vector` is not available right now: not in vector edit mode";

// Dereferences the active tab unchecked, so it must not be used on the bare `Engine` objects below
// that have no document open.
OpenDoc& tab_of(Engine& e) { return *e.active_tab(); }
const doc::Node& node(Engine& e, NodeId id) { return *tab_of(e).document->node(id); }
// Needs an open session: the optional is dereferenced unchecked, so tests assert `has_value()`
// first wherever the mode may have ended. The reference shows later changes to the session; a test
// that needs the earlier state has to copy it.
const VectorEditSession& session_of(Engine& e) { return *tab_of(e).edit.vector_edit; }

TEST(VectorEditCases, Table) {
  const auto cases = testing::load_command_cases("engine/vector_edit.cases");
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(cases.empty());
  // Each case gets a newly built engine, so a case cannot depend on what an earlier one did.
  for (const auto& c : cases) testing::run_command_case(c, testing::vector_edit_engine());
}

// Entering, undoing and redoing it through the dispatcher: the shapes come
// back with their kinds (and the boolean group with its operands), and the
// mode ends with the undo.
TEST(VectorEditSession, EnteringIsOneUndoStepThatUndoes) {
  Engine e = testing::vector_edit_engine();
  // The first id becomes the active layer and the rest follow in the order given, which is why 15,
  // the last one, is found at `others[2]` below.
  ASSERT_EQ(vector_answer(e, "vector.edit.begin", R"({"ids": [7, 13, 16, 15]})"),
            R"({"id":7,"layers":[7,13,16,15]})");
  // Four layers are converted, yet a single undo has to take all of them back.
  ASSERT_EQ(tab_of(e).undo.size(), 1u);
  EXPECT_EQ(tab_of(e).undo.back().title, "Edit vector");
  // The step holds the selection from before the entry, which was empty, and not the layers that
  // entering selects.
  EXPECT_EQ(tab_of(e).undo.back().selection, (std::vector<NodeId>{}));
  const VectorEditSession& s = session_of(e);
  EXPECT_EQ(s.id, 7u);
  ASSERT_EQ(s.others.size(), 3u);
  // Comparing with a layer that has only its id set also proves that nothing in it starts out
  // selected.
  EXPECT_EQ(s.others[2], (EditedLayer{.id = 15}));
  EXPECT_EQ(s.tool, VectorTool::Move);

  // Kinds, regions, strokes and corners of the converted layers.
  const auto* rect = node(e, 7).as<doc::NodeKind::Vector>();
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->network.vertices.size(), 4u);
  EXPECT_EQ(rect->network.regions.size(), 1u);
  const auto* line = node(e, 15).as<doc::NodeKind::Vector>();
  ASSERT_TRUE(line);
  // A line is an open path and encloses nothing, so it must not gain a region.
  EXPECT_TRUE(line->network.regions.empty());
  EXPECT_EQ(node(e, 15).stroke->align, doc::StrokeAlign::Center);
  const auto* united = node(e, 16).as<doc::NodeKind::Vector>();
  ASSERT_TRUE(united);
  ASSERT_FALSE(united->network.regions.empty());
  // Overlaps and holes of the group's result depend on the winding rule, so each region is checked
  // and not just the first.
  for (const doc::Region& r : united->network.regions) EXPECT_EQ(r.winding, doc::Winding::EvenOdd);
  EXPECT_TRUE(node(e, 16).children.empty());
  EXPECT_EQ(tab_of(e).document->node(17), nullptr) << "the operands leave the document with the group";
  EXPECT_EQ(tab_of(e).document->node(18), nullptr);
  const auto* star = node(e, 13).as<doc::NodeKind::Vector>();
  ASSERT_TRUE(star);
  EXPECT_EQ(star->network.vertices.size(), 10u);
  // The drawing keeps its place on the page (the star's points touch its box).
  EXPECT_NEAR(node(e, 13).transform.e + node(e, 13).width / 2, 650, 1e-6);

  // From here on `s` must not be read: the undo ends the session it refers to.
  ASSERT_EQ(vector_answer(e, "edit.undo"), R"({"undone":true})");
  EXPECT_FALSE(tab_of(e).edit.vector_edit.has_value()) << "the layer is no longer a vector";
  EXPECT_TRUE(node(e, 7).is(doc::NodeType::Rectangle));
  EXPECT_TRUE(node(e, 13).is(doc::NodeType::Star));
  EXPECT_TRUE(node(e, 15).is(doc::NodeType::Line));
  EXPECT_TRUE(node(e, 16).is(doc::NodeType::BooleanOp));
  // The operands have to return under the same ids and in the same order, since the group refers
  // to them by id.
  EXPECT_EQ(node(e, 16).children, (std::vector<NodeId>{17, 18}));
  ASSERT_EQ(vector_answer(e, "edit.redo"), R"({"redone":true})");
  EXPECT_TRUE(node(e, 16).is(doc::NodeType::Vector));
  // Redo has to remove the operands again, not only change the group's kind.
  EXPECT_EQ(tab_of(e).document->node(17), nullptr);
}

TEST(VectorEditSession, RoundedRectangleDrawsItsCornersAndLosesItsRadii) {
  Engine e = testing::vector_edit_engine();
  // A success answers with a JSON object and a failure with plain text, so the first character is
  // enough to tell them apart where the rest of the answer does not matter.
  ASSERT_EQ(vector_answer(e, "node.set", R"({"ids": [7], "cornerRadius": 3})").substr(0, 1), "{");
  ASSERT_EQ(vector_answer(e, "vector.edit.begin", R"({"ids": [7]})"), R"({"id":7,"layers":[7]})");
  const doc::Node& n = node(e, 7);
  // The rounding now lives in the points. Radii left on the node would describe the same corners a
  // second time.
  EXPECT_EQ(n.cold().corners, doc::Corners{});
  const auto& network = n.as<doc::NodeKind::Vector>()->network;
  EXPECT_GT(network.vertices.size(), 4u) << "the rounded corners are points of the network";
  // Rounding cuts the corners but still touches all four sides, so the box keeps its width of 10.
  EXPECT_NEAR(n.width, 10, 1e-9);
}

// Only the first 500 entries are looked at, and repeats count.
TEST(VectorEditSession, AtMostFiveHundredIdsAreLookedAt) {
  // With 500 repeats of 7, id 3 sits at index 500, just past the limit, and one layer is entered.
  // With 499 repeats it sits at index 499, the last entry looked at, and two are entered.
  for (const auto& [repeats, entered] : {std::pair<std::size_t, std::size_t>{500, 1}, {499, 2}}) {
    Engine e = testing::vector_edit_engine();
    std::vector<NodeId> ids(repeats, 7);
    ids.push_back(3);
    // The padding with 9 starts past the limit in both rounds, so a 9 that was looked at would
    // show up as a wrong count or a refused entry.
    ids.resize(600, 9);
    ASSERT_TRUE(enter_vector_edit(e, ids).has_value());
    EXPECT_EQ(edited_layers(session_of(e)).size(), entered) << repeats;
    // The tab's selection follows the entered layers, with the repeats folded into one.
    EXPECT_EQ(tab_of(e).selection.size(), entered);
  }
}

TEST(VectorEditSession, EnteringAgainReplacesTheSession) {
  Engine e = testing::vector_edit_engine();
  ASSERT_EQ(vector_answer(e, "vector.edit.begin", R"({"ids": [19, 21]})"), R"({"id":19,"layers":[19,21]})");
  ASSERT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "pen"})"), R"({"tool":"pen"})");
  // Eight points are more than the four of layer 19, so the selection reaches into the second
  // edited layer as well.
  ASSERT_EQ(vector_answer(e, "vector.edit.selectAll"), R"({"count":8})");
  ASSERT_EQ(vector_answer(e, "vector.edit.begin", R"({"ids": [19]})"), R"({"id":19,"layers":[19]})");
  // Equality with a session that has only its id set covers everything at once: the pen tool, the
  // selected points and the second layer are all gone.
  EXPECT_EQ(session_of(e), (VectorEditSession{.id = 19}));
  EXPECT_EQ(tab_of(e).undo.size(), 2u) << "each entry is a step, also on a vector";
  // A failed entry leaves the open session alone.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [1]})"), R"({"ok":true})");
  // The text layer has to be refused before the open session is touched; the point selected just
  // above shows whether it was.
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", R"({"ids": [14]})"), "Text layers can't be edited as vectors");
  EXPECT_EQ(session_of(e).vertices, (Indices{1}));
}

TEST(VectorEditSession, EnteringDropsTheTextEditSession) {
  Engine e = testing::vector_edit_engine();
  // The text session is planted directly, without its own command, because only its removal
  // matters here. The two modes must not be open in one tab together.
  tab_of(e).edit.text_edit = TextEditSession{.node = 14};
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  EXPECT_FALSE(tab_of(e).edit.text_edit.has_value());
  // Without a tab there is nothing to enter.
  Engine none;
  EXPECT_EQ(enter_vector_edit(none, std::vector<NodeId>{19}).error().to_string(), "no open document");
}

TEST(VectorEditSession, EditableIds) {
  const doc::Document d = testing::vector_edit_document();
  // Only success or failure is kept. The check is all or nothing: one id that cannot be edited
  // refuses the whole list, as 14 and the unknown 999 do below although 7 alone would pass.
  const auto editable = [&](std::vector<NodeId> ids) { return vector_editable_ids(d, ids).has_value(); };
  EXPECT_TRUE(editable({7, 13, 15, 16, 19, 8}));
  // An empty list is refused too, so an entry has at least one layer to make active.
  EXPECT_FALSE(editable({}));
  EXPECT_FALSE(editable({7, 14}));
  EXPECT_FALSE(editable({7, 999}));
  EXPECT_FALSE(editable({2}));
}

// Leaving and switching tools empty the engine's tool overlay.
TEST(VectorEditSession, LeavingAndSwitchingToolsEmptyTheOverlay) {
  Engine e = testing::vector_edit_engine();
  // Fills several unrelated overlay fields, so that a reset which forgets one of them fails the
  // comparison with a default `ToolOverlay`.
  const auto dirty = [&] {
    e.overlay.marquee = Quad{0, 0, 1, 1};
    e.overlay.cursor = Cursor{Cursor::Crosshair{}};
    e.overlay.builder_remove = true;
    e.overlay.rubber = Quad{0, 0, 5, 5};
  };
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  dirty();
  ASSERT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "Pen"})"), R"({"tool":"pen"})");
  EXPECT_EQ(e.overlay, ToolOverlay{});
  // The overlay is filled again because the tool switch has just emptied it; otherwise the check
  // after leaving would prove nothing.
  dirty();
  const auto counter = tab_of(e).change_counter;
  ASSERT_EQ(vector_answer(e, "vector.edit.end"), R"({"ok":true})");
  EXPECT_EQ(e.overlay, ToolOverlay{});
  EXPECT_FALSE(tab_of(e).edit.vector_edit.has_value());
  // Leaving has to move the counter so that the canvas is drawn again without the mode's marks.
  EXPECT_GT(tab_of(e).change_counter, counter);
  // Ending is repeatable: outside the mode it still answers ok, where the tool command and escape
  // refuse. Only a missing document is an error.
  EXPECT_EQ(vector_answer(e, "vector.edit.end"), R"({"ok":true})") << "also outside the mode";
  Engine none;
  EXPECT_EQ(vector_answer(none, "vector.edit.end"), "no open document");
  EXPECT_EQ(vector_answer(none, "vector.edit.state"), "no open document");
}

// The pen path: switching pen to pen keeps it, any other tool ends it; the
// region hover goes with every switch.
TEST(VectorEditSession, ToolSwitchesAndThePenPath) {
  Engine e = testing::vector_edit_engine();
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  ASSERT_TRUE(set_vector_tool(e, VectorTool::Pen).has_value());
  // Selects point 2 and keeps it as the open end of the path, with a handle pulled out to (1, 2).
  // The `false` says that the path is not being closed.
  ASSERT_TRUE(set_vector_selection(e, 2, false, std::pair{1.0, 2.0}).has_value());
  // Set by hand so that the next switch has a hover to clear. Pen to pen is the interesting case,
  // since the path survives it and the hover does not.
  tab_of(e).edit.vector_edit->region_hover = 0;
  EXPECT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "pen"})"), R"({"tool":"pen"})");
  EXPECT_EQ(session_of(e).anchor, 2u);
  EXPECT_EQ(session_of(e).pen_handle, (std::pair{1.0, 2.0}));
  EXPECT_FALSE(session_of(e).region_hover.has_value());
  // The name is checked before the session is changed, so the pen stays active.
  EXPECT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "brush"})"),
            "invalid parameters for `vector.edit.tool`: unknown tool");
  EXPECT_EQ(session_of(e).tool, VectorTool::Pen) << "a refused name changes nothing";
  EXPECT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "bend"})"), R"({"tool":"bend"})");
  EXPECT_FALSE(session_of(e).anchor.has_value());
  EXPECT_FALSE(session_of(e).pen_handle.has_value());
  // Every name, and the mode error before the name is looked at.
  for (std::string_view name : {"move", "pen", "bend", "paint", "lasso", "cut", "eraser", "width"}) {
    // The answer repeats the name, which proves that the tool's name and its parser agree in both
    // directions for each tool listed.
    EXPECT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": ")" + std::string(name) + "\"}"),
              "{\"tool\":\"" + std::string(name) + "\"}");
  }
  ASSERT_TRUE(exit_vector_edit(e).has_value());
  // An unknown name outside the mode must report the mode and not the name, so the mode check has
  // to come first.
  EXPECT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "nope"})"), kModeError);
}

// Escape ends an open pen path first and leaves the mode on the second press.
TEST(VectorEditSession, EscapeEndsThePenPathThenTheMode) {
  Engine e = testing::vector_edit_engine();
  // Unlike `vector.edit.end`, escape outside the mode is an error.
  EXPECT_EQ(escape_vector_edit(e).error().to_string(), kModeError);
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  ASSERT_TRUE(set_vector_tool(e, VectorTool::Pen).has_value());
  ASSERT_TRUE(set_vector_selection(e, 1, false, std::nullopt).has_value());
  e.overlay.rubber = Quad{0, 0, 1, 1};
  // The first press finds an anchor, so it drops only the anchor and the rubber band. The point
  // stays selected and the mode stays open.
  ASSERT_TRUE(escape_vector_edit(e).has_value());
  ASSERT_TRUE(tab_of(e).edit.vector_edit.has_value());
  EXPECT_FALSE(session_of(e).anchor.has_value());
  EXPECT_FALSE(e.overlay.rubber.has_value());
  EXPECT_EQ(session_of(e).vertices, (Indices{1}));
  // The anchor is gone by now, so this press has no path to end and leaves the mode.
  ASSERT_TRUE(escape_vector_edit(e).has_value());
  EXPECT_FALSE(tab_of(e).edit.vector_edit.has_value());
}

TEST(VectorEditSession, PenSelectionSetter) {
  Engine e = testing::vector_edit_engine();
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  // A selected segment is planted to show that the setter replaces the whole selection and does
  // not just add a point.
  tab_of(e).edit.vector_edit->segments = {1};
  // With `true` the path is closed: point 3 ends up selected, but there is no open end, and the
  // handle passed along is dropped with it.
  ASSERT_TRUE(set_vector_selection(e, 3, true, std::pair{1.0, 1.0}).has_value());
  EXPECT_EQ(session_of(e).vertices, (Indices{3}));
  EXPECT_TRUE(session_of(e).segments.empty());
  EXPECT_FALSE(session_of(e).anchor.has_value());
  EXPECT_FALSE(session_of(e).pen_handle.has_value());
  ASSERT_TRUE(set_vector_selection(e, std::nullopt, false, std::nullopt).has_value());
  EXPECT_TRUE(session_of(e).vertices.empty());
  // The pointer leaving the canvas takes the hovered region with it.
  const auto counter = tab_of(e).change_counter;
  // Writing the field directly does not move the counter, so the increase by one below comes from
  // `pointer_away` alone.
  tab_of(e).edit.vector_edit->region_hover = 1;
  pointer_away(e);
  EXPECT_FALSE(session_of(e).region_hover.has_value());
  EXPECT_EQ(tab_of(e).change_counter, counter + 1);
  // A second call finds no hover. Counting it as a change would cause a redraw for each event
  // while the pointer is away.
  pointer_away(e);
  EXPECT_EQ(tab_of(e).change_counter, counter + 1) << "nothing to clear, nothing to redraw";
}

// What a pen click aims at, on the square "Path" (vertices 0..3, segment i
// from i to i + 1): the hit decides, and a click that makes nothing new
// changes only the tab's session.
TEST(VectorEditSession, PenTargets) {
  using Hover = std::optional<VectorHover>;
  const Hover none;
  const Hover vertex2{VectorHover{VectorHover::Vertex{2}}};
  const Hover vertex0{VectorHover{VectorHover::Vertex{0}}};
  // A quarter of the way along segment 1, which runs from vertex 1 to vertex 2.
  const Hover segment1{VectorHover{VectorHover::Segment{1, 0.25}}};
  const Hover handle0{VectorHover{VectorHover::Handle{0, true}}};
  struct Case {
    const char* what;
    // The open end before the click, or none when no path has been started.
    std::optional<std::uint64_t> anchor;
    Hover hit;
    geom::Point at;
    bool snap;
    std::optional<PenTarget> want;
    // The session afterwards: its anchor and selected points, and whether
    // the change counter moved.
    std::optional<std::uint64_t> anchor_after;
    // The loop below sets only the anchor, so an empty list here means that the click selected
    // nothing.
    Indices vertices_after;
    bool counted;
  };
  // The distance from (0, 0) to (10, 1). Snapping turns the new point about the anchor without
  // changing this length, so at 0° it lands on (√101, 0).
  const double r = std::sqrt(101.0);
  // A pointer exactly halfway between the rays at 0° and 45° from the
  // anchor at (0, 0): the angle in eighths of a turn is 0.5, which rounds
  // away from zero.
  const double eighth = std::numbers::pi / 4;
  // The ray at 22.5° passes x = 10 at y ≈ 4.142, but rounding in `tan` and `atan2` can leave the
  // ratio slightly off 0.5, and then the case would test an ordinary rounding and not the tie.
  double tie = 10 * std::tan(eighth / 2);
  // Moves `tie` up by one representable number at a time while the ratio is below one half; the
  // next loop comes back down if it is above. Eight steps bound each loop, and the assertion after
  // them catches a search that did not land.
  for (int i = 0; i < 8 && std::atan2(tie, 10) / eighth < 0.5; ++i) tie = std::nextafter(tie, 20.0);
  for (int i = 0; i < 8 && std::atan2(tie, 10) / eighth > 0.5; ++i) tie = std::nextafter(tie, 0.0);
  ASSERT_EQ(std::atan2(tie, 10) / eighth, 0.5);
  // The snapped point keeps the pointer's distance of about 10.824 and lies on the 45° ray, so
  // both coordinates are that length over √2, about 7.654.
  const double diagonal = std::hypot(10, tie) / std::sqrt(2.0);
  // In the first case the pointer is at (5, 5), away from vertex 2, because the hit and not the
  // position picks the target. For snapping, (10, 11) lies at about 47.7°, nearest to 45°, at
  // distance √221. Anchor 9 does not exist in a network of four vertices, so there is no point to
  // measure an angle from and the pointer's position is taken as it is.
  const Case cases[] = {
      {"a point joins the open end to it", 0, vertex2, {5, 5}, false, PenExistingPoint{0, 2}, 0, {}, false},
      {"the open end itself ends the path", 0, vertex0, {0, 0}, false, std::nullopt, std::nullopt, {}, true},
      {"without an open end a point becomes it", std::nullopt, vertex2, {100, 100}, false, std::nullopt, 2, {2},
       true},
      {"a segment is split", 0, segment1, {100, 25}, false, PenOnSegment{1, 0.25, 0}, 0, {}, false},
      {"a segment without an open end", std::nullopt, segment1, {100, 25}, false,
       PenOnSegment{1, 0.25, std::nullopt}, std::nullopt, {}, false},
      {"nothing hit adds a point", 0, none, {10, 1}, false, PenNewPoint{10, 1, 0}, 0, {}, false},
      {"snapping keeps the distance and turns to 0°", 0, none, {10, 1}, true, PenNewPoint{r, 0, 0}, 0, {}, false},
      {"snapping to 45°", 0, none, {10, 11}, true,
       PenNewPoint{std::sqrt(221.0) / std::sqrt(2.0), std::sqrt(221.0) / std::sqrt(2.0), 0}, 0, {}, false},
      {"halfway to 45° goes to 45°", 0, none, {10, tie}, true, PenNewPoint{diagonal, diagonal, 0}, 0, {}, false},
      {"halfway to −45° goes to −45°", 0, none, {10, -tie}, true, PenNewPoint{diagonal, -diagonal, 0}, 0, {}, false},
      {"a handle counts as nothing hit", std::nullopt, handle0, {40, 3}, true, PenNewPoint{40, 3, std::nullopt},
       std::nullopt, {}, false},
      {"an open end past the network does not snap", 9, none, {10, 1}, true, PenNewPoint{10, 1, 9}, 9, {}, false},
  };
  for (const Case& c : cases) {
    Engine e = testing::vector_edit_engine();
    ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
    tab_of(e).edit.vector_edit->anchor = c.anchor;
    // A copy, because the call may change the tab's own session while it is still reading the one
    // passed in.
    const VectorEditSession session = session_of(e);
    const auto counter = tab_of(e).change_counter;
    const std::optional<PenTarget> got = pen_target_node(e, session, c.hit, c.at.x, c.at.y, c.snap);
    // Has to stop the test on a mismatch, since `c.want` is dereferenced below whenever a target
    // came back.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    // New points may come out of trigonometry and are compared with a tolerance. The other targets
    // carry indices and a position taken over from the hit, so they must match exactly.
    if (got && std::holds_alternative<PenNewPoint>(*got)) {
      const PenNewPoint& p = std::get<PenNewPoint>(*got);
      const PenNewPoint& w = std::get<PenNewPoint>(*c.want);
      EXPECT_NEAR(p.x, w.x, 1e-9) << c.what;
      EXPECT_NEAR(p.y, w.y, 1e-9) << c.what;
      EXPECT_EQ(p.from, w.from) << c.what;
    } else if (got) {
      EXPECT_EQ(*got, *c.want) << c.what;
    }
    ASSERT_TRUE(tab_of(e).edit.vector_edit.has_value()) << c.what << ": the mode stays";
    EXPECT_EQ(session_of(e).anchor, c.anchor_after) << c.what;
    EXPECT_EQ(session_of(e).vertices, c.vertices_after) << c.what;
    // Moves only for the two clicks that alter the session, ending the path and picking up a new
    // open end. The other cases just report a target and leave the tab as it was.
    EXPECT_EQ(tab_of(e).change_counter != counter, c.counted) << c.what;
  }
  // No tab, or an active layer that is no vector: nothing to edit.
  Engine e = testing::vector_edit_engine();
  EXPECT_FALSE(pen_target_node(e, VectorEditSession{.id = 14}, std::nullopt, 1, 1, false).has_value());
  Engine empty;
  EXPECT_FALSE(pen_target_node(empty, VectorEditSession{.id = 19}, std::nullopt, 1, 1, false).has_value());
}

// The session follows the document through the dispatcher: deleting points,
// deleting the layer, switching the page, undo and redo.
TEST(VectorEditSession, StaysValidAsTheDocumentChanges) {
  Engine e = testing::vector_edit_engine();
  // The order matters below: 19 is active, `others[0]` is 21 and `others[1]` is 7.
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19, 21, 7}).has_value());
  tab_of(e).edit.vector_edit->vertices = {0, 3};
  tab_of(e).edit.vector_edit->anchor = 3;
  tab_of(e).edit.vector_edit->pen_handle = std::pair{1.0, 0.0};
  tab_of(e).edit.vector_edit->others[0].vertices = {1, 3};
  // Shrink the active network with an edit the dispatcher commits.
  ASSERT_EQ(vector_answer(e, "node.set", R"({"ids": [7], "opacity": 0.5})").substr(0, 1), "{");
  {
    doc::Document& d = tab_of(e).document.make_mut();
    d.get_node_mut(19)->as<doc::NodeKind::Vector>()->network = testing::square_network(10);
    auto& net = d.get_node_mut(19)->as<doc::NodeKind::Vector>()->network;
    // Takes away vertex 3, which the session holds both as a selected point and as the pen's open
    // end.
    net.vertices.pop_back();
    net.normalized();
    // The network was written directly, not through a command, so the session has to be pruned by
    // hand here.
    prune_selection(tab_of(e));
  }
  EXPECT_EQ(session_of(e).vertices, (Indices{0}));
  EXPECT_FALSE(session_of(e).anchor.has_value());
  // The handle belongs to the anchor, so it cannot outlive it.
  EXPECT_FALSE(session_of(e).pen_handle.has_value());
  // Index 3 is still valid here, because each layer is pruned against its own network and that of
  // 21 did not change.
  EXPECT_EQ(session_of(e).others[0].vertices, (Indices{1, 3}));
  // An edited layer that is deleted leaves the others.
  ASSERT_EQ(vector_answer(e, "edit.delete", R"({"ids": [21]})").substr(0, 1), "{");
  ASSERT_TRUE(tab_of(e).edit.vector_edit.has_value());
  ASSERT_EQ(session_of(e).others.size(), 1u);
  // Layer 7 moves up to the first place once 21 is gone.
  EXPECT_EQ(session_of(e).others[0].id, 7u);
  ASSERT_EQ(vector_answer(e, "edit.undo"), R"({"undone":true})");
  EXPECT_TRUE(tab_of(e).edit.vector_edit.has_value()) << "the active layer is still there";
  // Deleting the active layer ends the mode; so does going to another page.
  ASSERT_EQ(vector_answer(e, "edit.delete", R"({"ids": [19]})").substr(0, 1), "{");
  EXPECT_FALSE(tab_of(e).edit.vector_edit.has_value());
  ASSERT_EQ(vector_answer(e, "edit.undo"), R"({"undone":true})");
  // Entered afresh, so that the page switch below has an open session to end.
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19}).has_value());
  ASSERT_EQ(vector_answer(e, "page.select", R"({"id": 11})").substr(0, 1), "{");
  EXPECT_FALSE(tab_of(e).edit.vector_edit.has_value());
}

TEST(VectorEditSession, PruneOfRegionsFollowsTheContentHash) {
  const doc::VectorNetwork square = testing::square_network(10);
  // Region 0 belongs to the geometry that `region_hash` was taken from. Point 3 is listed as a
  // region point but is not selected, so pruning has to drop it even when the geometry is
  // unchanged.
  VectorEditSession s{.region_hover = 0, .vertices = {0, 1, 2}, .regions = {0}, .region_vertices = {1, 2, 3},
                      .region_hash = square.hash()};
  prune_vector_selection(s, square);
  EXPECT_EQ(s.regions, (Indices{0})) << "same geometry: the regions stay";
  EXPECT_EQ(s.region_vertices, (Indices{1, 2})) << "only points still selected";
  EXPECT_EQ(s.region_hover, 0u);
  doc::VectorNetwork moved = square;
  moved.vertices[0].x = 1;
  // One moved point changes the hash, and region indices can no longer be trusted to mean the same
  // areas. Vertex indices stay in range, so the selected points are kept.
  prune_vector_selection(s, moved);
  EXPECT_TRUE(s.regions.empty());
  EXPECT_TRUE(s.region_vertices.empty());
  EXPECT_FALSE(s.region_hover.has_value());
  EXPECT_EQ(s.vertices, (Indices{0, 1, 2}));
  // Without regions the region points go.
  VectorEditSession loose{.vertices = {1}, .region_vertices = {1}};
  // Point 1 is still selected, yet it is dropped from the region points because no region is left
  // that it could belong to.
  prune_vector_selection(loose, square);
  EXPECT_TRUE(loose.region_vertices.empty());
}

TEST(VectorEditSession, SharedOperations) {
  Engine e = testing::vector_edit_engine();
  // The mode is checked before the arguments, so even a null value gets the mode error.
  EXPECT_EQ(point_targets(e, base::json::Value(), false).error().to_string(), kModeError);
  ASSERT_TRUE(enter_vector_edit(e, std::vector<NodeId>{19, 21}).has_value());
  // The active layer has only a segment selected and the other layer only a point. That difference
  // is what tells the next three calls apart.
  tab_of(e).edit.vector_edit->segments = {1};
  tab_of(e).edit.vector_edit->others[0].vertices = {2};

  const auto args = [](std::string_view text) { return base::json::parse(text).value(); };
  using Targets = std::vector<std::pair<NodeId, Indices>>;
  // A list in the arguments is for the active layer alone and overrides the selection. The
  // negative and the text entry are skipped, and 2.7 is cut to 2.
  EXPECT_EQ(point_targets(e, args(R"({"vertices": [1, -1, 2.7, "x"]})"), false).value(), (Targets{{19, {1, 2}}}));
  // Without a list the selected points of all edited layers count. Layer 19 has none of its own
  // and is left out.
  EXPECT_EQ(point_targets(e, args("{}"), false).value(), (Targets{{21, {2}}}));
  // With `true` the ends of selected segments count as well, so segment 1 brings in points 1 and 2
  // of layer 19.
  EXPECT_EQ(point_targets(e, args("{}"), true).value(), (Targets{{19, {1, 2}}, {21, {2}}}));

  // Top-left of the touched points in the parent's coordinates.
  EXPECT_EQ(points_top_left(*tab_of(e).document, session_of(e)), (geom::Point{100, 200}));
  tab_of(e).edit.vector_edit->segments.clear();
  // Layer 21 still has point 2 selected, so the missing result shows that only the active layer is
  // measured.
  EXPECT_FALSE(points_top_left(*tab_of(e).document, session_of(e)).has_value());

  const auto index = [&](std::string_view text) {
    // Fractions are cut off and text is read up to its leading number, so `"4px"` gives 4. A
    // number that is negative or too large gets a different message from one that is missing.
    auto r = arg_index_required("vector.edit.cut", args(text), "vertex");
    return r ? std::to_string(*r) : r.error().to_string();
  };
  EXPECT_EQ(index(R"({"vertex": 2.9})"), "2");
  EXPECT_EQ(index(R"({"vertex": "4px"})"), "4");
  EXPECT_EQ(index(R"({"vertex": -1})"), "invalid parameters for `vector.edit.cut`: `vertex` out of range");
  EXPECT_EQ(index(R"({"vertex": 1e9})"), "invalid parameters for `vector.edit.cut`: `vertex` out of range");
  EXPECT_EQ(index("{}"), "invalid parameters for `vector.edit.cut`: `vertex` must be a number");
}

// Lasso hits use the vertices' page positions, through a turned parent.
TEST(VectorEditSession, LassoHitsThroughATurnedFrame) {
  const doc::Document d = testing::vector_edit_document();
  // Inner's (0, 0) is on the page at (100, 400), its (10, 10) at (90, 410).
  const std::vector<geom::Point> around_page{{95, 395}, {105, 395}, {105, 405}, {95, 405}};
  // The frame is turned by a quarter, so the neighbouring corners lie 10 away on the page and a
  // loop reaching 5 to each side catches vertex 0 alone.
  EXPECT_EQ(lasso_hits(d, 21, around_page), (Indices{0}));
  const std::vector<geom::Point> around_stored{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  // The same loop around the stored coordinates must find nothing; a hit would mean that the
  // parent's transform was skipped.
  EXPECT_TRUE(lasso_hits(d, 21, around_stored).empty());
  const std::vector<geom::Point> two{{0, 0}, {1000, 1000}};
  // Two points enclose no area, even though they span a large part of the page.
  EXPECT_TRUE(lasso_hits(d, 21, two).empty());
  EXPECT_TRUE(lasso_hits(d, 7, around_page).empty()) << "not a vector";
}

TEST(VectorEditSession, ToolNamesIgnoreAsciiCaseOnly) {
  // `erase` and `erasers` lie one step either side of `eraser`, so neither a shortened nor a
  // longer name may match. Spaces are not trimmed.
  const std::pair<std::string_view, std::optional<VectorTool>> cases[] = {
      {"LASSO", VectorTool::Lasso}, {"Lasso", VectorTool::Lasso}, {"move", VectorTool::Move},
      {"width", VectorTool::Width}, {"erase", std::nullopt},      {"erasers", std::nullopt},
      {" pen", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(vector_edit_tool_by_name(text), want) << text;
  EXPECT_EQ(vector_tool_name(VectorTool::Eraser), "eraser");
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
