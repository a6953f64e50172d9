/*
 * Presses keys through vector_edit_keys on the fixture document and checks the three possible
 * results along with the network, the session and the undo stack. Session fields such as the
 * anchor, the tool or the width point are often set directly, so that a test can start in the
 * middle of an interaction without performing it. As after any start of vector edit mode here, one
 * undo step is already there before the first key.
 */
#include "engine/vectoredit/keys.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using testing::vector_answer;

OpenDoc& tab_of(Engine& e) { return *e.active_tab(); }

Engine editing(std::string_view ids, std::string_view select = "{}") {
  Engine e = testing::vector_edit_engine();
  // Compares just the start of the answer, whose rest depends on the layer. The checks stay
  // non-fatal because a function that returns a value cannot use ASSERT.
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", std::string(R"({"ids": )") + std::string(ids) + "}").substr(0, 6),
            R"({"id":)");
  EXPECT_EQ(vector_answer(e, "vector.edit.select", select), R"({"ok":true})");
  return e;
}

// Refers into the current document, so call it again after each key press. The id must be a vector
// layer, as the pointer is not checked.
const doc::Vertex& vertex_of(Engine& e, NodeId id, std::size_t v) {
  return vector_network_of(*tab_of(e).document, id)->vertices.at(v);
}

// The modifiers default to off and are given in the order shift, alt, command, so {"Left", true,
// false, true} is Left with Shift and the command key.
struct Key {
  std::string_view name;
  bool shift = false;
  bool alt = false;
  bool command = false;
};

// The result is compared with true or false as a whole, so an error equals neither and fails the
// check.
std::expected<bool, CommandError> press(Engine& e, Key k) {
  return vector_edit_keys(e, k.name, k.shift, k.alt, k.command);
}

TEST(VectorEditKeys, ArrowsNudgeTheSelectedPointsInPageUnits) {
  struct Case {
    Key key;
    double x, y;  // vertex 2 of the path (100, 100) afterwards
  };
  // The default amounts are 1 and, with Shift, 10. Stored coordinates can be compared directly
  // because layer 19 is not scaled, and because the points that stay at 0 keep the refit from
  // moving the origin.
  const Case cases[] = {
      {{"Right"}, 101, 100},          {{"ArrowRight", true}, 110, 100}, {{"Up"}, 100, 99},
      {{"ArrowDown", true}, 100, 110}, {{"Left"}, 99, 100},              {{"ArrowLeft", true}, 90, 100},
  };
  for (const Case& c : cases) {
    Engine e = editing("[19]", R"({"vertices": [2]})");
    ASSERT_EQ(press(e, c.key), true) << c.key.name;
    EXPECT_EQ(vertex_of(e, 19, 2).x, c.x) << c.key.name;
    EXPECT_EQ(vertex_of(e, 19, 2).y, c.y) << c.key.name;
    ASSERT_EQ(tab_of(e).undo.size(), 2u);
    EXPECT_EQ(tab_of(e).undo.back().title, "Nudge points");
  }
  // The nudge amounts are the preferences'.
  Engine e = editing("[19]", R"({"vertices": [2]})");
  // Set after the mode has started, which shows that the amount is read at the time of the key
  // press: 100 + 4 = 104.
  e.prefs.nudge_big = 4;
  ASSERT_EQ(press(e, {"Right", true}), true);
  EXPECT_EQ(vertex_of(e, 19, 2).x, 104);
  // With Ctrl or Alt the arrows are the editor's.
  for (Key k : {Key{"Right", false, false, true}, Key{"ArrowUp", false, true}, Key{"Left", true, false, true}}) {
    // False means that the key is left to the caller, and the vertex is checked afterwards to be
    // still at 104.
    EXPECT_EQ(press(e, k), false) << k.name;
  }
  EXPECT_EQ(vertex_of(e, 19, 2).x, 104);
}

TEST(VectorEditKeys, EnterAndEscapeEndThePenPathThenLeave) {
  for (std::string_view key : {"Enter", "Escape"}) {
    Engine e = editing("[19]");
    // An anchor together with a pen handle stands for a path being drawn. The first press has to
    // clear both and stay in the mode.
    tab_of(e).edit.vector_edit->anchor = 2;
    tab_of(e).edit.vector_edit->pen_handle = std::pair{1.0, 2.0};
    ASSERT_EQ(press(e, {key}), true) << key;
    ASSERT_TRUE(tab_of(e).edit.vector_edit) << key;
    EXPECT_FALSE(tab_of(e).edit.vector_edit->anchor);
    EXPECT_FALSE(tab_of(e).edit.vector_edit->pen_handle);
    // With no anchor left the same key leaves the mode, here with all three modifiers held to show
    // that none of them blocks it.
    ASSERT_EQ(press(e, {key, true, true, true}), true) << key;
    EXPECT_FALSE(tab_of(e).edit.vector_edit) << key;
    // Outside the mode no key is taken, and none is an error.
    EXPECT_EQ(press(e, {key}), false);
    EXPECT_EQ(press(e, {"Right"}), false);
    EXPECT_EQ(press(e, {"Backspace"}), false);
  }
}

TEST(VectorEditKeys, DeleteKeysDeleteOrHeal) {
  // Backspace deletes the selected middle point of the path's bottom edge
  // and its two segments; Shift heals the gap with one segment.
  Engine plain = editing("[19]", R"({"vertices": [1]})");
  ASSERT_EQ(press(plain, {"Backspace"}), true);
  const doc::VectorNetwork* cut = vector_network_of(*tab_of(plain).document, 19);
  // Of four points and four segments, three points and the two segments that did not touch vertex
  // 1 remain.
  EXPECT_EQ(cut->vertices.size(), 3u);
  EXPECT_EQ(cut->segments.size(), 2u);
  EXPECT_EQ(tab_of(plain).undo.back().title, "Delete points");
  // Point indexes shift after a deletion, so an old selection could name other points.
  EXPECT_TRUE(tab_of(plain).edit.vector_edit->vertices.empty());

  // The width tool gives plain Delete another meaning, so healing is tried in it as well as in the
  // move tool.
  for (std::string_view tool : {"move", "width"}) {
    Engine healed = editing("[19]", R"({"vertices": [1]})");
    ASSERT_EQ(vector_answer(healed, "vector.edit.tool", std::string(R"({"tool": ")") + std::string(tool) + "\"}"),
              std::string(R"({"tool":")") + std::string(tool) + "\"}");
    ASSERT_EQ(press(healed, {"Delete", true}), true) << tool;
    const doc::VectorNetwork* n = vector_network_of(*tab_of(healed).document, 19);
    EXPECT_EQ(n->vertices.size(), 3u) << tool;
    // One segment takes the place of the two that met at the deleted point: 4 - 2 + 1 = 3.
    EXPECT_EQ(n->segments.size(), 3u) << tool;
    EXPECT_EQ(tab_of(healed).undo.back().title, "Delete and heal selection") << tool;
  }

  // In the width tool with no width point the key is taken and does nothing.
  Engine width = editing("[19]", R"({"vertices": [1]})");
  ASSERT_EQ(vector_answer(width, "vector.edit.tool", R"({"tool": "width"})"), R"({"tool":"width"})");
  const std::size_t steps = tab_of(width).undo.size();
  EXPECT_EQ(press(width, {"Backspace"}), true);
  EXPECT_EQ(tab_of(width).undo.size(), steps);
  // Vertex 1 is still selected, yet in the width tool it must not be deleted.
  EXPECT_EQ(vector_network_of(*tab_of(width).document, 19)->vertices.size(), 4u);
  // With one selected, the width point's removal runs, and its error comes back.
  tab_of(width).edit.vector_edit->width_point = 0;
  auto failed = press(width, {"Delete"});
  // On an expected this tests for an error. A key that was merely not handled holds the value
  // false and would not pass here.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(),
            "invalid parameters for `vector.edit.widthPoint`: the stroke has no width points (add one first)");
  // On a stroke with width points the selected one goes, as one step.
  ASSERT_EQ(vector_answer(width, "vector.edit.widthPoint", R"({"t": 0.5})"), R"({"index":1,"points":3})");
  ASSERT_EQ(press(width, {"Delete"}), true);
  EXPECT_EQ(tab_of(width).document->node(19)->stroke->width_profile->points.size(), 2u);
  EXPECT_EQ(tab_of(width).undo.back().title, "Width point");
  EXPECT_EQ(tab_of(width).edit.vector_edit->width_point, std::nullopt);
}

TEST(VectorEditKeys, CtrlKeysJoinAndSelectAll) {
  Engine e = editing("[19, 21]");
  // With Shift added the shortcut is not taken, and the selection must stay empty.
  EXPECT_EQ(press(e, {"A", true, false, true}), false);
  EXPECT_TRUE(tab_of(e).edit.vector_edit->vertices.empty());
  ASSERT_EQ(press(e, {"A", false, false, true}), true);
  EXPECT_EQ(tab_of(e).edit.vector_edit->vertices.size(), 4u);
  // Select all reaches the second edited layer too, not only the active one.
  EXPECT_EQ(tab_of(e).edit.vector_edit->others.at(0).vertices.size(), 4u);
  EXPECT_EQ(press(e, {"K", false, false, true}), false);
  EXPECT_EQ(press(e, {"a", false, false, true}), false) << "letters are matched in capitals only";

  // Ctrl+J joins the two open ends of a path cut open.
  Engine open = editing("[19]", R"({"segments": [2]})");
  // Removing segment 2 leaves three segments and the open ends 2 and 3. The join then has to bring
  // the count back to four.
  ASSERT_EQ(vector_answer(open, "vector.edit.delete", R"({"segments": [2]})"), R"({"ok":true})");
  ASSERT_EQ(vector_answer(open, "vector.edit.select", R"({"vertices": [2, 3]})"), R"({"ok":true})");
  ASSERT_EQ(press(open, {"J", false, false, true}), true);
  EXPECT_EQ(vector_network_of(*tab_of(open).document, 19)->segments.size(), 4u);
}

TEST(VectorEditKeys, LettersPickTheVectorTool) {
  struct Case {
    Key key;
    // The value expected here also gives the expected result of the key: a tool means true, none
    // means false.
    std::optional<VectorTool> tool;  // none: not handled
  };
  const Case cases[] = {
      {{"V"}, VectorTool::Move},       {{"P"}, VectorTool::Pen},          {{"B"}, VectorTool::Paint},
      {{"B", true}, VectorTool::Paint}, {{"Q"}, VectorTool::Lasso},        {{"X"}, VectorTool::Cut},
      {{"E", true}, VectorTool::Eraser}, {{"W", true}, VectorTool::Width}, {{"V", true}, std::nullopt},
      {{"P", true}, std::nullopt},     {{"Q", true}, std::nullopt},       {{"X", true}, std::nullopt},
      {{"E"}, std::nullopt},           {{"W"}, std::nullopt},             {{"P", false, true}, std::nullopt},
      {{"Z"}, std::nullopt},
  };
  for (const Case& c : cases) {
    Engine e = editing("[19]");
    // No letter picks Bend, so starting from it shows both that a letter changed the tool and that
    // an unhandled one left it alone.
    tab_of(e).edit.vector_edit->tool = VectorTool::Bend;
    EXPECT_EQ(press(e, c.key), c.tool.has_value()) << c.key.name << c.key.shift;
    EXPECT_EQ(tab_of(e).edit.vector_edit->tool, c.tool.value_or(VectorTool::Bend)) << c.key.name << c.key.shift;
  }
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
