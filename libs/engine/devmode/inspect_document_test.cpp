/*
 * Tests the document summary by setting fields of a fixture engine's active tab directly, then
 * comparing the JSON text of single keys. They cover the empty engine, the exact key list, page
 * depth, the cap on undo titles and the rules for "dirty". Most tests call inspect_document again
 * after each change, since a summary is a value that does not follow later edits.
 */
#include "engine/devmode/inspect_document.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;

// Gives "absent" for a missing key, which keeps it apart from a key whose value is null.
std::string text(const Value* v) { return v ? base::json::to_string(*v) : "absent"; }

TEST(InspectDocument, NothingOpenIsOnlyTheDocumentCount) {
  Engine engine;
  EXPECT_EQ(base::json::to_string(inspect_document(engine, 8, false)), R"({"documents":0})");
}

TEST(InspectDocument, AFreshDocumentAndItsKeys) {
  Engine engine = testing::structure_engine();
  OpenDoc& tab = *engine.active_tab();
  // Deliberately out of numeric order, so the check on "selection" also shows that the order is
  // kept.
  tab.selection = {3, 2};
  tab.document.make_mut().styles.mut().push_back({"S:1", "Brand", "", doc::StyleKind{doc::StyleKind::Effect{}}, {}});
  // Must come after the style is added: saving the edited document is what makes "dirty" false
  // below.
  tab.saved = tab.document;
  const Value v = inspect_document(engine, 8, false);
  std::vector<std::string> keys;
  for (const auto& [key, value] : v.as_object()) keys.emplace_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"colorProfile", "currentPage", "dirty", "history", "images", "name",
                                            "pages", "path", "selection", "styles", "textEdit", "variables"}));
  EXPECT_EQ(text(v.find("path")), "null");
  EXPECT_EQ(text(v.find("dirty")), "false");
  EXPECT_EQ(text(v.find("selection")), "[3,2]");
  EXPECT_EQ(text(v.find("styles")), R"([{"id":"S:1","name":"Brand","type":"effect"}])");
  EXPECT_EQ(text(v.find("textEdit")), "null");
  EXPECT_EQ(text(v.find("colorProfile")), R"("srgb")");
  EXPECT_EQ(text(v.find("history")), R"({"redo":0,"undo":[]})");

  // The saved handle still holds the earlier state, so this single edit is enough to turn "dirty"
  // true.
  tab.document.make_mut().color_profile = doc::ColorProfile::DisplayP3;
  const Value edited = inspect_document(engine, 8, false);
  EXPECT_EQ(text(edited.find("dirty")), "true");
  EXPECT_EQ(text(edited.find("colorProfile")), R"("displayP3")");
}

TEST(InspectDocument, OnlyTheCurrentPageIsWrittenDeepUnlessAllPagesAreAsked) {
  Engine engine = testing::structure_engine();
  OpenDoc& tab = *engine.active_tab();
  const doc::NodeId second = tab.document->pages.at(1);
  // Making the second page current shows that depth follows the tab's page and not the first page
  // in the list.
  tab.page = second;
  struct Case {
    std::uint64_t depth;
    bool all_pages;
    bool first_deep, second_deep;
  };
  // The cases are the current page alone at depth 8, no page deep at depth 0 even though one is
  // current, and both pages at depth 2 with all_pages set.
  for (const Case c : {Case{8, false, false, true}, Case{0, false, false, false}, Case{2, true, true, true}}) {
    const Value v = inspect_document(engine, c.depth, c.all_pages);
    EXPECT_EQ(text(v.find("currentPage")), std::to_string(second));
    const auto& pages = v.find("pages")->as_array();
    ASSERT_EQ(pages.size(), 2u);
    // A page has either "children" or "childCount", never both, so each page is checked for the
    // one and against the other.
    EXPECT_EQ(pages[0].find("children") != nullptr, c.first_deep) << c.depth;
    EXPECT_EQ(pages[0].find("childCount") != nullptr, !c.first_deep) << c.depth;
    EXPECT_EQ(pages[1].find("children") != nullptr, c.second_deep) << c.depth;
    EXPECT_EQ(pages[1].find("childCount") != nullptr, !c.second_deep) << c.depth;
  }
}

TEST(InspectDocument, HistoryHoldsTheTwentyNewestTitlesAndTheRedoCount) {
  Engine engine = testing::structure_engine();
  OpenDoc& tab = *engine.active_tab();
  // Entries are pushed oldest first. Of 25 steps the 20 newest are 25 down to 6, which is why the
  // list must end with "Step 6".
  for (int i = 1; i <= 25; ++i) tab.undo.push_back(UndoEntry{"Step " + std::to_string(i), {}, tab.document, tab.page});
  tab.redo.push_back(UndoEntry{"Undone", {}, tab.document, tab.page});
  const Value history = *inspect_document(engine, 0, false).find("history");
  const auto& undo = history.find("undo")->as_array();
  ASSERT_EQ(undo.size(), 20u);
  EXPECT_EQ(undo.front().as_string(), "Step 25");
  EXPECT_EQ(undo.back().as_string(), "Step 6");
  EXPECT_EQ(text(history.find("redo")), "1");
}

// An unfinished drag of a saved file, or a preview on it, is not yet a change.
TEST(InspectDocument, ADragUnderWayOnASavedFileIsNotDirty) {
  Engine engine = testing::structure_engine();
  OpenDoc& tab = *engine.active_tab();
  tab.path = "/somewhere/file.sketvane";
  tab.saved = tab.document;
  // The gesture must begin after the save, so that the document it started from is the saved one.
  ASSERT_TRUE(begin_gesture(engine, "Drag").has_value());
  // Changes the tab's document while the gesture is open; "dirty" has to stay false until
  // finish_gesture makes the move count.
  tab.document.make_mut().get_node_mut(2)->transform.e = 40;
  const Value during = inspect_document(engine, 0, false);
  EXPECT_EQ(text(during.find("dirty")), "false");
  EXPECT_EQ(text(during.find("path")), R"("/somewhere/file.sketvane")");
  ASSERT_TRUE(finish_gesture(engine).has_value());
  EXPECT_EQ(text(inspect_document(engine, 0, false).find("dirty")), "true");

  // A change to the file's own records counts although the document is the
  // saved one.
  tab.saved = tab.document;
  // With the document saved again just above, this flag alone must account for "dirty" being true.
  tab.file.file_records_changed = true;
  EXPECT_EQ(text(inspect_document(engine, 0, false).find("dirty")), "true");
}

}  // namespace
}  // namespace sketvane::engine
