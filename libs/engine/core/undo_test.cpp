/*
 * Checks undo and redo by what they leave in the tab: its document, selection, page and the two
 * step lists. The fixture tests either move layers through commands or push steps directly with
 * record_undo_step, then call undo or redo and read the tab again. UndoList is also tested alone,
 * with steps that carry only a title. The later tests cover what has to be settled before a step
 * is taken (previews, gestures, text edits) and tabs whose history belongs to a live session.
 */
#include "engine/core/undo.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::EngineFixture;
using testing::Object;
using testing::Value;

using UndoTest = EngineFixture;

// Selecting is not a step of its own: two selections and one move leave a single undo step. Undo
// returns to the selection the move was made with, {a}, while redo returns to the one in place
// when undo was called, {b}, though `b` was selected after the move.
TEST_F(UndoTest, UndoThenRedoRestoresDocumentSelectionAndPage) {
  set_selection(engine, {a});
  move(a, 5);
  set_selection(engine, {b});
  // Kept after the move, so that redo can be held against this very record and not merely against
  // equal content.
  const DocHandle after = tab().document;

  // The result has two layers: an error if undo could not run, and otherwise a bool telling
  // whether a step was taken. An empty list therefore gives a value of false, as the last redo
  // below shows.
  auto u = undo(engine);
  ASSERT_TRUE(u.has_value());
  EXPECT_TRUE(*u);
  EXPECT_EQ(x_of(a), 0);
  EXPECT_EQ(tab().selection, std::vector<NodeId>{a});
  ASSERT_EQ(tab().redo.size(), 1u);
  EXPECT_EQ(tab().redo.back().title, "Move layer");

  ASSERT_TRUE(redo(engine).value());
  EXPECT_TRUE(tab().document.same_record(after));
  EXPECT_EQ(tab().selection, std::vector<NodeId>{b});
  EXPECT_EQ(tab().undo.size(), 1u);
  EXPECT_TRUE(tab().redo.empty());
  EXPECT_FALSE(redo(engine).value());
}

TEST_F(UndoTest, LimitKeepsTheNewestStepsAndRecordingClearsRedo) {
  const TabId id = tab().id;
  // One step more than the limit of 1000: titles run from "0" to "1000", so "0" is dropped and "1"
  // becomes the oldest.
  for (int i = 0; i < 1001; ++i) record_undo_step(engine, id, std::to_string(i), tab().document, {}, tab().page);
  ASSERT_EQ(tab().undo.size(), 1000u);
  EXPECT_EQ(tab().undo.front().title, "1");
  ASSERT_TRUE(undo(engine).value());
  record_undo_step(engine, id, std::nullopt, tab().document, {}, tab().page);  // no title: nothing
  EXPECT_EQ(tab().redo.size(), 1u);
  record_undo_step(engine, id, "x", tab().document, {}, tab().page);
  EXPECT_TRUE(tab().redo.empty());

  // The list holds 1000 steps here (999 after the undo, plus "x"). A lowered limit takes effect at
  // the next recording, which must drop all the older steps at once, not just one.
  tab().undo_limit = 0;  // counts as 1
  record_undo_step(engine, id, "y", tab().document, {}, tab().page);
  ASSERT_EQ(tab().undo.size(), 1u);
  EXPECT_EQ(tab().undo.front().title, "y");
}

// The list drops spent steps from its front in batches; what it reads as
// must not depend on where a batch boundary falls.
TEST(UndoListTest, ReadsAsTheStepsLeftWhateverWasTrimmed) {
  // Reads the list through its forward iterators, so the comparisons below cover iteration as well
  // as size and indexing.
  auto titles = [](const UndoList& list) {
    std::vector<std::string> out;
    for (const UndoEntry& step : list) out.push_back(step.title);
    return out;
  };
  UndoList list;
  for (int i = 0; i < 9; ++i) list.push_back(UndoEntry{.title = std::to_string(i)});
  // Nine steps titled "0" to "8" lose one from the front per round. After three drops, for
  // example, the list must read "3" to "8" with size 6. Checking after each drop catches a fault
  // on either side of a batch boundary.
  for (int dropped = 1; dropped <= 6; ++dropped) {
    list.pop_front();
    std::vector<std::string> want;
    for (int i = dropped; i < 9; ++i) want.push_back(std::to_string(i));
    ASSERT_EQ(titles(list), want) << "after dropping " << dropped;
    ASSERT_EQ(list.size(), want.size());
    EXPECT_EQ(list.front().title, want.front());
    EXPECT_EQ(list[list.size() - 1].title, "8");
    EXPECT_EQ(list.rbegin()->title, "8");
    EXPECT_EQ(std::distance(list.rbegin(), list.rend()), static_cast<std::ptrdiff_t>(want.size()));
  }
  // Three steps are left after six drops, and a new one must land behind them, with indexes still
  // counted from the first step left.
  list.push_back(UndoEntry{.title = "9"});
  EXPECT_EQ(titles(list), (std::vector<std::string>{"6", "7", "8", "9"}));
  while (!list.empty()) list.pop_back();
  // Emptied from the back after being trimmed at the front: the size must count only steps still
  // held, and the next push must not bring dropped ones back into view.
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.begin(), list.end());
  list.push_back(UndoEntry{.title = "again"});
  EXPECT_EQ(titles(list), std::vector<std::string>{"again"});
}

TEST_F(UndoTest, UndoWithoutStepsStillEndsPreviewGestureAndTextEdit) {
  // The base is taken before the rename, so it still holds the name "Doc". Undo has to put it back
  // even though there is no step to take and the result is false.
  tab().preview.text_preview_base = tab().document;
  tab().document.make_mut().name = "previewed";
  tab().gesture = Gesture{"Drag", {}, tab().document};
  tab().edit.text_edit = TextEditSession{a};
  auto u = undo(engine);
  ASSERT_TRUE(u.has_value());
  EXPECT_FALSE(*u);
  EXPECT_EQ(document().name, "Doc");
  EXPECT_FALSE(tab().gesture.has_value());
  EXPECT_FALSE(tab().edit.text_edit.has_value());
}

TEST_F(UndoTest, APageMissingFromTheStepsDocumentKeepsTheCurrentPage) {
  const TabId id = tab().id;
  // No page in the document has the id 999. The step itself is still undone and reports true; just
  // its page is passed over.
  record_undo_step(engine, id, "t", tab().document, {}, NodeId{999});
  const auto page = tab().page;
  ASSERT_TRUE(undo(engine).value());
  EXPECT_EQ(tab().page, page);
}

TEST_F(UndoTest, GestureRules) {
  // A gesture that moves a layer and back records nothing but redraws.
  ASSERT_TRUE(begin_gesture(engine, "Move").has_value());
  move(a, 5);
  move(a, 0);
  // Read after both moves, so that the one extra count below can come from finish_gesture alone.
  const auto counter = tab().change_counter;
  ASSERT_TRUE(finish_gesture(engine).has_value());
  EXPECT_TRUE(tab().undo.empty());
  EXPECT_EQ(tab().change_counter, counter + 1);

  // The first title and start win; cancel restores the start.
  set_selection(engine, {a});
  const DocHandle start = tab().document;
  ASSERT_TRUE(begin_gesture(engine, "First").has_value());
  move(a, 5);
  set_selection(engine, {b});
  // Beginning while a gesture is open succeeds but changes nothing. The selection is {b} by now,
  // yet cancelling brings back {a}, so the first call's selection is kept along with its title and
  // document.
  ASSERT_TRUE(begin_gesture(engine, "Second").has_value());
  EXPECT_EQ(tab().gesture->title, "First");
  EXPECT_TRUE(tab().gesture->document.same_record(start));
  ASSERT_TRUE(cancel_gesture(engine).has_value());
  EXPECT_TRUE(tab().document.same_record(start));
  EXPECT_EQ(tab().selection, std::vector<NodeId>{a});

  // A finished gesture is one step titled with its title.
  ASSERT_TRUE(begin_gesture(engine, "Drag").has_value());
  move(a, 5);
  move(a, 6);
  ASSERT_TRUE(finish_gesture(engine).has_value());
  // The two gestures before this one left the list empty, so this single step stands for both
  // moves. It holds the document from before the gesture, which is what undo returns to.
  ASSERT_EQ(tab().undo.size(), 1u);
  EXPECT_EQ(tab().undo.back().title, "Drag");
  EXPECT_TRUE(tab().undo.back().document.same_record(start));
}

TEST_F(UndoTest, GestureRefusals) {
  // A view-only session whose edit tab is this tab is enough to refuse a gesture. The message
  // carries the title that was passed in.
  LiveSession s;
  s.id = 1;
  s.kind = LiveKind::Guest;
  s.edit_tab = tab().id;
  s.view_only = true;
  engine.live.sessions[1] = s;
  auto r = begin_gesture(engine, "Move");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "command `Move` is not available right now: View only: the link you joined with lets you see this file, "
            "not change it");

  // An engine without a tab makes all three calls return an error, including finish and cancel,
  // which have no gesture to end here.
  Engine none;
  for (auto res : {begin_gesture(none, "x"), finish_gesture(none), cancel_gesture(none)}) {
    ASSERT_FALSE(res.has_value());
    EXPECT_EQ(res.error().to_string(), "no open document");
  }
}

TEST_F(UndoTest, LiveTabsUseTheSessionHistory) {
  LiveSession s;
  s.id = 3;
  s.kind = LiveKind::Guest;
  s.home_tab = tab().id;
  s.edit_tab = tab().id;
  s.undo_titles = {"a", "b"};
  engine.live.sessions[3] = s;
  int calls = 0;
  use_services({.live = {.undo = [&](Engine&, bool) -> std::expected<bool, CommandError> {
                  ++calls;
                  return true;
                }}});
  // A local step that must stay untouched: if undo fell back to the tab's own list, its size would
  // no longer be 1 below.
  tab().undo.push_back(UndoEntry{"local", {}, tab().document, tab().page});
  EXPECT_TRUE(undo(engine).value());
  EXPECT_TRUE(redo(engine).value());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tab().undo.size(), 1u);
  // The depth comes from the session's two undo titles. Counting the tab's own list would give 1
  // instead of 2.
  EXPECT_EQ(undo_redo_depth(engine), (std::pair<std::size_t, std::size_t>{2, 0}));
}

}  // namespace
}  // namespace sketvane::engine
