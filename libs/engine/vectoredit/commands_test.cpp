/*
 * Runs the vector edit commands by id on an engine from the shared fixture and checks both the
 * text they answer and the session they leave in the active tab. Nearly every test enters the mode
 * through the same helper, with layer 19 active and sometimes layer 21 beside it; both have four
 * points. Where a state is awkward to reach by command, a test writes it straight into the session
 * or the document and lets the next command react to it.
 */
#include "engine/vectoredit/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using testing::vector_answer;
using Indices = std::vector<std::uint64_t>;

OpenDoc& tab_of(Engine& e) { return *e.active_tab(); }
// Dereferences the optional session, so vector edit mode must be on.
const VectorEditSession& session_of(Engine& e) { return *tab_of(e).edit.vector_edit; }

// Takes the ids as JSON text, such as "[19, 21]", and the first becomes the active layer. The
// first six characters of the reply, {"id":, are enough to tell success from an error text. EXPECT
// is used because ASSERT can't return from a function that yields a value.
Engine editing(std::string_view ids) {
  Engine e = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", std::string(R"({"ids": )") + std::string(ids) + "}").substr(0, 6),
            R"({"id":)");
  return e;
}

TEST(VectorEditCommands, RegisteredInTableOrderWithoutEditingTheDocument) {
  // Every vector edit command in its table order with its label; the mode,
  // selection and report commands change only the session, the rest are
  // undoable edits.
  struct Row {
    std::string_view id;
    std::string_view label;
    bool edits;
  };
  const std::vector<Row> table{
      {"vector.edit.begin", "Edit vector", false},
      {"vector.edit.end", "Done editing", false},
      {"vector.edit.state", "Vector edit state", false},
      {"vector.edit.tool", "Vector edit tool", false},
      {"vector.edit.select", "Select points", false},
      {"vector.edit.selectAll", "Select all points", false},
      {"vector.edit.moveVertices", "Move points", true},
      {"vector.edit.nudge", "Nudge points", true},
      {"vector.edit.position", "Point position", true},
      {"vector.edit.setHandle", "Set handle", true},
      {"vector.edit.moveHandles", "Move handles", true},
      {"vector.edit.mirroring", "Handle mirroring", true},
      {"vector.edit.smooth", "Smooth or sharpen points", true},
      {"vector.edit.bend", "Bend segment", true},
      {"vector.edit.addVertex", "Add point", true},
      {"vector.deleteHeal", "Delete and heal selection", true},
      {"vector.edit.delete", "Delete points", true},
      {"vector.edit.cornerRadius", "Point corner radius", true},
      {"vector.edit.strokeCap", "Point stroke cap", true},
      {"vector.edit.strokeJoin", "Point stroke join", true},
      {"vector.edit.paint", "Paint bucket", true},
      {"vector.edit.cut", "Cut path", true},
      {"vector.edit.erase", "Erase", true},
      {"vector.edit.connect", "Connect points", true},
      {"vector.edit.lasso", "Lasso select", false},
      {"vector.edit.pen", "Pen point", true},
      {"vector.edit.penEnd", "End pen path", false},
      {"vector.edit.bounds", "Selected points' bounds", false},
      {"vector.edit.resize", "Resize points", true},
      {"vector.edit.rotate", "Rotate points", true},
      {"vector.edit.transform", "Transform points", true},
      {"vector.edit.widthPoint", "Width point", true},
  };
  std::vector<const CommandEntry*> registered;
  // Entries are gathered in registration order, so comparing by index also checks the order.
  // Delete-and-heal is named separately as the prefix doesn't cover it.
  for (const CommandEntry& entry : command_registry().entries())
    if (entry.id.starts_with("vector.edit.") || entry.id == "vector.deleteHeal") registered.push_back(&entry);
  // The fixed count makes a command that is dropped from both the table and the registry show up
  // as a failure.
  EXPECT_EQ(table.size(), 32u);
  // Has to be an ASSERT: the loop indexes both lists with the same i and would run past the end of
  // a shorter registry.
  ASSERT_EQ(registered.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(registered[i]->id, table[i].id) << "row " << i + 1;
    EXPECT_EQ(registered[i]->label, table[i].label) << table[i].id;
    EXPECT_EQ(registered[i]->edits_document, table[i].edits) << table[i].id;
  }
  // The delete-and-heal command has no "edit" part in its id.
  EXPECT_FALSE(find_command("vector.edit.deleteHeal"));
  EXPECT_EQ(find_command("vector.edit.state")->params_help, "{} → page-space overlay plus the local network");
  // The selection commands and the report leave no undo step.
  Engine e = editing("[19]");
  for (const auto& [id, args] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"vector.edit.select", R"({"vertices": [1]})"},
           {"vector.edit.lasso", R"({"points": [[0, 0], [1, 0], [1, 1]]})"},
           {"vector.edit.selectAll", "{}"},
           {"vector.edit.state", "{}"},
           {"vector.edit.bounds", "{}"},
           {"vector.edit.penEnd", "{}"},
           {"vector.edit.tool", R"({"tool": "cut"})"}}) {
    ASSERT_NE(vector_answer(e, id, args).substr(0, 1), "c") << id;
    // The single step is the one recorded on entering the mode; none of these commands may add to
    // it.
    EXPECT_EQ(tab_of(e).undo.size(), 1u) << id;
  }
}

// The whole report of a small network, keys in byte order.
TEST(VectorEditCommands, StateReportsTheSessionExactly) {
  // Handle [0, false] is the end handle of segment 0, which sits at point 1, while the selected
  // point is 0.
  Engine e = editing("[19, 21]");
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [0], "segments": [2], "handles": [[0, false]]})"),
            R"({"ok":true})");
  // Written directly because the select command fills the segment list of the active layer only.
  tab_of(e).edit.vector_edit->others[0].segments = {1};
  // The network is in local coordinates and the overlay in page space, 200 further down: local (0,
  // 0) appears as (0, 200). Segment 0 runs from x 0 to 100 with tangents 30 and -30, which puts
  // its control points at 30 and 70. The other segments have zero tangents, so their control
  // points fall on their ends. Only the start handle is listed, as it belongs to the selected
  // point 0.
  EXPECT_EQ(
      vector_answer(e, "vector.edit.state"),
      R"({"handles":[[0,false]],"id":19,"layers":[19,21],"mirroring":["none","none","none","none"],)"
      R"("network":{"regions":[{"loops":[[0,1,2,3]],"winding":"nonZero"}],)"
      R"("segments":[{"a":0,"b":1,"ta":[30.0,0.0],"tb":[-30.0,0.0]},)"
      R"({"a":1,"b":2,"ta":[0.0,0.0],"tb":[0.0,0.0]},)"
      R"({"a":2,"b":3,"ta":[0.0,0.0],"tb":[0.0,0.0]},{"a":3,"b":0,"ta":[0.0,0.0],"tb":[0.0,0.0]}],)"
      R"("vertices":[{"radius":0.0,"x":0.0,"y":0.0},{"radius":0.0,"x":100.0,"y":0.0},)"
      R"({"radius":0.0,"x":100.0,"y":100.0},{"radius":0.0,"x":0.0,"y":100.0}]},)"
      R"("others":[{"id":21,"segments":[1],"vertices":[]}],)"
      R"("overlay":{"anchor":null,"handles":[{"handle":[30.0,200.0],"seg":0,"start":true,"vertex":[0.0,200.0]}],)"
      R"("segments":[[[0.0,200.0],[30.0,200.0],[70.0,200.0],[100.0,200.0]],)"
      R"([[100.0,200.0],[100.0,200.0],[100.0,300.0],[100.0,300.0]],)"
      R"([[100.0,300.0],[100.0,300.0],[0.0,300.0],[0.0,300.0]],[[0.0,300.0],[0.0,300.0],[0.0,200.0],[0.0,200.0]]],)"
      R"("selectedHandles":[[0,false]],"selectedSegments":[2],"selectedVertices":[0],)"
      R"("vertices":[[0.0,200.0],[100.0,200.0],[100.0,300.0],[0.0,300.0]]},)"
      R"("regionHover":null,"regionVertices":[],"regions":[],"tool":"move","widthPoint":null,"widthPoints":[]})");
}

// With the active layer gone from under it (no prune yet), the report still
// answers, with no overlay and no network.
TEST(VectorEditCommands, StateWithoutAVectorStillAnswers) {
  Engine e = editing("[19]");
  // Puts the session on an id that has no vector network, which no command would do, as select
  // refuses ids outside the session.
  tab_of(e).edit.vector_edit->id = 7;
  const auto state = base::json::parse(vector_answer(e, "vector.edit.state")).value();
  EXPECT_TRUE(state.find("overlay")->is_null());
  EXPECT_TRUE(state.find("network")->is_null());
  // Empty rather than null, since the mirroring list is built even without a network.
  EXPECT_TRUE(state.find("mirroring")->as_array().empty());
  EXPECT_EQ(state.find("id")->as_u64(), 7u);
}

TEST(VectorEditCommands, SelectReadsItsListsLeniently) {
  struct Case {
    std::string_view args;
    Indices vertices;
    Indices segments;
    std::vector<HandleRef> handles;
  };
  // Lists come out sorted and without repeats, and indices past the four points or segments, like
  // 7 or 9, vanish. "2px" reads as 2 and 1.9 as 1, while -1, "x" and null give nothing. A bare
  // number in place of a list selects nothing, repeated handles collapse into one, and the
  // unreadable id "x:y" leaves layer 19 as the target.
  const Case cases[] = {
      {R"({"vertices": [3, 1, 3]})", {1, 3}, {}, {}},
      {R"({"vertices": [7]})", {}, {}, {}},
      {R"({"vertices": ["2px", -1, 1.9, "x", 1e9, null]})", {1, 2}, {}, {}},
      {R"({"vertices": 2})", {}, {}, {}},
      {R"({"segments": [3, 0, 9]})", {}, {0, 3}, {}},
      {R"({"handles": [[2, true], [2, "true"], [2], 5, [-1, true], [2, true]]})", {}, {}, {{2, true}}},
      {R"({"handles": [[9, true]]})", {}, {}, {}},
      {R"({"vertices": [0], "id": "x:y"})", {0}, {}, {}},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps one selection from leaking into the next.
    Engine e = editing("[19]");
    ASSERT_EQ(vector_answer(e, "vector.edit.select", c.args), R"({"ok":true})") << c.args;
    EXPECT_EQ(session_of(e).vertices, c.vertices) << c.args;
    EXPECT_EQ(session_of(e).segments, c.segments) << c.args;
    EXPECT_EQ(session_of(e).handles, c.handles) << c.args;
  }
}

TEST(VectorEditCommands, SelectAddsOrReplaces) {
  Engine e = editing("[19]");
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [2], "segments": [1]})"), R"({"ok":true})");
  // "yes" reads as true, so point 2 and segment 1 stay, and the points come out sorted as 0, 2.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [0], "add": "yes"})"), R"({"ok":true})");
  EXPECT_EQ(session_of(e).vertices, (Indices{0, 2}));
  EXPECT_EQ(session_of(e).segments, (Indices{1}));
  // "maybe" can't be read as a boolean and counts as false, so the call replaces the selection,
  // segments included.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [3], "add": "maybe"})"), R"({"ok":true})");
  EXPECT_EQ(session_of(e).vertices, (Indices{3}));
  EXPECT_TRUE(session_of(e).segments.empty());
}

// Regions bring their points; those points show no handles until they are
// selected on their own.
TEST(VectorEditCommands, SelectingRegions) {
  Engine e = editing("[19]");
  // The layer has a single region, so 99 is passed over without an error, and region 0 brings in
  // its four points.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"regions": [0, 99], "vertices": [1]})"), R"({"ok":true})");
  EXPECT_EQ(session_of(e).regions, (Indices{0}));
  EXPECT_EQ(session_of(e).vertices, (Indices{0, 1, 2, 3}));
  EXPECT_EQ(session_of(e).region_vertices, (Indices{0, 2, 3})) << "1 was given on its own";
  const auto state = base::json::parse(vector_answer(e, "vector.edit.state")).value();
  // The overlay leaves out points selected only through the region, which is why 1 stands alone
  // here while the session holds all four.
  EXPECT_EQ(base::json::to_string(*state.find("overlay")->find("selectedVertices")), "[1]");
  EXPECT_EQ(base::json::to_string(*state.find("overlay")->find("handles")),
            R"([{"handle":[70.0,200.0],"seg":0,"start":false,"vertex":[100.0,200.0]}])")
      << "segment 0's start handle is at point 0, selected only through the region";
  EXPECT_EQ(base::json::to_string(*state.find("regionVertices")), "[0,2,3]");
  // Selected again by index, a point leaves the region points.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [0], "add": true})"), R"({"ok":true})");
  EXPECT_EQ(session_of(e).region_vertices, (Indices{2, 3}));
  // An edit of the geometry drops the region selection at the next prune.
  ASSERT_EQ(vector_answer(e, "node.set", R"({"ids": [7], "opacity": 0.5})").substr(0, 1), "{");
  EXPECT_EQ(session_of(e).regions, (Indices{0})) << "the network did not change";
  // Moves point 2 from x 100 to 90 directly in the document, so the network no longer matches the
  // hash stored with the region selection.
  tab_of(e).document.make_mut().get_node_mut(19)->as<doc::NodeKind::Vector>()->network.vertices[2].x = 90;
  // The report is asked for because fetching the session is what drops the outdated regions;
  // before that call they would still be there.
  ASSERT_EQ(vector_answer(e, "vector.edit.state").substr(0, 1), "{");
  EXPECT_TRUE(session_of(e).regions.empty());
  EXPECT_TRUE(session_of(e).region_vertices.empty());
  // A region index past the end selects nothing.
  Engine other = editing("[19]");
  ASSERT_EQ(vector_answer(other, "vector.edit.select", R"({"regions": [99]})"), R"({"ok":true})");
  EXPECT_TRUE(session_of(other).regions.empty());
  EXPECT_TRUE(session_of(other).vertices.empty());
}

// Another edited layer's id makes it active; the previous one keeps its
// points under "others" when `add` is set.
TEST(VectorEditCommands, SelectSwitchesTheActiveLayer) {
  for (const bool add : {true, false}) {
    Engine e = editing("[19, 21]");
    ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [1, 2], "handles": [[0, true]]})"),
              R"({"ok":true})");
    // Set by hand so that there is a width point for the layer switch to reset.
    tab_of(e).edit.vector_edit->width_point = 0;
    const std::string args = std::string(R"({"id": 21, "vertices": [3], "add": )") + (add ? "true" : "false") + "}";
    ASSERT_EQ(vector_answer(e, "vector.edit.select", args), R"({"ok":true})");
    const VectorEditSession& s = session_of(e);
    EXPECT_EQ(s.id, 21u);
    EXPECT_EQ(s.vertices, (Indices{3}));
    EXPECT_TRUE(s.handles.empty());
    EXPECT_FALSE(s.width_point.has_value());
    // The layers trade places: 21 leaves the list as it becomes active and 19 takes a place in it,
    // so both are still being edited.
    ASSERT_EQ(s.others.size(), 1u);
    EXPECT_EQ(s.others[0].id, 19u);
    // With `add`, layer 19 keeps points 1 and 2. Without it, the selection is cleared before the
    // switch, so there is nothing left to keep.
    EXPECT_EQ(s.others[0].vertices, add ? (Indices{1, 2}) : Indices{}) << add;
  }
  Engine e = editing("[19, 21]");
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [1]})"), R"({"ok":true})");
  // Layer 7 isn't part of the session. The call is refused before anything is cleared, so point 1
  // is still selected afterwards.
  EXPECT_EQ(vector_answer(e, "vector.edit.select", R"({"id": 7, "vertices": [0]})"),
            "invalid parameters for `vector.edit.select`: that layer isn't being edited");
  EXPECT_EQ(session_of(e).vertices, (Indices{1})) << "nothing changed";
}

TEST(VectorEditCommands, SelectAllCountsEveryEditedLayer) {
  Engine e = editing("[19, 21]");
  // Leaves a segment, a region and region points behind, to show that selecting all replaces them
  // instead of adding to them.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"segments": [1], "regions": [0]})"), R"({"ok":true})");
  // Four points in layer 19 and four in layer 21.
  EXPECT_EQ(vector_answer(e, "vector.edit.selectAll"), R"({"count":8})");
  EXPECT_EQ(session_of(e).vertices, (Indices{0, 1, 2, 3}));
  EXPECT_TRUE(session_of(e).segments.empty());
  EXPECT_TRUE(session_of(e).regions.empty());
  EXPECT_TRUE(session_of(e).region_vertices.empty());
  EXPECT_EQ(session_of(e).others[0].vertices, (Indices{0, 1, 2, 3}));
}

TEST(VectorEditCommands, LassoOverEveryEditedLayer) {
  Engine e = editing("[19, 21]");
  // Around Path's (100, 200) and (100, 300), and Inner's (0, 0) on the page at (100, 400).
  const std::string tall = R"({"points": [[95, 190], [110, 190], [110, 405], [95, 405]]})";
  // The top-level list repeats the hits of the active layer, 19.
  EXPECT_EQ(vector_answer(e, "vector.edit.lasso", tall),
            R"({"layers":[{"id":19,"vertices":[1,2]},{"id":21,"vertices":[0]}],"vertices":[1,2]})");
  EXPECT_EQ(session_of(e).vertices, (Indices{1, 2}));
  EXPECT_EQ(session_of(e).others[0].vertices, (Indices{0}));
  // Adding skips points already selected and keeps the order.
  ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [3], "add": true})"), R"({"ok":true})");
  // The number 1 reads as true for `add`. The polygon holds the four points of layer 19, but 1, 2
  // and 3 are already selected, so only 0 is appended.
  const std::string whole = R"({"points": [[-10, 190], [110, 190], [110, 310], [-10, 310]], "add": 1})";
  ASSERT_EQ(vector_answer(e, "vector.edit.lasso", whole).substr(0, 1), "{");
  EXPECT_EQ(session_of(e).vertices, (Indices{1, 2, 3, 0}));
  // Two points hit nothing but still clear the selection.
  EXPECT_EQ(vector_answer(e, "vector.edit.lasso", R"({"points": [[0, 0], [500, 500], "x", [1]]})"),
            R"({"layers":[{"id":19,"vertices":[]},{"id":21,"vertices":[]}],"vertices":[]})");
  EXPECT_TRUE(session_of(e).vertices.empty());
  EXPECT_TRUE(session_of(e).others[0].vertices.empty());
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
